#include "cli/conversions.h"

namespace mwp1::cli {

const Conversion kConversions[] = {
    {Mode::kText, "text", ".txt", "UTF-8 plain text; notes after the body", "text documents", true,
     "convert files that identify rejects (and an empty file)"},
    {Mode::kHtml, "html", ".html", "one self-contained HTML5 page per document", "HTML pages",
     false, "convert files that identify rejects (and an empty file)"},
    {Mode::kTrace, "trace", ".jsonl", "JSON Lines: every host call, in order", "traces", true,
     "also trace an empty file (a trace is made of any file)"},
    {Mode::kRtf, "rtf", ".rtf", "an RTF document to edit in a word processor", "RTF documents",
     false, "convert files that identify rejects (and an empty file)"},
    {Mode::kOdt, "odt", ".odt", "an OpenDocument text file (.odt) to edit in a word processor",
     "OpenDocument files", false, "convert files that identify rejects (and an empty file)", true},
};

const size_t kConversionCount = sizeof kConversions / sizeof kConversions[0];

}  // namespace mwp1::cli
