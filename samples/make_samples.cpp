// Writes the sample documents with the project's own document writer, byte for byte the same on
// every run: `make_samples DIR` writes DIR/letter.wp, DIR/macbinary.wp and DIR/picture.wp.
// scripts/make-samples.sh rewrites samples/ with it; a test checks the committed files match.
#include <cstdio>
#include <string>

#include "testkit/document_builder.h"
#include "testkit/pict_writer.h"

namespace {

using mwp1::test::Bytes;
using mwp1::test::DocumentBuilder;
using mwp1::test::TabStop;

// Font numbers of the table the filter declares.
constexpr uint8_t kNewYork = 2, kGeneva = 3, kMonaco = 4, kTimes = 20, kDingbats = 13;

// Attribute codes of the format: on, off.
struct Attr {
    uint8_t on, off;
};
constexpr Attr kBold{0x9D, 0x9C}, kItalic{0xB2, 0xB3}, kUnderline{0x94, 0x95}, kStrike{0x92, 0x93},
    kShadow{0xB4, 0xB5}, kOutline{0xB6, 0xB7}, kSuper{0xBC, 0xB9}, kSub{0xBD, 0xB8};

// A header or footer's type byte: which one in the low two bits, the pages it appears on above.
constexpr uint8_t kHeaderA = 0, kFooterA = 2, kEveryPage = 1 << 2;

// Short items in a footnote's head, so that its text starts where libwpd reads it too.
constexpr uint16_t kFootnoteHeadItems = 3;

// Tab set type bytes: the low two bits the alignment, 4 a dot leader.
constexpr uint8_t kTabLeft = 0, kTabCentre = 1, kTabRight = 2, kTabDecimal = 3, kTabDots = 4;

// Paragraph alignment bytes of code 0xFB.
constexpr uint8_t kDocLeft = 0, kDocCentre = 1, kDocRight = 2, kDocJustified = 3;

DocumentBuilder &With(DocumentBuilder &b, Attr a, const char *text) {
    return b.Byte(a.on).Text(text).Byte(a.off);
}

// Mac Roman bytes outside the text range reach the text through code 0xE1.
DocumentBuilder &Chars(DocumentBuilder &b, const Bytes &macRoman) {
    for (uint8_t c : macRoman) b.Char(c);
    return b;
}

Bytes HeaderText() {
    DocumentBuilder h;
    h.Font(kGeneva)
        .CharSize(9)
        .Text("Ann Lee ")
        .Char(0xA5)
        .Text(" 12 Harbour Road ")
        .Char(0xA5)
        .Text(" Portsmouth");
    return h.Build();
}

Bytes FooterText() {
    DocumentBuilder f;
    f.CharSize(9).Text("Page footer ").Char(0xD1).Text(" confidential");
    return f.Build();
}

Bytes FirstNote() {
    DocumentBuilder n;
    n.Text("The 1987 price list, page 4.");
    return n.Build();
}

Bytes SecondNote() {
    DocumentBuilder n;
    n.Text("Quoted from the ")
        .Byte(kItalic.on)
        .Text("Harbour Gazette")
        .Byte(kItalic.off)
        .Text(", March issue.");
    return n.Build();
}

DocumentBuilder Letter() {
    DocumentBuilder b;
    b.Font(kTimes).CharSize(12);
    b.Header(HeaderText(), kHeaderA | kEveryPage);
    b.Header(FooterText(), kFooterA | kEveryPage);

    // Date on the right, then the greeting and a justified, indented body.
    b.Alignment(kDocRight).Text("14 March 1988").Paragraph();
    b.Alignment(kDocLeft).Paragraph();
    b.Text("Dear Mrs Fran");
    Chars(b, {0x8D}).Text("ois,").Paragraph().Paragraph();  // ç

    b.Alignment(kDocJustified).LineSpacing(3);
    b.Text("Thank you for your letter about the caf");
    Chars(b, {0x8E}).Text(" on the quay. The price list");  // é
    b.Footnote(FirstNote(), kFootnoteHeadItems);
    b.Text(" shows ");
    Chars(b, {0xDB}).Text("12 for a room, and the ");  // €
    Chars(b, {0xD2}).Text("harbour view");             // “
    Chars(b, {0xD3});                                  // ”
    b.Footnote(SecondNote(), kFootnoteHeadItems);
    b.Text(" is as good as ever.").Paragraph();
    b.LineSpacing(2);

    // Every attribute once.
    b.Alignment(kDocLeft).Indent(36);
    b.Text("Styles: ");
    With(b, kBold, "bold").Text(", ");
    With(b, kItalic, "italic").Text(", ");
    b.UnderlineStyle(0);
    With(b, kUnderline, "underlined").Text(", ");
    b.UnderlineStyle(1);
    With(b, kUnderline, "word by word").Text(", ");
    b.UnderlineStyle(2);
    With(b, kUnderline, "double").Text(", ");
    b.UnderlineStyle(0);
    With(b, kStrike, "struck out").Text(", ");
    With(b, kOutline, "outline").Text(", ");
    With(b, kShadow, "shadow").Text(", E = mc");
    With(b, kSuper, "2").Text(" and H");
    With(b, kSub, "2").Text("O.").Paragraph();

    // Fonts and sizes.
    b.IndentBoth(36).Text("Faces: ");
    b.Font(kNewYork).Text("New York, ").Font(kGeneva).Text("Geneva, ");
    b.Font(kMonaco).Text("Monaco, ").Font(kDingbats).Text("3 4 5").Font(kTimes);
    b.Text(" and sizes ").CharSize(18).Text("large").CharSize(9).Text(" small").CharSize(12);
    b.Text(".").Paragraph();

    // A centred line and a tab table: left, centre, decimal and right stops, then a dot leader.
    b.Alignment(kDocCentre).Text("Room prices").Paragraph();
    b.Alignment(kDocLeft).AlignChar('.');
    // Stops are measured from the paper's left edge: at one-inch margins these stand 72, 180,
    // 288 and 396 points from the margin.
    b.TabSet({TabStop{kTabLeft, 144}, TabStop{kTabCentre, 252}, TabStop{kTabDecimal, 360},
              TabStop{kTabRight, 468}});
    // clang-format off
    b.Text("Room").Tab().Text("View").Tab().Text("Beds").Tab().Text("Price").Tab().Text("Floor")
        .Paragraph();
    b.Text("Single").Tab().Text("Quay").Tab().Text("1").Tab().Text("12.50").Tab().Text("1")
        .Paragraph();
    b.Text("Double").Tab().Text("Garden").Tab().Text("2").Tab().Text("118.00").Tab().Text("2")
        .Paragraph();
    // clang-format on
    b.TabSet({TabStop{kTabDecimal | kTabDots, 360}});
    b.Text("Breakfast").Tab().Text("4.50").Paragraph();
    b.LineHeight(14).Paragraph().LineHeight(0);

    // Special characters: hard space, hyphen, soft hyphen, then a hard page.
    b.Text("Yours").HardSpace().Text("sincerely, with a well-");
    b.Text("known re").Byte(0xAC).Text("mark.").Paragraph();
    b.HardPage();
    b.FlushRightParagraphOnce().Text("Ann Lee").Paragraph();
    b.Text("P.S. ").Char(0xA9).Text(" 1988, ").Char(0xA8).Text(" all rights kept.").Paragraph();
    return b;
}

Bytes ShortNote() {
    DocumentBuilder b;
    b.Font(kGeneva).CharSize(10).Text("A short note kept with its ");
    b.Byte(kBold.on).Text("resource fork").Byte(kBold.off).Text(".").Paragraph();
    b.Text("Second paragraph, ");
    Chars(b, {0xD4}).Text("quoted");         // ‘
    Chars(b, {0xD5}).Text(".").Paragraph();  // ’
    return b.Build();
}

Bytes MacBinary() {
    const Bytes resourceFork = {0, 0, 1, 0, 0, 0,    1,   16,  0,   0,
                                0, 0, 0, 0, 0, 0x1E, 'f', 'o', 'r', 'k'};
    return mwp1::test::WithMacBinaryHeader(ShortNote(), "Short note", resourceFork);
}

bool Write(const std::string &path, const Bytes &bytes) {
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// With --codes, also DIR/letter.codes: the offsets between the letter's codes, one a line (where
// a cut leaves a whole document), for the tests that cut the sample at every offset.
bool WriteCodes(const std::string &path, const DocumentBuilder &b) {
    std::FILE *f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    for (size_t at : b.codeStarts()) std::fprintf(f, "%zu\n", at);
    std::fprintf(f, "%zu\n", b.size());
    return std::fclose(f) == 0;
}

}  // namespace

// A short document with two QuickDraw pictures, one of each version, each in a paragraph of
// its own: the drawing opcodes the host draws, and in the second one bitmaps in colour.
Bytes Picture() {
    DocumentBuilder b;
    b.Font(kTimes).CharSize(14).Text("Pictures").CharSize(12).Paragraph().Paragraph();
    b.Text("A picture of version 1, 200 by 100 points:").Paragraph();
    b.Picture(200, 100, mwp1::test::ShapesPicture(1)).Paragraph().Paragraph();
    b.Text("The same drawing in version 2, with colour bitmaps, at 300 by 150 points:").Paragraph();
    b.Picture(300, 150, mwp1::test::ShapesPicture(2), 1, 0).Paragraph();
    return b.Build();
}

int main(int argc, char **argv) {
    const bool codes = argc == 3 && std::string(argv[2]) == "--codes";
    if (argc != 2 && !codes) {
        std::fprintf(stderr, "usage: make_samples DIR [--codes]\n");
        return 2;
    }
    const std::string dir = argv[1];
    const DocumentBuilder letter = Letter();
    if (!Write(dir + "/letter.wp", letter.bytes()) || !Write(dir + "/macbinary.wp", MacBinary()) ||
        !Write(dir + "/picture.wp", Picture()) ||
        (codes && !WriteCodes(dir + "/letter.codes", letter))) {
        std::fprintf(stderr, "make_samples: cannot write into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
