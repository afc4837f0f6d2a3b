// Where the outputs of a single run go: standard output, the file -o names, or one file per
// input in the folder -o names; decided, and every fault in it said, before anything is read.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/conversions.h"
#include "cli/settings.h"

namespace mwp1::cli {

struct OutputPlan {
    std::vector<std::string> targets;  // one per input; "" is standard output
    bool intoFolder = false;
    std::string folder;  // -o without its trailing slashes
};

// The -o of a single run: "" and "-" are standard output, as "-" is for --report (a file named
// "-" is ./-).
std::string OutputArgument(const Settings &s);

bool IsDirectory(const std::string &path);

// The name of the output in a folder of the input at `path` ("-" standard input), one of
// `count` inputs (cli/output_name.h).
std::string OutputName(const std::string &path, const char *extension, size_t count);

// The outputs of `s.files`, or nothing (the fault said) when -o cannot take them. Several inputs
// go into a folder, which must exist or be named with a final "/": a plain name (-o all.txt)
// for several inputs is a mistake that would otherwise silently make a folder of that name.
std::optional<OutputPlan> PlanOutputs(const Conversion &kind, const Settings &s);

}  // namespace mwp1::cli
