// Plain text, UTF-8: paragraphs end lines, tabs stay tabs, a hard space is U+00A0, a hard page a
// form feed. Headers, footers and footnotes become numbered notes: "[1]" where the
// sub-document stands, and after the body one block per note, "[1] Footnote: its text".
#pragma once

#include <memory>
#include <ostream>

#include "host/document_events.h"

namespace mwp1::host {

std::unique_ptr<DocumentSink> MakeTextRenderer(std::ostream &out);

}  // namespace mwp1::host
