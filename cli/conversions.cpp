/*
 * Holds the table of conversion subcommands, one row for each output mode.
 */
#include "cli/conversions.h"

namespace mwp1::cli {

// Rows are filled by position, so their values must follow the order of Conversion's fields.
const Conversion kConversions[] = {
    {Mode::kText, "UTF-8 plain text; notes after the body", "text documents", true,
     "convert files that identify rejects (and an empty file)"},
    {Mode::kHtml, "one self-contained HTML5 page per document", "HTML pages", false,
     "convert files that identify rejects (and an empty file)"},
    {Mode::kTrace, "JSON Lines: every host call, in order", "traces", true,
     "also trace an empty file (a trace is made of any file)"},
    {Mode::kRtf, "an RTF document to edit in a word processor", "RTF documents", false,
     "convert files that identify rejects (and an empty file)"},
    {Mode::kOdt, "an OpenDocument text file (.odt) to edit in a word processor",
     "OpenDocument files", false, "convert files that identify rejects (and an empty file)"},
};

// Counted here, where the array's size is known; the header declares it without one.
const size_t kConversionCount = sizeof kConversions / sizeof kConversions[0];

}  // namespace mwp1::cli
