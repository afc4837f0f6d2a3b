// The words before the subcommand checked, and a misspelt subcommand answered with the one
// probably meant ("unknown subcommand txt (did you mean text?)").
#pragma once

#include <string>
#include <vector>

namespace mwp1::cli {

// The edit distance of two short words (insertions, deletions, substitutions, swaps of two
// neighbours).
size_t EditDistance(const std::string &a, const std::string &b);

// " (did you mean NAME?)" for the subcommand nearest to `word` (a prefix of two letters or
// more, or at most two edits away), or "".
std::string Suggestion(const std::string &word, const std::vector<std::string> &subcommands);

// What is wrong before the subcommand, or "". CLI11 reports any such fault as "A subcommand is
// required"; this names the word instead. Only --filter, --help and --version come first.
std::string FaultBeforeSubcommand(int argc, char **argv,
                                  const std::vector<std::string> &subcommands);

}  // namespace mwp1::cli
