// Runs a program as a test would from a shell: arguments, standard input, and what it wrote to
// standard output and standard error, each through a file so that neither can block the other.
// Its files lie in a scratch folder of its own (testkit/scratch_folder.h). POSIX only, like the
// tests that use it.
#pragma once

#include <string>
#include <vector>

namespace mwp1::test {

struct ProgramResult {
    int status = -1;  // the exit status, or 128 + the signal that ended it
    std::string out, err;
};

// `program` is looked up on PATH when it has no slash; exit status 127 when it cannot be run.
// `env` holds NAME=VALUE settings added to the program's environment.
ProgramResult RunProgram(const std::string &program, const std::vector<std::string> &args,
                         const std::string &input = "", const std::vector<std::string> &env = {});

// Runs `program` with standard output and standard error on a pseudo-terminal, as from a shell
// in a terminal window; what the terminal showed is `out`. With `outputToNull` standard output
// goes to /dev/null and only standard error stays on the terminal; with a `folder` the program
// runs there.
struct TerminalRun {
    bool outputToNull = false;
    std::string folder;
};
ProgramResult RunOnTerminal(const std::string &program, const std::vector<std::string> &args,
                            const TerminalRun &how = {});

}  // namespace mwp1::test
