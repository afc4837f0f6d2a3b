// The Mac wrappers as the host unwraps them: BinHex 4.0 decoded (run-length escape, both CRCs),
// AppleSingle's data fork entry, AppleDouble header files, MacBinary's file information; each
// against the tests' own writer, and BinHex against Debian's macutils both ways.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "host/source/binhex.h"
#include "host/source/byte_source.h"
#include "host/source/mac_wrappers.h"
#include "host/open_document.h"
#include "testkit/document_builder.h"
#include "testkit/mac_wrapper_writer.h"
#include "testkit/scratch_folder.h"

namespace {

using mwp1::host::ByteSource;
using mwp1::host::MemoryByteSource;
using mwp1::host::Wrapper;
using mwp1::test::Bytes;
using mwp1::test::DocumentBuilder;
using mwp1::test::MacFile;

Bytes Letter() {
    return DocumentBuilder().Text("Dear Sir,").Paragraph().Text("Thank you.").Paragraph().Build();
}

// A data fork that exercises the run-length escape: runs of every length around the limits,
// the escape byte alone and in runs.
Bytes Awkward() {
    Bytes b = Letter();
    for (size_t run : {1, 2, 3, 4, 254, 255, 256, 600}) b.insert(b.end(), run, 'x');
    for (size_t run : {1, 2, 3, 300}) b.insert(b.end(), run, 0x90);
    for (int i = 0; i < 256; ++i) b.push_back(static_cast<uint8_t>(i));
    return b;
}

struct Decoded {
    mwp1::host::BinHexResult result;
    Bytes data;
};

Decoded Decode(const Bytes &text) {
    MemoryByteSource source(text);
    uint64_t start = 0;
    Decoded d;
    if (!mwp1::host::FindBinHexStart(text.data(), text.size(), &start)) {
        d.result.damage = "not found";
        return d;
    }
    d.result = mwp1::host::DecodeBinHex(source, start, [&](const uint8_t *p, size_t n) {
        d.data.insert(d.data.end(), p, p + n);
        return true;
    });
    return d;
}

mwp1::host::OpenedDocument Open(const Bytes &bytes, const std::string &path = "x") {
    return mwp1::host::OpenDocument(std::make_shared<MemoryByteSource>(bytes), path);
}

Bytes ReadAll(mwp1::host::HostFileObject &file) {
    return file.Head(static_cast<size_t>(file.size()));
}

TEST(BinHex, TheWritersFilesDecodeToTheirForksWithAndWithoutRuns) {
    MacFile file;
    file.name = "Letter: draft/2 ..";
    file.dataFork = Awkward();
    file.resourceFork = Bytes(40, 0x90);
    for (bool runs : {true, false}) {
        const Decoded d = Decode(mwp1::test::ToBinHex(file, runs));
        EXPECT_EQ(d.result.damage, "") << runs;
        EXPECT_TRUE(d.result.headerRead);
        EXPECT_EQ(d.result.header.name, file.name);
        EXPECT_EQ(d.result.header.type, "WPD1");
        EXPECT_EQ(d.result.header.creator, "MWP1");
        EXPECT_EQ(d.result.header.resourceLength, 40u);
        EXPECT_EQ(d.data, file.dataFork) << runs;
    }
}

// Runs a function on a thread of its own with a stack of `bytes`: a decoder that recursed per
// input byte would overflow it.
void OnSmallStack(size_t bytes, const std::function<void()> &work) {
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, bytes), 0);
    pthread_t thread;
    auto run = [](void *w) -> void * {
        (*static_cast<const std::function<void()> *>(w))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()> *>(&work)),
              0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

// "0x90 0x01" asks for one copy of the byte before, which was already delivered: it adds
// nothing, however many follow one another, and costs no stack (on a Debug build, where no call
// becomes a jump, a decoder that recursed once per escape overflowed on a 2.7 MB file).
TEST(BinHex, RunsOfOneCopyAddNothingHoweverManyFollow) {
    MacFile file;
    file.dataFork = Letter();
    for (size_t escapes : {1u, 2u, 255u, 400000u}) {
        const Bytes text = mwp1::test::ToBinHex(file, true, escapes);
        Decoded d;
        OnSmallStack(512u << 10, [&] { d = Decode(text); });
        EXPECT_EQ(d.result.damage, "") << escapes;
        EXPECT_EQ(d.data, file.dataFork) << escapes;
    }
}

// The run-length escape makes hundreds of bytes of fork out of three of text: a fork longer than
// the limit is refused from the header's length, before a byte of it is decoded (a file of 23 MB
// claiming 2 GiB once wrote 2.16 GB to a temporary file before being refused).
TEST(BinHex, AForkPastTheLimitIsRefusedFromItsHeaderBeforeAByteIsDecoded) {
    MacFile file;
    file.dataFork = Letter();
    const Bytes text = mwp1::test::ToBinHex(file);
    MemoryByteSource source(text);
    uint64_t start = 0;
    ASSERT_TRUE(mwp1::host::FindBinHexStart(text.data(), text.size(), &start));
    const uint64_t length = file.dataFork.size();
    for (const uint64_t limit : {length - 1, length}) {
        size_t delivered = 0;
        const mwp1::host::BinHexResult r = mwp1::host::DecodeBinHex(
            source, start,
            [&](const uint8_t *, size_t n) {
                delivered += n;
                return true;
            },
            limit);
        EXPECT_TRUE(r.headerRead) << limit;
        EXPECT_EQ(r.dataTooLarge, limit < length) << limit;
        EXPECT_EQ(delivered, limit < length ? 0 : length) << limit;
    }
    // A header that claims 2 GiB over a few bytes of fork: refused as too large, not as cut short.
    file.claimedDataLength = int64_t{1} << 31;
    const auto d = Open(mwp1::test::ToBinHex(file));
    EXPECT_FALSE(d.dataFork);
    EXPECT_EQ(d.state, mwp1::host::OpenState::kUnreadable);
    EXPECT_NE(d.problem.find("2147483648 bytes"), std::string::npos) << d.problem;
    EXPECT_FALSE(d.damage);
}

TEST(BinHex, TheCrcIsXmodems) {
    const std::string check = "123456789";  // the catalogue's check value for CRC-16/XMODEM
    EXPECT_EQ(mwp1::host::BinHexCrc(0, reinterpret_cast<const uint8_t *>(check.data()),
                                    check.size()),
              0x31C3);
    EXPECT_EQ(mwp1::test::Crc16Xmodem(Bytes(check.begin(), check.end())), 0x31C3);
}

// Changes one encoded character at a position counted back from the closing ':'.
Bytes Corrupt(Bytes text, size_t fromEnd) {
    size_t at = text.size() - 2 - fromEnd;  // before ":\n"
    while (text[at] == '\n') --at;
    text[at] = text[at] == 'A' ? 'B' : 'A';
    return text;
}

TEST(BinHex, DamageIsFoundAndPlaced) {
    MacFile file;
    file.dataFork = Awkward();
    file.resourceFork = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const Bytes good = mwp1::test::ToBinHex(file, false);
    const size_t firstColon = std::string(good.begin(), good.end()).find(':');
    Bytes badName = good;
    badName[firstColon + 1] = '!';  // the name length's upper six bits: 8 becomes 0
    Bytes badChar = good;
    badChar[firstColon + 30] = '~';
    Bytes cut(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    Bytes earlyEnd = cut;
    earlyEnd.push_back(':');
    struct Case {
        const char *what;
        Bytes text;
        bool headerRead;
        const char *damage;
    } cases[] = {
        {"data fork changed", Corrupt(good, 30), true, "the data fork's CRC is"},
        {"resource fork changed", Corrupt(good, 3), true, "the resource fork's CRC is"},
        {"name length", badName, false, "name length"},
        {"a character outside the alphabet", badChar, false, "byte 0x7E is not a BinHex character"},
        {"cut short", cut, true, "cut short in the data fork"},
        {"closed early", earlyEnd, true, "cut short in the data fork"},
    };
    for (const Case &c : cases) {
        const Decoded d = Decode(c.text);
        EXPECT_NE(d.result.damage.find(c.damage), std::string::npos)
            << c.what << ": " << d.result.damage;
        EXPECT_EQ(d.result.headerRead, c.headerRead) << c.what;
        EXPECT_GT(d.result.damageOffset, firstColon) << c.what;
        EXPECT_LE(d.result.damageOffset, c.text.size()) << c.what;
    }
    // The header's own CRC.
    Bytes badHeader = good;
    badHeader[firstColon + 12] = badHeader[firstColon + 12] == 'A' ? 'B' : 'A';
    const Decoded d = Decode(badHeader);
    EXPECT_FALSE(d.result.headerRead);
    EXPECT_NE(d.result.damage.find("CRC"), std::string::npos) << d.result.damage;
}

TEST(BinHex, FoundAfterMailLinesAndNotInPlainText) {
    MacFile file;
    file.dataFork = Letter();
    const Bytes hqx = mwp1::test::ToBinHex(file);
    const std::string mail = "From: someone\r\nSubject: the letter\r\n\r\n";
    Bytes withMail(mail.begin(), mail.end());
    withMail.insert(withMail.end(), hqx.begin(), hqx.end());
    uint64_t start = 0;
    EXPECT_TRUE(mwp1::host::FindBinHexStart(withMail.data(), withMail.size(), &start));
    EXPECT_EQ(Decode(withMail).data, file.dataFork);
    const std::string prose = "It said (This file must be converted with BinHex 4.0) and no more.";
    EXPECT_FALSE(mwp1::host::FindBinHexStart(reinterpret_cast<const uint8_t *>(prose.data()),
                                             prose.size(), &start));
}

// ---- macutils: binhex encodes, hexbin decodes ----

bool Have(const char *program) {
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// The test's folder for macutils' files; the test fails when it cannot be made.
class Folder : public mwp1::test::ScratchFolder {
public:
    Folder() : ScratchFolder("wrap") {}
};

void Write(const std::string &path, const Bytes &b) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(b.data()), static_cast<long>(b.size()));
}
Bytes Read(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(BinHex, AgreesWithMacutilsBothWays) {
    if (!Have("binhex") || !Have("hexbin"))
        GTEST_SKIP() << "macutils (binhex, hexbin) is not installed";
    Folder f;
    MacFile file;
    file.name = "Letter";
    file.dataFork = Awkward();
    file.resourceFork = Bytes(300, 0x90);
    // Ours -> hexbin: the MacBinary it writes holds our data fork, type and creator.
    Write(f / "ours.hqx", mwp1::test::ToBinHex(file));
    ASSERT_EQ(std::system(("cd '" + f.path() + "' && hexbin -s ours.hqx > theirs.bin 2>/dev/null")
                              .c_str()),
              0);
    const Bytes bin = Read(f / "theirs.bin");
    ASSERT_GE(bin.size(), 128u + file.dataFork.size());
    EXPECT_EQ(std::string(bin.begin() + 65, bin.begin() + 73), "WPD1MWP1");
    EXPECT_EQ(Bytes(bin.begin() + 128, bin.begin() + 128 + static_cast<long>(file.dataFork.size())),
              file.dataFork);
    // binhex -> ours: a MacBinary file of the document writer, hexified by macutils.
    Write(f / "letter.bin",
          mwp1::test::WithMacBinaryHeader(file.dataFork, "Letter", file.resourceFork));
    ASSERT_EQ(std::system(("cd '" + f.path() + "' && binhex letter.bin > theirs.hqx 2>/dev/null")
                              .c_str()),
              0);
    const Decoded d = Decode(Read(f / "theirs.hqx"));
    EXPECT_EQ(d.result.damage, "");
    EXPECT_EQ(d.result.header.name, "Letter");
    EXPECT_EQ(d.data, file.dataFork);
}

// ---- AppleSingle, AppleDouble, MacBinary ----

TEST(Apple, SingleGivesItsDataForkAndFileInformation) {
    MacFile file;
    file.name = "Smith/letter";
    file.dataFork = Letter();
    file.resourceFork = Bytes(100, 7);
    file.created = 0;            // 2000-01-01T00:00:00Z
    file.modified = 86400 + 61;  // a day and a minute later
    auto d = Open(mwp1::test::ToAppleSingle(file));
    EXPECT_EQ(d.wrapper, Wrapper::kAppleSingle);
    ASSERT_TRUE(d.dataFork);
    EXPECT_EQ(ReadAll(*d.dataFork), file.dataFork);
    EXPECT_EQ(d.mac.name, "Smith/letter");
    EXPECT_EQ(d.mac.type, "WPD1");
    EXPECT_EQ(d.mac.creator, "MWP1");
    EXPECT_EQ(d.mac.created, "2000-01-01T00:00:00Z");
    EXPECT_EQ(d.mac.modified, "2000-01-02T00:01:01Z");
    EXPECT_FALSE(d.damage);
    // Cut short inside the data fork: damaged, what is there still read.
    Bytes cut = mwp1::test::ToAppleSingle(file);
    cut.resize(cut.size() - 5);
    auto c = Open(cut);
    ASSERT_TRUE(c.damage);
    EXPECT_EQ(c.damage->where, "AppleSingle");
    EXPECT_NE(c.damage->reason.find("runs past the end"), std::string::npos) << c.damage->reason;
    ASSERT_TRUE(c.dataFork);
    EXPECT_EQ(c.dataFork->size(), file.dataFork.size() - 5);
}

// Read from memory (standard input) as from a file: a table of no entries and a data fork entry
// of no bytes, each inside the file, are read as nothing, and no copy of no bytes is made to
// nowhere (the sanitizers see the null pointer that an empty buffer has).
TEST(Apple, NoEntriesAndEmptyDataForksFromMemory) {
    const auto apple = [](const std::vector<std::pair<uint32_t, Bytes>> &entries) {
        Bytes b = {0, 5, 0x16, 0, 0, 2, 0, 0};  // AppleSingle, version 2
        b.resize(24, 0);                        // the filler
        b.push_back(0);
        b.push_back(static_cast<uint8_t>(entries.size()));
        uint32_t offset = static_cast<uint32_t>(26 + 12 * entries.size());
        Bytes bodies;
        for (const auto &[id, body] : entries) {
            for (uint32_t v : {id, offset, static_cast<uint32_t>(body.size())}) {
                for (int shift = 24; shift >= 0; shift -= 8) b.push_back(uint8_t(v >> shift));
            }
            offset += static_cast<uint32_t>(body.size());
            bodies.insert(bodies.end(), body.begin(), body.end());
        }
        b.insert(b.end(), bodies.begin(), bodies.end());
        return b;
    };
    Bytes noEntries = apple({});
    noEntries.push_back('x');  // a byte after the empty table
    Bytes emptyForkFirst = apple({{1, {}}, {3, {'N', 'a', 'm', 'e'}}});
    for (const Bytes *bytes : {&noEntries, &emptyForkFirst}) {
        auto d = mwp1::host::OpenDocument(std::make_shared<MemoryByteSource>(*bytes), "-");
        EXPECT_EQ(d.wrapper, Wrapper::kAppleSingle);
        if (d.dataFork) {
            EXPECT_EQ(d.dataFork->size(), 0u);
            EXPECT_EQ(d.dataFork->Head(16), Bytes{});
        }
        const mwp1::host::Bid bid = mwp1::host::IdentifyDocument(d, 1 << 20);
        EXPECT_FALSE(bid.isMacWordPerfect1);
    }
    // Cut inside the Finder information, before where the (last, empty) data fork entry starts:
    // the fork is empty, and placed inside the file.
    Bytes cut = mwp1::test::ToAppleSingle(MacFile{});
    cut.resize(cut.size() - 10);
    MemoryByteSource cutSource(cut);
    const mwp1::host::AppleFile file = mwp1::host::ReadAppleFile(cutSource);
    EXPECT_TRUE(file.hasDataFork);
    EXPECT_EQ(file.dataLength, 0u);
    EXPECT_LE(file.dataOffset, cut.size());
}

TEST(Apple, DoubleHeaderFilesNameTheirDataFile) {
    MacFile file;
    file.name = "Letter";
    const Bytes header = mwp1::test::ToAppleDouble(file);
    struct Case {
        const char *path;
        const char *says;
    } cases[] = {
        {"disk/._Letter", "the companion data file disk/Letter, which is missing"},
        {"disk/%Letter", "the companion data file disk/Letter, which is missing"},
        {"Letter.adf", "the one beside it"},
    };
    for (const Case &c : cases) {
        auto d = Open(header, c.path);
        EXPECT_EQ(d.wrapper, Wrapper::kAppleDouble) << c.path;
        EXPECT_FALSE(d.dataFork) << c.path;
        EXPECT_EQ(d.state, mwp1::host::OpenState::kNothingInside) << c.path;
        EXPECT_NE(d.problem.find(c.says), std::string::npos) << c.path << ": " << d.problem;
        const mwp1::host::Bid bid = mwp1::host::IdentifyDocument(d, 1 << 20);
        EXPECT_FALSE(bid.isMacWordPerfect1);
        EXPECT_EQ(bid.otherFormat, "AppleDouble header file");
    }
    EXPECT_EQ(mwp1::host::AppleDoubleDataPath("a/b/._x.wp"), "a/b/x.wp");
    EXPECT_EQ(mwp1::host::AppleDoubleDataPath("%x"), "x");
    EXPECT_EQ(mwp1::host::AppleDoubleDataPath("a/x"), "");
}

TEST(MacBinary, FileInformationAndDatesAndTheFilterReadsTheWholeFile) {
    Bytes m = mwp1::test::WithMacBinaryHeader(Letter(), "Smith letter");
    mwp1::test::SetMacBinaryDates(m, 2082844800u, 2082844800u + 3600);  // 1970-01-01 and an hour on
    auto d = Open(m);
    EXPECT_EQ(d.wrapper, Wrapper::kMacBinary);
    EXPECT_EQ(d.mac.name, "Smith letter");
    EXPECT_EQ(d.mac.created, "1970-01-01T00:00:00");
    EXPECT_EQ(d.mac.modified, "1970-01-01T01:00:00");
    ASSERT_TRUE(d.dataFork);
    EXPECT_EQ(d.dataFork->size(), m.size());  // the filter skips the header itself
}

// A Mac Roman name reaches identify's reasons in UTF-8, as the BinHex and AppleSingle names do.
TEST(MacBinary, TheNameIsShownInUtf8) {
    const std::string name = "Caf\x8E \xA5 notes";  // e acute, bullet
    const std::string shown = "\"Caf\xC3\xA9 \xE2\x80\xA2 notes\"";
    const Bytes m = mwp1::test::WithMacBinaryHeader(Letter(), name);
    const mwp1::host::Bid bid = mwp1::host::IdentifyBytes(m.data(), m.size());
    auto d = Open(m);
    const mwp1::host::Bid opened = mwp1::host::IdentifyDocument(d, 1 << 20);
    for (const mwp1::host::Bid *b : {&bid, &opened}) {
        const bool found =
            std::any_of(b->reasons.begin(), b->reasons.end(), [&](const std::string &r) {
                return r.find("MacBinary header: name " + shown) != std::string::npos;
            });
        EXPECT_TRUE(found) << testing::PrintToString(b->reasons);
    }
}

TEST(MacText, MacRomanNamesBecomeUtf8WithControlsVisible) {
    EXPECT_EQ(mwp1::host::MacTextToUtf8("Caf\x8E\x01/.."), "Caf\xC3\xA9\xE2\x90\x81/..");
}

}  // namespace
