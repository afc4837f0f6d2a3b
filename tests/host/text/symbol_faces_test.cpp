// Text in the Symbol and Zapf Dingbats faces: their tables, checked at well-known points and
// against Perl's copy of Apple's mappings, and the characters in text and HTML output.
#include "host/text/symbol_faces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>

#include "host/convert/dispatcher.h"
#include "host/render/text_renderer.h"
#include "tests/host/render/render.h"

namespace mwp1::test {
namespace {

using host::FaceEncoding;
using host::FaceToUnicode;

TEST(SymbolFaces, WellKnownPoints) {
    struct Case {
        FaceEncoding face;
        uint8_t byte;
        char32_t unicode;
    };
    // clang-format off
    const Case cases[] = {
        {FaceEncoding::kSymbol, 'a', U'\u03B1'},    // alpha
        {FaceEncoding::kSymbol, 'p', U'\u03C0'},    // pi
        {FaceEncoding::kSymbol, 'S', U'\u03A3'},    // capital sigma
        {FaceEncoding::kSymbol, 'W', U'\u03A9'},    // capital omega
        {FaceEncoding::kSymbol, 'j', U'\u03D5'},    // phi, the open form
        {FaceEncoding::kSymbol, '"', U'\u2200'},    // for all
        {FaceEncoding::kSymbol, '$', U'\u2203'},    // there exists
        {FaceEncoding::kSymbol, '-', U'\u2212'},    // minus sign, not the hyphen
        {FaceEncoding::kSymbol, 0xA5, U'\u221E'},   // infinity
        {FaceEncoding::kSymbol, 0xB3, U'\u2265'},   // greater than or equal
        {FaceEncoding::kSymbol, 0xB4, U'\u00D7'},   // multiplication sign
        {FaceEncoding::kSymbol, 0xD6, U'\u221A'},   // square root
        {FaceEncoding::kSymbol, 0xE5, U'\u2211'},   // n-ary summation
        {FaceEncoding::kSymbol, 0xF2, U'\u222B'},   // integral
        {FaceEncoding::kSymbol, 0xA0, U'\u20AC'},   // euro sign
        {FaceEncoding::kSymbol, 0xE2, U'\u00AE'},   // registered sign, its variant tag left out
        {FaceEncoding::kSymbol, 0xF0, U'\uF8FF'},   // the maker's logo, as in Mac Roman
        {FaceEncoding::kSymbol, 0x80, U'\uFFFD'},   // undefined in the face
        {FaceEncoding::kDingbats, '!', U'\u2701'},  // upper blade scissors
        {FaceEncoding::kDingbats, '3', U'\u2713'},  // check mark
        {FaceEncoding::kDingbats, 'H', U'\u2605'},  // black star
        {FaceEncoding::kDingbats, 'l', U'\u25CF'},  // black circle
        {FaceEncoding::kDingbats, 'n', U'\u25A0'},  // black square
        {FaceEncoding::kDingbats, 0xAC, U'\u2460'}, // circled digit one
        {FaceEncoding::kDingbats, 0xA8, U'\u2663'}, // club suit
        {FaceEncoding::kDingbats, 0xD5, U'\u2192'}, // rightwards arrow
        {FaceEncoding::kDingbats, 0xF0, U'\uFFFD'}, // undefined in the face
        {FaceEncoding::kDingbats, 0x09, U'\u0009'}, // control bytes are the same in every face
        {FaceEncoding::kMacRoman, 'a', U'a'},
        {FaceEncoding::kMacRoman, 0xA5, U'\u2022'},
    };
    // clang-format on
    for (const Case &c : cases) {
        EXPECT_EQ(FaceToUnicode(c.byte, c.face), c.unicode)
            << "byte 0x" << std::hex << int(c.byte) << " in face " << int(c.face);
    }
    EXPECT_EQ(host::EncodingOfFace("Symbol"), FaceEncoding::kSymbol);
    EXPECT_EQ(host::EncodingOfFace("Zapf Dingbats"), FaceEncoding::kDingbats);
    EXPECT_EQ(host::EncodingOfFace("Geneva"), FaceEncoding::kMacRoman);
}

// Every byte from 0x20 to 0xFF against Perl's Encode, which carries Apple's tables as MacSymbol
// and MacDingbats: equal but for the variant tag U+F87F that ours leaves out.
TEST(SymbolFaces, AgreeWithPerlsCopyOfApplesTables) {
    for (const auto &[name, face] : {std::pair{"MacSymbol", FaceEncoding::kSymbol},
                                     std::pair{"MacDingbats", FaceEncoding::kDingbats}}) {
        SCOPED_TRACE(name);
        const std::string command =
            std::string("perl -MEncode -e 'for (0x20..0xFF) { my @c = grep { $_ != 0xF87F } map "
                        "{ ord } split //, Encode::decode(\"") +
            name + "\", chr($_)); printf \"%X\\n\", $c[0] }' 2>/dev/null";
        std::FILE *p = popen(command.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string listing;
        char chunk[4096];
        for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, p)) > 0;) listing.append(chunk, n);
        if (pclose(p) != 0 || listing.empty()) GTEST_SKIP() << "perl with Encode is not available";
        std::istringstream lines(listing);
        int byte = 0x20;
        for (std::string line; std::getline(lines, line); ++byte) {
            EXPECT_EQ(FaceToUnicode(static_cast<uint8_t>(byte), face),
                      std::stoul(line, nullptr, 16))
                << "byte 0x" << std::hex << byte;
        }
        EXPECT_EQ(byte, 0x100);
    }
}

std::string Text(const Bytes &doc) {
    std::ostringstream out;
    auto sink = host::MakeTextRenderer(out);
    host::MemoryHostFile file(doc);
    host::ConvertDocument(Filter(), file, *sink);
    return out.str();
}

// Font 23 is Symbol, 13 Zapf Dingbats in the filter's table; the faces change back and forth,
// and a footnote in Symbol leaves the text after it in the face it was in.
// A run goes at once from a table made for each face; it must give what the characters one by
// one give, for every byte, after text already there.
TEST(SymbolFaces, RunsEncodeAsCharactersOneByOne) {
    uint8_t all[256];
    for (int b = 0; b < 256; ++b) all[b] = static_cast<uint8_t>(b);
    for (FaceEncoding face :
         {FaceEncoding::kMacRoman, FaceEncoding::kSymbol, FaceEncoding::kDingbats}) {
        std::string oneByOne = "x", run = "x";
        for (uint8_t b : all) host::AppendInFace(oneByOne, b, face);
        host::AppendRunInFace(run, all, 256, face);
        EXPECT_EQ(run, oneByOne) << static_cast<int>(face);
        // Short runs take the byte-by-byte path of the encoder, long ones its eight-byte one.
        std::string shortRuns = "x";
        for (size_t at = 0; at < 256; at += 5) {
            host::AppendRunInFace(shortRuns, all + at, std::min<size_t>(5, 256 - at), face);
        }
        EXPECT_EQ(shortRuns, oneByOne) << static_cast<int>(face);
    }
}

TEST(SymbolFaces, TextAndPagesShowTheFacesCharacters) {
    const Bytes doc = DocumentBuilder()
                          .Font(3)
                          .Text("x = ")
                          .Font(23)
                          .Text("abg ")
                          .Char(0xA5)
                          .Font(3)
                          .Text(", ")
                          .Font(13)
                          .Text("3H")
                          .Font(20)
                          .Text(" ab<")
                          .Font(23)
                          .Text("p")
                          .Footnote(DocumentBuilder().Font(3).Text("n").Build())
                          .Text("<")
                          .Paragraph()
                          .Build();
    EXPECT_EQ(Text(doc).substr(0, Text(doc).find('\n')),
              "x = \u03B1\u03B2\u03B3 \u221E, \u2713\u2605 ab<\u03C0[1]<");
    const std::string html = Html(doc);
    EXPECT_NE(html.find("<span class=\"f23\">\u03B1\u03B2\u03B3 \u221E</span>"), std::string::npos)
        << html;
    EXPECT_NE(html.find("<span class=\"f13\">\u2713\u2605</span>"), std::string::npos) << html;
    EXPECT_NE(html.find("<span class=\"f20\"> ab&lt;</span>"), std::string::npos) << html;
    EXPECT_NE(html.find("\u03C0</span>"), std::string::npos) << html;
}

}  // namespace
}  // namespace mwp1::test
