// Plain text, UTF-8: paragraphs end lines, tabs stay tabs, a hard space is U+00A0, a hard page a
// form feed. Footnotes and endnotes leave their markers where they stand ("[1]", "[E1]": the
// two series are numbered apart); after the body, one block per sub-document in order of
// appearance: "Header A, every page: its text", "[1] Footnote: its text", "[E1] Endnote: ...".
// A damaged document ends its body with a line that says where and what.
#pragma once

#include <memory>
#include <ostream>

#include "host/document_events.h"

namespace mwp1::host {

std::unique_ptr<DocumentSink> MakeTextRenderer(std::ostream &out);

}  // namespace mwp1::host
