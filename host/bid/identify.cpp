// The format bid, from the findings to the verdict: the marks of other formats first
// (other_formats.h), the MacBinary header's evidence, the walk of the byte-code stream over the
// format's frame table (stream_walk.h), the marks of a text file (utf8_stats.h), then the
// evidence weighed, the findings told (findings.h) and the verdict.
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
#include <optional>

#include "format/big_endian.h"
#include "format/macbinary.h"
#include "host/bid/findings.h"
#include "host/bid/other_formats.h"
#include "host/bid/stream_walk.h"
#include "host/bid/utf8_stats.h"
#include "host/source/mac_wrappers.h"
#include "host/text/printf.h"

namespace mwp1::host {
namespace {

using bid::BalancedAttributes;
using bid::ByteStats;
using bid::Counts;
using bid::PlainlyOther;
using bid::Utf8Stats;
using format::Be32;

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

std::string Quoted4(const uint8_t *p) {
    std::string s(reinterpret_cast<const char *>(p), 4);
    return "'" + s + "'";
}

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

int ScoreOf(double bits) {
    const double p = 100.0 / (1.0 + std::exp2(-bits / 4.0));
    return std::clamp(static_cast<int>(std::lround(p)), 1, 99);
}

Bid Other(std::string what, std::string reason, bool plainText = false) {
    Bid bid;
    bid.otherFormat = std::move(what);
    bid.plainText = plainText;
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
            Bid inner = Other(other->name + " in a MacBinary wrapper", bid.reasons.front(),
                              other->plainText);
            inner.reasons = bid.reasons;
            return inner;
        }
    }
    return std::nullopt;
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
    bid.plainText = !bid.otherFormat.empty();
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
        return Other(other->name, "recognised by its first bytes", other->plainText);
    }
    Judgement j;
    const MacBinary mac = ReadMacBinary(data, size, fileSize);
    if (std::optional<Bid> plain = JudgeMacBinary(data, mac, j)) return *plain;

    const size_t start = mac.present ? kMacBinaryHeader : 0;
    const bid::StreamWalk walk = bid::WalkStream(data, size, fileSize, start, mac.dataEnd);
    const uint8_t *stream = data + start;
    const Utf8Stats utf8 = bid::ScanUtf8(stream, walk.streamBytes);
    const ByteStats bytes = bid::CountBytes(stream, walk.streamBytes);
    const bool allUtf8 = !utf8.invalid && utf8.multiByte > 0;

    WeighEvidence(walk.counts, walk.streamBytes, allUtf8, j.bits);
    bid::ListFindings({walk.counts, walk.streamBytes, mac.present, utf8, allUtf8,
                       BalancedAttributes(walk.counts)},
                      j.bid.reasons);
    Decide(j, mac, walk.counts, bytes, walk.streamBytes, allUtf8);
    if (!walk.windowLine.empty()) j.bid.reasons.push_back(walk.windowLine);
    return j.bid;
}

}  // namespace mwp1::host
