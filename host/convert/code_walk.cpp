#include "host/convert/code_walk.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "format/big_endian.h"
#include "format/code_lengths.h"
#include "format/macbinary.h"
#include "host/source/host_file.h"
#include "host/text/printf.h"

namespace mwp1::host {
namespace {

using format::CodeFrame;
using format::CodeShape;
using format::kFootnoteFixedHeadBytes;
using format::kHeaderFooterHeadBytes;
using format::kLengthFrameBytes;
using format::kMacBinaryHeaderBytes;
using format::kSubdocClosingBytes;
using format::ShapeOf;

constexpr size_t kWindowBytes = 64 * 1024;
constexpr uint64_t kPositionLimit = uint64_t{1} << 31;  // the filter never seeks past it

constexpr uint8_t kMarginsCode = 0xC0;       // left and right, at offsets 5 and 7
constexpr uint8_t kTopMarginCode = 0xCE;     // the top margin at offset 3 (offset 1: the old one)
constexpr uint8_t kBottomMarginCode = 0xD0;  // the bottom margin at offset 3
constexpr uint8_t kCharacterCode = 0xE1;
constexpr uint8_t kAlignCharCode = 0xD8;  // the character at offset 2
constexpr uint8_t kHeaderFooterCode = 0xD1;
constexpr uint8_t kFootnoteCode = 0xE2;
constexpr uint8_t kTabSetCode = 0xC9;
constexpr uint8_t kPictureCode = 0xF5;
constexpr uint8_t kFontCode = 0xCB;
constexpr uint8_t kCentreOnceCode = 0xC3;      // centres its paragraph when its first byte is 0
constexpr uint8_t kFlushRightOnceCode = 0xC4;  // right-aligns it when its first byte is 0x0A
constexpr uint8_t kAlignmentCode = 0xFB;
constexpr uint8_t kFirstLineLeftCode = 0xC2;
constexpr uint8_t kIndentCode = 0xCC;
constexpr uint8_t kIndentBothCode = 0xE0;
constexpr uint8_t kListEnd = 0xFF;
constexpr size_t kTabStopsKept = 40;              // the filter keeps the first 40 stops of a list
constexpr uint32_t kHeaderFooterTextOffset = 24;  // code, length, 19 bytes of head
// Notes kept of one sub-document's nested ones, so that memory stays bounded whatever the file.
constexpr size_t kNestedNotesKept = 256;

unsigned long long U(uint64_t v) { return static_cast<unsigned long long>(v); }

// "code 0xCB (font)": a code as messages name it, with what it does where the host knows.
std::string CodeNamed(uint8_t code) {
    struct Named {
        uint8_t code;
        const char *name;
    };
    // clang-format off
    static const Named kNames[] = {
        {0xC0, "margins"},       {0xC1, "line spacing"},         {0xC2, "first line moved left"},
        {0xC3, "centred paragraph"}, {0xC4, "flush-right paragraph or tab"}, {0xC9, "tab set"},
        {0xCB, "font"},          {0xCC, "indent"},               {0xCE, "top margin"},
        {0xD0, "bottom margin"}, {0xD5, "line height"},          {0xD8, "alignment character"},
        {0xDA, "underline style"}, {0xE0, "indent on both sides"}, {0xE1, "character"},
        {0xF3, "column definition"}, {0xF4, "character size"},   {0xFB, "paragraph alignment"},
    };
    // clang-format on
    std::string s = Printf("code 0x%02X", code);
    for (const Named &n : kNames) {
        if (n.code == code) return s + " (" + n.name + ")";
    }
    return s;
}

// What the filter shows as text: the characters, the tab and the hard space.
bool IsVisible(uint8_t b) { return (b >= 0x20 && b <= 0x7F) || b == 0x09 || b == 0xA0; }

// The bytes the filter ends a paragraph at (OutBreak 1): 0x0A, and 0x8C and 0xB0 with columns.
bool IsParagraphBreak(uint8_t b) { return b == 0x0A || b == 0x8C || b == 0xB0; }

}  // namespace

CodeWalk::CodeWalk(HostFileObject &file)
    : file_(file), fileSize_(file.size()), window_(kWindowBytes) {
    end_ = fileSize_;
    if (StartsWithMacBinaryHeader()) BoundByMacBinaryHeader();
    step_.pos = start_;
    step_.records = true;
}

// As the filter opens a file (format/macbinary.h): bytes 0 and 74 both 0 mark a header.
bool CodeWalk::StartsWithMacBinaryHeader() {
    uint8_t first = 1, second = 1;
    return fileSize_ > format::kMacBinarySecondZero && Byte(0, &first) &&
           Byte(format::kMacBinarySecondZero, &second) &&
           format::MarksMacBinaryHeader(first, second);
}

// The data starts after the header, and its data fork length bounds the data as the filter
// bounds it; a file shorter than the header or its fork was cut.
void CodeWalk::BoundByMacBinaryHeader() {
    const uint64_t size = fileSize_;
    start_ = kMacBinaryHeaderBytes;
    if (size < kMacBinaryHeaderBytes) {
        shortFile_ = Damage{size, Printf("the file ends at offset %llu, inside its 128-byte "
                                         "MacBinary header",
                                         U(size))};
        return;
    }
    const uint32_t fork = Be32(format::kMacBinaryForkLength);
    const uint64_t forkEnd = format::MacBinaryDataEnd(fork);
    if (forkEnd == 0) return;
    if (forkEnd > size) {
        shortFile_ = Damage{size, Printf("the file ends at offset %llu, inside its data fork: the "
                                         "MacBinary header gives it %u bytes, the file holds %llu",
                                         U(size), fork, U(size - kMacBinaryHeaderBytes))};
    } else {
        end_ = forkEnd;
    }
}

CodeWalk::~CodeWalk() = default;

// ---- Reading ----

bool CodeWalk::Byte(uint64_t offset, uint8_t *out) {
    if (offset >= fileSize_) return false;
    if (offset < windowStart_ || offset >= windowStart_ + windowLength_) {
        windowStart_ = offset;
        windowLength_ = file_.PeekBytes(offset, window_.data(), window_.size());
        if (windowLength_ == 0) return false;
    }
    *out = window_[offset - windowStart_];
    return true;
}

uint32_t CodeWalk::Be32(uint64_t offset) {
    // The filter's 32-bit read sets every bit once it meets the end of the data.
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        uint8_t b = 0;
        if (offset + i >= end_ || !Byte(offset + i, &b)) return 0xFFFFFFFFu;
        v = v << 8 | b;
    }
    return v;
}

uint16_t CodeWalk::Be16(uint64_t offset) {
    uint8_t hi = 0xFF, lo = 0xFF;
    if (offset >= end_ || !Byte(offset, &hi)) hi = 0xFF;
    if (offset + 1 >= end_ || !Byte(offset + 1, &lo)) lo = 0xFF;
    return static_cast<uint16_t>(hi << 8 | lo);
}

std::string CodeWalk::SubdocName(uint64_t at) {
    uint8_t code = 0, type = 0;
    Byte(at, &code);
    const bool typeKnown = at + 5 < end_ && Byte(at + 5, &type);
    if (code == kHeaderFooterCode) return "header or footer";
    if (typeKnown && (type & 0x02)) return "endnote";
    return "footnote";
}

// ---- Findings ----

void CodeWalk::Silent(uint64_t offset, std::string reason) {
    if (!silent_) silent_ = Damage{offset, std::move(reason)};
}

CodeWalk::Met CodeWalk::Abandon(uint64_t offset, std::string reason) {
    if (!abandon_) abandon_ = Damage{offset, std::move(reason)};
    return Met::kAbandon;
}

// ---- One code ----

// Inlined into its four callers in this file: the walk in step and the picture count take a step
// per run of text or per code, and a call per step costs them about 6 % of their instructions.
__attribute__((always_inline)) inline CodeWalk::Met CodeWalk::Step(Cursor &c) {
    if (c.pos >= end_) {
        if (c.inSubdoc && !c.subdocPassed) {
            Silent(c.subdocCode,
                   Printf("the data ends inside the %s at offset %u: its length %u "
                          "reaches past the end of the data",
                          SubdocName(c.subdocCode).c_str(), c.subdocCode, c.subdocLength));
        }
        return Met::kEnd;
    }
    uint8_t b = 0;
    if (!Byte(c.pos, &b)) {
        c.pos = end_;
        return Met::kEnd;
    }
    uint32_t steps = 1;
    Met met = Met::kCode;
    const CodeFrame frame = ShapeOf(b).frame;
    if (frame == CodeFrame::kFixedChecked || frame == CodeFrame::kFixedUnchecked) {
        // Most of a document's codes: straight to their step.
        met = StepFixed(c, b, &steps);
        if (met == Met::kAbandon) return met;
    } else if (frame == CodeFrame::kNone) {
        // Text, single-byte codes and ignored bytes: one step each, taken as a run within the
        // window (inside a sub-document no further than its declared length).
        uint64_t limit = std::min<uint64_t>(end_, windowStart_ + windowLength_);
        if (c.inSubdoc && c.subdocConsumed < c.subdocLength) {
            limit = std::min<uint64_t>(limit, c.pos + (c.subdocLength - c.subdocConsumed));
        }
        // A paragraph break is a step of its own: the walk in step stops after the one the filter
        // reports.
        const uint8_t *w = window_.data() - windowStart_;
        bool visible = false;
        const bool brk = IsParagraphBreak(w[c.pos]);
        uint64_t p = c.pos + 1;
        if (!brk) {
            visible = IsVisible(w[c.pos]);
            while (p < limit && ShapeOf(w[p]).frame == CodeFrame::kNone &&
                   !IsParagraphBreak(w[p])) {
                visible = visible || IsVisible(w[p]);
                ++p;
            }
        }
        steps = static_cast<uint32_t>(p - c.pos);
        met = brk ? Met::kBreak : !c.inSubdoc && visible ? Met::kText : Met::kCode;
        c.pos = p;
    } else {
        met = StepFunctionCode(c, b, &steps);
        if (met == Met::kSubdoc || met == Met::kAbandon) return met;
    }
    if (c.inSubdoc) Account(c, steps);
    return met;
}

// The closing bytes (the length again and the code byte) are passed over, not compared; the
// text is whole without them, but a file that ends among them was cut.
void CodeWalk::LeaveSubdoc(Cursor &c) {
    c.inSubdoc = false;
    c.pos += kSubdocClosingBytes;
    if (c.pos > end_) {
        Silent(c.subdocCode, Printf("the data ends inside the closing bytes of the %s at offset %u",
                                    SubdocName(c.subdocCode).c_str(), c.subdocCode));
    }
}

void CodeWalk::Account(Cursor &c, uint32_t steps) {
    const uint32_t before = c.subdocConsumed;
    c.subdocConsumed += steps;
    if (c.subdocConsumed == c.subdocLength) {
        LeaveSubdoc(c);
        return;
    }
    if (!c.subdocPassed && before < c.subdocLength && c.subdocConsumed > c.subdocLength) {
        c.subdocPassed = true;
        Silent(c.subdocCode,
               Printf("the %s at offset %u: its text, read code by code, runs past "
                      "the end its length %u gives, so the rest of the data was "
                      "read as its text",
                      SubdocName(c.subdocCode).c_str(), c.subdocCode, c.subdocLength));
    }
}

// A function code of a frame other than the fixed ones, by its frame in the format's table.
CodeWalk::Met CodeWalk::StepFunctionCode(Cursor &c, uint8_t code, uint32_t *steps) {
    const uint64_t at = c.pos;
    switch (ShapeOf(code).frame) {
    case CodeFrame::kFixedChecked:
    case CodeFrame::kFixedUnchecked: return StepFixed(c, code, steps);
    case CodeFrame::kLength: return StepLengthCode(c, code, steps);
    case CodeFrame::kTabSet: return StepTabSet(c, steps);
    case CodeFrame::kHeaderFooter:
        if (c.inSubdoc) return PassOverNested(c, at, steps);
        return EnterHeaderOrFooter(c, at);
    case CodeFrame::kFootnote:
        if (c.inSubdoc) return PassOverNested(c, at, steps);
        return EnterFootnote(c, at);
    case CodeFrame::kScanned: return StepScanned(c, code, steps);
    case CodeFrame::kNone: break;
    }
    ++c.pos;
    return Met::kCode;
}

CodeWalk::Met CodeWalk::StepFixed(Cursor &c, uint8_t code, uint32_t *steps) {
    const uint64_t at = c.pos;
    const CodeShape shape = ShapeOf(code);
    const uint64_t frameEnd = at + shape.length;
    if (frameEnd > end_) return FixedPastEnd(c, code);
    uint8_t last = 0;
    Byte(frameEnd - 1, &last);
    if (shape.frame == CodeFrame::kFixedChecked && last != code) {
        return Abandon(at, Printf("%s at offset %llu closes with 0x%02X, not 0x%02X",
                                  CodeNamed(code).c_str(), U(at), last, code));
    }
    *steps = shape.length;
    c.pos = frameEnd;
    // What the code is to the walks: a report the host reads more of, text (a character code),
    // the alignment character or a margin code of the main text, or a code.
    if (IsReported(code, at)) {
        reportedCode_ = code;
        reportedAt_ = at;
        return Met::kReport;
    }
    if (code == kCharacterCode) return c.inSubdoc ? Met::kCode : Met::kText;
    if (code == kAlignCharCode) return c.inSubdoc ? Met::kCode : Met::kAlignChar;
    const bool margins =
        code == kMarginsCode || code == kTopMarginCode || code == kBottomMarginCode;
    return margins && !c.inSubdoc ? Met::kMargins : Met::kCode;
}

// A fixed-length code that the data ends inside: the filter abandons a checked one, and reads
// the missing bytes of another as end markers and goes on.
CodeWalk::Met CodeWalk::FixedPastEnd(Cursor &c, uint8_t code) {
    const uint64_t at = c.pos;
    const std::string why =
        Printf("the data ends inside %s at offset %llu", CodeNamed(code).c_str(), U(at));
    if (ShapeOf(code).frame == CodeFrame::kFixedChecked) return Abandon(at, why);
    Silent(at, why);
    c.pos = end_;
    return Met::kCode;
}

CodeWalk::Met CodeWalk::StepLengthCode(Cursor &c, uint8_t code, uint32_t *steps) {
    const uint64_t at = c.pos;
    if (at + 5 > end_) {
        return Abandon(at, Printf("the data ends inside the length of code 0x%02X at offset "
                                  "%llu",
                                  code, U(at)));
    }
    const uint32_t length = Be32(at + 1);
    const uint64_t closing = at + 5 + uint64_t{length} + 4;
    if (closing >= end_) {
        return Abandon(at, Printf("length code 0x%02X at offset %llu: its length %u reaches "
                                  "past the end of the data",
                                  code, U(at), length));
    }
    uint8_t last = 0;
    Byte(closing, &last);
    if (last != code) {
        return Abandon(at, Printf("length code 0x%02X at offset %llu: its length lands on "
                                  "0x%02X, not on a closing 0x%02X",
                                  code, U(at), last, code));
    }
    *steps = length + kLengthFrameBytes;
    c.pos = closing + 1;
    if (code == kPictureCode && c.records) ReadPicture(at, length);
    return Met::kCode;
}

// Read as the filter reads it: two lists of 3-byte entries, each ended by 0xFF, a 4-byte number,
// the closing byte. The step count is the declared length's. The walk in step keeps the new
// list's type bytes, as many as the filter keeps.
CodeWalk::Met CodeWalk::StepTabSet(Cursor &c, uint32_t *steps) {
    const uint64_t at = c.pos;
    const uint32_t length = Be32(at + 1);
    uint64_t p = at + 5;
    if (c.records) tabTypes_.clear();
    for (int list = 0; list < 2; ++list) {
        uint8_t b = kListEnd;
        while (p < end_ && Byte(p, &b) && b != kListEnd) {
            if (c.records && list == 1 && tabTypes_.size() < kTabStopsKept) tabTypes_.push_back(b);
            p += 3;
        }
        if (p >= end_) {
            return Abandon(at, Printf("the data ends inside the tab set at offset %llu", U(at)));
        }
        ++p;
    }
    p += 4;
    uint8_t last = 0;
    if (p >= end_ || !Byte(p, &last)) {
        return Abandon(at, Printf("the data ends inside the tab set at offset %llu", U(at)));
    }
    if (last != kTabSetCode) {
        return Abandon(at,
                       Printf("tab set at offset %llu closes with 0x%02X, not 0xC9", U(at), last));
    }
    *steps = length + kLengthFrameBytes;
    c.pos = p + 1;
    return Met::kTabSet;
}

CodeWalk::Met CodeWalk::StepScanned(Cursor &c, uint8_t code, uint32_t *steps) {
    const uint64_t at = c.pos;
    for (uint64_t p = at + 1; p < end_; ++p) {
        uint8_t b = 0;
        if (!Byte(p, &b)) break;
        if (b == code) {
            *steps = static_cast<uint32_t>(p + 1 - at);
            c.pos = p + 1;
            return Met::kCode;
        }
    }
    return Abandon(at, Printf("%s at offset %llu never meets its closing byte",
                              CodeNamed(code).c_str(), U(at)));
}

// A picture's body: a byte, one more when it is not 0, width and height, 6 bytes not used, the
// data's size and the data, all inside the code's length. A body too short to give a data size,
// or one that gives 0, holds no picture: it is passed over as the filter passes over it (libwpd
// reads such codes without complaint). A data size past the code's length is damage.
void CodeWalk::ReadPicture(uint64_t at, uint32_t length) {
    const uint64_t body = at + 5, bodyEnd = body + length;
    uint8_t first = 0;
    Byte(body, &first);
    const uint64_t size = body + (first != 0 ? 2 : 1);
    const uint64_t data = size + 12;
    if (length == 0 || data > bodyEnd || Be16(size + 10) == 0) return;
    PictureFacts facts;
    facts.codeOffset = static_cast<uint32_t>(at);
    facts.codeLength = length;
    facts.widthPoints = Be16(size);
    facts.heightPoints = Be16(size + 2);
    facts.dataLength = Be16(size + 10);
    facts.dataOffset = static_cast<uint32_t>(data);
    if (data + facts.dataLength > bodyEnd) {
        Silent(at, Printf("the picture at offset %llu: its data length %u reaches past its "
                          "code's length %u",
                          U(at), facts.dataLength, length));
        return;
    }
    pictures_.push_back(facts);
}

// The font code and the alignment codes that make the filter report something: the host reads
// for itself what the report leaves out (the font's high byte, which code aligned).
bool CodeWalk::IsReported(uint8_t code, uint64_t at) {
    uint8_t first = 0;
    switch (code) {
    case kFontCode:
    case kAlignmentCode: return true;
    case kCentreOnceCode: return Byte(at + 1, &first) && first == 0;
    case kFlushRightOnceCode: return Byte(at + 1, &first) && first == 0x0A;
    default: return false;
    }
}

CodeWalk::Met CodeWalk::PassOverNested(Cursor &c, uint64_t at, uint32_t *steps) {
    const uint32_t length = Be32(at + 1);
    const uint64_t next = at + 5 + uint64_t{length} + kSubdocClosingBytes;
    if (next >= kPositionLimit) {
        return Abandon(at, Printf("the %s at offset %llu inside another one: its length %u "
                                  "reaches past the end of the data",
                                  SubdocName(at).c_str(), U(at), length));
    }
    if (next > end_) {
        Silent(at, Printf("the data ends inside the %s at offset %llu: its length %u reaches "
                          "past the end of the data",
                          SubdocName(at).c_str(), U(at), length));
    }
    uint8_t code = 0;
    Byte(at, &code);
    if (c.records && code == kFootnoteCode && next <= end_ && nested_.size() < kNestedNotesKept) {
        RecordNested(at, length);
    }
    *steps = length + kLengthFrameBytes;
    c.pos = next;
    return Met::kCode;
}

// A note inside a header or footer: the host shows its text, which the filter passes over. Its
// head is read as a note's is; one whose lists pass its length holds no text.
void CodeWalk::RecordNested(uint64_t at, uint32_t length) {
    NestedNote note;
    note.facts.codeOffset = static_cast<uint32_t>(at);
    note.facts.code = kFootnoteCode;
    Byte(at + 5, &note.facts.typeByte);
    note.facts.number = Be16(at + 6);
    const uint64_t longCount = at + 26 + 2u * uint64_t{Be16(at + 24)};
    const uint64_t text = longCount + 2 + 4u * uint64_t{Be16(longCount)};
    note.textEnd = at + 5 + uint64_t{length};
    note.facts.textStart = static_cast<uint32_t>(std::min(text, note.textEnd));
    nested_.push_back(note);
}

CodeWalk::Met CodeWalk::EnterHeaderOrFooter(Cursor &c, uint64_t at) {
    const uint32_t length = Be32(at + 1);
    if (length <= kHeaderFooterHeadBytes) {
        // Too short to hold text: the filter skips it whole and reports nothing. It still
        // replaces, or with no pages discontinues, the header or footer of its kind.
        const uint64_t next = at + 5 + uint64_t{length} + kSubdocClosingBytes;
        if (next > end_) {
            Silent(at, Printf("the data ends inside the header or footer at offset %llu", U(at)));
        } else if (c.records && length >= 1) {
            SubdocFacts facts;
            facts.codeOffset = static_cast<uint32_t>(at);
            facts.code = kHeaderFooterCode;
            facts.textStart = static_cast<uint32_t>(next);
            Byte(at + 5, &facts.typeByte);
            textless_.push_back(facts);
        }
        c.pos = std::min(next, end_);
        return Met::kCode;
    }
    last_ = SubdocFacts{};
    last_.codeOffset = static_cast<uint32_t>(at);
    last_.code = kHeaderFooterCode;
    last_.textStart = static_cast<uint32_t>(at + kHeaderFooterTextOffset);
    lastComplete_ = at + kHeaderFooterTextOffset <= end_;
    if (at + 5 < end_) Byte(at + 5, &last_.typeByte);
    c.inSubdoc = true;
    c.subdocPassed = false;
    c.subdocCode = static_cast<uint32_t>(at);
    c.subdocLength = length;
    c.subdocConsumed = kHeaderFooterHeadBytes;
    c.pos = at + kHeaderFooterTextOffset;
    return Met::kSubdoc;
}

CodeWalk::Met CodeWalk::EnterFootnote(Cursor &c, uint64_t at) {
    const uint32_t length = Be32(at + 1);
    last_ = SubdocFacts{};
    last_.codeOffset = static_cast<uint32_t>(at);
    last_.code = kFootnoteCode;
    if (at + 5 < end_) Byte(at + 5, &last_.typeByte);
    last_.number = at + 7 < end_ ? Be16(at + 6) : 0;
    // N two-byte items and M four-byte items, each after its count; the filter skips 2N and 4M
    // bytes exactly and counts them against the note's length.
    const uint16_t shortCount = Be16(at + 24);
    const uint32_t shortBytes = 2u * shortCount;
    const uint64_t longCount = at + 26 + shortBytes;
    const uint16_t longItems = Be16(longCount);
    const uint32_t longBytes = 4u * longItems;
    const uint64_t text = longCount + 2 + longBytes;
    last_.textStart = static_cast<uint32_t>(std::min<uint64_t>(text, 0xFFFFFFFFu));
    lastComplete_ = text <= end_;
    c.inSubdoc = true;
    c.subdocPassed = false;
    c.subdocCode = static_cast<uint32_t>(at);
    c.subdocLength = length;
    c.subdocConsumed = kFootnoteFixedHeadBytes + shortBytes + longBytes;
    c.pos = text;
    if (c.subdocConsumed > c.subdocLength && at + 5 + uint64_t{length} <= end_) {
        // The lists alone pass the end of a note that the data holds whole: one flipped bit of a
        // count, and the filter reads the rest of the document as the note's text, or past the
        // end of the data. (A note cut short is told as such when the walk meets the end.)
        c.subdocPassed = true;
        Silent(at, Printf("the %s at offset %llu: its lists of %u two-byte and %u four-byte items "
                          "reach past the end its length %u gives",
                          SubdocName(at).c_str(), U(at), shortCount, longItems, length));
    }
    if (c.subdocConsumed == c.subdocLength) LeaveSubdoc(c);  // no text: it ends at once
    return Met::kSubdoc;
}

// ---- The walks ----

namespace {
// A margin code's number in points; 0 leaves the margin as it was (libwpd reads it so).
void SetMargin(int32_t &twips, int32_t points) {
    if (points != 0) twips = points * 20;
}
}  // namespace

PageMargins CodeWalk::MarginsBeforeText() {
    // This walk's findings are the walk in step's to make.
    const std::optional<Damage> silent = silent_, abandon = abandon_;
    const SubdocFacts last = last_;
    PageMargins margins;
    Cursor c;
    c.pos = start_;
    for (;;) {
        const Met met = Step(c);
        if (met == Met::kMargins) {
            uint8_t code = 0;
            Byte(c.pos - 1, &code);  // the closing byte, equal to the code byte
            if (code == kMarginsCode) {
                SetMargin(margins.leftTwips, Be16(c.pos - 5));
                SetMargin(margins.rightTwips, Be16(c.pos - 3));
                margins.fromDocument = true;
                margins.codeOffset = static_cast<uint32_t>(c.pos - 10);
            } else if (code == kTopMarginCode) {
                SetMargin(margins.topTwips, Be16(c.pos - 3));
            } else if (code == kBottomMarginCode) {
                SetMargin(margins.bottomTwips, Be16(c.pos - 3));
            }
        } else if (met == Met::kText || met == Met::kEnd || met == Met::kAbandon) {
            break;
        }
    }
    inForce_ = {margins.leftTwips, margins.rightTwips};
    silent_ = silent;
    abandon_ = abandon;
    last_ = last;
    return margins;
}

namespace {

// How the walk in step passes a byte of the main text without a Step of its own: the one-byte
// bytes (text, single-byte codes, ignored bytes), the fixed-length codes and the length codes,
// whose frames only move the position when they are whole; everything else takes a Step: the
// margin codes (the margins in force), the alignment character (the one in force), the tab set
// (an anchor), the font and alignment codes (read when the filter reports them), sub-documents,
// scanned codes, and for the walk to the next break the paragraph breaks themselves.
enum class Pass : uint8_t { kStep, kOneByte, kFixed, kLength };

struct PassTable {
    Pass pass[256];
    uint8_t length[256];  // kFixed: the whole frame
    bool checked[256];    // kFixed: the filter compares the closing byte with the code byte
};

constexpr PassTable MakePassTable(bool stopAtBreaks) {
    PassTable t{};
    for (int b = 0; b < 256; ++b) {
        const CodeShape shape = ShapeOf(static_cast<uint8_t>(b));
        t.length[b] = shape.length;
        t.checked[b] = shape.frame == CodeFrame::kFixedChecked;
        switch (shape.frame) {
        case CodeFrame::kNone: t.pass[b] = Pass::kOneByte; break;
        case CodeFrame::kFixedUnchecked:
        case CodeFrame::kFixedChecked: t.pass[b] = Pass::kFixed; break;
        case CodeFrame::kLength: t.pass[b] = Pass::kLength; break;
        default: t.pass[b] = Pass::kStep; break;
        }
    }
    t.pass[kMarginsCode] = t.pass[kTopMarginCode] = t.pass[kBottomMarginCode] = Pass::kStep;
    t.pass[kAlignCharCode] = Pass::kStep;
    t.pass[kPictureCode] = Pass::kStep;  // the walk in step reads what a picture's code holds
    t.pass[kFontCode] = t.pass[kCentreOnceCode] = t.pass[kFlushRightOnceCode] = Pass::kStep;
    t.pass[kAlignmentCode] = Pass::kStep;
    t.pass[kFirstLineLeftCode] = t.pass[kIndentCode] = t.pass[kIndentBothCode] = Pass::kStep;
    if (stopAtBreaks) t.pass[0x0A] = t.pass[0x8C] = t.pass[0xB0] = Pass::kStep;
    return t;
}
constexpr PassTable kPassAll = MakePassTable(false);
constexpr PassTable kPassToBreak = MakePassTable(true);

// The first byte at or after `p` and before `last` that may be more than a one-byte step: a
// function code (0xC0 and above) or a paragraph break (0x0A, 0x8C, 0xB0); the caller's table
// decides what it is. Text, tabs, soft returns and attribute switches are one step each and
// most of a document; a test per sixteen of them (eight without SSE2, where every byte from
// 0x80 stops) instead of one per byte saves most of the branches that go wrong where a word
// meets a code.
const uint8_t *PastOneByteSteps(const uint8_t *p, const uint8_t *last) {
#if defined(__SSE2__)
    const __m128i lineFeed = _mm_set1_epi8(0x0A);
    const __m128i columnBreak = _mm_set1_epi8(static_cast<char>(0x8C));
    const __m128i columnEnd = _mm_set1_epi8(static_cast<char>(0xB0));
    const __m128i bias = _mm_set1_epi8(static_cast<char>(0x80));
    const __m128i belowCodes = _mm_set1_epi8(0x3F);  // 0xC0 less the bias, less one
    while (last - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i breaks =
            _mm_or_si128(_mm_cmpeq_epi8(v, lineFeed), _mm_or_si128(_mm_cmpeq_epi8(v, columnBreak),
                                                                   _mm_cmpeq_epi8(v, columnEnd)));
        const __m128i codes = _mm_cmpgt_epi8(_mm_xor_si128(v, bias), belowCodes);
        const int stop = _mm_movemask_epi8(_mm_or_si128(breaks, codes));
        if (stop != 0) return p + __builtin_ctz(static_cast<unsigned>(stop));
        p += 16;
    }
#elif defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // A 0x0A is a zero byte of x ^ 0x0A...: the lowest flag of the zero-byte test is exact (a
    // wrong one can only stand above a true zero).
    constexpr uint64_t kOnes = 0x0101010101010101u;
    constexpr uint64_t kTop = 0x8080808080808080u;
    while (last - p >= 8) {
        uint64_t x;
        std::memcpy(&x, p, sizeof x);
        const uint64_t y = x ^ (kOnes * 0x0A);
        const uint64_t stop = (x & kTop) | ((y - kOnes) & ~y & kTop);
        if (stop != 0) return p + __builtin_ctzll(stop) / 8;
        p += 8;
    }
#endif
    while (p < last && *p < 0xC0 && *p != 0x0A && *p != 0x8C && *p != 0xB0) ++p;
    return p;
}

}  // namespace

void CodeWalk::SkipRun(Cursor &c, uint64_t limit, bool stopAtBreaks) {
    // In the main text such bytes and codes only move the position, so a run of them inside the
    // window goes at once: the walk in step would otherwise cost a Step call per character and
    // per code. A frame that is not whole inside the window and the data, or that closes with
    // another byte, is left to Step, which refills the window or tells the damage.
    if (c.inSubdoc) return;
    const uint64_t windowEnd = windowStart_ + windowLength_;
    if (c.pos >= std::min(limit, end_) || c.pos < windowStart_ || c.pos >= windowEnd) return;
    const uint8_t *const base = window_.data() - windowStart_;
    const uint8_t *const bound = base + std::min(end_, windowEnd);  // frames end within it
    const uint8_t *const last =
        base + std::min(limit, std::min(end_, windowEnd));  // starts before it
    const PassTable &table = stopAtBreaks ? kPassToBreak : kPassAll;
    const uint8_t *p = base + c.pos;
    while (p < last) {
        const uint8_t b = *p;
        const Pass pass = table.pass[b];
        if (pass == Pass::kOneByte) {
            p = PastOneByteSteps(p + 1, last);
        } else if (pass == Pass::kFixed) {
            const uint8_t length = table.length[b];
            if (bound - p < length) break;
            if (table.checked[b] & (p[length - 1] != b)) break;
            p += length;
        } else if (pass == Pass::kLength) {
            if (bound - p < 5) break;
            const uint32_t length = format::Be32(p + 1);
            const uint64_t closing = uint64_t{5} + length + 4;
            if (closing >= static_cast<uint64_t>(bound - p) || p[closing] != b) break;
            p += closing + 1;
        } else {
            break;
        }
    }
    c.pos = static_cast<uint64_t>(p - base);
}

std::optional<SubdocFacts> CodeWalk::SubdocAt(uint32_t textStart) {
    while (!stepDone_ && step_.pos <= textStart) {
        SkipRun(step_, uint64_t{textStart} + 1);
        if (step_.pos > textStart) break;
        const Met met = StepInStep();
        if (met == Met::kSubdoc) {
            // A code cut short inside its head: the filter reports where its reading stopped.
            if (last_.textStart == textStart || !lastComplete_) return last_;
        }
    }
    return std::nullopt;
}

// Inlined too: where a caller does not look at what the step met (the walk to its end), the
// compiler then drops the work of telling text from other one-byte runs.
__attribute__((always_inline)) inline CodeWalk::Met CodeWalk::StepInStep() {
    const Met met = Step(step_);
    KeepInForce(met, step_, &inForce_, &alignChar_);
    if (met == Met::kEnd || met == Met::kAbandon) stepDone_ = true;
    return met;
}

// What the main text's code that `c` has just passed sets for the text after it: the left and
// right margins (0xC0) and the alignment character of aligned stops (0xD8). Every walk that may
// become the walk in step keeps both, so that none falls behind the codes it passed.
void CodeWalk::KeepInForce(Met met, const Cursor &c, std::pair<int32_t, int32_t> *margins,
                           uint8_t *alignChar) {
    if (met == Met::kMargins) {
        uint8_t code = 0;
        Byte(c.pos - 1, &code);
        if (code == kMarginsCode) {
            SetMargin(margins->first, Be16(c.pos - 5));
            SetMargin(margins->second, Be16(c.pos - 3));
        }
    } else if (met == Met::kAlignChar) {
        Byte(c.pos - 2, alignChar);
    }
}

std::pair<int32_t, int32_t> CodeWalk::MarginsAfterNext(Anchor anchor) {
    const Met target = anchor == Anchor::kParagraphBreak ? Met::kBreak : Met::kTabSet;
    while (!stepDone_) {
        // One-byte codes are never a tab set; before a break, the breaks themselves stop the run.
        SkipRun(step_, UINT64_MAX, anchor == Anchor::kParagraphBreak);
        if (StepInStep() == target) break;
    }
    return inForce_;
}

std::vector<SubdocFacts> CodeWalk::TakeTextless() {
    std::vector<SubdocFacts> passed;
    passed.swap(textless_);
    return passed;
}

std::vector<PictureFacts> CodeWalk::TakePictures() {
    std::vector<PictureFacts> passed;
    passed.swap(pictures_);
    return passed;
}

CodeWalk::Trial CodeWalk::BeginTrial() const {
    return Trial{step_,         inForce_,         alignChar_,     silent_,
                 abandon_,      last_,            lastComplete_,  textless_.size(),
                 nested_.size(), pictures_.size()};
}

void CodeWalk::Keep(const Trial &t) {
    step_ = t.cursor;
    inForce_ = t.inForce;
    alignChar_ = t.alignChar;
}

void CodeWalk::Forget(const Trial &t) {
    silent_ = t.silent;
    abandon_ = t.abandon;
    last_ = t.last;
    lastComplete_ = t.lastComplete;
    textless_.resize(t.textless);
    nested_.resize(t.nested, NestedNote{});
    pictures_.resize(t.pictures);  // a trial's pictures are met again when the walk gets there
}

std::optional<uint64_t> CodeWalk::WalkToReport(bool font) {
    // The code the filter has just reported stands before the next paragraph break, which it
    // has not reported yet: the search goes no further, on a copy of the walk in step, so that a
    // report it finds no code for leaves the walk where it was, not past codes (alignment
    // characters, margins, breaks) that the filter has still to read.
    Trial t = BeginTrial();
    while (!stepDone_) {
        SkipRun(t.cursor, UINT64_MAX, true);
        const Met met = Step(t.cursor);
        KeepInForce(met, t.cursor, &t.inForce, &t.alignChar);
        if (met == Met::kReport && (reportedCode_ == kFontCode) == font) {
            Keep(t);
            return reportedAt_;
        }
        if (met == Met::kBreak || met == Met::kEnd || met == Met::kAbandon) break;
    }
    Forget(t);
    return std::nullopt;
}

std::optional<uint16_t> CodeWalk::NextFontNumber() {
    const std::optional<uint64_t> at = WalkToReport(true);
    if (!at) return std::nullopt;
    return Be16(*at + 3);
}

std::optional<uint8_t> CodeWalk::NextAlignmentCode() {
    if (!WalkToReport(false)) return std::nullopt;
    return reportedCode_;
}

std::optional<uint8_t> CodeWalk::NextIndentCode(bool marginsReport) {
    // On a copy of the walk in step, so that a search that finds nothing leaves no trace.
    Trial t = BeginTrial();
    Cursor &c = t.cursor;
    for (;;) {
        SkipRun(c, UINT64_MAX, true);  // to the next break or code that takes a step
        const uint64_t at = c.pos;
        uint8_t code = 0;
        if (!Byte(at, &code)) break;
        const bool wasInSubdoc = c.inSubdoc;
        const Met met = Step(c);
        // A code that ends a sub-document leaves the cursor past its closing bytes too.
        const bool leftSubdoc = wasInSubdoc && !c.inSubdoc;
        KeepInForce(met, c, &t.inForce, &t.alignChar);
        const bool indent = code == kFirstLineLeftCode || code == kIndentCode ||
                            code == kIndentBothCode || (marginsReport && code == kMarginsCode);
        const uint64_t frameEnd = at + ShapeOf(code).length;
        if (indent && c.pos == frameEnd + (leftSubdoc ? kSubdocClosingBytes : 0)) {
            Keep(t);
            return code;
        }
        if (leftSubdoc || met == Met::kBreak || met == Met::kTabSet || met == Met::kSubdoc ||
            met == Met::kEnd || met == Met::kAbandon) {
            break;
        }
    }
    Forget(t);
    return std::nullopt;
}

std::vector<CodeWalk::NestedNote> CodeWalk::NotesInSubdoc() {
    while (!stepDone_ && step_.inSubdoc) StepInStep();
    std::vector<NestedNote> notes;
    notes.swap(nested_);
    return notes;
}

// Where the byte or code at `at` of a nested note's text ends, never past `end`.
uint64_t CodeWalk::NextInNestedText(uint64_t at, uint64_t end) {
    uint8_t b = 0;
    if (!Byte(at, &b)) return end;
    const CodeShape shape = ShapeOf(b);
    uint64_t next = at + 1;
    switch (shape.frame) {
    case CodeFrame::kNone: break;
    case CodeFrame::kFixedChecked:
    case CodeFrame::kFixedUnchecked: next = at + shape.length; break;
    case CodeFrame::kScanned:
        for (uint8_t c = 0; next < end && Byte(next, &c) && c != b;) ++next;
        ++next;
        break;
    default: next = at + 10 + uint64_t{Be32(at + 1)}; break;  // framed by its 32-bit length
    }
    return std::min(next, end);
}

std::optional<Damage> CodeWalk::Finish(bool filterAbandoned) {
    while (!stepDone_) {
        SkipRun(step_, UINT64_MAX);
        StepInStep();
    }
    if (filterAbandoned) {
        if (abandon_) return abandon_;
        // The walk's position can stand past the end of the data (a sub-document's length
        // carried it there); the damage is reported where the data ends.
        return Damage{std::min(step_.pos, end_), "the filter abandoned a damaged code (the "
                                                 "host's walk did not find which)"};
    }
    if (silent_) return silent_;
    return shortFile_;
}

}  // namespace mwp1::host
