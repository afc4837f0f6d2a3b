// The command's words on standard error, the same for single runs, batches and identify: one
// line per message, and a progress line while the work is long.
#pragma once

#include <cstddef>
#include <string>

namespace mwp1::cli {

// A message on standard error, one line: the names in it (paths, words of the command line)
// are escaped as the report escapes them, so no control character reaches the terminal.
void Complain(const std::string &message);

// "[done/total] NAME" on standard error, rewritten in place: only when it is a terminal, the work
// has several inputs, and the caller allows it (not where the documents go to that terminal).
class Progress {
public:
    Progress(size_t total, bool allowed);
    // `name` is escaped as Complain escapes it.
    void Step(size_t done, const std::string &name);
    void Clear();
    // A message must not land in the middle of the progress line.
    void Say(const std::string &message);

private:
    size_t total_;
    bool on_;
};

}  // namespace mwp1::cli
