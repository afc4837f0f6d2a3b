/*
 * Writes messages and a self-overwriting progress line to standard error, both with their text
 * escaped.
 */
#include "cli/console.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "host/text/json_string.h"

namespace mwp1::cli {

void Complain(const std::string &message) {
    std::cerr << "mwp1: " << host::TerminalText(message) << '\n';
}

Progress::Progress(size_t total, bool allowed)
    : total_(total), on_(allowed && total > 1 && isatty(STDERR_FILENO)) {}

void Progress::Step(size_t done, const std::string &name) {
    if (!on_) return;
    const std::string shown = host::TerminalText(name);
    // \r returns to the first column and \033[K erases the rest, so a shorter name leaves no tail;
    // without a newline, the flush shows it.
    std::fprintf(stderr, "\r\033[K[%zu/%zu] %s", done, total_, shown.c_str());
    std::fflush(stderr);
}

void Progress::Clear() {
    if (on_) std::fprintf(stderr, "\r\033[K");
}

void Progress::Say(const std::string &message) {
    Clear();
    Complain(message);
}

}  // namespace mwp1::cli
