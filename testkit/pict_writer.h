// A small writer of QuickDraw pictures (PICT versions 1 and 2), for fixtures: each call appends
// one opcode with its data, as the version frames it (version 1: one-byte opcodes; version 2:
// two-byte opcodes, each on an even offset). Finish() ends the picture and fills in its size.
//
// Leaves out: the transfer modes, clipping and colour pixel patterns, which fixtures write with
// Op() and Raw() where they need them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mwp1::test {

using Bytes = std::vector<uint8_t>;

struct PictRect {
    int16_t top, left, bottom, right;
};
struct PictPoint {
    int16_t v, h;
};

class PictWriter {
public:
    PictWriter(int version, PictRect frame);

    // Raw material: an opcode of this version's width (aligned in version 2), and bytes.
    PictWriter &Op(uint16_t opcode);
    PictWriter &Raw(const Bytes &bytes);

    // State.
    PictWriter &PenSize(int16_t v, int16_t h);                    // 0x07
    PictWriter &PenPattern(const Bytes &eightRows);               // 0x09
    PictWriter &FillPattern(const Bytes &eightRows);              // 0x0A
    PictWriter &BackPattern(const Bytes &eightRows);              // 0x02
    PictWriter &OvalSize(int16_t v, int16_t h);                   // 0x0B
    PictWriter &TextFont(int16_t number);                         // 0x03
    PictWriter &FontName(int16_t number, std::string_view name);  // 0x2C (version 2)
    PictWriter &TextSize(int16_t points);                         // 0x0D
    PictWriter &TextFace(uint8_t face);                           // 0x04
    PictWriter &ForeColour(uint8_t r, uint8_t g, uint8_t b);      // 0x1A (version 2)
    PictWriter &ClassicForeColour(uint32_t colour);               // 0x0E

    // Lines.
    PictWriter &Line(PictPoint from, PictPoint to);               // 0x20
    PictWriter &LineFrom(PictPoint to);                           // 0x21
    PictWriter &ShortLine(PictPoint from, int8_t dh, int8_t dv);  // 0x22
    PictWriter &ShortLineFrom(int8_t dh, int8_t dv);              // 0x23

    // Shapes: `base` 0x30 rectangle, 0x40 rounded, 0x50 oval; verb 0 frame, 1 paint, 2 erase,
    // 3 invert, 4 fill.
    PictWriter &Shape(uint8_t base, uint8_t verb, PictRect r);
    PictWriter &SameShape(uint8_t base, uint8_t verb);  // base + 8 + verb, no data
    PictWriter &Arc(uint8_t verb, PictRect r, int16_t start, int16_t angle);  // 0x60
    PictWriter &Polygon(uint8_t verb, const std::vector<PictPoint> &points);  // 0x70
    // 0x80: a region made of whole scan lines: each entry a line number and the places where
    // the region turns on and off from the line above (pairs), after the bounds.
    struct ScanLine {
        int16_t line;
        std::vector<int16_t> edges;
    };
    PictWriter &Region(uint8_t verb, PictRect bounds, const std::vector<ScanLine> &lines = {});

    // Text.
    PictWriter &LongText(PictPoint at, std::string_view text);            // 0x28
    PictWriter &DHText(uint8_t dh, std::string_view text);                // 0x29
    PictWriter &DVText(uint8_t dv, std::string_view text);                // 0x2A
    PictWriter &DHDVText(uint8_t dh, uint8_t dv, std::string_view text);  // 0x2B

    // Bitmaps. A one-bit bitmap (0x90 BitsRect unpacked, 0x98 PackBitsRect packed) from rows of
    // '#' and '.', drawn at `at`.
    PictWriter &OneBitBitmap(bool packed, PictPoint at, const std::vector<std::string_view> &rows);
    // 0x98 (version 2): an 8-bit indexed pixel map with its colour table; pixels index
    // `colours` (r, g, b each).
    PictWriter &IndexedPixMap(PictPoint at, int width, int height, const Bytes &pixels,
                              const std::vector<std::array<uint8_t, 3>> &colours);
    // 0x9A (version 2): 32-bit direct pixels, packType 4 (component planes, PackBits).
    PictWriter &DirectPixMap(PictPoint at, int width, int height, const Bytes &rgb);

    PictWriter &Comment(uint16_t kind);                         // 0xA0
    PictWriter &LongComment(uint16_t kind, const Bytes &data);  // 0xA1

    // Ends the picture (0xFF) and sets its size field; the bytes without a file header.
    Bytes Finish();

    // The 512 zero bytes of a PICT file's header, then `picture`.
    static Bytes AsFile(const Bytes &picture);

private:
    void Word(uint16_t v);
    void Rect(PictRect r);
    void Point(PictPoint p);
    void Text(std::string_view text);
    void PixMapHeader(int rowBytes, int width, int height, int packType, int pixelSize,
                      int cmpCount, int cmpSize);
    int version_;
    Bytes bytes_;
};

// A picture of 200 x 100 points that uses every drawing opcode the reader draws: lines of each
// form, each shape family (framed, painted, filled with a pattern, erased, inverted), text in
// three faces, a one-bit bitmap, and in version 2 an indexed and a direct pixel map.
Bytes ShapesPicture(int version);

// PackBits of one row (runs of repeated bytes and literal stretches).
Bytes PackBits(const Bytes &row);

}  // namespace mwp1::test
