// Writes the documents that the trace host reads on every target, into the folder given:
//
//   mwp1_make_documents FOLDER
//
// Each one exercises a part of the interface whose values cross the boundary differently on
// 32-bit and 64-bit targets, or under another C runtime: characters above 0x7F, every kind of
// output routine and its argument count, tab-stop records, sub-document positions, MacBinary
// offsets, positions beyond one read buffer (the trace host sets a 1 KB buffer), a damaged code
// and a document cut short.
#include <cstdio>
#include <string>
#include <vector>

#include "testkit/document_builder.h"

namespace {

using mwp1::test::Bytes;
using mwp1::test::DocumentBuilder;
using mwp1::test::TabStop;
using mwp1::test::WithMacBinaryHeader;

Bytes Letter() {
    DocumentBuilder d;
    d.Text("Dear reader,").Paragraph();
    d.Text("Tabs").Tab().Text("and hard").HardSpace().Text("spaces, a hyphen-ated word, ");
    d.Text("caf\x8E and na\x95ve in Mac Roman.").Paragraph();
    d.Byte(0x9D).Text("bold").Byte(0x9C).Text(" then ").Byte(0x94).Text("underlined").Byte(0x95);
    d.Text(", ").Byte(0xB2).Text("italic").Byte(0xB3).Paragraph();
    d.HardPage().Text("Second page.").Paragraph();
    return d.Build();
}

Bytes Formatting() {
    DocumentBuilder d;
    d.Font(3).CharSize(14).Text("Fourteen points in font 3.").Paragraph();
    d.Alignment(2).Text("Centred from here on.").Paragraph();
    d.CentreParagraphOnce().Text("Centred once.").Paragraph();
    d.FlushRightParagraphOnce().Text("Flush right once.").Paragraph();
    d.Margins(72, 72).Indent(36).FirstLineLeft(18).Text("Indented paragraph.").Paragraph();
    d.IndentBoth(54).Text("Indented on both sides.").Paragraph();
    d.LineSpacing(4).LineHeight(18).Text("Double spaced, fixed height.").Paragraph();
    d.UnderlineStyle(2).Byte(0x94).Text("another underline").Byte(0x95).Paragraph();
    d.Char(0xA5).Char(0xD0).Text(" two characters by code.").Paragraph();
    return d.Build();
}

Bytes TabsAndColumns() {
    DocumentBuilder d;
    d.AlignChar('.');
    d.TabSet({{0, 36}, {1, 144}, {2, 216}, {3, 288}, {4, 360}, {0x80, 432}});
    d.Text("a").Tab().Text("b").Tab().Text("c").Tab().Text("1.5").Tab().Text("d").Paragraph();
    d.ColumnDefinition(2).Text("Left column.").Byte(0x8C).Text("Right column.").Byte(0xB0);
    d.Text("After the columns.").Paragraph();
    return d.Build();
}

Bytes SubDocuments() {
    DocumentBuilder d;
    const std::string header = "Running head";
    const std::string note = "A note, with a tab\tin it.";
    d.Header(Bytes(header.begin(), header.end()));
    d.Text("Text with a note").Footnote(Bytes(note.begin(), note.end()), 2, 1);
    d.Text(" and more text.").Paragraph();
    d.LengthCode(0xDF, {1, 2, 3, 4, 5, 6}).Text("After a length code.").Paragraph();
    return d.Build();
}

Bytes MacBinary() {
    DocumentBuilder d;
    d.Text("Inside a MacBinary wrapper.").Paragraph().Text("Last line, no break");
    const Bytes resources(300, 0x0A);  // breaks, were they read: the data fork bounds the text
    return WithMacBinaryHeader(d.Build(), "Wrapped", resources);
}

Bytes Long() {
    DocumentBuilder d;
    for (int i = 0; i < 400; ++i) {
        d.Text("Paragraph ").Text(std::to_string(i)).Text(" of a document longer than a buffer.");
        if (i % 50 == 0)
            d.Font(static_cast<uint8_t>(i / 50)).CharSize(static_cast<uint8_t>(10 + i / 50));
        d.Paragraph();
    }
    return d.Build();
}

Bytes Damaged() {
    DocumentBuilder d;
    d.Text("Good paragraph.").Paragraph();
    // An indent code (its closing byte is checked) that closes with another byte.
    d.Raw({0xCC, 0, 0, 0, 36, 0xCB}).Text("After a code with the wrong closing byte.").Paragraph();
    d.Text("Last.").Paragraph();
    return d.Build();
}

Bytes CutShort() {
    DocumentBuilder d;
    d.Text("The file ends inside a code.").Paragraph();
    Bytes bytes = d.Build();
    bytes.insert(bytes.end(), {0xD1, 0, 0, 0, 40, 0});
    return bytes;
}

bool Write(const std::string &path, const Bytes &bytes) {
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fputs("usage: mwp1_make_documents FOLDER\n", stderr);
        return 2;
    }
    const struct {
        const char *name;
        Bytes (*make)();
    } documents[] = {
        {"letter.wp", Letter},
        {"formatting.wp", Formatting},
        {"tabs-columns.wp", TabsAndColumns},
        {"subdocuments.wp", SubDocuments},
        {"macbinary.wp", MacBinary},
        {"long.wp", Long},
        {"damaged.wp", Damaged},
        {"cut-short.wp", CutShort},
    };
    for (const auto &document : documents) {
        const std::string path = std::string(argv[1]) + "/" + document.name;
        if (!Write(path, document.make())) {
            std::fprintf(stderr, "mwp1_make_documents: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
