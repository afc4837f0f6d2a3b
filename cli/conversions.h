// The conversion subcommands (text, html, trace, rtf, odt), one row each: what each makes and
// the words its help and messages use. Its name, its outputs' extension and whether they are
// binary are the output kind's (host/render/registry.h): a new output kind is a row there (with
// its renderer) and a row here.
#pragma once

#include <cstddef>

#include "cli/jobs.h"

namespace mwp1::cli {

struct Conversion {
    Mode mode;
    const char *summary;           // its line in mwp1 --help
    const char *documents;         // what several outputs are called in messages
    bool severalToStandardOutput;  // several documents may follow each other on one stream
    const char *forceHelp;
    const host::OutputKindRow &output() const { return host::OutputKindOf(mode); }
};

extern const Conversion kConversions[];
extern const size_t kConversionCount;

}  // namespace mwp1::cli
