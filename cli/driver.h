// The driver of the conversion subcommands: a single run (one input or several, to standard
// output, a file or a folder) or a batch (cli/batch.h), both with one progress line, one way of
// saying faults (cli/console.h), one naming rule for outputs in a folder (cli/output_plan.h) and
// one step from a document to its output file (cli/convert_to_file.h).
#pragma once

#include <memory>

#include "cli/conversions.h"
#include "cli/jobs.h"
#include "cli/settings.h"
#include "host/convert/filter_library.h"

namespace mwp1::cli {

// The filter library; null (the reason said) when it cannot be found or loaded.
std::unique_ptr<host::FilterLibrary> LoadFilter(const Settings &s);

// What every document of a conversion is converted with.
JobOptions JobOptionsFor(const Conversion &kind, const Settings &s);

// A conversion subcommand as the command line gave it; the exit status.
int RunConversion(const Conversion &kind, const Settings &s);

}  // namespace mwp1::cli
