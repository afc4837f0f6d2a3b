// Headers, footers and footnotes. Their text is decoded in line with the main text, between
// OutSubdocBegin and OutSubdocEnd, while a whole copy of the main text's state waits in
// parseStateBackup. The end is found by counting: each code of the body adds its length to
// subdocConsumed, and exact equality with the declared length ends the sub-document.
//
// There is one backup per instance, so sub-documents cannot nest: a 0xD1 or 0xE2 met inside a
// sub-document is passed over whole by its declared length instead of being entered, which
// would overwrite the main text's saved state.
#include "reader/subdocuments.h"

#include <cstring>

#include "format/code_lengths.h"
#include "reader/function_codes.h"

namespace mwp1 {
namespace {

constexpr uint8_t kHeaderCode = 0xD1;
constexpr uint8_t kFootnoteCode = 0xE2;
constexpr uint16_t kClosingBytes = format::kSubdocClosingBytes;  // the length again, the code

// Both codes: the code byte, the 32-bit declared length at offset 1, and from offset 5 the bytes
// the length counts: a header part, the text, the closing bytes. Offsets are from the code byte.
constexpr uint32_t kLengthCountsFrom = 5;
constexpr uint16_t kMarginBytes = 4;  // the sub-document's left and right margins, 16 bits each

// A header or footer's header part: the type byte, 14 bytes not used, the margins; 19 bytes.
constexpr uint32_t kHeaderTypeByte = 5;
constexpr uint32_t kHeaderMargins = 20;
constexpr uint32_t kHeaderText = 24;
constexpr uint32_t kHeaderPartLength = kHeaderText - kLengthCountsFrom;
static_assert(kHeaderPartLength == format::kHeaderFooterHeadBytes &&
              kHeaderMargins + kMarginBytes == kHeaderText);

// A footnote's header part: the kind byte, the note's 16-bit number, 8 bytes not used, the
// margins, 4 bytes not used, then two counted lists, a 16-bit count of 2-byte items at offset 24
// and a 16-bit count of 4-byte items after them; the text follows the second list.
constexpr uint32_t kNoteKindByte = 5;
constexpr uint32_t kNoteNumber = 6;
constexpr uint32_t kNoteUnused = 8;
constexpr uint32_t kNoteMargins = 16;
constexpr uint32_t kNoteAfterMargins = 20;
constexpr uint32_t kNoteFirstCount = 24;
constexpr uint32_t kCountBytes = 2;
// The header part's bytes that do not depend on the counts.
constexpr uint32_t kNoteFixedPartLength = kNoteFirstCount + 2 * kCountBytes - kLengthCountsFrom;
static_assert(kNoteFixedPartLength == format::kFootnoteFixedHeadBytes &&
              kNoteMargins + kMarginBytes == kNoteAfterMargins);

void EnterSubdoc(Decoder &d, uint8_t code) {
    std::memcpy(&d.proc->parseStateBackup, &d.state, sizeof(ParseState));
    d.state.subdocKind = code;
    d.state.subdocLength = InputGetLong(d.input);
}

void StartSubdocText(Decoder &d) {
    InputSkip(d.input, kMarginBytes);  // the sub-document's left and right margins, not reported
    d.state.leftIndent = 0;
    d.state.rightIndent = 0;
}

// A 32-bit count of bytes skipped through the byte read.
void SkipExactly(Decoder &d, uint32_t count) {
    while (count > 0) {
        const uint16_t run = count > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(count);
        InputSkip(d.input, run);
        count -= run;
    }
}

// High byte first; an end marker counts as 0xFF, its low 8 bits.
uint32_t ReadCount16(Decoder &d) {
    const uint32_t high = InputGetByte(d.input) & 0xFFu;
    return (high << 8) | (InputGetByte(d.input) & 0xFFu);
}

// A 0xD1 or 0xE2 inside a sub-document: one code of L + 10 bytes (the code byte, the length,
// L bytes, the closing bytes), not entered.
Outcome PassOverNestedSubdoc(Decoder &d) {
    const uint32_t length = InputGetLong(d.input);
    if (!RepositionPastLength(d, length, kClosingBytes)) {
        return Outcome::kAbandon;
    }
    static_assert(kLengthCountsFrom + kClosingBytes == format::kLengthFrameBytes);
    d.steps = length + format::kLengthFrameBytes;
    return Outcome::kContinue;
}

}  // namespace

void LeaveSubdoc(Decoder &d) {
    // The end of the document's data is the document's, not the sub-document's: it stays as it
    // is even when the backup comes from nowhere.
    const uint32_t dataEnd = d.state.dataEnd;
    std::memcpy(&d.state, &d.proc->parseStateBackup, sizeof(ParseState));
    d.state.dataEnd = dataEnd;
    // A resumed instance may hold a backup it never filled; keep what it sends in range.
    NormalizeParseState(d.state);
    InputSkip(d.input, kClosingBytes);  // not compared with anything
    OutSubdocEnd(d.proc);
}

Outcome HeaderOrFooter(Decoder &d) {
    if (d.state.subdocKind != 0) {
        return PassOverNestedSubdoc(d);
    }
    EnterSubdoc(d, kHeaderCode);
    if (d.state.subdocLength <= kHeaderPartLength) {
        // Too short to hold text: skipped whole, and the saved copy is not used.
        d.state.subdocKind = 0;
        InputSeek(d.input, InputTell(d.input) + d.state.subdocLength + kClosingBytes);
        return Outcome::kContinue;
    }
    InputGetByte(d.input);  // the type byte, not used
    InputSeek(d.input, InputTell(d.input) + (kHeaderMargins - (kHeaderTypeByte + 1)));
    StartSubdocText(d);
    d.state.subdocConsumed = kHeaderPartLength;
    OutSubdocBegin(d.proc, InputTell(d.input));
    d.steps = 0;  // the header part is counted already
    return Outcome::kContinue;
}

Outcome Footnote(Decoder &d) {
    if (d.state.subdocKind != 0) {
        return PassOverNestedSubdoc(d);
    }
    EnterSubdoc(d, kFootnoteCode);
    InputSkip(d.input, kNoteNumber - kNoteKindByte);  // the kind byte, the host's to read
    InputSkip(d.input, kNoteUnused - kNoteNumber);    // the note's number, not used
    InputSeek(d.input, InputTell(d.input) + (kNoteMargins - kNoteUnused));
    StartSubdocText(d);
    InputSkip(d.input, kNoteFirstCount - kNoteAfterMargins);
    d.state.subdocConsumed = 0;
    // The item counts are skipped and counted exactly, in 32 bits: 2N and 4M can exceed 16 bits.
    const uint32_t shortItems = 2 * ReadCount16(d);
    SkipExactly(d, shortItems);
    const uint32_t longItems = 4 * ReadCount16(d);
    SkipExactly(d, longItems);
    // The accounting then holds the header part's size.
    d.steps = kNoteFixedPartLength + shortItems + longItems;
    OutSubdocBegin(d.proc, InputTell(d.input));
    return Outcome::kContinue;
}

}  // namespace mwp1
