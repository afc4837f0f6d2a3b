// One document converted into one output file, the step that single runs and batches share:
// the output opened, the conversion, and the output kept only when the document was read (to its
// end, or to a damaged code: what came before the damage is kept).
#pragma once

#include <string>

#include "cli/jobs.h"
#include "cli/output_file.h"

namespace mwp1::cli {

struct FileOutcome {
    JobOutcome job;       // the conversion's; not run when the output could not be opened
    bool opened = false;  // the output could be opened
    bool kept = false;    // the output stands at its target (its digest is output.digest())
    std::string failure;  // why the output could not be opened or kept; "" when nothing failed
};

FileOutcome ConvertToFile(const host::FilterLibrary &filter, const std::string &input,
                          OutputFile &output, const JobOptions &options,
                          host::Outcome *details = nullptr);

}  // namespace mwp1::cli
