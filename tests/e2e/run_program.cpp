/*
 * Runs a program to its end and returns its status with what it wrote. Its standard streams are
 * files in a folder made for the call, so the parent can simply wait: no full pipe can block the
 * child.
 */
#include "tests/e2e/run_program.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace mwp1::test {
namespace {

std::string ReadWhole(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

ProgramResult RunProgram(const std::string &program, const std::vector<std::string> &args,
                         const std::string &input, const std::vector<std::string> &env) {
    char dir[] = "/tmp/mwp1-run-XXXXXX";
    if (!mkdtemp(dir)) return {};
    const std::string in = std::string(dir) + "/in", out = std::string(dir) + "/out",
                      err = std::string(dir) + "/err";
    // The temporary stream closes with this statement, so the input is complete before the fork.
    std::ofstream(in, std::ios::binary) << input;
    const pid_t pid = fork();
    if (pid == 0) {
        const int i = open(in.c_str(), O_RDONLY), o = open(out.c_str(), O_WRONLY | O_CREAT, 0600),
                  e = open(err.c_str(), O_WRONLY | O_CREAT, 0600);
        dup2(i, 0);
        dup2(o, 1);
        dup2(e, 2);
        // putenv keeps the pointer, not a copy; `env` outlives the exec.
        for (const std::string &kv : env) putenv(const_cast<char *>(kv.c_str()));
        std::vector<char *> argv{const_cast<char *>(program.c_str())};
        for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execvp(program.c_str(), argv.data());
        // Reached only when the exec fails; _exit skips exit handlers and buffers inherited from
        // the parent.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ProgramResult r;
    // Death by signal 9 gives 137, like a plain exit with 137.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = ReadWhole(out);
    r.err = ReadWhole(err);
    std::remove(in.c_str());
    std::remove(out.c_str());
    std::remove(err.c_str());
    rmdir(dir);
    return r;
}

}  // namespace mwp1::test
