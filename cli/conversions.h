// The conversion subcommands (text, html, trace, rtf, odt), one row each: what each makes, the
// extension of its outputs in a folder, and the words its help and messages use. A new output
// kind is a row here and a Mode (with its renderer) in cli/jobs.h.
#pragma once

#include <cstddef>

#include "cli/jobs.h"

namespace mwp1::cli {

struct Conversion {
    Mode mode;
    const char *name;
    const char *extension;         // of the outputs written into a folder
    const char *summary;           // its line in mwp1 --help
    const char *documents;         // what several outputs are called in messages
    bool severalToStandardOutput;  // several documents may follow each other on one stream
    const char *forceHelp;
    bool binary = false;  // never written to a terminal
};

extern const Conversion kConversions[];
extern const size_t kConversionCount;

}  // namespace mwp1::cli
