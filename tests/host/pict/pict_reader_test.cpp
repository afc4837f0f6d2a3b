// The picture reader: what each drawing opcode draws in both versions, bitmaps row by row, and
// that no truncated or hostile picture reads outside its data or passes the budget.
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "host/pict/bitmap_png.h"
#include "host/pict/pict_reader.h"
#include "host/pict/png_writer.h"
#include "host/pict/svg_picture.h"
#include "testkit/pict_writer.h"

namespace {

using mwp1::host::pict::Bitmap;
using mwp1::host::pict::Canvas;
using mwp1::host::pict::DrawState;
using mwp1::host::pict::PictInfo;
using mwp1::host::pict::Point;
using mwp1::host::pict::ReadPict;
using mwp1::host::pict::Shape;
using mwp1::test::Bytes;
using mwp1::test::PictWriter;

// Indexed by the numeric values of the shape's kind and verb, so both orders must match the
// reader's enums. The rectangle case fixes the verbs: 0 prints "frame" and 4 prints "fill".
const char *kKinds[] = {"rect", "rrect", "oval", "arc", "poly", "rgn"};
const char *kVerbs[] = {"frame", "paint", "erase", "invert", "fill"};

// Every drawing as one line of text, with the state that matters for it.
class RecordingCanvas : public Canvas {
public:
    // One entry for each line, shape, text or bitmap head, in the order the reader reports them.
    // Pixel rows go to bitmapRows instead.
    std::vector<std::string> lines;
    std::vector<std::string> bitmapRows;  // '#' black, '.' white, 'c' any other colour

    // Points print horizontal first, while the writer takes vertical first: a point written as
    // {10, 20} appears here as "20,10". The pen prints the same way, so PenSize(2, 3) becomes
    // "3x2".
    void Line(const DrawState &s, Point a, Point b) override {
        Add("line %d,%d-%d,%d pen %dx%d", a.h, a.v, b.h, b.v, s.penSize.h, s.penSize.v);
    }
    // The suffix holds what the bounds don't tell. Point and rectangle lists are pointers that may
    // be null, so they are tested first. A round rectangle's corner comes from the drawing state,
    // not from the shape, and its horizontal size alone is printed.
    void DrawShape(const DrawState &s, const Shape &shape) override {
        std::string extra;
        if (shape.kind == mwp1::host::pict::ShapeKind::kArc) {
            extra = " " + std::to_string(shape.startAngle) + "+" + std::to_string(shape.arcAngle);
        }
        if (shape.points) extra += " points " + std::to_string(shape.points->size());
        if (shape.rects) extra += " rects " + std::to_string(shape.rects->size());
        if (shape.kind == mwp1::host::pict::ShapeKind::kRoundRect) {
            extra += " corner " + std::to_string(s.ovalSize.h);
        }
        // Bounds print as left, top, right, bottom, but are written as top, left, bottom, right:
        // {1, 2, 3, 4} appears as "2,1,4,3".
        Add("%s %s %d,%d,%d,%d%s", kVerbs[static_cast<int>(shape.verb)],
            kKinds[static_cast<int>(shape.kind)], shape.bounds.left, shape.bounds.top,
            shape.bounds.right, shape.bounds.bottom, extra.c_str());
    }
    void Text(const DrawState &s, Point at, const std::string &text) override {
        Add("text %d,%d font %d '%s' size %d face %d \"%s\"", at.h, at.v, s.fontNumber,
            s.fontName.c_str(), s.textSize, s.textFace, text.c_str());
    }
    // Keeps the width because BitmapRow receives a bare pointer with no length.
    bool BeginBitmap(const Bitmap &b) override {
        Add("bitmap %d x %d at %d,%d depth %d", b.width, b.height, b.destination.left,
            b.destination.top, b.depth);
        width_ = b.width;
        return true;
    }
    // Reads three bytes for each pixel, so the row behind the pointer must hold 3 * width_ bytes.
    // A pixel of 9, 99, 200 is neither black nor white and becomes 'c'.
    void BitmapRow(const uint8_t *rgb) override {
        std::string row;
        for (int x = 0; x < width_; ++x) {
            const uint8_t *p = rgb + 3 * x;
            row.push_back(p[0] == 0 && p[1] == 0 && p[2] == 0         ? '#'
                          : p[0] == 255 && p[1] == 255 && p[2] == 255 ? '.'
                                                                      : 'c');
        }
        bitmapRows.push_back(row);
    }

private:
    // The arguments go through C varargs, so strings must be passed as c_str(). A line longer than
    // 255 characters is cut to fit the buffer.
    template <typename... A>
    void Add(const char *format, A... args) {
        char s[256];
        std::snprintf(s, sizeof s, format, args...);
        lines.push_back(s);
    }
    // Set by BeginBitmap and read by BitmapRow, so a bitmap must begin before its rows arrive.
    int width_ = 0;
};

// One drawing opcode in a picture of either version, and what the canvas hears of it.
struct DrawCase {
    const char *what;
    // Adds opcodes to a writer that already has its version and frame; the caller then calls
    // Finish.
    std::function<void(PictWriter &)> write;
    // The complete list of canvas lines in order, so an extra drawing fails the case as much as a
    // missing one.
    std::vector<std::string> expected;
};

// These cases serve twice: one to a picture in the opcode test, and strung together in
// EverythingPicture. Each must therefore be writable in both versions. The expected lines assume a
// fresh picture, since pen, font and corner settings would carry over from an earlier case.
std::vector<DrawCase> DrawCases() {
    return {
        {"line",
         [](PictWriter &w) {
             w.PenSize(2, 3).Line({10, 20}, {30, 40});
         },
         {"line 20,10-40,30 pen 3x2"}},
        {"line from the pen",
         [](PictWriter &w) {
             // LineFrom gives just an end point; the reader starts at the end of the line before,
             // here 5,5.
             w.Line({0, 0}, {5, 5}).LineFrom({9, 1});
         },
         {"line 0,0-5,5 pen 1x1", "line 5,5-1,9 pen 1x1"}},
        {"short lines",
         [](PictWriter &w) {
             // Short lines give offsets, horizontal first: 10,10 moved by -3,4 ends at 7,14, and
             // from there 2,-2 ends at 9,12.
             w.ShortLine({10, 10}, -3, 4).ShortLineFrom(2, -2);
         },
         {"line 10,10-7,14 pen 1x1", "line 7,14-9,12 pen 1x1"}},
        {"rectangles, every verb, and the same one",
         [](PictWriter &w) {
             for (uint8_t verb = 0; verb < 5; ++verb) w.Shape(0x30, verb, {1, 2, 3, 4});
             // SameShape carries no rectangle, so the reader has to remember the last one it read.
             w.SameShape(0x30, 1);
         },
         {"frame rect 2,1,4,3", "paint rect 2,1,4,3", "erase rect 2,1,4,3", "invert rect 2,1,4,3",
          "fill rect 2,1,4,3", "paint rect 2,1,4,3"}},
        {"rounded rectangle with its corners",
         [](PictWriter &w) {
             w.OvalSize(8, 12).Shape(0x40, 4, {0, 0, 50, 60});
         },
         {"fill rrect 0,0,60,50 corner 12"}},
        {"ovals",
         [](PictWriter &w) {
             w.Shape(0x50, 0, {5, 6, 7, 8}).SameShape(0x50, 3);
         },
         {"frame oval 6,5,8,7", "invert oval 6,5,8,7"}},
        {"arc",
         [](PictWriter &w) {
             w.Arc(1, {0, 0, 100, 100}, 90, -45);
         },
         {"paint arc 0,0,100,100 90+-45"}},
        {"polygon and the same one",
         [](PictWriter &w) {
             // The closing point repeats the first and is counted, which makes four points. The
             // second drawing needs the reader to keep the points as well as the bounds.
             w.Polygon(0, {{0, 0}, {10, 20}, {20, 0}, {0, 0}}).SameShape(0x70, 1);
         },
         {"frame poly 0,0,20,20 points 4", "paint poly 0,0,20,20 points 4"}},
        {"rectangular region",
         [](PictWriter &w) {
             // With no rows of edges given, the region is its bounding box, hence one rectangle.
             w.Region(1, {0, 0, 10, 10});
         },
         {"paint rgn 0,0,10,10 rects 1"}},
        {"an L-shaped region: two bands",
         [](PictWriter &w) {
             // Each entry is a vertical position and the horizontal edges that switch there. At 0
             // the span 0 to 20 opens; at 10 the part from 10 to 20 closes; at 20 the rest, 0 to
             // 10, closes. That leaves two bands, each one rectangle.
             w.Region(4, {0, 0, 20, 20}, {{0, {0, 20}}, {10, {10, 20}}, {20, {0, 10}}});
         },
         {"fill rgn 0,0,20,20 rects 2"}},
        {"text in its font, size and face",
         [](PictWriter &w) {
             w.TextFont(20).TextSize(18).TextFace(3).LongText({50, 10}, "Hi");
             // Each offset counts from where the previous text started, not from where it ended:
             // 10,50 plus 20 across is 30,50, then 5 down is 30,55, then 1 across and 2 down is
             // 31,57.
             w.DHText(20, "a").DVText(5, "b").DHDVText(1, 2, "c");
         },
         {"text 10,50 font 20 '' size 18 face 3 \"Hi\"",
          "text 30,50 font 20 '' size 18 face 3 \"a\"",
          "text 30,55 font 20 '' size 18 face 3 \"b\"",
          "text 31,57 font 20 '' size 18 face 3 \"c\""}},
        {"comments draw nothing",
         [](PictWriter &w) {
             // The line after the comments shows that their data was passed over by its exact
             // length; a wrong step would read comment bytes as opcodes.
             w.Comment(130).LongComment(100, {1, 2, 3}).Line({1, 1}, {2, 2});
         },
         {"line 1,1-2,2 pen 1x1"}},
        {"an unpacked one-bit bitmap",
         [](PictWriter &w) {
             // The destination is written vertical first, so {4, 6} appears as "at 6,4". The
             // pixels themselves are compared in BitmapRowsInEveryDepth.
             w.OneBitBitmap(false, {4, 6}, {"#..#", ".##."});
         },
         {"bitmap 4 x 2 at 6,4 depth 1"}},
        {"a packed one-bit bitmap",
         [](PictWriter &w) {
             w.OneBitBitmap(true, {0, 0}, {"##########........##", "#.#.#.#.#.#.#.#.#.#."});
         },
         {"bitmap 20 x 2 at 0,0 depth 1"}},
    };
}

TEST(PictReader, EveryDrawingOpcodeInBothVersions) {
    for (int version : {1, 2}) {
        for (const DrawCase &c : DrawCases()) {
            SCOPED_TRACE(std::string(c.what) + ", version " + std::to_string(version));
            PictWriter w(version, {0, 0, 100, 200});
            c.write(w);
            const Bytes pict = w.Finish();
            RecordingCanvas canvas;
            const PictInfo info = ReadPict(pict.data(), pict.size(), canvas);
            EXPECT_TRUE(info.ok) << info.error;
            EXPECT_EQ(info.version, version);
            // The frame is written as top, left, bottom, right, so {0, 0, 100, 200} is 200 wide
            // and 100 high.
            EXPECT_EQ(info.frame.right, 200);
            EXPECT_EQ(info.frame.bottom, 100);
            EXPECT_EQ(canvas.lines, c.expected);
        }
    }
}

TEST(PictReader, FontNameOpcodeNamesTheFont) {
    PictWriter w(2, {0, 0, 20, 20});
    // TextFont drops the name even though it repeats the same number, so the expected name is
    // empty. Size 12 and face 0 are the reader's starting values, as the picture sets neither.
    w.FontName(2001, "Palatino").TextFont(2001).LongText({10, 0}, "x");
    const Bytes pict = w.Finish();
    RecordingCanvas canvas;
    ASSERT_TRUE(ReadPict(pict.data(), pict.size(), canvas).ok);
    EXPECT_EQ(canvas.lines,
              std::vector<std::string>{"text 0,10 font 2001 '' size 12 face 0 \"x\""});
    // The name stands for the number it came with, until a font number replaces it.
    PictWriter named(2, {0, 0, 20, 20});
    named.FontName(2001, "Palatino").LongText({10, 0}, "x");
    const Bytes pict2 = named.Finish();
    RecordingCanvas canvas2;
    ASSERT_TRUE(ReadPict(pict2.data(), pict2.size(), canvas2).ok);
    EXPECT_EQ(canvas2.lines,
              std::vector<std::string>{"text 0,10 font 2001 'Palatino' size 12 face 0 \"x\""});
}

TEST(PictReader, BitmapRowsInEveryDepth) {
    struct Case {
        const char *what;
        int version;
        std::function<void(PictWriter &)> write;
        std::vector<std::string> rows;
    };
    const std::vector<Case> cases = {
        {"one bit, unpacked",
         1,
         [](PictWriter &w) {
             w.OneBitBitmap(false, {0, 0}, {"#..#", ".##."});
         },
         {"#..#", ".##."}},
        {"one bit, packed, version 2",
         2,
         [](PictWriter &w) {
             w.OneBitBitmap(true, {0, 0}, {"##########........##", "#.#.#.#.#.#.#.#.#.#."});
         },
         {"##########........##", "#.#.#.#.#.#.#.#.#.#."}},
        {"eight-bit indexed",
         2,
         [](PictWriter &w) {
             // The pixels are indexes into the colour list: 0 is white, 1 black and 2 the other
             // colour, so 0, 1, 2 reads ".#c" and 2, 1, 0 reads "c#.".
             w.IndexedPixMap({0, 0}, 3, 2, {0, 1, 2, 2, 1, 0},
                             {{255, 255, 255}, {0, 0, 0}, {9, 99, 200}});
         },
         {".#c", "c#."}},
        {"32-bit direct, component planes",
         2,
         [](PictWriter &w) {
             // The pixels are given here as red, green, blue triples: black and white in the first
             // row, 10, 20, 30 and black in the second.
             w.DirectPixMap({0, 0}, 2, 2, {0, 0, 0, 255, 255, 255, 10, 20, 30, 0, 0, 0});
         },
         {"#.", "c#"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PictWriter w(c.version, {0, 0, 10, 30});
        c.write(w);
        const Bytes pict = w.Finish();
        RecordingCanvas canvas;
        const PictInfo info = ReadPict(pict.data(), pict.size(), canvas);
        EXPECT_TRUE(info.ok) << info.error;
        EXPECT_EQ(canvas.bitmapRows, c.rows);
    }
}

// A picture of every kind of opcode, for the bounds tests below.
Bytes EverythingPicture(int version) {
    // Settings run on from case to case here, so the cases' expected lines don't apply to this
    // picture.
    PictWriter w(version, {0, 0, 100, 200});
    for (const DrawCase &c : DrawCases()) c.write(w);
    // Colour pixel maps are added to version 2 alone.
    if (version == 2) {
        w.IndexedPixMap({0, 0}, 3, 2, {0, 1, 2, 2, 1, 0}, {{255, 255, 255}, {0, 0, 0}, {9, 9, 9}});
        w.DirectPixMap({0, 0}, 2, 1, {1, 2, 3, 4, 5, 6});
    }
    return w.Finish();
}

TEST(PictReader, EveryCutOfTheDataIsAnErrorNeverARead) {
    // Each cut is copied to a buffer of its own size, so that a read past it is caught by the
    // sanitizers and valgrind.
    for (int version : {1, 2}) {
        const Bytes whole = EverythingPicture(version);
        // Starts at 0, an empty buffer, and stops one byte short of the whole picture. Losing just
        // the last byte must already be an error, because the end opcode is then incomplete.
        for (size_t cut = 0; cut < whole.size(); ++cut) {
            std::vector<uint8_t> part(whole.begin(), whole.begin() + cut);
            RecordingCanvas canvas;
            const PictInfo info = ReadPict(part.data(), part.size(), canvas);
            EXPECT_FALSE(info.ok) << "cut at " << cut;
            EXPECT_FALSE(info.error.empty());
        }
    }
}

TEST(PictReader, HostileNumbersAreRefusedOrPassedOverWithinTheBudget) {
    struct Case {
        const char *what;
        std::function<void(PictWriter &)> write;
        bool ok;
        size_t lines;
    };
    const std::vector<Case> cases = {
        // A bitmap as large as its numbers allow: over the budget, passed over, not drawn.
        {"a bitmap past the budget",
         [](PictWriter &w) {
             // 0x1000 bytes a row hold 32768 one-bit pixels, enough for the width of 32767, so the
             // row length agrees with the bounds. The rows would come to about 134 million bytes,
             // and none are written.
             w.Op(0x90).Raw({0x10, 0x00, 0, 0, 0, 0, 0x7F, 0xFF, 0x7F, 0xFF});
             w.Raw({0, 0, 0, 0, 0x7F, 0xFF, 0x7F, 0xFF, 0, 0, 0, 0, 0x7F, 0xFF, 0x7F, 0xFF, 0, 0});
         },
         false, 0},
        {"a polygon whose size passes the data",
         [](PictWriter &w) {
             // The size field claims 65535 bytes, far more than the picture holds.
             w.Op(0x70).Raw({0xFF, 0xFF});
         },
         false, 0},
        {"a region smaller than its head",
         [](PictWriter &w) {
             // A region's head is a two-byte size and an eight-byte box, 10 bytes together; this
             // size says 4.
             w.Op(0x81).Raw({0x00, 0x04});
         },
         false, 0},
        {"a colour table of more than 256 entries",
         [](PictWriter &w) {
             // The high bit of the row length marks a pixel map, here with 8 bytes a row and
             // bounds 8 wide and 1 high.
             w.Op(0x98).Raw({0x80, 0x08, 0, 0, 0, 0, 0, 1, 0, 8});
             // The 36 zeros fill the rest of the pixel map's head. The table's last two bytes give
             // its highest index, 0x7FFF, which means 32768 entries.
             w.Raw(Bytes(36, 0)).Raw({0, 0, 0, 0, 0, 0, 0x7F, 0xFF});
         },
         false, 0},
        {"a long comment whose size passes the data",
         [](PictWriter &w) {
             w.Op(0xA1).Raw({0, 1, 0xFF, 0xFF});
         },
         false, 0},
    };
    for (int version : {1, 2}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", version " + std::to_string(version));
            PictWriter w(version, {0, 0, 10, 10});
            c.write(w);
            Bytes pict = w.Finish();
            RecordingCanvas canvas;
            const PictInfo info = ReadPict(pict.data(), pict.size(), canvas);
            EXPECT_EQ(info.ok, c.ok) << info.error;
            // Nothing may reach the canvas before the refusal, not even a bitmap's head.
            EXPECT_EQ(canvas.lines.size(), c.lines);
            EXPECT_TRUE(canvas.bitmapRows.empty());
        }
    }
}

TEST(PictReader, ReservedVersion2OpcodesArePassedOverAndNamed) {
    PictWriter w(2, {0, 0, 10, 10});
    // The length and its data take 5 bytes, an odd count. Version 2 opcodes start at even offsets,
    // so the reader must also pass a pad byte before the next one.
    w.Op(0x0024).Raw({0x00, 0x03, 1, 2, 3});  // data length first
    w.Op(0x00B5);                             // no data
    // The high byte is 2, which makes 4 bytes of data.
    w.Op(0x0201).Raw({1, 2, 3, 4});           // twice its high byte
    w.Op(0x8201).Raw({0, 0, 0, 2, 9, 9});     // a 32-bit length
    // A known shape after the reserved opcodes: it is read correctly only if each skip had the
    // right length.
    w.Shape(0x30, 1, {1, 1, 5, 5});
    const Bytes pict = w.Finish();
    RecordingCanvas canvas;
    const PictInfo info = ReadPict(pict.data(), pict.size(), canvas);
    EXPECT_TRUE(info.ok) << info.error;
    EXPECT_EQ(canvas.lines, std::vector<std::string>{"paint rect 1,1,5,5"});
    // Listed in the order met, and passing over them leaves the picture ok.
    EXPECT_EQ(info.notDrawn, (std::vector<uint16_t>{0x0024, 0x00B5, 0x0201, 0x8201}));
    // The SVG says so in a comment, and still draws the rest.
    const std::string svg = mwp1::host::pict::PictToSvg(pict.data(), pict.size(), 10, 10, "t-");
    EXPECT_NE(svg.find("<!-- not drawn: reserved (0x0024), reserved (0x00B5)"), std::string::npos)
        << svg;
    // The bounds 1,1,5,5 become a width and height of 5 - 1 = 4.
    EXPECT_NE(svg.find("<rect x=\"1\" y=\"1\" width=\"4\" height=\"4\" fill=\"#000000\"/>"),
              std::string::npos)
        << svg;
}

// A picture's font name is the file's bytes: in the SVG's attribute it is text, whatever it holds.
TEST(PictReader, AFontNameStaysInsideItsAttribute) {
    PictWriter w(2, {0, 0, 20, 20});
    // No TextFont follows, because a font number would drop the name and leave nothing to escape.
    w.FontName(2001, "A\" onmouseover=\"x()\" b=\"<&").LongText({10, 0}, "x");
    const Bytes pict = w.Finish();
    const std::string svg = mwp1::host::pict::PictToSvg(pict.data(), pict.size(), 20, 20, "t-");
    EXPECT_NE(svg.find("font-family=\"'A&quot; onmouseover=&quot;x()&quot; b=&quot;&lt;&amp;',"
                       "sans-serif\""),
              std::string::npos)
        << svg;
    // The escaped name still contains onmouseover=, but followed by &quot;. A plain quote there
    // would mean the name had ended its attribute.
    EXPECT_EQ(svg.find("onmouseover=\""), std::string::npos) << svg;
}

// A version 1 opcode says nothing of its data's length, so after an unknown one the reader can't
// tell where the next begins and must stop. Version 2 passes over the same 0xB5. The error prints
// four hex digits even for a one-byte opcode.
TEST(PictReader, Version1HasNoRoomForUnknownOpcodes) {
    PictWriter w(1, {0, 0, 10, 10});
    w.Op(0xB5);
    const Bytes pict = w.Finish();
    RecordingCanvas canvas;
    const PictInfo info = ReadPict(pict.data(), pict.size(), canvas);
    EXPECT_FALSE(info.ok);
    EXPECT_NE(info.error.find("opcode 0x00B5"), std::string::npos) << info.error;
}

}  // namespace

namespace {

// A direct pixel map whose component count leaves its planes shorter than three: every pixel
// is read within the row as it was read, whatever the numbers say.
TEST(PictReader, DirectPixelsWithTooFewPlanesStayInsideTheirRow) {
    PictWriter w(2, {0, 0, 4, 40});
    w.DirectPixMap({0, 0}, 30, 2, Bytes(30 * 2 * 3, 0x80));
    Bytes pict = w.Finish();
    // The opcode 0x009A and the four-byte base address 0x000000FF, searched for to find the pixel
    // map in the finished bytes. Offsets from here count these 6 bytes, then the row length (2),
    // the bounds (8) and 20 bytes of further fields, so the component count is at 36 and its low
    // byte at 37.
    const Bytes head = {0x00, 0x9A, 0x00, 0x00, 0x00, 0xFF};
    const auto op = std::search(pict.begin(), pict.end(), head.begin(), head.end());
    // Must stop the test here, since the next step writes through this position.
    ASSERT_NE(op, pict.end());
    *(op + 37) = 1;  // cmpCount: 1
    // Unpacked rows too, each shorter than its planes, from a smaller row length.
    for (const bool shortRows : {false, true}) {
        // A fresh copy for each pass, so the shortened row length does not touch the original; the
        // component count of 1 is in both.
        Bytes damaged = pict;
        if (shortRows) {
            // Carries the position over from pict to its copy, then skips the opcode and base
            // address to the row length. The format stores rows of fewer than 8 bytes unpacked.
            const auto rowBytes = damaged.begin() + (op - pict.begin()) + 6;
            *(rowBytes + 1) = 4;  // 4 bytes a row: not packed
        }
        std::vector<uint8_t> exact(damaged.begin(), damaged.end());
        RecordingCanvas canvas;
        // The result is not checked, as the picture may be refused or drawn. What counts is that
        // each row handed on has 30 pixels behind it: the canvas reads 90 bytes from it.
        ReadPict(exact.data(), exact.size(), canvas);
        for (const std::string &row : canvas.bitmapRows) EXPECT_EQ(row.size(), 30u);
    }
}

}  // namespace

namespace {

// Only a picture that is one bitmap filling its frame has a PNG form, of that bitmap's pixels.
TEST(BitmapPng, OnlyOneBitmapFillingTheFrameIsAPng) {
    struct Case {
        const char *what;
        std::function<void(PictWriter &)> write;
        bool png;
    };
    const std::vector<Case> cases = {
        {"one bitmap filling the frame",
         [](PictWriter &w) {
             w.DirectPixMap({0, 0}, 4, 2, Bytes(4 * 2 * 3, 0x40));
         },
         true},
        {"a comment beside it draws nothing",
         [](PictWriter &w) {
             w.Comment(1).DirectPixMap({0, 0}, 4, 2, Bytes(24, 0x40));
         },
         true},
        {"a line drawn over it",
         [](PictWriter &w) {
             w.DirectPixMap({0, 0}, 4, 2, Bytes(24, 0x40)).Line({0, 0}, {1, 1});
         },
         false},
        {"two bitmaps",
         [](PictWriter &w) {
             // Both bitmaps fill the frame, so it is their number that rules out a PNG.
             w.DirectPixMap({0, 0}, 4, 2, Bytes(24, 0x40)).DirectPixMap({0, 0}, 4, 2, Bytes(24, 1));
         },
         false},
        {"a bitmap smaller than the frame",
         [](PictWriter &w) {
             w.DirectPixMap({0, 0}, 2, 2, Bytes(12, 0x40));
         },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The frame is 4 wide and 2 high, which the 4 by 2 bitmaps fill and the 2 by 2 one does
        // not.
        PictWriter w(2, {0, 0, 2, 4});
        c.write(w);
        const Bytes pict = w.Finish();
        const mwp1::host::pict::BitmapPng bitmap =
            mwp1::host::pict::PictBitmapAsPng(pict.data(), pict.size());
        // An empty string is the answer for a picture that has no PNG form.
        EXPECT_EQ(!bitmap.png.empty(), c.png);
        if (c.png) {
            EXPECT_EQ(bitmap.width, 4);
            EXPECT_EQ(bitmap.height, 2);
            // The PNG signature begins with the byte 0x89, so its letters start at index 1.
            EXPECT_EQ(bitmap.png.substr(1, 3), "PNG");
        }
    }
}

}  // namespace
