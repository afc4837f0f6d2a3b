// Handlers of the multi-byte function codes 0xC0..0xFE, except the tab set (tab_stops.h), the
// column definition (columns.h) and the sub-documents (subdocuments.h).
#pragma once

#include "reader/decoder.h"

namespace mwp1 {

// Codes passed over whole, closing byte not checked: their bytes go through the byte read.
template <uint32_t Length>
Outcome PassOverByReading(Decoder &d) {
    static_assert(Length >= 2 && Length <= 0x10000);
    InputSkip(d.input, static_cast<uint16_t>(Length - 1));
    d.steps = Length;
    return Outcome::kContinue;
}

// Long codes passed over whole by a reposition, which stays in the buffer when it can.
template <uint32_t Length>
Outcome PassOverByRepositioning(Decoder &d) {
    InputSeek(d.input, InputTell(d.input) + (Length - 1));
    d.steps = Length;
    return Outcome::kContinue;
}

Outcome ClearIndentsForMargins(Decoder &d);        // 0xC0
Outcome SetLineSpacing(Decoder &d);                // 0xC1
Outcome MoveFirstLineLeft(Decoder &d);             // 0xC2
Outcome CentreParagraphOnce(Decoder &d);           // 0xC3
Outcome FlushRightParagraphOnceOrTab(Decoder &d);  // 0xC4
Outcome SetFont(Decoder &d);                       // 0xCB
Outcome SetIndent(Decoder &d);                     // 0xCC
Outcome SetLineHeight(Decoder &d);                 // 0xD5
Outcome SetAlignChar(Decoder &d);                  // 0xD8
Outcome SetUnderlineStyle(Decoder &d);             // 0xDA
Outcome IndentBothSides(Decoder &d);               // 0xE0
Outcome ExtendedChar(Decoder &d);                  // 0xE1
Outcome SetCharHeight(Decoder &d);                 // 0xF4
Outcome SetParagraphAlignment(Decoder &d);         // 0xFB
Outcome PassOverLengthCode(Decoder &d);            // 0xDF, 0xF5, 0xFA, 0xFE
Outcome ScanToClosingByte(Decoder &d);             // 0xEA, 0xEE, 0xEF
Outcome ScanReportingSpecials(Decoder &d);         // 0xEB

// Passes a code of the form code byte, 32-bit L, L + 5 bytes over whole (0xD1, 0xE2 inside a
// sub-document, and the length codes less their check); refuses targets at 2^31 and beyond.
bool RepositionPastLength(Decoder &d, uint32_t length, uint32_t bytesAfterBody);

}  // namespace mwp1
