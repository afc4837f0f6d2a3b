// --password and --password-file: where a locked document's password comes from.
//
// The password is never written anywhere: not in messages, not in JSON, not in the help (no
// default is shown). --password-file keeps it out of the process list, which any user of the
// machine can read; standard input (-) serves as well, when no document comes from there.
#pragma once

#include <string>
#include <vector>

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace mwp1::cli {

struct PasswordOptions {
    std::string typed;                        // --password
    std::string file;                         // --password-file
    std::vector<CLI::Option *> typedOptions;  // one per subcommand that takes it

    // Filled by Resolve: the password as the word processor compares it (Mac Roman, upper case).
    bool given = false;
    std::string password;

    // Reads the file if one was named. False with *error set (one line) when it cannot be
    // read, holds no password, or both sources were given.
    bool Resolve(const std::vector<std::string> &documents, std::string *error);
};

void AddPasswordOptions(CLI::App &cmd, PasswordOptions &options);

}  // namespace mwp1::cli
