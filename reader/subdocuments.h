// Headers and footers (0xD1) and footnotes (0xE2): text reported as sub-documents.
#pragma once

#include "reader/decoder.h"

namespace mwp1 {

Outcome HeaderOrFooter(Decoder &d);  // 0xD1
Outcome Footnote(Decoder &d);        // 0xE2

// The end of a sub-document, found by the end-of-code accounting: the main text's state back, the
// closing bytes passed over, OutSubdocEnd.
void LeaveSubdoc(Decoder &d);

}  // namespace mwp1
