#include "cli/passwords.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <CLI/CLI.hpp>

#include "host/password_lock.h"

namespace mwp1::cli {
namespace {

// The first line of `stream`, without its line end. A password file holds one line; more lines
// are not read.
bool FirstLine(std::FILE *stream, std::string *line) {
    int c;
    while ((c = std::fgetc(stream)) != EOF && c != '\n') line->push_back(static_cast<char>(c));
    if (!line->empty() && line->back() == '\r') line->pop_back();
    return !std::ferror(stream);
}

}  // namespace

bool PasswordOptions::Resolve(const std::vector<std::string> &documents, std::string *error) {
    bool typedGiven = false;
    for (const CLI::Option *o : typedOptions) typedGiven = typedGiven || o->count() > 0;
    if (!typedGiven && file.empty()) return true;
    std::string raw = typed;
    if (!file.empty()) {
        bool fromStdin = file == "-";
        for (const std::string &d : documents) {
            if (fromStdin && d == "-") {
                *error = "--password-file - and a document on standard input (-) cannot share it";
                return false;
            }
        }
        std::FILE *stream = fromStdin ? stdin : std::fopen(file.c_str(), "rb");
        if (stream == nullptr) {
            *error = "--password-file " + file + ": " + std::strerror(errno);
            return false;
        }
        const bool ok = FirstLine(stream, &raw);
        if (!fromStdin) std::fclose(stream);
        if (!ok) {
            *error = "--password-file " + file + ": cannot read it";
            return false;
        }
        if (raw.empty()) {
            *error = "--password-file " + file + ": its first line is empty";
            return false;
        }
    }
    if (raw.empty()) {
        *error = "--password: the password is empty";
        return false;
    }
    given = true;
    password = host::PasswordFromCommandLine(raw);
    return true;
}

void AddPasswordOptions(CLI::App &cmd, PasswordOptions &options) {
    CLI::Option *typed =
        cmd.add_option("--password", options.typed,
                       "the password of locked documents (seen by other users in the process "
                       "list: prefer --password-file)")
            ->type_name("PASSWORD");
    CLI::Option *file =
        cmd.add_option("--password-file", options.file,
                       "read the password from the first line of FILE (- standard input)")
            ->type_name("FILE");
    typed->excludes(file);
    options.typedOptions.push_back(typed);
}

}  // namespace mwp1::cli
