/*
 * Appends QuickDraw opcodes and their data to one growing byte vector, big-endian. The constructor
 * writes the picture's opening with a size of zero, the chained calls add to it, and Finish closes
 * it and fills the size in. Opcodes go through Op, which alone knows the version's width and
 * alignment, so data may have an odd length without harm to what follows. The bitmap calls pack
 * their rows with PackBits, and ShapesPicture strings the calls together into a full fixture.
 */
#include "testkit/pict_writer.h"

#include <algorithm>

namespace mwp1::test {

PictWriter::PictWriter(int version, PictRect frame) : version_(version) {
    Word(0);  // the size, set by Finish
    Rect(frame);
    if (version == 1) {
        // In version 1 the version opcode and its number take one byte each.
        Raw({0x11, 0x01});
    } else {
        // Written raw, as this marker has a fixed form. It ends at offset 14, which is even, so
        // the Op that follows adds no padding.
        Raw({0x00, 0x11, 0x02, 0xFF});
        Op(0x0C00);
        Word(0xFFFE);  // extended version 2 header: version, reserved, resolutions, source rect
        Word(0);
        Raw({0x00, 0x48, 0x00, 0x00, 0x00, 0x48, 0x00, 0x00});
        Rect(frame);
        Raw({0, 0, 0, 0});
    }
}

// Signed coordinates arrive converted to their two's complement: -5 is written as FF FB.
void PictWriter::Word(uint16_t v) {
    bytes_.push_back(static_cast<uint8_t>(v >> 8));
    bytes_.push_back(static_cast<uint8_t>(v));
}
void PictWriter::Rect(PictRect r) {
    Word(r.top);
    Word(r.left);
    Word(r.bottom);
    Word(r.right);
}
// The vertical coordinate goes first, as in the PictPoint initialisers.
void PictWriter::Point(PictPoint p) {
    Word(p.v);
    Word(p.h);
}
// The length is one byte, so a text must not exceed 255 bytes. No padding is added here; the next
// Op sees to it.
void PictWriter::Text(std::string_view text) {
    bytes_.push_back(static_cast<uint8_t>(text.size()));
    bytes_.insert(bytes_.end(), text.begin(), text.end());
}

PictWriter &PictWriter::Op(uint16_t opcode) {
    if (version_ == 1) {
        bytes_.push_back(static_cast<uint8_t>(opcode));
    } else {
        // Data of odd length leaves the next opcode on an odd offset, where a version 2 reader
        // would take the wrong two bytes. The 512-byte file header is even, so the alignment also
        // holds inside a file.
        if (bytes_.size() & 1) bytes_.push_back(0);
        Word(opcode);
    }
    return *this;
}

PictWriter &PictWriter::Raw(const Bytes &bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

PictWriter &PictWriter::PenSize(int16_t v, int16_t h) {
    Op(0x07);
    Point({v, h});
    return *this;
}
// No length is written for a pattern, so each of these three needs exactly eight bytes; with more
// or fewer, a reader would take the next opcode from the wrong place.
PictWriter &PictWriter::PenPattern(const Bytes &rows) { return Op(0x09).Raw(rows); }
PictWriter &PictWriter::FillPattern(const Bytes &rows) { return Op(0x0A).Raw(rows); }
PictWriter &PictWriter::BackPattern(const Bytes &rows) { return Op(0x02).Raw(rows); }
PictWriter &PictWriter::OvalSize(int16_t v, int16_t h) {
    Op(0x0B);
    Point({v, h});
    return *this;
}
PictWriter &PictWriter::TextFont(int16_t number) {
    Op(0x03);
    Word(number);
    return *this;
}
PictWriter &PictWriter::FontName(int16_t number, std::string_view name) {
    Op(0x2C);
    // The length covers what follows it: two bytes of font number, one count byte and the name. A
    // six-letter name gives 9.
    Word(static_cast<uint16_t>(3 + name.size()));
    Word(number);
    Text(name);
    return *this;
}
PictWriter &PictWriter::TextSize(int16_t points) {
    Op(0x0D);
    Word(points);
    return *this;
}
PictWriter &PictWriter::TextFace(uint8_t face) {
    Op(0x04);
    bytes_.push_back(face);
    return *this;
}
PictWriter &PictWriter::ForeColour(uint8_t r, uint8_t g, uint8_t b) {
    Op(0x1A);
    // Multiplying by 257 repeats the byte in both halves of the word, so that 255 reaches the full
    // 65535 and 200 becomes 0xC8C8.
    Word(static_cast<uint16_t>(r * 257));
    Word(static_cast<uint16_t>(g * 257));
    Word(static_cast<uint16_t>(b * 257));
    return *this;
}
PictWriter &PictWriter::ClassicForeColour(uint32_t colour) {
    Op(0x0E);
    Word(static_cast<uint16_t>(colour >> 16));
    Word(static_cast<uint16_t>(colour));
    return *this;
}

PictWriter &PictWriter::Line(PictPoint from, PictPoint to) {
    Op(0x20);
    Point(from);
    Point(to);
    return *this;
}
PictWriter &PictWriter::LineFrom(PictPoint to) {
    Op(0x21);
    Point(to);
    return *this;
}
// The offsets go out horizontal first, the reverse of a point, and each must fit a signed byte.
PictWriter &PictWriter::ShortLine(PictPoint from, int8_t dh, int8_t dv) {
    Op(0x22);
    Point(from);
    return Raw({static_cast<uint8_t>(dh), static_cast<uint8_t>(dv)});
}
PictWriter &PictWriter::ShortLineFrom(int8_t dh, int8_t dv) {
    Op(0x23);
    return Raw({static_cast<uint8_t>(dh), static_cast<uint8_t>(dv)});
}

// The opcode is the sum of family and verb: 0x50 with verb 1 paints an oval as 0x51.
PictWriter &PictWriter::Shape(uint8_t base, uint8_t verb, PictRect r) {
    Op(static_cast<uint16_t>(base + verb));
    Rect(r);
    return *this;
}
// Carries no rectangle: the reader takes the one last given for the family, so a Shape of the same
// base must come first. 0x50 with verb 1 gives 0x59.
PictWriter &PictWriter::SameShape(uint8_t base, uint8_t verb) {
    return Op(static_cast<uint16_t>(base + 8 + verb));
}
// Both angles are in degrees, measured clockwise from the top; the second is the extent of the
// arc, not its end.
PictWriter &PictWriter::Arc(uint8_t verb, PictRect r, int16_t start, int16_t angle) {
    Op(static_cast<uint16_t>(0x60 + verb));
    Rect(r);
    Word(start);
    Word(angle);
    return *this;
}
PictWriter &PictWriter::Polygon(uint8_t verb, const std::vector<PictPoint> &points) {
    Op(static_cast<uint16_t>(0x70 + verb));
    // The size counts itself (2) and the bounding box (8) as well as the points: four points give
    // 26.
    Word(static_cast<uint16_t>(10 + 4 * points.size()));
    // Starts inside out, so that the first point sets all four sides. The list is written as
    // given; a caller who wants a closed outline repeats the first point at the end.
    PictRect b{INT16_MAX, INT16_MAX, INT16_MIN, INT16_MIN};
    for (const PictPoint &p : points) {
        b.top = std::min(b.top, p.v);
        b.left = std::min(b.left, p.h);
        b.bottom = std::max(b.bottom, p.v);
        b.right = std::max(b.right, p.h);
    }
    Rect(b);
    for (const PictPoint &p : points) Point(p);
    return *this;
}
PictWriter &PictWriter::Region(uint8_t verb, PictRect bounds, const std::vector<ScanLine> &lines) {
    Op(static_cast<uint16_t>(0x80 + verb));
    // A plain rectangle is just the size word and the bounds, 10 bytes. Otherwise each scan line
    // adds its number, its edges and an end mark, and the region adds a last mark: three lines of
    // two edges make 10 + 3 * 8 + 2 = 36.
    size_t size = 10;
    if (!lines.empty()) {
        for (const ScanLine &l : lines) size += 4 + 2 * l.edges.size();
        size += 2;
    }
    Word(static_cast<uint16_t>(size));
    Rect(bounds);
    if (lines.empty()) return *this;
    for (const ScanLine &l : lines) {
        Word(l.line);
        for (int16_t e : l.edges) Word(e);
        // Ends the scan line; the second mark in a row, after the loop, ends the region. No line
        // number or edge may therefore have this value.
        Word(0x7FFF);
    }
    Word(0x7FFF);
    return *this;
}

PictWriter &PictWriter::LongText(PictPoint at, std::string_view text) {
    Op(0x28);
    Point(at);
    Text(text);
    return *this;
}
// The offsets in these three are unsigned bytes counted from where the previous text was placed,
// so a LongText has to come before them.
PictWriter &PictWriter::DHText(uint8_t dh, std::string_view text) {
    Op(0x29);
    bytes_.push_back(dh);
    Text(text);
    return *this;
}
PictWriter &PictWriter::DVText(uint8_t dv, std::string_view text) {
    Op(0x2A);
    bytes_.push_back(dv);
    Text(text);
    return *this;
}
PictWriter &PictWriter::DHDVText(uint8_t dh, uint8_t dv, std::string_view text) {
    Op(0x2B);
    bytes_.push_back(dh);
    bytes_.push_back(dv);
    Text(text);
    return *this;
}

// Each pass writes either a repeat or a literal stretch, and both stop at 128 bytes, the most one
// count byte can express. The row 1 2 3 3 becomes 01 01 02 FF 03: a literal of two bytes, then 3
// twice.
Bytes PackBits(const Bytes &row) {
    Bytes out;
    size_t i = 0;
    while (i < row.size()) {
        size_t run = 1;
        while (i + run < row.size() && run < 128 && row[i + run] == row[i]) ++run;
        if (run >= 2) {
            // Two copies give 255 and 128 copies give 129, so the value 128, which decoders take
            // as no operation, does not occur.
            out.push_back(static_cast<uint8_t>(257 - run));
            out.push_back(row[i]);
            i += run;
            continue;
        }
        size_t literal = 1;
        // The literal stops just before a pair of equal bytes, leaving the pair for the next pass
        // to write as a repeat.
        while (i + literal < row.size() && literal < 128 &&
               !(i + literal + 1 < row.size() && row[i + literal] == row[i + literal + 1])) {
            ++literal;
        }
        out.push_back(static_cast<uint8_t>(literal - 1));
        out.insert(out.end(), row.begin() + i, row.begin() + i + literal);
        i += literal;
    }
    return out;
}

namespace {
void PackedRow(Bytes &out, const Bytes &row, int rowBytes) {
    const Bytes packed = PackBits(row);
    // The width of the length field depends on the unpacked rowBytes, not on the packed size,
    // because rowBytes is all a reader knows before it reads the length.
    if (rowBytes > 250) {
        out.push_back(static_cast<uint8_t>(packed.size() >> 8));
    }
    out.push_back(static_cast<uint8_t>(packed.size()));
    out.insert(out.end(), packed.begin(), packed.end());
}
}  // namespace

PictWriter &PictWriter::OneBitBitmap(bool packed, PictPoint at,
                                     const std::vector<std::string_view> &rows) {
    const int height = static_cast<int>(rows.size());
    // The first row sets the width for all, so no later row may be shorter.
    const int width = height ? static_cast<int>(rows[0].size()) : 0;
    // Unpacked rows are shorter than 8 bytes; packed ones at least 8.
    int rowBytes = (width + 15) / 16 * 2;
    if (packed && rowBytes < 8) rowBytes = 8;
    Op(packed ? 0x98 : 0x90);
    Word(static_cast<uint16_t>(rowBytes));
    // The bounds cover the padded row while the source rectangle stops at the real width, so
    // padding is not drawn: a packed row of 16 pixels has 8 bytes and bounds 64 wide.
    Rect({0, 0, static_cast<int16_t>(height), static_cast<int16_t>(rowBytes * 8)});
    Rect({0, 0, static_cast<int16_t>(height), static_cast<int16_t>(width)});
    Rect({at.v, at.h, static_cast<int16_t>(at.v + height), static_cast<int16_t>(at.h + width)});
    Word(0);  // srcCopy
    for (std::string_view r : rows) {
        Bytes row(rowBytes, 0);
        for (int x = 0; x < width; ++x) {
            // The leftmost pixel is the highest bit: x = 9 sets 0x40 in the second byte.
            if (r[x] == '#') row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        }
        if (packed) PackedRow(bytes_, row, rowBytes);
        else Raw(row);
    }
    return *this;
}

void PictWriter::PixMapHeader(int rowBytes, int width, int height, int packType, int pixelSize,
                              int cmpCount, int cmpSize) {
    // The top bit of rowBytes tells a reader that a pixel map follows and not a one-bit bitmap.
    Word(static_cast<uint16_t>(0x8000 | rowBytes));
    Rect({0, 0, static_cast<int16_t>(height), static_cast<int16_t>(width)});
    Word(0);  // version
    Word(static_cast<uint16_t>(packType));
    Raw({0, 0, 0, 0});                                      // packed size
    Raw({0x00, 0x48, 0x00, 0x00, 0x00, 0x48, 0x00, 0x00});  // 72 dpi
    Word(pixelSize == 32 ? 16 : 0);                         // pixel type: RGBDirect or chunky
    Word(static_cast<uint16_t>(pixelSize));
    Word(static_cast<uint16_t>(cmpCount));
    Word(static_cast<uint16_t>(cmpSize));
    Raw({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});  // plane bytes, table, reserved
}

PictWriter &PictWriter::IndexedPixMap(PictPoint at, int width, int height, const Bytes &pixels,
                                      const std::vector<std::array<uint8_t, 3>> &colours) {
    // Rounded up to an even number and to at least 8, below which a reader expects unpacked rows:
    // width 4 gives 8, width 9 gives 10.
    const int rowBytes = std::max(8, (width + 1) / 2 * 2);
    Op(0x98);
    PixMapHeader(rowBytes, width, height, 0, 8, 1, 8);
    Raw({0, 0, 0, 0});  // seed
    Word(0);            // flags
    // The table stores its last index, not its count: four colours give 3. The list must not be
    // empty.
    Word(static_cast<uint16_t>(colours.size() - 1));
    for (size_t i = 0; i < colours.size(); ++i) {
        Word(static_cast<uint16_t>(i));
        for (uint8_t c : colours[i]) Word(static_cast<uint16_t>(c * 257));
    }
    Rect({0, 0, static_cast<int16_t>(height), static_cast<int16_t>(width)});
    Rect({at.v, at.h, static_cast<int16_t>(at.v + height), static_cast<int16_t>(at.h + width)});
    Word(0);
    for (int y = 0; y < height; ++y) {
        Bytes row(rowBytes, 0);
        // Takes exactly width pixels from a source without row padding, so pixels must hold width
        // * height bytes. The rest of the row stays zero.
        std::copy(pixels.begin() + y * width, pixels.begin() + (y + 1) * width, row.begin());
        PackedRow(bytes_, row, rowBytes);
    }
    return *this;
}

PictWriter &PictWriter::DirectPixMap(PictPoint at, int width, int height, const Bytes &rgb) {
    // Four bytes a pixel, though only three planes are stored. PackedRow gets this figure too, so
    // the two-byte length starts at 63 pixels (252).
    const int rowBytes = width * 4;
    Op(0x9A);
    Raw({0, 0, 0, 0xFF});  // base address
    PixMapHeader(rowBytes, width, height, 4, 32, 3, 8);
    Rect({0, 0, static_cast<int16_t>(height), static_cast<int16_t>(width)});
    Rect({at.v, at.h, static_cast<int16_t>(at.v + height), static_cast<int16_t>(at.h + width)});
    Word(0);
    for (int y = 0; y < height; ++y) {
        Bytes planes(static_cast<size_t>(width) * 3);
        for (int x = 0; x < width; ++x) {
            // Sorts one row by component: all reds, then greens, then blues. A red and a green
            // pixel become 255 0, 0 255, 0 0.
            for (int c = 0; c < 3; ++c) planes[c * width + x] = rgb[(y * width + x) * 3 + c];
        }
        PackedRow(bytes_, planes, rowBytes);
    }
    return *this;
}

PictWriter &PictWriter::Comment(uint16_t kind) {
    Op(0xA0);
    Word(kind);
    return *this;
}
PictWriter &PictWriter::LongComment(uint16_t kind, const Bytes &data) {
    Op(0xA1);
    Word(kind);
    Word(static_cast<uint16_t>(data.size()));
    return Raw(data);
}

Bytes PictWriter::Finish() {
    // Goes into bytes_ itself, while the size is set in the copy only, so Finish is meant to be
    // called once.
    Op(0xFF);
    Bytes out = bytes_;
    if (version_ == 2 && (out.size() & 1)) out.push_back(0);
    // The field keeps the low 16 bits of the size; a larger picture has to be measured by its end
    // opcode.
    out[0] = static_cast<uint8_t>(out.size() >> 8);
    out[1] = static_cast<uint8_t>(out.size());
    return out;
}

Bytes PictWriter::AsFile(const Bytes &picture) {
    Bytes file(512, 0);
    file.insert(file.end(), picture.begin(), picture.end());
    return file;
}

Bytes ShapesPicture(int version) {
    const Bytes kGrey = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
    const Bytes kStripes = {0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00};
    PictWriter w(version, {0, 0, 100, 200});
    w.PenSize(2, 2).Shape(0x30, 0, {0, 0, 100, 200});  // a frame round it all
    // LineFrom starts where the line before it ended, at (40, 60). The short line runs 20 right
    // and 5 up to (40, 30), from which the next one continues.
    w.PenSize(1, 1).Line({10, 10}, {40, 60}).LineFrom({10, 90}).ShortLine({45, 10}, 20, -5);
    w.ShortLineFrom(10, 10);
    w.FillPattern(kGrey).Shape(0x30, 4, {10, 100, 40, 140});
    w.OvalSize(10, 10).Shape(0x40, 1, {10, 150, 40, 190});
    // The painted oval reuses the framed one's rectangle, and the solid pattern is put back so
    // that the arc and polygon are not striped.
    w.Shape(0x50, 0, {50, 10, 90, 60})
        .PenPattern(kStripes)
        .SameShape(0x50, 1)
        .PenPattern(Bytes(8, 0xFF));
    w.Arc(1, {50, 70, 90, 110}, 45, 270);
    w.Polygon(1, {{55, 120}, {90, 120}, {90, 150}, {55, 120}});
    w.Region(0, {55, 160, 90, 195}, {{55, {160, 195}}, {70, {160, 175}}, {90, {175, 195}}});
    w.Shape(0x30, 3, {60, 165, 65, 190});
    w.BackPattern(Bytes(8, 0)).Shape(0x30, 2, {80, 180, 85, 190});
    w.TextFont(20).TextSize(10).LongText({30, 100}, "Plain");
    w.TextFace(1).DHText(30, "Bold").TextFace(2).DHDVText(25, 0, "Italic").TextFace(0);
    w.OneBitBitmap(true, {92, 4}, {"##..##..##..##..", "..##..##..##..##"});
    if (version == 2) {
        // Black is restored after the red bar, because the foreground colour would otherwise tint
        // the pixel maps.
        w.ForeColour(200, 0, 0).Shape(0x30, 1, {92, 40, 98, 60}).ForeColour(0, 0, 0);
        w.IndexedPixMap({92, 70}, 4, 2, {0, 1, 2, 3, 3, 2, 1, 0},
                        {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 0, 0}});
        w.DirectPixMap({92, 80}, 2, 2, {255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0});
    }
    return w.Finish();
}

}  // namespace mwp1::test
