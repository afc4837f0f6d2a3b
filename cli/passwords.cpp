/*
 * Registers the two password options on a subcommand and later turns what was parsed into one
 * password. AddPasswordOptions binds the options to fields of a PasswordOptions, which must
 * therefore outlive the parsing; Resolve is called after it, takes the typed text or the first
 * line of the file, and sets the result only when every check has passed.
 */
#include "cli/passwords.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <CLI/CLI.hpp>

#include "host/lock/password_lock.h"

namespace mwp1::cli {
namespace {

// A password file is read up to its first line end and no further, and never more than this:
// a file that is no password file (a document, a device that never ends) is refused at once.
constexpr size_t kLongestPasswordLine = 1024;

enum class LineRead { kRead, kFailed, kTooLong };

// The first line of `stream`, without its line end.
LineRead FirstLine(std::FILE *stream, std::string *line) {
    // c is an int so that a byte of 0xFF stays distinct from EOF.
    for (int c; (c = std::fgetc(stream)) != EOF && c != '\n';) {
        // Tested before the byte is added: a line of exactly 1024 bytes passes, and a 1025th byte
        // that is no line end is refused.
        if (line->size() == kLongestPasswordLine) return LineRead::kTooLong;
        line->push_back(static_cast<char>(c));
    }
    // A file with CR LF line ends would otherwise leave the CR in the password. It counts towards
    // the limit above.
    if (!line->empty() && line->back() == '\r') line->pop_back();
    // fgetc returns EOF both at the end and on an error; only ferror tells them apart. A last line
    // without a line end is accepted.
    return std::ferror(stream) ? LineRead::kFailed : LineRead::kRead;
}

}  // namespace

bool PasswordOptions::Resolve(const std::vector<std::string> &documents, std::string *error) {
    bool typedGiven = false;
    // Counts uses of the option instead of looking at the text, so that an empty --password is
    // refused further down and not taken for an absent one.
    for (const CLI::Option *o : typedOptions) typedGiven = typedGiven || o->count() > 0;
    // Success without a password: given stays false.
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
        // FirstLine appends, so raw must still be empty here; it is, because the parser refuses
        // --password beside --password-file.
        const LineRead read = FirstLine(stream, &raw);
        // Saved at once, since fclose may change errno before the message is made.
        const int readError = errno;
        if (!fromStdin) std::fclose(stream);
        if (read == LineRead::kFailed) {
            *error = "--password-file " + file + ": cannot read it: " + std::strerror(readError);
            return false;
        }
        if (read == LineRead::kTooLong) {
            *error = "--password-file " + file + ": no line end in its first " +
                     std::to_string(kLongestPasswordLine) +
                     " bytes: the file holds the password on its first line";
            return false;
        }
        if (raw.empty()) {
            *error = "--password-file " + file + ": its first line is empty";
            return false;
        }
    }
    // An empty line from a file has been refused above with its own message, so only a typed
    // password can be empty here.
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
    // The subcommand owns the option; the pointer is good only while that App lives, and Resolve
    // reads through it.
    options.typedOptions.push_back(typed);
}

}  // namespace mwp1::cli
