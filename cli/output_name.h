// How an output written into a folder is named after its input: one rule for single runs and
// batches. Outputs of several inputs keep the whole input name and gain the output's extension
// (letter.wp -> letter.wp.txt, Letters/Smith -> Letters/Smith.txt), so that inputs whose names
// differ only in their extension (letter.wp, letter.bak) never meet at one output. A single
// input converted alone into a folder is named as its one output: its own extension replaced
// (letter.wp -> letter.txt).
#pragma once

#include <string>

namespace mwp1::cli {

// `input` is the input's path inside the output folder ("a/b/name"), or its file name;
// `extension` is the output's (".txt"); `alone` says it is the only input of the run.
std::string OutputNameInFolder(const std::string &input, const std::string &extension,
                               bool alone);

}  // namespace mwp1::cli
