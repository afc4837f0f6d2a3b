// The page's stylesheet: the sheets, paragraphs, runs, tab boxes and notes as the page's
// elements show them, the document's margins, and a rule per font of the font table whose
// family list falls back to faces that look alike.
#pragma once

#include <cstdint>
#include <string>

#include "host/convert/document_events.h"

namespace mwp1::host {

// The CSS font-family list for a font of the font table: the font's own name first, then faces
// that look alike and a generic family. Exposed for tests and the manual.
std::string CssFontStack(const std::string &name, uint32_t family);

namespace html {

// The rule of a font's class: ".f2{font-family:...}".
std::string FontRule(const std::string &cls, const std::string &name, uint32_t family);

// Appends the whole stylesheet (the text between <style> and </style>): the page's own rules,
// the sheet's padding and the printed page from the document's margins, then `fontRules`.
void AppendStylesheet(std::string &out, const PageMargins &margins, const std::string &fontRules);

}  // namespace html
}  // namespace mwp1::host
