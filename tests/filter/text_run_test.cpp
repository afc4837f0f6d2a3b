// The read loop's text runs: a run of text goes to OutChar in one piece, ended by a code, the end
// of the buffered bytes, the declared end of a sub-document, or the end of the data. Wherever the
// host's reads cut the bytes, the calls must be those of a byte-by-byte reading.
#include <gtest/gtest.h>

#include <string>

#include "instance/filter_proc.h"
#include "mwp1/hostutil.h"
#include "testkit/document_builder.h"
#include "testkit/recording_host.h"

namespace mwp1::test {
namespace {

using Calls = std::vector<std::string>;

const std::string kEnd = "OutSubdocEnd(0xA00A0000,-1)";

Calls Chars(std::string_view text) {
    Calls calls;
    for (char c : text) {
        char call[24];
        std::snprintf(call, sizeof call, "OutChar(0x%X)", static_cast<unsigned char>(c));
        calls.push_back(call);
    }
    return calls;
}

Calls Join(std::initializer_list<Calls> parts) {
    Calls all;
    for (const Calls &part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Every call of a whole reading, the replays included, with the host delivering at most
// `delivery` bytes a read and the filter's buffer at `kilobytes` (0: the default).
Calls ReadWith(const Bytes &document, uint32_t delivery, uint32_t kilobytes) {
    if (kilobytes != 0) UTSetGlobalOption(UT_OPTION_READ_BUFFER_KB, kilobytes);
    Session s(document);
    UTClearGlobalOption(UT_OPTION_READ_BUFFER_KB);
    s.file.maxDelivery = delivery;
    s.Open();
    return s.ReadToEnd();
}

Bytes Words(size_t count) {
    static const char *const kWords[] = {"quarter", "of", "the", "budget", "river", "a"};
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        if (i > 0) text += ' ';
        text += kWords[i % 6];
    }
    return Bytes(text.begin(), text.end());
}

// Every single-byte code the run decodes itself (specials, attribute switches, the characters
// that stand for a space or a hyphen), each between words, some switching an attribute that is
// already on or off (no call), and an underline whose style changes while it is on.
Bytes RunCodes() {
    DocumentBuilder b;
    for (uint8_t code :
         {0x09, 0x89, 0x2D, 0x8F, 0xA0, 0xAC, 0xAD, 0xA9, 0xAA, 0x0D, 0x92, 0x92, 0x93, 0x93,
          0x9D, 0x9C, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xBD, 0xB8, 0xBC, 0xB9, 0x94}) {
        b.Byte(code).Raw(Words(1));
    }
    b.UnderlineStyle(2).Raw(Words(1)).Byte(0x95).Byte(0x95).UnderlineStyle(0).Byte(0x94);
    b.Raw(Words(1)).Byte(0x95);
    return b.Build();
}

// Long runs across buffer ends, runs cut by every kind of code, and sub-documents whose text
// crosses buffer ends and whose end falls inside a run of text.
Bytes MixedDocument() {
    DocumentBuilder b;
    for (int i = 0; i < 12; ++i) {
        b.Raw(RunCodes());
        b.Footnote(RunCodes(), static_cast<uint16_t>(i % 3));
        b.Raw(Words(60 + 37 * i)).Byte(0x0D).Raw(Words(9));
        b.Byte(0x9D).Raw(Words(2)).Byte(0x9C).Byte(0x2D).Tab().Raw(Words(3));
        b.Footnote(Words(40 + 90 * i), static_cast<uint16_t>(i % 3));
        b.Raw(Words(5)).Font(static_cast<uint8_t>(i)).Raw(Words(4));
        if (i % 4 == 1) b.Header(Words(700));  // longer than the default buffer
        b.LengthCode(0xDF, Bytes(static_cast<size_t>(100 + 500 * i), 0x41));
        b.Paragraph();
    }
    return b.Build();
}

TEST(TextRuns, SameCallsWhereverTheReadsCutTheBytes) {
    const Bytes doc = MixedDocument();
    ASSERT_GT(doc.size(), 3u * 2048);
    const Calls reference = ReadWith(doc, UINT32_MAX, 0);
    ASSERT_GT(reference.size(), doc.size() / 2);  // mostly characters
    // clang-format off
    const struct {
        uint32_t delivery;
        uint32_t kilobytes;
    } cases[] = {{1, 0}, {2, 0}, {3, 0}, {7, 0}, {8, 0}, {9, 0}, {17, 0}, {1000, 0},
                 {UINT32_MAX, 1}, {5, 1}, {UINT32_MAX, 64}};
    // clang-format on
    for (const auto &c : cases) {
        EXPECT_EQ(ReadWith(doc, c.delivery, c.kilobytes), reference)
            << "delivery " << c.delivery << ", buffer " << c.kilobytes << " KB";
    }
}

TEST(TextRuns, SubdocumentEndsInsideARunOfText) {
    // A header that declares 2 bytes of text and holds 4: after "AB" it ends, its 5 closing
    // bytes take "CD" and the first three bytes of the trailer, and the last two (0x00 0x15)
    // are ignored bytes of the main text.
    DocumentBuilder b;
    b.Byte(0xD1).Raw({0, 0, 0, 21}).Byte(0).Raw(Bytes(14, 0)).Raw({0, 72, 0, 72}).Text("ABCD");
    b.Byte(0xD1).Raw({0, 0, 0, 21}).Text("Zy");
    for (uint32_t delivery : {UINT32_MAX, 1u, 3u}) {
        Session s(b.Build());
        s.file.maxDelivery = delivery;
        s.Open();
        EXPECT_EQ(s.Read(), -1);
        const Calls calls(s.host.calls.begin() + static_cast<long>(DefaultReplay().size()),
                          s.host.calls.end());
        EXPECT_EQ(calls, Join({{"OutSubdocBegin(0xA00A0000,24,0)"},
                               Chars("AB"),
                               {kEnd},
                               Chars("Zy"),
                               {"OutBreak(2,0)"}}))
            << "delivery " << delivery;
    }
}

TEST(TextRuns, SubdocumentCountThatWrapsOrWasPassed) {
    // A checkpoint can hold any count. Passed by 5: only a wrap of the 32-bit count could meet
    // the length again, so the text runs to the end of the data inside the sub-document. Two
    // short of wrapping to a length of 1: the third byte meets it, the saved state (here the
    // open's) comes back, and 5 closing bytes are skipped.
    const struct {
        uint32_t consumed, length;
        Calls expected;
    } cases[] = {
        {10, 5, Join({Chars("ABCDEFGHIJ"), {kEnd}})},
        {0xFFFFFFFEu, 1, Join({Chars("ABC"), {kEnd}, Chars("IJ")})},
    };
    for (const auto &c : cases) {
        Session s(Bytes{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J'});
        s.Open();
        s.instance->parseStateBackup = s.instance->parseState;
        ParseState &state = s.instance->parseState;
        state.subdocKind = 0xE2;
        state.subdocConsumed = c.consumed;
        state.subdocLength = c.length;
        EXPECT_EQ(s.Read(), -1);
        const Calls calls(s.host.calls.begin() + static_cast<long>(DefaultReplay().size()),
                          s.host.calls.end());
        EXPECT_EQ(calls, Join({c.expected, {"OutBreak(2,0)"}})) << c.consumed;
    }
}

}  // namespace
}  // namespace mwp1::test
