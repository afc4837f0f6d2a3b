// The host's parsers driven one input at a time (see host_targets.h). Each target checks the
// promises its callers build on: offsets inside the input, lengths that add up, text that is
// UTF-8 wherever the command shows it, shares that are probabilities, and the same bytes
// whichever way a file object is read.
#include "fuzz/host_targets.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "host/source/binhex.h"
#include "host/source/byte_source.h"
#include "host/convert/code_walk.h"
#include "host/convert/dispatcher.h"
#include "host/convert/filter_library.h"
#include "host/source/host_file.h"
#include "host/render/html/html_renderer.h"
#include "host/bid/identify.h"
#include "host/lock/locked_document.h"
#include "host/source/mac_wrappers.h"
#include "host/render/odt_writer.h"
#include "host/open_document.h"
#include "host/lock/password_lock.h"
#include "host/lock/password_recovery.h"
#include "host/render/rtf_renderer.h"
#include "host/render/text_renderer.h"
#include "host/render/trace_renderer.h"
#include "host/text/utf8.h"

namespace mwp1::fuzz {
namespace {

using Bytes = std::vector<uint8_t>;

// As the command judges a file: at most the first 256 KiB.
constexpr size_t kBidBytes = 256u << 10;

[[noreturn]] void Violation(const char *format, ...) {
    std::va_list args;
    va_start(args, format);
    std::fputs("host fuzz target: ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    va_end(args);
    std::abort();
}

#define EXPECT(condition, ...)                    \
    do {                                          \
        if (!(condition)) Violation(__VA_ARGS__); \
    } while (0)

bool IsUtf8(const std::string &text) {
    const auto *p = reinterpret_cast<const uint8_t *>(text.data());
    for (size_t i = 0; i < text.size();) {
        const size_t n = host::Utf8SequenceLength(p + i, text.size() - i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

// Everything identify prints of a bid is UTF-8 (Mac names converted on the way).
void CheckBid(const host::Bid &bid, const char *what) {
    EXPECT(bid.score >= 0 && bid.score <= 100, "%s: score %d", what, bid.score);
    EXPECT(IsUtf8(bid.verdict), "%s: the verdict is not UTF-8: %s", what, bid.verdict.c_str());
    EXPECT(IsUtf8(bid.otherFormat), "%s: otherFormat is not UTF-8", what);
    for (const std::string &reason : bid.reasons) {
        EXPECT(IsUtf8(reason), "%s: a reason is not UTF-8: %s", what, reason.c_str());
    }
}

void CheckMacInfo(const host::MacFileInfo &info, const char *what) {
    for (const std::string *text : {&info.name, &info.type, &info.creator}) {
        EXPECT(IsUtf8(host::MacTextToUtf8(*text)), "%s: a Mac name is not UTF-8 once converted",
               what);
    }
}

// Reads the whole of `file` in three ways (Head, PeekBytes in uneven pieces, ReadRange as a
// layered file object does) and requires the same bytes from each.
Bytes ReadEveryWay(host::HostFileObject &file, const char *what) {
    const uint64_t size = file.size();
    EXPECT(size <= host::kMaxDocumentBytes, "%s: a file object of %llu bytes", what,
           static_cast<unsigned long long>(size));
    const Bytes whole = file.Head(static_cast<size_t>(size));
    EXPECT(whole.size() == size, "%s: Head gave %zu of %llu bytes", what, whole.size(),
           static_cast<unsigned long long>(size));
    Bytes piece(777);
    for (uint64_t at = 0; at < size; at += piece.size()) {
        const size_t n = file.PeekBytes(at, piece.data(), piece.size());
        const size_t expected = static_cast<size_t>(std::min<uint64_t>(piece.size(), size - at));
        EXPECT(n == expected && std::memcmp(piece.data(), whole.data() + at, n) == 0,
               "%s: PeekBytes at %llu differs from Head", what,
               static_cast<unsigned long long>(at));
    }
    uint8_t byte = 0;
    EXPECT(!file.PeekByte(size, &byte), "%s: a byte past the end", what);
    for (uint64_t at = 0; at < size; at += 1000) {
        uint32_t delivered = 0;
        EXPECT(file.ReadRange(at, piece.data(), static_cast<uint32_t>(piece.size()), &delivered),
               "%s: ReadRange failed at %llu", what, static_cast<unsigned long long>(at));
        EXPECT(delivered <= piece.size() && delivered <= size - at &&
                   std::memcmp(piece.data(), whole.data() + at, delivered) == 0,
               "%s: ReadRange at %llu differs from Head", what,
               static_cast<unsigned long long>(at));
    }
    return whole;
}

std::shared_ptr<host::ByteSource> Source(const uint8_t *data, size_t size) {
    return std::make_shared<host::MemoryByteSource>(Bytes(data, data + size));
}

// Opens `data` as the command opens a file read from standard input, and checks what it found.
host::OpenedDocument OpenAsCommand(const uint8_t *data, size_t size, const char *what) {
    host::OpenedDocument d = host::OpenDocument(Source(data, size), "-");
    CheckMacInfo(d.mac, what);
    EXPECT(IsUtf8(d.wrapperLine), "%s: the wrapper line is not UTF-8: %s", what,
           d.wrapperLine.c_str());
    EXPECT(!d.damage || d.damage->offset <= size, "%s: wrapper damage at %llu of %zu bytes", what,
           static_cast<unsigned long long>(d.damage ? d.damage->offset : 0), size);
    return d;
}

// The bid on an opened document, as identify makes it. A locked one is left to the locked
// target: without its password the bid runs the solver, which takes a second under the
// sanitizers, and the fuzzer soon learns to write the lock's four bytes.
void CheckDocumentBid(host::OpenedDocument &d, const char *what) {
    if (d.dataFork && host::FindLock(*d.dataFork).locked) return;
    CheckBid(host::IdentifyDocument(d, kBidBytes), what);
}

// ---- MacBinary ----

void RunMacBinary(const uint8_t *data, size_t size) {
    const host::MacFileInfo info = host::ReadMacBinaryInfo(data, size);
    if (info.present) {
        EXPECT(!info.name.empty() && info.name.size() <= 63, "MacBinary: a name of %zu bytes",
               info.name.size());
        EXPECT(info.type.size() == 4 && info.creator.size() == 4, "MacBinary: type or creator");
    }
    CheckMacInfo(info, "MacBinary");
    CheckBid(host::IdentifyBytes(data, size), "MacBinary: the bid");
    host::OpenedDocument d = OpenAsCommand(data, size, "MacBinary");
    CheckDocumentBid(d, "MacBinary: the bid on the document");
}

// ---- BinHex ----

void RunBinHex(const uint8_t *data, size_t size) {
    uint64_t start = 0;
    if (!host::FindBinHexStart(data, std::min<size_t>(size, 8192), &start)) return;
    EXPECT(start <= size, "BinHex: the encoded bytes start at %llu of %zu",
           static_cast<unsigned long long>(start), size);
    host::MemoryByteSource source(Bytes(data, data + size));
    Bytes fork;
    const host::BinHexResult r = host::DecodeBinHex(source, start, [&](const uint8_t *p, size_t n) {
        fork.insert(fork.end(), p, p + n);
        return true;
    });
    EXPECT(r.dataDelivered == fork.size(), "BinHex: %llu bytes counted, %zu delivered",
           static_cast<unsigned long long>(r.dataDelivered), fork.size());
    EXPECT(r.damageOffset <= size, "BinHex: damage at %llu of %zu bytes",
           static_cast<unsigned long long>(r.damageOffset), size);
    if (!r.headerRead) return;
    const host::BinHexHeader &h = r.header;
    EXPECT(!h.name.empty() && h.name.size() <= 63, "BinHex: a name of %zu bytes", h.name.size());
    EXPECT(fork.size() <= h.dataLength, "BinHex: %zu bytes of a %u-byte data fork", fork.size(),
           h.dataLength);
    EXPECT(!r.damage.empty() || fork.size() == h.dataLength,
           "BinHex: undamaged, yet %zu bytes of a %u-byte data fork", fork.size(), h.dataLength);
    if (h.dataLength == 0) return;
    // A limit below the header's length: refused before a byte of the fork is made.
    size_t delivered = 0;
    const host::BinHexResult limited = host::DecodeBinHex(
        source, start,
        [&](const uint8_t *, size_t n) {
            delivered += n;
            return true;
        },
        h.dataLength - 1);
    EXPECT(limited.dataTooLarge && delivered == 0,
           "BinHex: a %u-byte fork over the limit gave %zu bytes", h.dataLength, delivered);
    // A sink that refuses ends the decoding at once.
    int calls = 0;
    const host::BinHexResult refused =
        host::DecodeBinHex(source, start, [&](const uint8_t *, size_t) {
            ++calls;
            return false;
        });
    EXPECT(calls <= 1 && (calls == 0 || !refused.damage.empty()),
           "BinHex: a refusing sink was called %d times", calls);
}

// ---- AppleSingle and AppleDouble ----

void RunApple(const uint8_t *data, size_t size) {
    host::MemoryByteSource source(Bytes(data, data + size));
    const host::AppleFile apple = host::ReadAppleFile(source);
    if (apple.hasDataFork) {
        EXPECT(apple.dataOffset + apple.dataLength <= size,
               "Apple: a data fork of %llu bytes at %llu in %zu",
               static_cast<unsigned long long>(apple.dataLength),
               static_cast<unsigned long long>(apple.dataOffset), size);
    }
    EXPECT(apple.damageOffset <= size, "Apple: damage at %llu of %zu",
           static_cast<unsigned long long>(apple.damageOffset), size);
    CheckMacInfo(apple.info, "Apple");
    host::OpenedDocument d = OpenAsCommand(data, size, "Apple");
    if (apple.isApple && !apple.isDouble && d.dataFork) {
        const Bytes fork = ReadEveryWay(*d.dataFork, "AppleSingle: the data fork");
        EXPECT(apple.hasDataFork ? fork.size() == apple.dataLength &&
                                       std::equal(fork.begin(), fork.end(), data + apple.dataOffset)
                                 : fork.empty(),
               "AppleSingle: the data fork is not the entry's bytes");
    }
    CheckDocumentBid(d, "Apple: the bid");
}

// ---- The format check ----

void RunIdentify(const uint8_t *data, size_t size) {
    CheckBid(host::IdentifyBytes(data, size), "identify");
    // The same bytes as the window of a longer file.
    CheckBid(host::IdentifyBytes(data, size, uint64_t{size} * 2 + 1000), "identify, a window");
}

// ---- The host's walk of the codes ----

void RunCodeWalk(const uint8_t *data, size_t size) {
    if (size < 2) return;
    const uint8_t how = data[0];
    const size_t stride = 1 + data[1] % 16;
    host::MemoryHostFile file(Bytes(data + 2, data + size));
    const uint64_t end = file.size();
    host::CodeWalk walk(file);
    if (how & kWalkMargins) walk.MarginsBeforeText();
    if (how & kWalkSubdocs) {
        for (uint64_t p = 0; p < end; p += stride) {
            const std::optional<host::SubdocFacts> facts = walk.SubdocAt(static_cast<uint32_t>(p));
            if (!facts) continue;
            // Its code stands before its text (a code cut short in its head included).
            EXPECT(facts->codeOffset < end && facts->codeOffset <= p,
                   "code walk: a sub-document's code at %u for text at %llu of %llu",
                   facts->codeOffset, static_cast<unsigned long long>(p),
                   static_cast<unsigned long long>(end));
        }
    }
    if (how & kWalkAnchors) {
        for (int i = 0; i < 64; ++i) {
            walk.MarginsAfterNext(i % 3 ? host::CodeWalk::Anchor::kParagraphBreak
                                        : host::CodeWalk::Anchor::kTabSet);
            for (const host::SubdocFacts &f : walk.TakeTextless()) {
                EXPECT(f.codeOffset < end, "code walk: a textless header at %u of %llu",
                       f.codeOffset, static_cast<unsigned long long>(end));
            }
        }
    }
    const std::optional<host::Damage> damage = walk.Finish(how & kWalkFilterAbandoned);
    if (damage) {
        EXPECT(damage->offset <= end, "code walk: damage at %llu of a %llu-byte document (%s)",
               static_cast<unsigned long long>(damage->offset),
               static_cast<unsigned long long>(end), damage->reason.c_str());
        EXPECT(IsUtf8(damage->reason), "code walk: the reason is not UTF-8");
    }
}

// ---- Locked documents ----

void RunLocked(const uint8_t *data, size_t size) {
    if (size < 1) return;
    const size_t length = data[0] & 0x3F;
    const bool given = length >= 1 && length <= host::kLongestRecoveredPassword && length < size;
    const std::string password =
        given
            ? host::NormalizePassword(std::string(reinterpret_cast<const char *>(data + 1), length))
            : "";
    const size_t skip = given ? 1 + length : 1;
    Bytes bytes(data + skip, data + size);
    const auto lockOf = [](const Bytes &b) {
        host::MemoryHostFile f(b);
        return host::FindLock(f);
    };
    host::DocumentLock lock = lockOf(bytes);
    if (!lock.locked) return;
    if ((data[0] & kLockedStampCheck) && given && !lock.checkCutShort) {
        // The password's own check value in the lock, so that most inputs reach the unlocking.
        const uint16_t check = host::LockCheckValue(password);
        bytes[lock.at + 4] = static_cast<uint8_t>(check >> 8);
        bytes[lock.at + 5] = static_cast<uint8_t>(check);
        lock = lockOf(bytes);
    }
    auto file = std::make_unique<host::MemoryHostFile>(bytes);
    EXPECT(lock.contentStart <= lock.contentEnd || lock.checkCutShort,
           "locked: the content runs from %llu to %llu",
           static_cast<unsigned long long>(lock.contentStart),
           static_cast<unsigned long long>(lock.contentEnd));
    EXPECT(lock.contentEnd <= bytes.size(), "locked: the content ends at %llu of %zu",
           static_cast<unsigned long long>(lock.contentEnd), bytes.size());
    EXPECT(IsUtf8(host::LockedRefusal(lock)), "locked: the refusal is not UTF-8");
    // Without a password that matches, identify runs the solver, which takes a second under the
    // sanitizers: the recovery target fuzzes it, this one the bid on the unlocked bytes.
    if (given && host::LockCheckValue(password) == lock.checkValue) {
        const host::Bid bid = host::IdentifyLocked(*file, lock, &password, kBidBytes);
        CheckBid(bid, "locked: the bid");
        EXPECT(bid.locked, "locked: a locked file's bid says it is not");
    }
    if (!given) return;
    std::string error;
    std::unique_ptr<host::HostFileObject> unlocked =
        host::OpenLocked(std::move(file), lock, password, &error);
    if (!unlocked) {
        EXPECT(!error.empty() && IsUtf8(error), "locked: refused without a reason in UTF-8");
        return;
    }
    EXPECT(host::LockCheckValue(password) == lock.checkValue,
           "locked: opened with a password whose check value is not the stored one");
    const Bytes plain = ReadEveryWay(*unlocked, "locked: the unlocked file");
    EXPECT(lock.contentStart <= lock.contentEnd, "locked: opened a lock cut short");
    // The unlocked document's bytes are the locked ones with the key applied.
    Bytes expected(bytes.begin() + static_cast<ptrdiff_t>(lock.contentStart),
                   bytes.begin() + static_cast<ptrdiff_t>(lock.contentEnd));
    host::ApplyLockKey(password, 0, expected.data(), expected.size());
    EXPECT(expected.empty() || std::search(plain.begin(), plain.end(), expected.begin(),
                                           expected.end()) != plain.end(),
           "locked: the unlocked file does not hold the unlocked bytes");
}

// ---- Password recovery ----

void RunRecovery(const uint8_t *data, size_t size) {
    if (size < 2) return;
    const auto check = static_cast<uint16_t>(data[0] << 8 | data[1]);
    const size_t n = std::min(size - 2, kRecoveryInput);
    const host::PasswordRecovery r = host::RecoverPassword(data + 2, n, check);
    double total = 0, previous = 1;
    for (const host::PasswordCandidate &c : r.candidates) {
        EXPECT(host::LockCheckValue(c.password) == check,
               "recovery: a candidate of check value %04X, not %04X",
               host::LockCheckValue(c.password), check);
        EXPECT(c.share >= 0 && c.share <= previous + 1e-12,
               "recovery: share %g after %g (candidates most likely first)", c.share, previous);
        previous = c.share;
        total += c.share;
    }
    EXPECT(total <= 1 + 1e-9, "recovery: the candidates' shares add up to %.6f", total);
    EXPECT(r.bestIgnoringCheck.share >= 0 && r.bestIgnoringCheck.share <= 1 + 1e-9,
           "recovery: the best without the check value has share %g", r.bestIgnoringCheck.share);
    EXPECT(!r.decided || host::LooksLikeDocument(r.candidates.front()),
           "recovery: decided on bytes that do not read as a document");
}

// ---- The renderers, through the filter ----

// Keeps the first bytes of what a renderer writes (enough to check them) and counts the rest.
class KeptOutput : public std::streambuf {
public:
    static constexpr size_t kKept = 4u << 20;
    std::string kept;
    uint64_t total = 0;

protected:
    int_type overflow(int_type c) override {
        if (c != traits_type::eof()) {
            const char ch = static_cast<char>(c);
            xsputn(&ch, 1);
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char *s, std::streamsize n) override {
        const auto count = static_cast<size_t>(n);
        if (kept.size() < kKept) kept.append(s, std::min(count, kKept - kept.size()));
        total += count;
        return n;
    }
};

class NoSink : public host::DocumentSink {};

const host::FilterLibrary &Filter() {
    // The filter is linked into this program and exported from it: the program itself is the
    // module the host loads, through the same table as a filter library on disk.
    static const std::unique_ptr<host::FilterLibrary> filter = [] {
        std::string error;
        std::unique_ptr<host::FilterLibrary> f = host::FilterLibrary::Load("", &error);
        if (!f) Violation("cannot load the linked-in filter: %s", error.c_str());
        return f;
    }();
    return *filter;
}

void RunRender(const uint8_t *data, size_t size) {
    if (size < 2) return;
    const uint8_t how = data[0];
    const int renderer = how % 5;
    host::OpenedDocument d = OpenAsCommand(data + 2, size - 2, "render");
    CheckDocumentBid(d, "render: the bid");
    if (!d.dataFork || host::FindLock(*d.dataFork).locked) return;
    d.dataFork->use64 = !(how & kRender32BitFile);
    host::ConvertOptions options;
    options.stopAtBreaks = how & kRenderStopAtBreaks;
    options.bufferKb = 1 + data[1] % 64u;

    KeptOutput kept;
    std::ostream out(&kept);
    std::unique_ptr<host::DocumentSink> sink;
    std::unique_ptr<host::CallObserver> trace;
    switch (renderer) {
    case 0: sink = host::MakeTextRenderer(out); break;
    case 1: sink = host::MakeHtmlRenderer(out, host::HtmlOptions{}); break;
    case 2: sink = host::MakeRtfRenderer(out, host::RtfOptions{}); break;
    case 3:
#if MWP1_HAVE_ODT
        sink = host::MakeOdtWriter(out, host::OdtOptions{});
#else
        sink = host::MakeTextRenderer(out);
#endif
        break;
    default:
        trace = host::MakeTraceWriter(out);
        options.observer = trace.get();
        sink = std::make_unique<NoSink>();
        break;
    }
    const host::ConvertResult result = host::ConvertDocument(Filter(), *d.dataFork, *sink, options);
    out.flush();
    const uint64_t end = d.dataFork->size();
    if (result.damage) {
        EXPECT(result.damage->offset <= end, "render: damage at %llu of a %llu-byte document (%s)",
               static_cast<unsigned long long>(result.damage->offset),
               static_cast<unsigned long long>(end), result.damage->reason.c_str());
    }
    EXPECT(IsUtf8(result.message), "render: the message is not UTF-8");
    // Text, HTML and the trace are UTF-8 throughout (a kept prefix may end inside a character).
    if ((renderer == 0 || renderer == 1 || renderer == 4) && kept.total == kept.kept.size()) {
        EXPECT(IsUtf8(kept.kept), "render: output %d is not UTF-8", renderer);
    }
}

}  // namespace

const HostTarget kHostTargets[] = {
    {"macbinary", RunMacBinary}, {"binhex", RunBinHex},      {"apple", RunApple},
    {"identify", RunIdentify},   {"code_walk", RunCodeWalk}, {"locked", RunLocked},
    {"recovery", RunRecovery},   {"render", RunRender},      {nullptr, nullptr},
};

const HostTarget *FindHostTarget(const char *name) {
    for (const HostTarget *t = kHostTargets; t->name != nullptr; ++t) {
        if (std::strcmp(t->name, name) == 0) return t;
    }
    return nullptr;
}

}  // namespace mwp1::fuzz
