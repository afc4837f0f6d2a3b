// Documents shared by the renderer and bid tests, made with the test suite's document writer.
#pragma once

#include <string_view>

#include "testkit/document_builder.h"

namespace mwp1::test {

inline Bytes B(std::string_view s) { return Bytes(s.begin(), s.end()); }

// A short letter with the things a real document carries: a font and size, a header, a centred
// bold title, tab stops, an indent, attributes, a footnote and an extended character.
inline Bytes ShortLetter() {
    DocumentBuilder b;
    b.Font(2).CharSize(12).Header(B("Letterhead"));
    b.Alignment(1).Byte(0x9D).Text("A Letter").Byte(0x9C).Paragraph();
    b.Alignment(0).TabSet({{0, 72}, {2, 288}, {3, 432}});
    b.Text("Dear reader,").Paragraph();
    b.Indent(36).Text("This is ").Byte(0xB2).Text("italic").Byte(0xB3).Text(" and ");
    b.Byte(0x94).Text("underlined").Byte(0x95).Text(".").Footnote(B("A note.")).Paragraph();
    b.Text("Price").Tab().Text("12.50").Paragraph();
    b.Text("Caf").Char(0x8E).Text(" au lait").Paragraph();
    return b.Build();
}

}  // namespace mwp1::test
