// A batch: many inputs (walked folders, a list, file arguments) converted into one output
// folder at their own relative paths, one report record each, a summary at the end.
#pragma once

#include <string>
#include <vector>

#include "cli/jobs.h"
#include "cli/output_file.h"
#include "cli/tree_walk.h"
#include "host/convert/filter_library.h"

namespace mwp1::cli {

struct BatchSettings {
    WalkSettings walk;
    std::vector<std::string> lists;  // --from-list files ("-" is standard input)
    bool nulSeparated = false;       // -0
    std::string output;              // the output folder, made when missing
    std::string report;              // --report FILE ("-" standard output), or ""
    unsigned jobs = 1;
    JobOptions job;
    OutputPolicy policy;  // its `earlier` is filled from the report being written anew
};

// Exit status: 0 when nothing failed or was damaged (files that are not documents are listed
// and refused; that is the batch working), 1 otherwise (the output folder or the report
// included), 2 for bad usage.
int RunBatch(const host::FilterLibrary &filter, BatchSettings settings);

}  // namespace mwp1::cli
