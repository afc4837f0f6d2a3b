// What mwp1 --help and each subcommand's --help say below the options: the inputs and outputs,
// the exit statuses, and where the filter library is looked for.
#pragma once

#include <string>

#include "cli/conversions.h"

namespace mwp1::cli {

// Where the filter library is found: --filter, MWP1_FILTER, then beside the program.
extern const char *const kFilterLookup;
extern const char *const kIdentifyHelp;
extern const char *const kPicturesHelp;
extern const char *const kUnlockHelp;

// The help of one conversion subcommand, with its extension in the examples.
std::string ConversionHelp(const Conversion &kind);

// The footer of mwp1 --help.
std::string OverviewHelp();

}  // namespace mwp1::cli
