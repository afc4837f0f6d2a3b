// The walk of the byte-code stream for the bid: a Walker over bytes in memory, which follows
// every function code by its frame, walks the text of the sub-documents that land, and counts
// what it meets.
#include "host/bid/stream_walk.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <optional>

#include "format/big_endian.h"
#include "format/code_lengths.h"
#include "host/bid/utf8_stats.h"
#include "host/text/printf.h"
#include "host/text/utf8.h"

namespace mwp1::host::bid {
namespace {

using format::Be16;
using format::Be32;
using format::CodeFrame;
using format::CodeShape;
using format::kFootnoteFixedHeadBytes;
using format::kHeaderFooterHeadBytes;
using format::kSubdocClosingBytes;
using format::ShapeOf;

constexpr size_t kQuoteReach = 300;        // bytes between the two marks of a quote pair
constexpr size_t kLongestTabLists = 1024;  // two lists of 40 stops take 242 bytes

bool IsLetter(uint8_t b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); }

// The single-byte attribute codes as (on, off) pairs.
struct AttributeCodes {
    uint8_t on, off;
};
constexpr AttributeCodes kAttributeCodes[] = {
    {0x9D, 0x9C}, {0x94, 0x95}, {0xB2, 0xB3}, {0x92, 0x93},
    {0xB4, 0xB5}, {0xB6, 0xB7}, {0xBD, 0xB8}, {0xBC, 0xB9},
};
constexpr uint8_t kStrikeOutBit = 1u << 3;  // index of {0x92, 0x93} above

bool IsSingleByteCode(uint8_t b) {
    switch (b) {
    case 0x89:
    case 0x8F:
    case 0xA0:
    case 0xA9:
    case 0xAA:
    case 0xAB:
    case 0xAC:
    case 0xAD:
    case 0xAE:
    case 0x87:
    case 0x88:
    case 0xAF: return true;
    default: return false;
    }
}

class Walker {
public:
    // `prefix`: the data is the first `end` bytes of a longer file (the check's window), so a
    // code that runs past them is not damage: the walk stops there (cut()).
    Walker(const uint8_t *data, size_t end, bool prefix = false)
        : d_(data), end_(end), budget_(4 * end + 65536), prefix_(prefix) {}

    // Where the walk stopped at a code running past the window; SIZE_MAX when it did not.
    size_t cut() const { return cut_; }

    // Walks the codes in [from, to). In the main text a code that is broken is counted and the
    // walk goes on with the next byte, as a reader resumed after the damage would. In the text
    // of a sub-document every code must fit inside the text and none may be broken or open
    // another sub-document; otherwise the walk fails and counts nothing.
    bool Walk(size_t from, size_t to, bool inSubdoc, Counts &c) const {
        uint8_t attributes = 0;
        size_t quoteOpen = SIZE_MAX;
        size_t i = from;
        while (i < to) {
            if (inSubdoc && !Spend(1)) return false;
            const uint8_t b = d_[i];
            if (b >= 0x20 && b <= 0x7F) {
                // The rest of the run of text at once; inside a sub-document each byte draws
                // on the budget as it would one at a time (a shortfall fails the walk either way).
                const size_t j = PastPrintable(d_, i + 1, to);
                if (inSubdoc && !Spend(j - i - 1)) return false;
                c.textBytes += j - i;
                i = j;
                continue;
            }
            if (b < 0xC0) {
                Single(i, attributes, quoteOpen, c);
                ++i;
                continue;
            }
            const CodeShape shape = ShapeOf(b);
            if (shape.frame == CodeFrame::kNone) {
                ++c.strayHigh;
                ++i;
                continue;
            }
            // The text of a sub-document that lands is counted apart first: a walk of it that
            // fails counts nothing.
            const bool subdoc =
                shape.frame == CodeFrame::kHeaderFooter || shape.frame == CodeFrame::kFootnote;
            std::optional<Counts> inner;
            if (subdoc) inner.emplace();
            describe_ = c.damage.size() < kDamageListed;
            const Frame f = Examine(i, inSubdoc, subdoc ? &*inner : nullptr);
            if (prefix_ && !inSubdoc && f.outcome == Outcome::kBroken && f.pastEnd) {
                cut_ = i;  // the rest of the file lies beyond the window, unchecked
                return true;
            }
            if (inSubdoc && (f.outcome == Outcome::kBroken || f.end > to)) return false;
            // Every UTF-8 lead byte is a code byte here; a sequence counts as text when the code
            // it would open does not close.
            if (f.outcome != Outcome::kClosed && Utf8SequenceLength(d_ + i, to - i) > 0) {
                ++c.utf8Sequences;
            }
            if (f.outcome == Outcome::kBroken) {
                ++c.broken;
                c.Damage(f.why);
                i = f.end > i ? f.end : i + 1;  // past a damaged code whose frame still closes
                continue;
            }
            if (inner) c.Add(*inner);
            c.frameBytes += f.end - i - f.walked;
            if (f.outcome == Outcome::kLoose) {
                ++c.loose;
            } else if (IsRepeat(i, f.end, from, to)) {
                ++c.repeats;
            } else if (shape.frame == CodeFrame::kScanned && IsPlainText(i + 1, f.end - 1)) {
                ++c.textScans;
            } else {
                CountClosed(shape.frame, c);
                if (f.length == LengthRepeat::kRepeated) ++c.repeatedLengths;
                if (f.length == LengthRepeat::kNotRepeated) ++c.unrepeatedLengths;
            }
            i = f.end;
        }
        for (uint8_t on = attributes; on != 0; on &= static_cast<uint8_t>(on - 1)) {
            ++c.unpairedAttributes;
        }
        return i == to;
    }

private:
    enum class Outcome { kClosed, kLoose, kBroken };
    // A code framed by a 32-bit length L ends with L again and then the code byte.
    enum class LengthRepeat { kNotFramed, kRepeated, kNotRepeated };
    struct Frame {
        Outcome outcome;
        size_t end;         // offset after the frame (closed and loose frames, and a broken
                            // one whose frame closes all the same); 0 otherwise
        std::string why;    // for broken frames
        size_t walked = 0;  // bytes of sub-document text inside the frame, walked as codes
        LengthRepeat length = LengthRepeat::kNotFramed;
        bool pastEnd = false;  // broken only because it reaches past the end of the data
    };

    // Whether the 4 bytes at `at` hold `length` again.
    LengthRepeat RepeatAt(size_t at, uint32_t length) const {
        return Fits(at, 4) && Be32(d_ + at) == length ? LengthRepeat::kRepeated
                                                      : LengthRepeat::kNotRepeated;
    }

    // A frame made of nothing but its code byte closes whatever its length, so a run of one
    // byte value proves nothing: every frame of it, and a two-byte frame next to more of it.
    bool IsRepeat(size_t at, size_t end, size_t from, size_t to) const {
        const uint8_t code = d_[at];
        for (size_t k = at; k < end; ++k) {
            if (d_[k] != code) return false;
        }
        return end - at >= 3 || (at > from && d_[at - 1] == code) || (end < to && d_[end] == code);
    }

    // A scanned code closes at the next byte of the same value, which in a Latin-1 text is the
    // next of the same accented letter: a body of plain text between them proves nothing.
    bool IsPlainText(size_t from, size_t to) const {
        for (size_t k = from; k < to; ++k) {
            const uint8_t b = d_[k];
            if (!((b >= 0x20 && b < 0x7F) || b == 0x0A || b == 0x0D || b == 0x09 || b >= 0xC0))
                return false;
        }
        return true;
    }

    static void CountClosed(CodeFrame frame, Counts &c) {
        switch (frame) {
        case CodeFrame::kLength:
        case CodeFrame::kTabSet: ++c.landedLengths; break;
        case CodeFrame::kHeaderFooter: ++c.headersFooters; break;
        case CodeFrame::kFootnote: ++c.footnotes; break;
        case CodeFrame::kScanned: ++c.closedScans; break;
        default: ++c.closedFixed; break;
        }
    }

    // An attribute switched on or off (`attributes`: one bit per pair of kAttributeCodes), its
    // pairs and strays counted; false for any other byte.
    static bool CountAttribute(uint8_t b, uint8_t &attributes, Counts &c) {
        for (size_t k = 0; k < sizeof kAttributeCodes / sizeof kAttributeCodes[0]; ++k) {
            const uint8_t bit = static_cast<uint8_t>(1u << k);
            if (b == kAttributeCodes[k].on) {
                if (attributes & bit) ++c.unpairedAttributes;
                attributes |= bit;
                return true;
            }
            if (b == kAttributeCodes[k].off) {
                if (attributes & bit) ++c.attributePairs;
                else ++c.unpairedAttributes;
                attributes &= static_cast<uint8_t>(~bit);
                return true;
            }
        }
        return false;
    }

    void Single(size_t i, uint8_t &attributes, size_t &quoteOpen, Counts &c) const {
        const uint8_t b = d_[i];
        switch (b) {
        case 0x0A:
        case 0x8C:
        case 0xB0:
            ++c.breaks;
            if (b == 0x0A && i > 0 && d_[i - 1] == 0x0D) ++c.crLf;
            quoteOpen = SIZE_MAX;
            return;
        case 0x09:
        case 0x0B:
        case 0x0C:
        case 0x0D: ++c.spacing; return;
        default: break;
        }
        if (b < 0x20) {
            ++c.controlBytes;
            return;
        }
        // A quotation mark pair of Windows-1252: 0x93 that switches off a strike-out that is
        // not on, then 0x94 shortly after, on the same paragraph.
        if (b == 0x93 && !(attributes & kStrikeOutBit)) {
            quoteOpen = i;
        } else if (b == 0x94 && quoteOpen != SIZE_MAX && i - quoteOpen <= kQuoteReach) {
            ++c.quotePairs;
            quoteOpen = SIZE_MAX;
        }
        if (b == 0x92 && i > 0 && i + 1 < end_ && IsLetter(d_[i - 1]) && IsLetter(d_[i + 1])) {
            ++c.apostrophes;
        }
        if (CountAttribute(b, attributes, c)) {
            ++c.singleCodes;
        } else if (IsSingleByteCode(b)) {
            ++c.singleCodes;
        } else {
            ++c.strayHigh;
        }
    }

    // Checking a sub-document walks its text, and a walk that fails is walked again as main
    // text; tab lists are read entry by entry. Work of that kind draws on a budget of a few times
    // the stream's size, so that no arrangement of bytes makes the bid slower than linear.
    bool Spend(size_t n) const {
        if (budget_ < n) {
            budget_ = 0;
            return false;
        }
        budget_ -= n;
        return true;
    }

    // A damage description, formatted only while the bid still lists them.
    std::string Why(const char *format, ...) const __attribute__((format(printf, 2, 3))) {
        if (!describe_) return {};
        va_list args;
        va_start(args, format);
        std::string why = VPrintf(format, args);
        va_end(args);
        return why;
    }

    Frame Broken(std::string why) const { return {Outcome::kBroken, 0, std::move(why)}; }
    Frame PastEnd(std::string why) const {
        Frame f = Broken(std::move(why));
        f.pastEnd = true;
        return f;
    }
    Frame EndsInside(size_t at) const {
        return PastEnd(Why("the data ends inside code 0x%02X at offset %zu", d_[at], at));
    }
    bool Fits(size_t at, uint64_t length) const { return at + length <= end_; }

    // What the function code at `at` is, and where it ends. The text of a sub-document that
    // lands is walked into `inner`.
    // Most codes are fixed-length ones, read here; the other frames have their own.
    Frame Examine(size_t at, bool inSubdoc, Counts *inner) const {
        const uint8_t code = d_[at];
        const CodeShape shape = ShapeOf(code);
        switch (shape.frame) {
        case CodeFrame::kFixedChecked:
        case CodeFrame::kFixedUnchecked: {
            if (!Fits(at, shape.length)) return EndsInside(at);
            const uint8_t last = d_[at + shape.length - 1];
            const size_t end = at + shape.length;
            if (last == code) return {Outcome::kClosed, end, {}};
            if (shape.frame == CodeFrame::kFixedChecked) {
                return Broken(Why("code 0x%02X at offset %zu closes with 0x%02X, not 0x%02X "
                                  "(the filter abandons the document there)",
                                  code, at, last, code));
            }
            return {Outcome::kLoose, end, {}};
        }
        case CodeFrame::kLength: return ExamineLength(at);
        case CodeFrame::kTabSet: return ExamineTabSet(at);
        case CodeFrame::kHeaderFooter:
        case CodeFrame::kFootnote: return ExamineSubdoc(at, inSubdoc, *inner);
        case CodeFrame::kScanned: return ExamineScan(at, inSubdoc);
        case CodeFrame::kNone: break;
        }
        return {Outcome::kLoose, at + 1, {}};
    }

    Frame ExamineLength(size_t at) const {
        const uint8_t code = d_[at];
        if (!Fits(at, 5)) return EndsInside(at);
        const uint64_t length = uint64_t{Be32(d_ + at + 1)} + 10;
        if (!Fits(at, length)) {
            return PastEnd(Why("length code 0x%02X at offset %zu: its length %u reaches past "
                               "the end of the data",
                               code, at, Be32(d_ + at + 1)));
        }
        const uint8_t last = d_[at + length - 1];
        if (last != code) {
            return Broken(Why("length code 0x%02X at offset %zu: its length lands on 0x%02X, "
                              "not on a closing 0x%02X",
                              code, at, last, code));
        }
        return {Outcome::kClosed,
                static_cast<size_t>(at + length),
                {},
                0,
                RepeatAt(static_cast<size_t>(at + length - 5), Be32(d_ + at + 1))};
    }

    Frame ExamineScan(size_t at, bool inSubdoc) const {
        const uint8_t code = d_[at];
        const void *found = std::memchr(d_ + at + 1, code, end_ - at - 1);
        if (found == nullptr) {
            return PastEnd(Why("code 0x%02X at offset %zu never meets its closing byte", code, at));
        }
        const size_t end = static_cast<size_t>(static_cast<const uint8_t *>(found) - d_) + 1;
        if (inSubdoc && !Spend(end - at)) return Broken("too many codes to check");
        return {Outcome::kClosed, end, {}};
    }

    // The tab set is read list by list, as the filter reads it; its closing byte must follow
    // the lists and a 4-byte number. Its 32-bit length should agree, since a sub-document's end
    // is counted with it.
    Frame ExamineTabSet(size_t at) const {
        if (!Fits(at, 5)) return EndsInside(at);
        const uint32_t length = Be32(d_ + at + 1);
        if (!Fits(at, uint64_t{length} + 10)) {
            return PastEnd(Why("tab set at offset %zu: its length %u reaches past the end of the "
                               "data",
                               at, length));
        }
        // The lists end inside the length when it is right, and no real list is long.
        const size_t limit = at + 5 + std::min<size_t>(length + 5, kLongestTabLists);
        size_t p = at + 5;
        for (int list = 0; list < 2; ++list) {
            while (p < limit && d_[p] != 0xFF && Spend(1)) p += 3;
            if (p >= limit || d_[p] != 0xFF) {
                return Broken(Why("tab set at offset %zu: its tab lists do not end inside its "
                                  "length %u",
                                  at, length));
            }
            ++p;
        }
        const LengthRepeat repeat = RepeatAt(p, length);
        p += 4;
        if (p >= end_) return EndsInside(at);
        if (d_[p] != 0xC9) {
            return Broken(Why("tab set at offset %zu closes with 0x%02X, not 0xC9 (the filter "
                              "abandons the document there)",
                              at, d_[p]));
        }
        const size_t end = p + 1;
        if (end - at != uint64_t{length} + 10) return {Outcome::kLoose, end, {}};
        return {Outcome::kClosed, end, {}, 0, repeat};
    }

    // Where a footnote's text starts: after 23 fixed bytes, N two-byte items and M four-byte
    // items, each list after its count. A head that does not fit the note's length is damage.
    std::optional<Frame> FootnoteTextStart(size_t at, uint32_t length, Outcome closing, size_t end,
                                           size_t *textStart) const {
        if (length < kFootnoteFixedHeadBytes) {
            return Broken(Why("footnote at offset %zu: its length %u is shorter than its header",
                              at, length));
        }
        const size_t textEnd = at + 5 + length;
        const size_t shortItems = Be16(d_ + at + 24);
        size_t p = at + 26 + 2 * shortItems;
        const size_t longItems = p + 2 <= textEnd ? Be16(d_ + p) : 0;
        p += 2 + 4 * longItems;
        // The counts are exact (the filter skips 2N and 4M bytes in 32 bits). Lists that pass
        // the note's length are damage inside a frame that still closes, so the walk goes on
        // after it rather than through the note's bytes.
        if (p > textEnd) {
            Frame broken = Broken(Why("footnote at offset %zu: its header does not fit its "
                                      "length %u",
                                      at, length));
            if (closing == Outcome::kClosed) broken.end = end;
            return broken;
        }
        *textStart = p;
        return std::nullopt;
    }

    // A header, footer or footnote lands when its text, walked code by code, ends exactly where
    // its length says: that is how the filter finds its end.
    Frame ExamineSubdoc(size_t at, bool inSubdoc, Counts &inner) const {
        const uint8_t code = d_[at];
        const char *what = code == 0xD1 ? "header or footer" : "footnote";
        if (!Fits(at, 5)) return EndsInside(at);
        const uint32_t length = Be32(d_ + at + 1);
        const uint64_t total = uint64_t{length} + 5 + kSubdocClosingBytes;
        if (!Fits(at, total)) {
            return PastEnd(Why("%s at offset %zu: its length %u reaches past the end of the data",
                               what, at, length));
        }
        const size_t textEnd = at + 5 + length;
        const size_t end = static_cast<size_t>(at + total);
        // The filter passes over the five closing bytes unread: the length again, the code byte.
        // With neither there, the length does not fit the code, and the filter reads on out of
        // step with the document.
        const Outcome closing = d_[end - 1] == code ? Outcome::kClosed : Outcome::kLoose;
        const LengthRepeat repeat = RepeatAt(textEnd, length);
        if (closing == Outcome::kLoose && repeat == LengthRepeat::kNotRepeated) {
            return Broken(Why("%s at offset %zu: neither its length %u again nor its code byte "
                              "follows where that length ends",
                              what, at, length));
        }
        if (code == 0xD1 && length <= kHeaderFooterHeadBytes) return {closing, end, {}, 0, repeat};
        // Inside another one it is not entered: the filter passes over it by its length.
        if (inSubdoc) return {closing, end, {}, 0, repeat};
        size_t textStart = at + 5 + kHeaderFooterHeadBytes;
        if (code == 0xE2) {
            std::optional<Frame> broken = FootnoteTextStart(at, length, closing, end, &textStart);
            if (broken) return *broken;
        }
        if (!Walk(textStart, textEnd, true, inner)) {
            inner = Counts{};
            if (budget_ == 0) {
                return Broken(Why("%s at offset %zu: not followed, the file holds too many codes "
                                  "to check them all",
                                  what, at));
            }
            return Broken(Why("%s at offset %zu: its text, read code by code, does not end where "
                              "its length %u says",
                              what, at, length));
        }
        return {closing, end, {}, textEnd - textStart, repeat};
    }

    const uint8_t *d_;
    size_t end_;
    mutable size_t budget_;
    mutable bool describe_ = true;
    bool prefix_ = false;
    mutable size_t cut_ = SIZE_MAX;
};

}  // namespace

void Counts::Add(const Counts &o) {
    textBytes += o.textBytes;
    frameBytes += o.frameBytes;
    breaks += o.breaks;
    spacing += o.spacing;
    singleCodes += o.singleCodes;
    controlBytes += o.controlBytes;
    strayHigh += o.strayHigh;
    closedFixed += o.closedFixed;
    landedLengths += o.landedLengths;
    headersFooters += o.headersFooters;
    footnotes += o.footnotes;
    closedScans += o.closedScans;
    repeatedLengths += o.repeatedLengths;
    unrepeatedLengths += o.unrepeatedLengths;
    loose += o.loose;
    repeats += o.repeats;
    textScans += o.textScans;
    broken += o.broken;
    attributePairs += o.attributePairs;
    unpairedAttributes += o.unpairedAttributes;
    quotePairs += o.quotePairs;
    apostrophes += o.apostrophes;
    utf8Sequences += o.utf8Sequences;
    crLf += o.crLf;
    for (const std::string &d : o.damage) Damage(d);
}

StreamWalk WalkStream(const uint8_t *data, size_t size, uint64_t fileSize, size_t start,
                      size_t end) {
    StreamWalk w;
    w.streamBytes = end > start ? end - start : 0;
    if (w.streamBytes == 0) return w;
    const bool prefix = fileSize > size;
    Walker walker(data, end, prefix);
    walker.Walk(start, end, false, w.counts);
    if (walker.cut() != SIZE_MAX) {
        // Everything is judged on the bytes before the code that runs past the window.
        w.streamBytes = walker.cut() - start;
    }
    if (prefix) {
        const auto total = static_cast<unsigned long long>(fileSize);
        w.windowLine =
            walker.cut() == SIZE_MAX
                ? Printf("the check read the first %zu of the file's %llu bytes", size, total)
                : Printf("the check read the first %zu of the file's %llu bytes, up "
                         "to the code at offset %zu that reaches past them",
                         size, total, walker.cut());
    }
    return w;
}

bool BalancedAttributes(const Counts &c) {
    return c.attributePairs > 0 && c.unpairedAttributes == 0 && c.strayHigh == 0 &&
           c.controlBytes == 0 && c.utf8Sequences == 0 && c.loose == 0 && c.broken == 0;
}

}  // namespace mwp1::host::bid
