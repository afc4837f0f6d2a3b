// Multi-byte function codes: the fourteen interpreted fixed-length codes (0xC0, 0xC1, 0xC2,
// 0xC3, 0xC4, 0xCB, 0xCC, 0xD5, 0xD8, 0xDA, 0xE0, 0xE1, 0xF4, 0xFB), the length codes (0xDF,
// 0xF5, 0xFA, 0xFE) and the scanned codes (0xEA, 0xEB, 0xEE, 0xEF). The codes passed over whole
// are templates in function_codes.h. Every handler leaves `steps` at the code's full length.
#include "reader/function_codes.h"

#include "format/code_lengths.h"
#include "instance/host_values.h"
#include "reader/reports.h"

namespace mwp1 {
namespace {

// A byte of the code's body; an end marker read inside a code whose closing byte is not checked
// keeps its low 8 bits, so the values sent stay in their documented ranges.
uint8_t BodyByte(Decoder &d) { return static_cast<uint8_t>(InputGetByte(d.input)); }

void Skip(Decoder &d, uint16_t count) { InputSkip(d.input, count); }

Outcome Finish(Decoder &d, uint32_t length) {
    d.steps = length;
    return Outcome::kContinue;
}

Outcome FinishChecked(Decoder &d, uint32_t length) {
    if (CheckClosingByte(d) != Outcome::kContinue) {
        return Outcome::kAbandon;
    }
    return Finish(d, length);
}

// The end of the fixed-length code `Code`: its closing byte checked when the format's frame
// table says the filter checks it, and `steps` at the table's length.
template <uint8_t Code>
Outcome FinishCode(Decoder &d) {
    constexpr format::CodeShape kShape = format::ShapeOf(Code);
    static_assert(kShape.frame == format::CodeFrame::kFixedChecked ||
                  kShape.frame == format::CodeFrame::kFixedUnchecked);
    if constexpr (kShape.frame == format::CodeFrame::kFixedChecked) {
        return FinishChecked(d, kShape.length);
    } else {
        return Finish(d, kShape.length);
    }
}

// The alignment byte of 0xFB, 0 left, 1 centre, 2 right, 3 justified, as the host's value; any
// other byte is left.
constexpr uint8_t kAlignmentOfByte[4] = {VW_ALIGN_LEFT, VW_ALIGN_CENTRE, VW_ALIGN_RIGHT,
                                         VW_ALIGN_JUSTIFIED};

uint8_t AlignmentFromDocument(uint8_t byte) {
    return byte < 4 ? kAlignmentOfByte[byte] : VW_ALIGN_LEFT;
}

}  // namespace

Outcome ClearIndentsForMargins(Decoder &d) {
    Skip(d, 8);  // 4 bytes, then the left and right page margins, which no routine receives
    ClearIndents(d);
    return FinishCode<0xC0>(d);
}

Outcome SetLineSpacing(Decoder &d) {
    Skip(d, 1);
    d.state.lineSpacingHalves = BodyByte(d);
    Skip(d, 1);
    ReportLineSpacing(d);
    return FinishCode<0xC1>(d);
}

Outcome MoveFirstLineLeft(Decoder &d) {
    const int16_t distance = InputGetTwips(d.input);
    d.state.firstLineIndent = WrapSub(d.state.firstLineIndent, distance);
    ReportIndents(d);
    return FinishCode<0xC2>(d);
}

// One paragraph centred, when the first byte is 0.
Outcome CentreParagraphOnce(Decoder &d) {
    if (InputGetByte(d.input) == 0) {
        OutFormat(d.proc, VW_FORMAT_ALIGNMENT, VW_ALIGN_CENTRE, 0, 0);
        d.state.temporaryAlignment = 1;
    }
    Skip(d, 5);
    return FinishCode<0xC3>(d);
}

// One paragraph flush right, when the first byte is 0x0A; any other first byte makes the code
// a tab.
Outcome FlushRightParagraphOnceOrTab(Decoder &d) {
    if (InputGetByte(d.input) == 0x0A) {
        OutFormat(d.proc, VW_FORMAT_ALIGNMENT, VW_ALIGN_RIGHT, 0, 0);
        d.state.temporaryAlignment = 1;
    } else {
        OutSpecial(d.proc, VW_SPECIAL_TAB);
    }
    Skip(d, 5);
    return FinishCode<0xC4>(d);
}

Outcome SetFont(Decoder &d) {
    Skip(d, 3);
    d.state.fontNumber = BodyByte(d);
    OutFont(d.proc, d.state.fontNumber);
    Skip(d, 1);
    return FinishCode<0xCB>(d);
}

Outcome SetIndent(Decoder &d) {
    Skip(d, 2);
    const int16_t indent = InputGetTwips(d.input);
    d.state.leftIndent = indent;
    d.state.firstLineIndent = indent;
    ReportIndents(d);
    return FinishCode<0xCC>(d);
}

Outcome SetLineHeight(Decoder &d) {
    Skip(d, 1);
    const uint8_t points = BodyByte(d);
    if (points != 0) {
        d.state.lineHeight = 20 * points;
        d.state.lineSpacingMode = VW_SPACING_EXACT;
    } else {
        d.state.lineHeight = kAutomaticLineHeight;
        d.state.lineSpacingMode = VW_SPACING_AT_LEAST;
    }
    Skip(d, 1);
    ReportLineSpacing(d);
    return FinishCode<0xD5>(d);
}

Outcome SetAlignChar(Decoder &d) {
    Skip(d, 1);
    d.state.alignChar = BodyByte(d);  // reaches the host with the next tab-stop report
    return FinishCode<0xD8>(d);
}

Outcome SetUnderlineStyle(Decoder &d) {
    Skip(d, 1);
    const uint8_t style = BodyByte(d) & 3;
    const uint8_t oldStyle = d.state.underlineStyle & 3;
    // Styles are compared, not numbers: 1 to 3 sends the pair with number 5 both times.
    if ((d.state.attributeBits & kAttributes[kUnderline].bit) != 0 && style != oldStyle) {
        OutFormat(d.proc, VW_FORMAT_ATTRIBUTE, UnderlineNumber(oldStyle), 0, 0);
        OutFormat(d.proc, VW_FORMAT_ATTRIBUTE, UnderlineNumber(style), 1, 0);
    }
    d.state.underlineStyle = style;
    Skip(d, 1);
    return FinishCode<0xDA>(d);
}

Outcome IndentBothSides(Decoder &d) {
    const int16_t distance = InputGetTwips(d.input);
    ParseState &s = d.state;
    s.firstLineIndent = WrapAdd(s.firstLineIndent, distance);
    s.rightIndent = WrapAdd(s.rightIndent, distance);
    s.leftIndent = s.firstLineIndent;
    ReportIndents(d);
    return FinishCode<0xE0>(d);
}

Outcome ExtendedChar(Decoder &d) {
    // Any byte value 1..255 reaches OutChar unchanged, those outside the text range included;
    // 0, and an end marker, send nothing.
    const uint16_t character = InputGetByte(d.input);
    if (character != 0 && character <= 0xFF) {
        OutChar(d.proc, character);
    }
    Skip(d, 1);
    return FinishCode<0xE1>(d);
}

Outcome SetCharHeight(Decoder &d) {
    Skip(d, 1);
    d.state.charHeight = static_cast<uint16_t>(2 * BodyByte(d));
    OutCharHeight(d.proc, d.state.charHeight);
    Skip(d, 1);
    return FinishCode<0xF4>(d);
}

Outcome SetParagraphAlignment(Decoder &d) {
    Skip(d, 1);
    d.state.paragraphAlignment = AlignmentFromDocument(BodyByte(d));
    OutFormat(d.proc, VW_FORMAT_ALIGNMENT, d.state.paragraphAlignment, 0, 0);
    return FinishCode<0xFB>(d);
}

bool RepositionPastLength(Decoder &d, uint32_t length, uint32_t bytesAfterBody) {
    const uint64_t target = uint64_t{InputTell(d.input)} + length + bytesAfterBody;
    if (target >= kPositionLimit) {
        return false;  // past every position the input handles; never move backwards
    }
    InputSeek(d.input, static_cast<uint32_t>(target));
    return true;
}

Outcome PassOverLengthCode(Decoder &d) {
    const uint32_t length = InputGetLong(d.input);
    if (!RepositionPastLength(d, length, 4)) {
        return Outcome::kAbandon;  // its closing byte counts as missing
    }
    return FinishChecked(d, length + format::kLengthFrameBytes);
}

namespace {

// Reads body bytes up to the first one equal to the code byte, counting each; `onBodyByte` sees
// every body byte. The end of the data before the closing byte abandons the code.
template <typename OnBodyByte>
Outcome ScanBody(Decoder &d, OnBodyByte onBodyByte) {
    for (;;) {
        const uint16_t byte = InputGetByte(d.input);
        ++d.steps;
        if (byte == d.current) {
            return Outcome::kContinue;
        }
        if (byte == kEndMarker) {
            return Outcome::kAbandon;
        }
        onBodyByte(static_cast<uint8_t>(byte));
    }
}

}  // namespace

Outcome ScanToClosingByte(Decoder &d) {
    return ScanBody(d, [](uint8_t) {});
}

Outcome ScanReportingSpecials(Decoder &d) {
    // Each group is reported once, when its first byte comes in the body.
    bool sentMarkB = false;
    bool sentMarkA = false;
    return ScanBody(d, [&](uint8_t byte) {
        if (!sentMarkB && (byte == 0xE0 || byte == 0xE7 || byte == 0xE8 || byte == 0xE9)) {
            sentMarkB = true;
            OutSpecial(d.proc, VW_SPECIAL_FIELD_MARK_B);
        } else if (!sentMarkA && byte >= 0xE1 && byte <= 0xE6) {
            sentMarkA = true;
            OutSpecial(d.proc, VW_SPECIAL_FIELD_MARK_A);
        }
    });
}

}  // namespace mwp1
