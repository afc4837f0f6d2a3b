// Plain text, UTF-8: paragraphs end lines, tabs stay tabs, a hard space is U+00A0, a hard page a
// form feed. Footnotes and endnotes leave their markers where they stand ("[1]", "[E1]": the
// two series are numbered apart); after the body, one block per sub-document in order of
// appearance: "Header A, every page: its text", "[1] Footnote: its text", "[E1] Endnote: ...".
// A picture is "[picture N: W x H pt]" where it stands.
// A damaged document ends its body with a line that says where and what.
#pragma once

#include <memory>
#include <ostream>
#include <string>

#include "host/convert/document_events.h"

namespace mwp1::host {

std::unique_ptr<DocumentSink> MakeTextRenderer(std::ostream &out);

// A picture as the text shows it where it stands: "[picture 1: 200 x 100 pt]".
std::string PictureLine(const PictureInfo &picture);

}  // namespace mwp1::host
