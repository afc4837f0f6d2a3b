/*
 * Runs a program in a forked child and gathers its exit status and output into a ProgramResult.
 * RunProgram puts scratch files on descriptors 0 to 2 and reads the output back after the wait;
 * RunOnTerminal drains the pseudo-terminal first and waits afterwards. Both build the arguments
 * with Argv and decode the wait status with ExitStatus.
 */
#include "testkit/run_program.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "testkit/files.h"
#include "testkit/scratch_folder.h"

namespace mwp1::test {
namespace {

// argv for execvp: the program, its arguments, the closing null.
std::vector<char *> Argv(const std::string &program, const std::vector<std::string> &args) {
    // The pointers borrow the strings' storage, so program and args must outlive the array.
    std::vector<char *> argv{const_cast<char *>(program.c_str())};
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}

int ExitStatus(int status) {
    // A program ended by signal 9 gives 128 + 9 = 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

ProgramResult RunProgram(const std::string &program, const std::vector<std::string> &args,
                         const std::string &input, const std::vector<std::string> &env) {
    const ScratchFolder dir("run");
    const std::string in = dir / "in", out = dir / "out", err = dir / "err";
    // The temporary stream closes at the end of this statement, so the input is written out before
    // the child opens it.
    std::ofstream(in, std::ios::binary) << input;
    const pid_t pid = fork();
    if (pid == 0) {
        const int i = open(in.c_str(), O_RDONLY), o = open(out.c_str(), O_WRONLY | O_CREAT, 0600),
                  e = open(err.c_str(), O_WRONLY | O_CREAT, 0600);
        dup2(i, 0);
        dup2(o, 1);
        dup2(e, 2);
        for (const std::string &kv : env) putenv(const_cast<char *>(kv.c_str()));
        execvp(program.c_str(), Argv(program, args).data());
        // Reached only when execvp fails; returning instead would destroy the child's copy of dir
        // and remove the folder the parent still needs.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ProgramResult r;
    r.status = ExitStatus(status);
    r.out = ReadFile(out);
    r.err = ReadFile(err);
    return r;
}

ProgramResult RunOnTerminal(const std::string &program, const std::vector<std::string> &args,
                            const TerminalRun &how) {
    int terminal = -1;
    const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid < 0) return {};
    if (pid == 0) {
        if (how.outputToNull) dup2(open("/dev/null", O_WRONLY), 1);
        if (!how.folder.empty() && chdir(how.folder.c_str()) != 0) _exit(127);
        execvp(program.c_str(), Argv(program, args).data());
        _exit(127);
    }
    ProgramResult r;
    char buffer[256];
    // Read before waitpid: a child that fills the terminal's buffer blocks until it is drained.
    // End of file or an error ends the loop.
    for (ssize_t n; (n = read(terminal, buffer, sizeof buffer)) > 0;) r.out.append(buffer, n);
    int status = 0;
    waitpid(pid, &status, 0);
    close(terminal);
    r.status = ExitStatus(status);
    return r;
}

}  // namespace mwp1::test
