// The format bid: files of this format and of others, damaged documents, the frame table
// checked against the filter itself, and robustness over truncations and noise.
#include "host/bid/identify.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "format/code_lengths.h"
#include "testkit/documents.h"
#include "testkit/recording_host.h"

namespace mwp1::test {
namespace {

using host::Bid;
using host::IdentifyBytes;

Bid Identify(const Bytes &b) { return IdentifyBytes(b.data(), b.size()); }

std::string Joined(const Bid &bid) {
    std::string all;
    for (const std::string &r : bid.reasons) all += r + "\n";
    return all;
}

// Whatever the bytes, a bid is well formed: a score in range that agrees with the judgement.
void ExpectConsistent(const Bid &bid) {
    EXPECT_GE(bid.score, 0);
    EXPECT_LE(bid.score, 100);
    EXPECT_FALSE(bid.verdict.empty());
    EXPECT_FALSE(bid.reasons.empty());
    EXPECT_EQ(bid.isMacWordPerfect1, bid.score >= host::kBidThreshold && bid.otherFormat.empty());
    EXPECT_EQ(bid.verdict.find('\n'), std::string::npos);
}

Bytes Repeat(std::string_view s, int times) {
    Bytes out;
    for (int i = 0; i < times; ++i) out.insert(out.end(), s.begin(), s.end());
    return out;
}

struct Noise {
    uint32_t state;
    uint8_t Next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<uint8_t>(state >> 24);
    }
    Bytes Take(size_t n) {
        Bytes out(n);
        for (uint8_t &b : out) b = Next();
        return out;
    }
};

struct Case {
    const char *name;
    Bytes bytes;
    bool isMacWordPerfect1;
    std::string otherFormat;  // exact
    std::string verdictHas;
};

TEST(Bid, JudgesEachKindOfFile) {
    const std::string english =
        "Dear Sir,\nThank you for your letter of the 4th. We shall reply - in full - soon.\n";
    const Case cases[] = {
        {"letter", ShortLetter(), true, "", "Mac WordPerfect 1.0 document ("},
        {"letter in MacBinary", WithMacBinaryHeader(ShortLetter(), "Letter"), true, "",
         "Mac WordPerfect 1.0 document (MacBinary, "},
        {"plain English", Repeat(english, 10), false, "plain text (ASCII)",
         "not Mac WordPerfect 1.0"},
        {"Windows-1252 quotes and apostrophes",
         Repeat("He said \x93hello\x94 and didn\x92t stay for caf\xE9. It\x92s late.\n", 5), false,
         "plain text (Windows-1252)", "not Mac WordPerfect 1.0"},
        {"UTF-8",
         Repeat("Caf\xC3\xA9 cr\xC3\xA8me, na\xC3\xAFve \xE2\x80\x9Cquotes\xE2\x80\x9D\n", 4),
         false, "plain text (UTF-8)", "not Mac WordPerfect 1.0"},
        {"WordPerfect 5",
         B("\xFF"
           "WPC\x10\x00\x00\x00\x01\x0A\x02\x01"),
         false, "WordPerfect 5 or later document (FF 'WPC' header)", "not Mac WordPerfect 1.0"},
        {"password-protected", B("\xFE\xFF\x61\x61\x12\x34\x56\x78\x9A"), false,
         "password-protected Mac WordPerfect document (FE FF 61 61), which cannot be read without "
         "its password",
         "not Mac WordPerfect 1.0"},
        {"empty", Bytes{}, false, "empty file", "empty file"},
        {"PDF", B("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n"), false, "PDF document", "PDF"},
        {"ZIP", B("PK\x03\x04\x14\x00\x06\x00"), false,
         "ZIP archive (or an office document packed as one)", "ZIP"},
        {"RTF", B("{\\rtf1\\ansi Hello}"), false, "RTF document", "RTF"},
        {"HTML", B("\n  <!DOCTYPE html><html><body>Hi</body></html>"), false, "HTML document",
         "HTML"},
        {"PNG", B("\x89PNG\r\n\x1A\n\x00\x00\x00\x0DIHDR"), false, "PNG image", "PNG"},
        {"WordPerfect 5 in MacBinary",
         WithMacBinaryHeader(B("\xFF"
                               "WPC\x10\x00\x00\x00"),
                             "Old"),
         false, "WordPerfect 5 or later document (FF 'WPC' header) in a MacBinary wrapper",
         "MacBinary wrapper"},
        {"Mac plain text in MacBinary",
         WithMacBinaryHeader(Repeat("Notes\r", 20), "Notes", {}, "TEXT", "ttxt"), false,
         "plain text (MacBinary, type 'TEXT')", "type 'TEXT'"},
        {"noise", Noise{7}.Take(4096), false, "", "not recognisably Mac WordPerfect 1.0"},
        {"zeros", Bytes(300, 0), false, "", "not recognisably"},
        // A run of one code byte closes frame after frame, and proves nothing.
        {"run of a fixed code", Bytes(500, 0xC1), false, "", "not recognisably"},
        {"run of a two-byte code", Bytes(500, 0xD2), false, "", "not recognisably"},
        {"run of a scanned code", Bytes(500, 0xEA), false, "", "not recognisably"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Bid bid = Identify(c.bytes);
        ExpectConsistent(bid);
        EXPECT_EQ(bid.isMacWordPerfect1, c.isMacWordPerfect1) << bid.verdict << "\n" << Joined(bid);
        EXPECT_EQ(bid.otherFormat, c.otherFormat) << bid.verdict;
        EXPECT_NE(bid.verdict.find(c.verdictHas), std::string::npos) << bid.verdict;
    }
}

// Each mark of another format names the file, including those that hold a 0 byte and those
// that share their first bytes with another (the lock's FE FF 61 61 and UTF-16's FE FF); markup
// may follow white space, and only HTML's letters match in either case.
TEST(Bid, NamesOtherFormatsByTheirFirstBytes) {
    using namespace std::string_view_literals;
    const struct {
        std::string_view bytes;
        const char *otherFormat;  // "" where the bytes name nothing
    } cases[] = {
        // clang-format off
        {"PK\x05\x06 empty archive"sv, "ZIP archive (or an office document packed as one)"},
        {"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0"sv,
         "compound binary file (older office documents)"},
        {"%!PS-Adobe-3.0\n"sv, "PostScript document"},
        {"\xFF\xD8\xFF\xE0\0\x10JFIF"sv, "JPEG image"},
        {"GIF87a\x01\0"sv, "GIF image"},
        {"GIF89a\x01\0"sv, "GIF image"},
        {"II*\0\x08\0\0\0"sv, "TIFF image"},
        {"MM\0*\0\0\0\x08"sv, "TIFF image"},
        {"\x1F\x8B\x08\0"sv, "gzip-compressed data"},
        {"\x7F" "ELF\x02\x01"sv, "ELF executable"},
        {"\xEF\xBB\xBFHello\n"sv, "plain text (UTF-8, with a byte-order mark)"},
        {"\xFF\xFEH\0i\0"sv, "plain text (UTF-16, with a byte-order mark)"},
        {"\xFE\xFF\0H\0i"sv, "plain text (UTF-16, with a byte-order mark)"},
        {" \t\r\n<HTML><BODY>Hi</BODY></HTML>"sv, "HTML document"},
        {"<Html lang=en>"sv, "HTML document"},
        {"\n<?xml version=\"1.0\"?><a/>"sv, "XML document"},
        {"<?XML version=\"1.0\"?><a/>"sv, ""},
        {"II*"sv, ""},  // shorter than its mark
        {"MM and II are the initials.\n"sv, ""},  // the marks' bytes before their 0 byte
        // clang-format on
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        const Bid bid = Identify(B(c.bytes));
        EXPECT_FALSE(bid.isMacWordPerfect1) << bid.verdict;
        if (*c.otherFormat != '\0') {
            EXPECT_EQ(bid.otherFormat, c.otherFormat) << bid.verdict;
            EXPECT_EQ(bid.verdict, std::string(c.otherFormat) + ", not Mac WordPerfect 1.0");
        } else {
            // Scored, not named: a scored verdict ends with its percentage.
            EXPECT_NE(bid.verdict.find("%)"), std::string::npos) << bid.verdict;
            EXPECT_NE(bid.otherFormat, "XML document");
        }
    }
}

TEST(Bid, ReasonsNameTheEvidence) {
    const Bid mac = Identify(WithMacBinaryHeader(ShortLetter(), "Letter"));
    const std::string reasons = Joined(mac);
    EXPECT_NE(reasons.find("MacBinary header: name \"Letter\", type 'WPD1', creator 'MWP1'"),
              std::string::npos)
        << reasons;
    // Font, size, both alignments, the character code, the indent; the tab set; the notes.
    EXPECT_NE(reasons.find("function codes: 9 close with their code byte (1 with a 32-bit length "
                           "that lands, 1 header or footer, 1 footnote)"),
              std::string::npos)
        << reasons;
    EXPECT_NE(reasons.find("character attributes: 3 are switched on and off again"),
              std::string::npos)
        << reasons;
    EXPECT_NE(reasons.find("5 paragraph breaks"), std::string::npos) << reasons;

    const Bid quotes = Identify(B("\x93Yes,\x94 she said. \x93No.\x94\r\nAnd so on.\r\n"));
    EXPECT_NE(Joined(quotes).find("2 pairs 0x93 ... 0x94"), std::string::npos) << Joined(quotes);
    EXPECT_NE(Joined(quotes).find("2 pairs 0x0D 0x0A"), std::string::npos) << Joined(quotes);
}

// Damage lowers the bid and is reported, but a document with plenty of other evidence stays a
// document: the filter converts what comes before the damage, and the host should not refuse it.
TEST(Bid, ReportsDamageInADocument) {
    const Bytes letter = ShortLetter();
    const auto at = [&letter](uint8_t code) {
        return static_cast<size_t>(std::find(letter.begin(), letter.end(), code) - letter.begin());
    };
    struct Damage {
        const char *name;
        Bytes bytes;
        std::string reasonHas;
    };
    Bytes wrongClose = letter;
    wrongClose[at(0xFB) + 3] = 0x41;  // alignment code, whose closing byte the filter checks
    Bytes longHeader = letter;
    ++longHeader[at(0xD1) + 4];  // the header's length now runs one byte into the next code
    Bytes cut(letter.begin(), letter.begin() + static_cast<long>(at(0xC9) + 8));
    Bytes lengthPastEnd = DocumentBuilder().Raw(letter).LengthCode(0xDF, {1, 2, 3, 4, 5}).Build();
    lengthPastEnd[letter.size() + 3] = 0x10;  // L = 0x1000 + 1: far past the end
    const Damage damages[] = {
        {"wrong closing byte", wrongClose, "code 0xFB at offset"},
        {"header length misses", longHeader,
         "header or footer at offset 10: neither its length 30 "
         "again nor its code byte follows where that length ends"},
        {"cut inside the tab set", cut,
         "tab set at offset " + std::to_string(at(0xC9)) + ": its length 11 reaches past the end"},
        {"length past the end", lengthPastEnd, "reaches past the end of the data"},
    };
    const int intact = Identify(letter).score;
    for (const Damage &d : damages) {
        SCOPED_TRACE(d.name);
        const Bid bid = Identify(d.bytes);
        ExpectConsistent(bid);
        EXPECT_TRUE(bid.isMacWordPerfect1) << bid.verdict << "\n" << Joined(bid);
        EXPECT_NE(bid.verdict.find("damaged"), std::string::npos) << bid.verdict;
        EXPECT_NE(Joined(bid).find(d.reasonHas), std::string::npos) << Joined(bid);
        EXPECT_LE(bid.score, intact);
    }
}

// The command checks a bounded window, the first bytes of a longer file. What the window cuts (a
// length code, a tab set, a sub-document or a scanned code that goes on past it) is the rest of
// the file, not damage: the bid weighs the bytes before the cut and says how much it read. The
// same bytes taken for a whole file are damaged there.
TEST(Bid, AWindowOfALongerFileIsJudgedOnWhatItHolds) {
    const Bytes letter = ShortLetter();
    const Bytes tail = Repeat("and then the text goes on ", 40);
    const struct {
        const char *name;
        Bytes file;
    } cases[] = {
        {"length code", DocumentBuilder().Raw(letter).LengthCode(0xDF, tail).Raw(letter).Build()},
        {"tab set", DocumentBuilder().Raw(letter).TabSet({{1, 72}, {2, 144}}).Raw(tail).Build()},
        {"footnote", DocumentBuilder().Raw(letter).Footnote(tail).Raw(letter).Build()},
        {"scanned code", DocumentBuilder().Raw(letter).Byte(0xEA).Raw(tail).Byte(0xEA).Build()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const size_t window = letter.size() + 7;  // inside the code after the letter
        ASSERT_LT(window, c.file.size());
        const Bid whole = Identify(c.file);
        const Bid cut = IdentifyBytes(c.file.data(), window, c.file.size());
        const Bid alone = IdentifyBytes(c.file.data(), window);
        ExpectConsistent(cut);
        EXPECT_TRUE(whole.isMacWordPerfect1) << Joined(whole);
        EXPECT_TRUE(cut.isMacWordPerfect1) << Joined(cut);
        EXPECT_EQ(cut.verdict.find("damaged"), std::string::npos) << cut.verdict;
        EXPECT_EQ(Joined(cut).find("damaged:"), std::string::npos) << Joined(cut);
        EXPECT_NE(Joined(cut).find("the check read the first " + std::to_string(window) +
                                   " of the "
                                   "file's " +
                                   std::to_string(c.file.size()) +
                                   " bytes, up to the "
                                   "code at offset " +
                                   std::to_string(letter.size())),
                  std::string::npos)
            << Joined(cut);
        EXPECT_NE(Joined(alone).find("damaged:"), std::string::npos) << Joined(alone);
    }
    // A window that ends between codes reads as the whole file would, but for the line saying so.
    const Bytes twice = DocumentBuilder().Raw(letter).Raw(letter).Build();
    const Bid first = IdentifyBytes(twice.data(), letter.size(), twice.size());
    const Bid alone = Identify(letter);
    EXPECT_EQ(first.verdict, alone.verdict);
    EXPECT_EQ(first.score, alone.score);
    ASSERT_EQ(first.reasons.size(), alone.reasons.size() + 1);
    EXPECT_EQ(first.reasons.back(), "the check read the first " + std::to_string(letter.size()) +
                                        " of the file's " + std::to_string(twice.size()) +
                                        " bytes");
}

// Real files end every code framed by a 32-bit length with that length again and the code byte.
// The repeat is strong evidence; a frame that closes without it counts against the bid, and a
// header whose closing bytes come the other way round (code byte first) does not fit its length.
TEST(Bid, ALengthFrameEndsWithItsLengthAgain) {
    const Bytes text = B("Some words of a letter.");
    const Bytes real =
        DocumentBuilder().Raw(text).LengthCode(0xDF, {1, 2, 3}).Raw(text).Paragraph().Build();
    Bytes other = real;
    other[text.size() + 1 + 4 + 3 + 3] ^= 1;  // the low byte of the repeated length
    Bytes swapped = DocumentBuilder().Header(B("Head")).Text("Body").Paragraph().Build();
    const size_t close = swapped.size() - 10;  // the header's five closing bytes
    std::rotate(swapped.begin() + static_cast<long>(close),
                swapped.begin() + static_cast<long>(close + 4),
                swapped.begin() + static_cast<long>(close + 5));

    const Bid withRepeat = Identify(real);
    EXPECT_NE(Joined(withRepeat).find("1 repeats its 32-bit length before the code byte"),
              std::string::npos)
        << Joined(withRepeat);
    const Bid without = Identify(other);
    EXPECT_NE(Joined(without).find("1 code framed by a 32-bit length does not repeat it"),
              std::string::npos)
        << Joined(without);
    EXPECT_LT(without.score, withRepeat.score);
    const Bid header = Identify(swapped);
    EXPECT_NE(Joined(header).find("damaged: header or footer at offset 0: neither its length 23 "
                                  "again nor its code byte follows"),
              std::string::npos)
        << Joined(header);
}

// A text that happens to contain a code byte or two stays text; a document whose codes are few
// is still one when they close.
TEST(Bid, WeighsEvidenceRatherThanValidity) {
    const Bytes fewCodes = DocumentBuilder()
                               .Text("Short note")
                               .Paragraph()
                               .CharSize(14)
                               .Text("in a bigger size")
                               .Paragraph()
                               .Build();
    EXPECT_TRUE(Identify(fewCodes).isMacWordPerfect1) << Identify(fewCodes).verdict;

    // Latin-1 accented letters are function code bytes here, whose frames do not close.
    const Bytes latin1 = Repeat("R\xE9sum\xE9 of the d\xE9j\xE0 vu na\xEFve caf\xE9.\n", 6);
    const Bid text = Identify(latin1);
    EXPECT_FALSE(text.isMacWordPerfect1) << text.verdict << "\n" << Joined(text);
    EXPECT_EQ(text.otherFormat, "plain text (an 8-bit character set)");

    // Scanned codes close at the next byte of their value: in Latin-1, the next of the same
    // accented letter. Closing around plain text is no evidence.
    const Bid french = Identify(Repeat("La f\xEAte de la t\xEAte, \xEAtre ou ne pas \xEAtre, "
                                       "l'\xEEle na\xEFve.\n",
                                       8));
    EXPECT_FALSE(french.isMacWordPerfect1) << french.verdict << "\n" << Joined(french);
    EXPECT_EQ(french.otherFormat, "plain text (an 8-bit character set)");

    // A MacBinary header with a document type tips a stream that is all text.
    const Bid wrapped = Identify(WithMacBinaryHeader(B("Only words here.\n"), "Memo"));
    EXPECT_TRUE(wrapped.isMacWordPerfect1) << wrapped.verdict << "\n" << Joined(wrapped);
}

// The bid's frame table must agree with the filter byte for byte: a wrong length would make the
// bid walk a document out of step. Each code is put inside a footnote; the filter ends the
// footnote by adding up lengths, so it ends right after the "Z" only if the length is right,
// and the bid must see the same footnote land.
TEST(Bid, FrameTableAgreesWithTheFilter) {
    for (int code = 0xC0; code <= 0xFE; ++code) {
        const format::CodeShape shape = format::ShapeOf(static_cast<uint8_t>(code));
        DocumentBuilder text;
        text.Text("A");
        const uint8_t c = static_cast<uint8_t>(code);
        switch (shape.frame) {
        case format::CodeFrame::kFixedChecked:
        case format::CodeFrame::kFixedUnchecked: text.Code(c, Bytes(shape.length - 2u, 0)); break;
        case format::CodeFrame::kLength: text.LengthCode(c, {1, 2, 3, 4, 5, 6}); break;
        case format::CodeFrame::kTabSet: text.TabSet({{1, 72}, {4, 144}}, {{1, 36}}); break;
        case format::CodeFrame::kScanned: text.Code(c, {'x', 'y'}); break;
        case format::CodeFrame::kNone: text.Byte(c); break;
        case format::CodeFrame::kHeaderFooter:
        case format::CodeFrame::kFootnote: continue;  // sub-documents do not nest
        }
        text.Text("Z");
        const Bytes doc = DocumentBuilder().Footnote(text.Build()).Text("B").Build();
        SCOPED_TRACE(testing::Message() << "code 0x" << std::hex << code);

        const std::vector<std::string> calls = CallsFor(doc);
        const auto z = std::find(calls.begin(), calls.end(), "OutChar(0x5A)");
        ASSERT_NE(z, calls.end());
        ASSERT_GE(calls.end() - z, 3);
        EXPECT_EQ(z[1], "OutSubdocEnd(0xA00A0000,-1)");
        EXPECT_EQ(z[2], "OutChar(0x42)");

        const Bid bid = Identify(doc);
        EXPECT_NE(Joined(bid).find("1 footnote"), std::string::npos) << Joined(bid);
        EXPECT_EQ(Joined(bid).find("damaged"), std::string::npos) << Joined(bid);
    }
}

// No byte sequence may crash the bid or make it read outside the bytes (run under the
// sanitizers in CI): every prefix of a wrapped document, and noise of many sizes.
TEST(Bid, StaysWellFormedOnEveryPrefixAndOnNoise) {
    const Bytes wrapped = WithMacBinaryHeader(ShortLetter(), "Letter");
    for (size_t n = 0; n <= wrapped.size(); ++n) {
        const Bytes prefix(wrapped.begin(), wrapped.begin() + static_cast<long>(n));
        ExpectConsistent(Identify(prefix));
        if (HasFailure()) FAIL() << "prefix of " << n << " bytes";
    }
    Noise noise{12345};
    for (size_t n = 1; n < 3000; n += 7) {
        Bytes b = noise.Take(n);
        if (n % 3 == 0) b[0] = 0;  // the MacBinary path too
        if (n % 3 == 0 && n > 74) b[74] = 0;
        const Bid bid = Identify(b);
        ExpectConsistent(bid);
        EXPECT_FALSE(bid.isMacWordPerfect1) << n << ": " << bid.verdict;
        if (HasFailure()) FAIL() << "noise of " << n << " bytes";
    }
}

}  // namespace
}  // namespace mwp1::test
