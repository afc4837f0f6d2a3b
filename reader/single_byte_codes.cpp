// Single-byte codes: 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x2D, 0x89, 0x8C, 0x8F, 0x92..0x95, 0x9C,
// 0x9D, 0xA0, 0xA9..0xAE, 0xB0, 0xB2..0xB9, 0xBC, 0xBD, and the ignored bytes. Each occupies one
// byte. The characters, specials and attribute switches are templates in single_byte_codes.h;
// the column codes 0x87, 0x88 and 0xAF are in columns.cpp.
#include "reader/single_byte_codes.h"

#include "reader/columns.h"
#include "reader/reports.h"

namespace mwp1 {
namespace {

void AdvanceColumnIfOn(Decoder &d) {
    if (d.state.columnsOn != 0) {
        NextColumn(d.state);
    }
}

// The break protocol: while OutBreak runs, the break byte already counts as consumed (as the
// input position says); the host's stop is honoured only in the main text.
Outcome ParagraphBreak(Decoder &d, bool advanceColumn) {
    d.state.subdocConsumed += d.steps;
    const int16_t status = OutBreak(d.proc, VW_BREAK_PARAGRAPH);
    d.state.subdocConsumed -= d.steps;
    if (advanceColumn) {
        AdvanceColumnIfOn(d);
    }
    ResetParagraphFormat(d);
    return status == VW_BREAK_STATUS_STOP && d.state.subdocKind == 0 ? Outcome::kStop
                                                                     : Outcome::kContinue;
}

}  // namespace

Outcome IgnoreByte(Decoder &) { return Outcome::kContinue; }

Outcome EndParagraph(Decoder &d) { return ParagraphBreak(d, false); }

Outcome ColumnSpace(Decoder &d) {
    AdvanceColumnIfOn(d);
    OutChar(d.proc, 0x20);
    return Outcome::kContinue;
}

Outcome HardPage(Decoder &d) {
    OutSpecial(d.proc, VW_SPECIAL_HARD_PAGE);
    AdvanceColumnIfOn(d);
    return Outcome::kContinue;
}

Outcome EndParagraphNextColumn(Decoder &d) { return ParagraphBreak(d, true); }

Outcome HyphenCharNextColumn(Decoder &d) {
    OutChar(d.proc, 0x2D);
    AdvanceColumnIfOn(d);
    return Outcome::kContinue;
}

Outcome SoftHyphenNextColumn(Decoder &d) {
    OutSpecial(d.proc, VW_SPECIAL_SOFT_HYPHEN);
    AdvanceColumnIfOn(d);
    return Outcome::kContinue;
}

Outcome EndColumnsAndParagraph(Decoder &d) {
    d.state.columnsOn = 0;  // the indents are left to ResetParagraphFormat
    return ParagraphBreak(d, false);
}

}  // namespace mwp1
