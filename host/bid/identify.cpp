// The format bid: a walk of the byte-code stream with the frame of every function code
// (format/code_lengths.h), a look at the MacBinary header, and the marks of other kinds of file.
//
// The evidence is added up in bits, roughly the log2 of how much more likely the finding is in
// a document of this format than in some other file: a fixed frame that closes with its code
// byte happens by chance about once in 256 tries (8 bits); a 32-bit length that lands on a
// matching closing byte or a sub-document that ends where its length says is rarer still, and so
// is the same length again just before that byte, as every code framed by a length ends in real
// files. The sum becomes the score through a logistic curve, so 0 bits is 50%.
#include "host/bid/identify.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <optional>

#include "format/big_endian.h"
#include "format/code_lengths.h"
#include "format/macbinary.h"
#include "host/source/mac_wrappers.h"
#include "host/text/printf.h"
#include "host/text/utf8.h"

namespace mwp1::host {
namespace {

using format::Be16;
using format::Be32;
using format::CodeFrame;
using format::CodeShape;
using format::kFootnoteFixedHeadBytes;
using format::kHeaderFooterHeadBytes;
using format::kSubdocClosingBytes;
using format::ShapeOf;

// ---- Weights, in bits --------------------------------------------------------------------

constexpr double kPrior = -6;  // a stream with no evidence is most likely plain text
constexpr double kClosedFixedFrame = 8;
constexpr double kLandedLength = 12;      // length code, tab set or sub-document that lands
constexpr double kRepeatedLength = 12;    // the 32-bit length again before the closing byte
constexpr double kUnrepeatedLength = -6;  // a length frame that closes without it
constexpr double kClosedScan = 6;         // a scanned code finds its closing byte
constexpr double kAttributePair = 1;      // capped, see below
constexpr size_t kAttributePairCap = 8;
// Every attribute switched on is switched off again, in text that is otherwise 7-bit: a text file
// in an 8-bit character set seldom holds exactly such pairs and nothing else of its own.
constexpr double kBalancedAttributes = 12;
constexpr double kLooseFrame = -6;   // fixed frame whose last byte is not the code byte
constexpr double kBrokenFrame = -8;  // the filter abandons there, or a length misses
constexpr double kQuotePair = -4;
constexpr double kApostrophe = -3;
constexpr double kCrLf = -1;  // capped, see below
constexpr size_t kCrLfCap = 8;
constexpr double kUtf8Sequence = -3;  // capped, see below
constexpr size_t kUtf8SequenceCap = 20;
constexpr double kAllValidUtf8 = -10;
constexpr double kControlShare = -30;  // times the share of control bytes
constexpr size_t kStrayHighCap = 12;   // -1 each for high bytes this format ignores
constexpr double kMacBinaryDocument = 10;
constexpr double kMacBinaryTextType = -6;
constexpr double kMacBinaryImplausible = -4;
constexpr double kDataForkPastEnd = -4;

constexpr size_t kDamageListed = 3;        // damage reasons listed one by one
constexpr size_t kQuoteReach = 300;        // bytes between the two marks of a quote pair
constexpr size_t kLongestTabLists = 1024;  // two lists of 40 stops take 242 bytes

// ---- Small helpers -----------------------------------------------------------------------

bool IsLetter(uint8_t b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); }

bool StartsWith(const uint8_t *data, size_t size, const char *magic, size_t length) {
    return size >= length && std::memcmp(data, magic, length) == 0;
}

bool StartsWithNoCase(const uint8_t *data, size_t size, const char *word) {
    const size_t length = std::strlen(word);
    if (size < length) return false;
    for (size_t i = 0; i < length; ++i) {
        uint8_t b = data[i];
        if (b >= 'A' && b <= 'Z') b = static_cast<uint8_t>(b - 'A' + 'a');
        if (b != static_cast<uint8_t>(word[i])) return false;
    }
    return true;
}

std::string Quoted4(const uint8_t *p) {
    std::string s(reinterpret_cast<const char *>(p), 4);
    return "'" + s + "'";
}

// ---- Files that plainly are something else ----------------------------------------------

// Recognised by their first bytes. The checks that start with 0xFF or 0xFE come first: those
// bytes mean nothing in this format (0xFF is ignored), so a header there is decisive.
std::optional<std::string> PlainlyOther(const uint8_t *d, size_t n) {
    if (StartsWith(d, n,
                   "\xFF"
                   "WPC",
                   4))
        return "WordPerfect 5 or later document (FF 'WPC' header)";
    if (StartsWith(d, n, "\xFE\xFF\x61\x61", 4))
        return "password-protected Mac WordPerfect document (FE FF 61 61), which cannot be read "
               "without its password";
    if (StartsWith(d, n, "%PDF-", 5)) return "PDF document";
    if (StartsWith(d, n, "PK\x03\x04", 4) || StartsWith(d, n, "PK\x05\x06", 4))
        return "ZIP archive (or an office document packed as one)";
    if (StartsWith(d, n, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))
        return "compound binary file (older office documents)";
    if (StartsWith(d, n, "{\\rtf", 5)) return "RTF document";
    if (StartsWith(d, n, "%!PS", 4)) return "PostScript document";
    if (StartsWith(d, n, "\x89PNG\r\n\x1A\n", 8)) return "PNG image";
    if (StartsWith(d, n, "\xFF\xD8\xFF", 3)) return "JPEG image";
    if (StartsWith(d, n, "GIF87a", 6) || StartsWith(d, n, "GIF89a", 6)) return "GIF image";
    if (StartsWith(d, n, "II*\0", 4) || StartsWith(d, n, "MM\0*", 4)) return "TIFF image";
    if (StartsWith(d, n, "\x1F\x8B", 2)) return "gzip-compressed data";
    if (StartsWith(d, n,
                   "\x7F"
                   "ELF",
                   4))
        return "ELF executable";
    if (StartsWith(d, n, "\xEF\xBB\xBF", 3)) return "plain text (UTF-8, with a byte-order mark)";
    if (StartsWith(d, n, "\xFF\xFE", 2) || StartsWith(d, n, "\xFE\xFF", 2))
        return "plain text (UTF-16, with a byte-order mark)";
    // Markup may follow white space.
    size_t i = 0;
    while (i < n && (d[i] == ' ' || d[i] == '\t' || d[i] == '\r' || d[i] == '\n')) ++i;
    if (StartsWithNoCase(d + i, n - i, "<!doctype html") || StartsWithNoCase(d + i, n - i, "<html"))
        return "HTML document";
    if (StartsWith(d + i, n - i, "<?xml", 5)) return "XML document";
    return std::nullopt;
}

// ---- UTF-8 ---------------------------------------------------------------------------------

// Whether the stream is valid UTF-8, and if so how many multi-byte sequences it holds: that
// count is only told of a stream that is valid throughout, so the scan ends at the first
// invalid byte (a document of this format has one within its first codes).
struct Utf8Stats {
    size_t multiByte = 0;  // valid sequences of 2 to 4 bytes, up to the first invalid byte
    bool invalid = false;
};

// Eight bytes at a time where they are all below 0x80, and all from 0x20 to 0x7F: most of a
// document or a text file is such runs, and one test per eight bytes instead of one per byte
// saves the branch that goes wrong at each run's end. Byte b of 0x00 to 0x7F is 0x20 or above
// when b + 0x60 sets its top bit (no byte carries into the next).
constexpr uint64_t kTopBits = 0x8080808080808080u;

uint64_t Load8(const uint8_t *p) {
    uint64_t x;
    std::memcpy(&x, p, sizeof x);
    return x;
}

// The first byte at or after `i` (before `n`) that the mask `stop` of its word flags, eight
// bytes a load, or where fewer than eight are left; `stop` flags a byte by its top bit, and the
// flag of the first byte is the lowest one (the highest on a big-endian machine).
template <typename StopMask>
size_t PastWords(const uint8_t *d, size_t i, size_t n, StopMask stop) {
    while (n - i >= 8) {
        const uint64_t flags = stop(Load8(d + i));
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        if (flags != 0) return i + static_cast<size_t>(__builtin_clzll(flags)) / 8;
#else
        if (flags != 0) return i + static_cast<size_t>(__builtin_ctzll(flags)) / 8;
#endif
        i += 8;
    }
    return i;
}

size_t PastAscii(const uint8_t *d, size_t i, size_t n) {
    i = PastWords(d, i, n, [](uint64_t x) { return x & kTopBits; });
    while (i < n && d[i] < 0x80) ++i;
    return i;
}

size_t PastPrintable(const uint8_t *d, size_t i, size_t n) {
    i = PastWords(d, i, n, [](uint64_t x) {
        return ~(~x & ((x & ~kTopBits) + 0x6060606060606060u)) & kTopBits;
    });
    while (i < n && d[i] >= 0x20 && d[i] <= 0x7F) ++i;
    return i;
}

Utf8Stats ScanUtf8(const uint8_t *d, size_t n) {
    Utf8Stats s;
    size_t i = 0;
    while (i < n) {
        if (d[i] < 0x80) {
            i = PastAscii(d, i + 1, n);
            continue;
        }
        const size_t length = Utf8SequenceLength(d + i, n - i);
        if (length > 0) {
            ++s.multiByte;
            i += length;
        } else {
            s.invalid = true;
            return s;
        }
    }
    return s;
}

// ---- The walk of the byte-code stream ----------------------------------------------------

struct Counts {
    size_t textBytes = 0;     // 0x20..0x7F
    size_t frameBytes = 0;    // bytes of function codes that were passed over by length
    size_t breaks = 0;        // paragraph breaks 0x0A, 0x8C, 0xB0
    size_t spacing = 0;       // 0x09 0x0B 0x0C 0x0D
    size_t singleCodes = 0;   // the other single-byte codes
    size_t controlBytes = 0;  // 0x00..0x08, 0x0E..0x1F: ignored, and in no document
    size_t strayHigh = 0;     // high bytes that this format ignores
    size_t closedFixed = 0;
    size_t landedLengths = 0;  // length codes and tab sets
    size_t headersFooters = 0;
    size_t footnotes = 0;
    size_t closedScans = 0;
    size_t repeatedLengths = 0;    // closed length frames that end with their length again
    size_t unrepeatedLengths = 0;  // closed length frames with other bytes there
    size_t loose = 0;
    size_t repeats = 0;    // frames of one repeated byte value: no evidence either way
    size_t textScans = 0;  // scanned codes around plain text: no evidence either way
    size_t broken = 0;
    size_t attributePairs = 0;
    size_t unpairedAttributes = 0;  // switched off when not on, on when on, or still on at the end
    size_t quotePairs = 0;
    size_t apostrophes = 0;
    size_t utf8Sequences = 0;  // valid UTF-8 multi-byte sequences that open no closed code
    size_t crLf = 0;           // 0x0D 0x0A: a soft return then a break here, a line end in text
    std::vector<std::string> damage;

    // Keeps the first few descriptions; `broken` counts them all.
    void Damage(const std::string &why) {
        if (damage.size() < kDamageListed) damage.push_back(why);
    }

    size_t closedFrames() const {
        return closedFixed + landedLengths + headersFooters + footnotes + closedScans;
    }

    void Add(const Counts &o) {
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
};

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
        for (size_t k = 0; k < sizeof kAttributeCodes / sizeof kAttributeCodes[0]; ++k) {
            const uint8_t bit = static_cast<uint8_t>(1u << k);
            if (b == kAttributeCodes[k].on) {
                if (attributes & bit) ++c.unpairedAttributes;
                attributes |= bit;
                ++c.singleCodes;
                return;
            }
            if (b == kAttributeCodes[k].off) {
                if (attributes & bit) ++c.attributePairs;
                else ++c.unpairedAttributes;
                attributes &= static_cast<uint8_t>(~bit);
                ++c.singleCodes;
                return;
            }
        }
        if (IsSingleByteCode(b)) {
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
        case CodeFrame::kLength: {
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
        case CodeFrame::kTabSet: return ExamineTabSet(at);
        case CodeFrame::kHeaderFooter:
        case CodeFrame::kFootnote: return ExamineSubdoc(at, inSubdoc, *inner);
        case CodeFrame::kScanned: {
            const void *found = std::memchr(d_ + at + 1, code, end_ - at - 1);
            if (found == nullptr) {
                return PastEnd(Why("code 0x%02X at offset %zu never meets its closing byte", code,
                                   at));
            }
            const size_t end = static_cast<size_t>(static_cast<const uint8_t *>(found) - d_) + 1;
            if (inSubdoc && !Spend(end - at)) return Broken("too many codes to check");
            return {Outcome::kClosed, end, {}};
        }
        case CodeFrame::kNone: break;
        }
        return {Outcome::kLoose, at + 1, {}};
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
            // 23 fixed bytes, then N two-byte items and M four-byte items, each with its count.
            if (length < kFootnoteFixedHeadBytes) {
                return Broken(Why("footnote at offset %zu: its length %u is shorter than its "
                                  "header",
                                  at, length));
            }
            const size_t shortItems = Be16(d_ + at + 24);
            size_t p = at + 26 + 2 * shortItems;
            const size_t longItems = p + 2 <= textEnd ? Be16(d_ + p) : 0;
            p += 2 + 4 * longItems;
            // The counts are exact (the filter skips 2N and 4M bytes in 32 bits). Lists that
            // pass the note's length are damage inside a frame that still closes, so the walk
            // goes on after it rather than through the note's bytes.
            if (p > textEnd) {
                Frame broken = Broken(Why("footnote at offset %zu: its header does not fit its "
                                          "length %u",
                                          at, length));
                if (closing == Outcome::kClosed) broken.end = end;
                return broken;
            }
            textStart = p;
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

// ---- The MacBinary header ----------------------------------------------------------------

struct MacBinary {
    bool present = false;    // bytes 0 and 74 are 0: the filter skips 128 bytes
    bool plausible = false;  // and the header looks like one
    size_t dataEnd = 0;      // end of the data fork, as the filter bounds it
    bool forkPastEnd = false;
    std::string type, creator, name, problem;
    uint32_t forkLength = 0;
};

constexpr size_t kMacBinaryHeader = format::kMacBinaryHeaderBytes;

// What the rest of a header that is not plausible gets wrong, in the reasons' words.
std::string MacBinaryProblem(const uint8_t *d) {
    switch (format::LookOfMacBinaryHeader(d)) {
    case format::MacBinaryLook::kNameLength:
        return Printf("name length %u at offset 1", d[format::kMacBinaryNameLength]);
    case format::MacBinaryLook::kName: return "a file name with control bytes";
    case format::MacBinaryLook::kTypeOrCreator:
        return "a file type or creator that is not four printable characters";
    case format::MacBinaryLook::kPlausible: break;
    }
    return "";
}

// `n` bytes of a file of `fileSize` bytes.
MacBinary ReadMacBinary(const uint8_t *d, size_t n, uint64_t fileSize) {
    using namespace format;
    MacBinary m;
    m.dataEnd = n;
    // As the filter opens a file: the second zero must be there to be read.
    if (n <= kMacBinarySecondZero || !MarksMacBinaryHeader(d[0], d[kMacBinarySecondZero])) {
        return m;
    }
    m.present = true;
    if (n < kMacBinaryHeader) {
        m.problem = "the file is shorter than the 128-byte header";
        m.dataEnd = kMacBinaryHeader;
        return m;
    }
    m.forkLength = Be32(d + kMacBinaryForkLength);
    if (const uint64_t end = MacBinaryDataEnd(m.forkLength); end != 0) {
        m.forkPastEnd = end > fileSize;
        m.dataEnd = static_cast<size_t>(std::min<uint64_t>(end, n));
    }
    m.problem = MacBinaryProblem(d);
    if (!m.problem.empty()) return m;
    m.plausible = true;
    // Shown in the reasons, which are UTF-8 like every other text the host prints.
    m.name = MacTextToUtf8(std::string(reinterpret_cast<const char *>(d + kMacBinaryName),
                                       d[kMacBinaryNameLength]));
    m.type = Quoted4(d + kMacBinaryType);
    m.creator = Quoted4(d + kMacBinaryCreator);
    return m;
}

// ---- Plain bytes --------------------------------------------------------------------------

struct ByteStats {
    size_t printable = 0, whitespace = 0, control = 0, high = 0, windowsPunctuation = 0;
};

ByteStats CountBytes(const uint8_t *d, size_t n) {
    // A histogram first (one increment a byte), then the classes from it. Four histograms,
    // one for each byte of four: a run of one byte value (spaces, a rule of dashes) would
    // otherwise wait on its own last increment at every byte.
    size_t histograms[4][256] = {};
    size_t i = 0;
    for (; n - i >= 4; i += 4) {
        ++histograms[0][d[i]];
        ++histograms[1][d[i + 1]];
        ++histograms[2][d[i + 2]];
        ++histograms[3][d[i + 3]];
    }
    for (; i < n; ++i) ++histograms[0][d[i]];
    ByteStats s;
    for (int b = 0; b < 256; ++b) {
        const size_t count =
            histograms[0][b] + histograms[1][b] + histograms[2][b] + histograms[3][b];
        if (b >= 0x20 && b < 0x7F) s.printable += count;
        else if (b == 0x09 || b == 0x0A || b == 0x0C || b == 0x0D) s.whitespace += count;
        else if (b < 0x80) s.control += count;
        else {
            s.high += count;
            // Windows-1252 quotes, dashes and the ellipsis.
            if ((b >= 0x91 && b <= 0x97) || b == 0x85) s.windowsPunctuation += count;
        }
    }
    return s;
}

int ScoreOf(double bits) {
    const double p = 100.0 / (1.0 + std::exp2(-bits / 4.0));
    return std::clamp(static_cast<int>(std::lround(p)), 1, 99);
}

// "1 footnote", "2 footnotes".
std::string Count(size_t n, const char *one, const char *many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

int Percent(size_t part, size_t whole) {
    return whole == 0 ? 0 : static_cast<int>(std::lround(100.0 * double(part) / double(whole)));
}

Bid Other(std::string what, std::string reason) {
    Bid bid;
    bid.otherFormat = std::move(what);
    bid.verdict = bid.otherFormat + ", not Mac WordPerfect 1.0";
    bid.reasons.push_back(std::move(reason));
    return bid;
}

// ---- The bid, step by step ----

// What the bid has found so far: the reasons, and the log-odds that the bytes are this format.
struct Judgement {
    Bid bid;
    double bits = kPrior;
    bool macText = false;  // a MacBinary header of file type 'TEXT'
};

// The MacBinary header's evidence, when the file has one. A verdict already when the header
// or the first bytes of the data fork say plainly what the file is.
std::optional<Bid> JudgeMacBinary(const uint8_t *data, const MacBinary &mac, Judgement &j) {
    if (!mac.present) return std::nullopt;
    Bid &bid = j.bid;
    const size_t start = kMacBinaryHeader;
    const size_t end = mac.dataEnd;
    if (!mac.plausible) {
        j.bits += kMacBinaryImplausible;
        bid.reasons.push_back("bytes 0 and 74 are 0, so the first 128 bytes are taken for a "
                              "MacBinary header, but they do not look like one (" +
                              mac.problem + ")");
    } else {
        bid.reasons.push_back(Printf("MacBinary header: name \"%s\", type %s, creator %s, data "
                                     "fork %u bytes",
                                     mac.name.c_str(), mac.type.c_str(), mac.creator.c_str(),
                                     mac.forkLength));
        if (mac.type == "'APPL'") {
            return Other("Mac application (MacBinary, type 'APPL')", bid.reasons.back());
        }
        if (mac.type == "'TEXT'") {
            j.macText = true;
            j.bits += kMacBinaryTextType;
            bid.reasons.push_back("the file type 'TEXT' says plain text");
        } else {
            j.bits += kMacBinaryDocument;
            bid.reasons.push_back("the file type is a document type");
        }
    }
    if (mac.forkPastEnd) {
        j.bits += kDataForkPastEnd;
        bid.reasons.push_back(Printf("the data fork length %u reaches past the end of the file "
                                     "(cut short?)",
                                     mac.forkLength));
    }
    if (start < end) {
        if (auto other = PlainlyOther(data + start, end - start)) {
            bid.reasons.push_back("the data fork is recognised by its first bytes");
            Bid inner = Other(*other + " in a MacBinary wrapper", bid.reasons.front());
            inner.reasons = bid.reasons;
            return inner;
        }
    }
    return std::nullopt;
}

// The byte-code stream walked as the filter reads it.
struct StreamWalk {
    Counts counts;
    size_t streamBytes = 0;  // the bytes judged: up to a code that runs past a window's end
    std::string windowLine;  // the last reason, when the bytes are a window of a longer file
};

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

// Attributes switched on and off again in pairs, none left over, in a stream that holds nothing
// but 7-bit text, the format's single-byte codes and function codes that close.
bool BalancedAttributes(const Counts &c) {
    return c.attributePairs > 0 && c.unpairedAttributes == 0 && c.strayHigh == 0 &&
           c.controlBytes == 0 && c.utf8Sequences == 0 && c.loose == 0 && c.broken == 0;
}

// The counts weighed: each kind of evidence for or against the format adds its bits, in one
// fixed order.
void WeighEvidence(const Counts &c, size_t streamBytes, bool allUtf8, double &bits) {
    // Evidence for the format.
    bits += kClosedFixedFrame * double(c.closedFixed);
    bits += kLandedLength * double(c.landedLengths + c.headersFooters + c.footnotes);
    bits += kClosedScan * double(c.closedScans);
    bits += kRepeatedLength * double(c.repeatedLengths);
    bits += kUnrepeatedLength * double(c.unrepeatedLengths);
    bits += kAttributePair * double(std::min(c.attributePairs, kAttributePairCap));
    const bool balanced = BalancedAttributes(c);
    if (balanced) bits += kBalancedAttributes;
    // Evidence against it.
    bits += kLooseFrame * double(c.loose);
    bits += kBrokenFrame * double(c.broken);
    bits += kQuotePair * double(c.quotePairs);
    // Between balanced pairs a 0x92 is a strike-out switched on and off again, not an apostrophe.
    if (!balanced) bits += kApostrophe * double(c.apostrophes);
    bits += kCrLf * double(std::min(c.crLf, kCrLfCap));
    bits += kUtf8Sequence * double(std::min(c.utf8Sequences, kUtf8SequenceCap));
    if (allUtf8) bits += kAllValidUtf8;
    if (streamBytes > 0) bits += kControlShare * double(c.controlBytes) / double(streamBytes);
    bits -= double(std::min(c.strayHigh, kStrayHighCap));
}

// The function codes found: how many close, of which kinds, with their lengths repeated.
std::string FunctionCodeLine(const Counts &c) {
    std::string line = "function codes: " + std::to_string(c.closedFrames()) +
                       (c.closedFrames() == 1 ? " closes with its" : " close with their") +
                       " code byte";
    std::vector<std::string> parts;
    if (c.landedLengths)
        parts.push_back(Printf("%zu with a 32-bit length that lands", c.landedLengths));
    if (c.headersFooters)
        parts.push_back(Count(c.headersFooters, "header or footer", "headers or footers"));
    if (c.footnotes) parts.push_back(Count(c.footnotes, "footnote", "footnotes"));
    if (c.closedScans) parts.push_back(Printf("%zu scanned to its closing byte", c.closedScans));
    for (size_t i = 0; i < parts.size(); ++i) line += (i == 0 ? " (" : ", ") + parts[i];
    if (!parts.empty()) line += ")";
    if (c.headersFooters + c.footnotes) line += "; every sub-document ends where its length says";
    if (c.repeatedLengths > 0) {
        line += "; " + std::to_string(c.repeatedLengths) +
                (c.repeatedLengths == 1 ? " repeats its" : " repeat their") +
                " 32-bit length before the code byte";
    }
    return line;
}

// The findings, strongest first.
void ListFindings(const Counts &c, size_t streamBytes, bool macPresent, const Utf8Stats &utf8,
                  bool allUtf8, std::vector<std::string> &reasons) {
    if (streamBytes == 0) {
        reasons.push_back(macPresent ? "nothing follows the MacBinary header"
                                     : "the byte-code stream is empty");
    }
    if (c.closedFrames() > 0) {
        reasons.push_back(FunctionCodeLine(c));
    } else if (streamBytes > 0) {
        reasons.push_back("no function code closes with its code byte");
    }
    if (c.broken > 0) {
        for (size_t i = 0; i < c.damage.size() && i < kDamageListed; ++i) {
            reasons.push_back("damaged: " + c.damage[i]);
        }
        if (c.broken > c.damage.size()) {
            reasons.push_back("... and " +
                              Count(c.broken - c.damage.size(), "more code", "more codes") +
                              " like these");
        }
    }
    if (c.unrepeatedLengths > 0) {
        reasons.push_back(Count(c.unrepeatedLengths, "code", "codes") + " framed by a 32-bit " +
                          "length " + (c.unrepeatedLengths == 1 ? "does" : "do") +
                          " not repeat it before the closing byte");
    }
    if (c.loose > 0) {
        reasons.push_back(Count(c.loose, "function code", "function codes") + " of fixed length " +
                          (c.loose == 1 ? "does" : "do") + " not end on the code byte");
    }
    if (c.textScans > 0) {
        reasons.push_back(Count(c.textScans, "scanned code closes", "scanned codes close") +
                          " around plain text only, which proves nothing");
    }
    if (c.repeats > 0) {
        reasons.push_back(Count(c.repeats, "function code", "function codes") +
                          " made of one byte value repeated, which proves nothing");
    }
    if (streamBytes > 0) {
        reasons.push_back(Printf("as this format reads them, %d%% of the %zu bytes are text and "
                                 "%d%% function codes; ",
                                 Percent(c.textBytes, streamBytes), streamBytes,
                                 Percent(c.frameBytes, streamBytes)) +
                          Count(c.breaks, "paragraph break", "paragraph breaks"));
    }
    if (c.attributePairs > 0) {
        reasons.push_back("character attributes: " + Count(c.attributePairs, "is", "are") +
                          " switched on and off again" +
                          (BalancedAttributes(c) ? ", every one in a pair, in otherwise 7-bit text"
                                                 : ""));
    }
    if (c.quotePairs > 0) {
        reasons.push_back("hint of a text file: " + Count(c.quotePairs, "pair", "pairs") +
                          " 0x93 ... 0x94 like Windows-1252 quotation marks");
    }
    if (c.apostrophes > 0 && !BalancedAttributes(c)) {
        reasons.push_back("hint of a text file: " + Count(c.apostrophes, "byte", "bytes") +
                          " 0x92 between letters, like a Windows-1252 apostrophe");
    }
    if (c.crLf > 0) {
        reasons.push_back("hint of a text file: " + Count(c.crLf, "pair", "pairs") +
                          " 0x0D 0x0A, the line end of a Windows text file");
    }
    if (c.utf8Sequences > 0 || allUtf8) {
        reasons.push_back("hint of a text file: " +
                          Count(allUtf8 ? utf8.multiByte : c.utf8Sequences,
                                "valid UTF-8 multi-byte sequence",
                                "valid UTF-8 multi-byte sequences") +
                          (allUtf8 ? ", and the whole stream is valid UTF-8" : ""));
    }
    if (c.controlBytes > 0) {
        reasons.push_back(Count(c.controlBytes, "control byte", "control bytes") +
                          " outside the function codes, which documents do not hold");
    }
}

// Not this format: what the bytes plainly are, if anything ("" when nothing is plain).
std::string PlainTextKind(const Counts &c, const ByteStats &bytes, size_t streamBytes, bool allUtf8,
                          bool macText) {
    const bool textLike = streamBytes > 0 && bytes.control * 100 <= streamBytes &&
                          (bytes.printable + bytes.whitespace + bytes.high) * 10 >= streamBytes * 9;
    // An 8-bit text in a Latin script is mostly ASCII; a file of high bytes is no text of ours.
    const bool mostlyAscii = (bytes.printable + bytes.whitespace) * 2 >= streamBytes;
    if (macText && c.closedFrames() == 0) return "plain text (MacBinary, type 'TEXT')";
    if (allUtf8 && textLike) return "plain text (UTF-8)";
    if (streamBytes > 0 && bytes.high == 0 && bytes.control == 0) return "plain text (ASCII)";
    if (textLike && mostlyAscii &&
        (c.quotePairs + c.apostrophes > 0 || bytes.windowsPunctuation > 0)) {
        return "plain text (Windows-1252)";
    }
    if (textLike && mostlyAscii) return "plain text (an 8-bit character set)";
    return "";
}

// The score from the bits, and the verdict it gives.
void Decide(Judgement &j, const MacBinary &mac, const Counts &c, const ByteStats &bytes,
            size_t streamBytes, bool allUtf8) {
    Bid &bid = j.bid;
    bid.score = ScoreOf(j.bits);
    bid.isMacWordPerfect1 = bid.score >= kBidThreshold;
    const int score = bid.score;
    if (bid.isMacWordPerfect1) {
        std::string how;
        if (c.broken > 0) how = ", damaged";
        bid.verdict = Printf("Mac WordPerfect 1.0 document%s (%s%d%%)", how.c_str(),
                             mac.plausible ? "MacBinary, " : "", score);
        return;
    }
    bid.otherFormat = PlainTextKind(c, bytes, streamBytes, allUtf8, j.macText);
    if (!bid.otherFormat.empty()) {
        bid.verdict = Printf("%s, not Mac WordPerfect 1.0 (%d%%)", bid.otherFormat.c_str(), score);
    } else {
        bid.verdict = Printf("not recognisably Mac WordPerfect 1.0 (%d%%)", score);
    }
}

}  // namespace

Bid IdentifyBytes(const uint8_t *data, size_t size) { return IdentifyBytes(data, size, size); }

Bid IdentifyBytes(const uint8_t *data, size_t size, uint64_t fileSize) {
    if (size == 0 || data == nullptr) return Other("empty file", "the file holds no bytes");
    if (auto other = PlainlyOther(data, size)) {
        return Other(*other, "recognised by its first bytes");
    }
    Judgement j;
    const MacBinary mac = ReadMacBinary(data, size, fileSize);
    if (std::optional<Bid> plain = JudgeMacBinary(data, mac, j)) return *plain;

    const size_t start = mac.present ? kMacBinaryHeader : 0;
    const StreamWalk walk = WalkStream(data, size, fileSize, start, mac.dataEnd);
    const uint8_t *stream = data + start;
    const Utf8Stats utf8 = ScanUtf8(stream, walk.streamBytes);
    const ByteStats bytes = CountBytes(stream, walk.streamBytes);
    const bool allUtf8 = !utf8.invalid && utf8.multiByte > 0;

    WeighEvidence(walk.counts, walk.streamBytes, allUtf8, j.bits);
    ListFindings(walk.counts, walk.streamBytes, mac.present, utf8, allUtf8, j.bid.reasons);
    Decide(j, mac, walk.counts, bytes, walk.streamBytes, allUtf8);
    if (!walk.windowLine.empty()) j.bid.reasons.push_back(walk.windowLine);
    return j.bid;
}

}  // namespace mwp1::host
