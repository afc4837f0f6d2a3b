// Headers and footers (0xD1) and footnotes (0xE2): text reported as sub-documents.
#pragma once

#include "reader/decoder.h"

namespace mwp1 {

Outcome HeaderOrFooter(Decoder &d);  // 0xD1
Outcome Footnote(Decoder &d);        // 0xE2

}  // namespace mwp1
