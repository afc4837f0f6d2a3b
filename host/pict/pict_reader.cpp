#include "host/pict/pict_reader.h"

#include <algorithm>
#include <cstdio>

#include "format/big_endian.h"

namespace mwp1::host::pict {
namespace {

// ---- The bytes ----

// Big-endian reads over the picture's bytes; a read past the end sets `failed` and gives 0, so
// that an opcode is read whole or not at all and its handler checks once.
struct Reader {
    const uint8_t *data;
    size_t size;
    size_t pos = 0;
    bool failed = false;

    bool Has(size_t n) const { return !failed && size - pos >= n && pos <= size; }
    uint8_t U8() {
        if (!Has(1)) return Fail8();
        return data[pos++];
    }
    uint16_t U16() {
        if (!Has(2)) return static_cast<uint16_t>(Fail8());
        const uint16_t v = format::Be16(data + pos);
        pos += 2;
        return v;
    }
    int S16() { return static_cast<int16_t>(U16()); }
    uint32_t U32() {
        const uint32_t hi = U16();
        return hi << 16 | U16();
    }
    void Skip(size_t n) {
        if (!Has(n)) {
            Fail8();
            return;
        }
        pos += n;
    }
    const uint8_t *Bytes(size_t n) {
        if (!Has(n)) {
            Fail8();
            return nullptr;
        }
        const uint8_t *p = data + pos;
        pos += n;
        return p;
    }
    Point Pt() {
        Point p;
        p.v = S16();
        p.h = S16();
        return p;
    }
    Rect Rectangle() {
        Rect r;
        r.top = S16();
        r.left = S16();
        r.bottom = S16();
        r.right = S16();
        return r;
    }
    uint8_t Fail8() {
        failed = true;
        pos = size;
        return 0;
    }
};

Rgb Rgb48(Reader &r) {
    Rgb c;
    c.r = static_cast<uint8_t>(r.U16() >> 8);
    c.g = static_cast<uint8_t>(r.U16() >> 8);
    c.b = static_cast<uint8_t>(r.U16() >> 8);
    return c;
}

// The eight colours of version 1's FgColor and BkColor, by their classic numbers.
Rgb ClassicColour(uint32_t n) {
    switch (n) {
    case 30: return {255, 255, 255};  // white
    case 33: return {0, 0, 0};        // black
    case 69: return {255, 255, 0};    // yellow
    case 137: return {255, 0, 255};   // magenta
    case 205: return {255, 0, 0};     // red
    case 273: return {0, 255, 255};   // cyan
    case 341: return {0, 255, 0};     // green
    case 409: return {0, 0, 255};     // blue
    default: return {0, 0, 0};
    }
}

// ---- Bitmaps ----

// What a pixel map or bitmap header says.
struct PixMap {
    int rowBytes = 0;
    Rect bounds;
    int packType = 0;
    int pixelSize = 1;
    int cmpCount = 1;
    bool isPixMap = false;
    Rgb colours[256];  // indexed pixels; unset entries black
};

// PackBits, one row: runs of bytes (or of 16-bit words for packType 3) into `out`, which takes
// exactly `outSize` bytes; false when the packed bytes do not make them.
bool UnpackBits(const uint8_t *in, size_t inSize, uint8_t *out, size_t outSize, size_t unit) {
    size_t i = 0, o = 0;
    while (i < inSize && o < outSize) {
        const int n = static_cast<int8_t>(in[i++]);
        if (n == -128) continue;  // no operation
        if (n >= 0) {
            const size_t bytes = static_cast<size_t>(n + 1) * unit;
            if (inSize - i < bytes || outSize - o < bytes) return false;
            std::copy(in + i, in + i + bytes, out + o);
            i += bytes;
            o += bytes;
        } else {
            const size_t times = static_cast<size_t>(1 - n);
            if (inSize - i < unit || outSize - o < times * unit) return false;
            for (size_t t = 0; t < times; ++t) {
                std::copy(in + i, in + i + unit, out + o);
                o += unit;
            }
            i += unit;
        }
    }
    return o == outSize;
}

class BitmapDecoder {
public:
    BitmapDecoder(Reader &r, const PixMap &pm, Canvas &canvas, bool draw)
        : r_(r), pm_(pm), canvas_(canvas), draw_(draw) {}

    // Reads every row of the pixel data (always, so that the next opcode is found), and hands
    // them to the canvas when drawn.
    bool ReadRows(const Rect &src) {
        const int rows = pm_.bounds.height();
        const int width = pm_.bounds.width();
        if (rows < 0 || width < 0 || pm_.rowBytes <= 0) return rows >= 0 && width >= 0;
        const size_t unpackedBytes = UnpackedRowBytes();
        if (draw_) {
            packed_.resize(unpackedBytes);
            rgb_.assign(static_cast<size_t>(std::max(src.width(), 0)) * 3, 255);
        }
        for (int y = 0; y < rows; ++y) {
            const uint8_t *row = ReadRow(unpackedBytes);
            if (!row) return false;
            if (draw_ && y >= src.top - pm_.bounds.top && y < src.bottom - pm_.bounds.top) {
                ToRgb(row, src.left - pm_.bounds.left, src.width());
                canvas_.BitmapRow(rgb_.data());
            }
        }
        return true;
    }

private:
    // Bytes of one row once unpacked: for packType 2 the 32-bit pixels are 24-bit, for
    // packType 4 the components are planes of a byte per pixel each.
    size_t UnpackedRowBytes() const {
        const size_t width = static_cast<size_t>(pm_.bounds.width());
        if (pm_.pixelSize == 32 && pm_.packType == 4) return width * (pm_.cmpCount >= 4 ? 4 : 3);
        if (pm_.pixelSize == 32 && pm_.packType == 2) return width * 3;
        return static_cast<size_t>(pm_.rowBytes);
    }

    const uint8_t *ReadRow(size_t unpackedBytes) {
        const bool packed = pm_.rowBytes >= 8 && pm_.packType != 1 && pm_.packType != 2;
        if (!packed) {
            const size_t stored =
                pm_.packType == 2 && pm_.pixelSize == 32 ? unpackedBytes : pm_.rowBytes;
            rowLength_ = stored;
            return r_.Bytes(stored);
        }
        rowLength_ = unpackedBytes;
        const size_t count = pm_.rowBytes > 250 ? r_.U16() : r_.U8();
        const uint8_t *in = r_.Bytes(count);
        if (!in) return nullptr;
        if (!draw_) return in;  // the row is passed over; its bytes need no unpacking
        const size_t unit = pm_.packType == 3 && pm_.pixelSize == 16 ? 2 : 1;
        if (!UnpackBits(in, count, packed_.data(), unpackedBytes, unit)) {
            std::fill(packed_.begin(), packed_.end(), 0);  // a bad row draws as blank
        }
        return packed_.data();
    }

    // Pixels [from, from + count) of the row into rgb_.
    void ToRgb(const uint8_t *row, int from, int count) {
        const int width = pm_.bounds.width();
        for (int i = 0; i < count; ++i) {
            const int x = from + i;
            Rgb c{255, 255, 255};
            if (x >= 0 && x < width) c = Pixel(row, x, width);
            rgb_[3 * i] = c.r;
            rgb_[3 * i + 1] = c.g;
            rgb_[3 * i + 2] = c.b;
        }
    }

    // Every index is checked against the length of the row as it was read (rowLength_), which
    // the numbers of a damaged picture need not agree with.
    Rgb Pixel(const uint8_t *row, int x, int width) const {
        const size_t length = rowLength_;
        const size_t at = static_cast<size_t>(x);
        const Rgb white{255, 255, 255};
        switch (pm_.pixelSize) {
        case 16: {
            if (2 * at + 1 >= length) return white;
            const unsigned v = format::Be16(row + 2 * at);
            auto five = [](unsigned c) { return static_cast<uint8_t>((c << 3) | (c >> 2)); };
            return {five(v >> 10 & 31), five(v >> 5 & 31), five(v & 31)};
        }
        case 32:
            if (pm_.packType == 4) {
                const size_t skip = pm_.cmpCount >= 4 ? 1 : 0;  // the alpha plane comes first
                const size_t plane = static_cast<size_t>(width);
                if ((skip + 2) * plane + at >= length) return white;
                return {row[skip * plane + at], row[(skip + 1) * plane + at],
                        row[(skip + 2) * plane + at]};
            }
            if (pm_.packType == 2) {
                if (3 * at + 2 >= length) return white;
                return {row[3 * at], row[3 * at + 1], row[3 * at + 2]};
            }
            if (4 * at + 3 >= length) return white;
            return {row[4 * at + 1], row[4 * at + 2], row[4 * at + 3]};
        default: {
            const int depth = pm_.pixelSize;
            const size_t bit = at * depth;
            if (bit / 8 >= length) return white;
            const unsigned v = (row[bit / 8] >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
            if (!pm_.isPixMap) return v ? Rgb{0, 0, 0} : white;
            return pm_.colours[v];
        }
        }
    }

    Reader &r_;
    const PixMap &pm_;
    Canvas &canvas_;
    bool draw_;
    std::vector<uint8_t> packed_;
    std::vector<uint8_t> rgb_;
    size_t rowLength_ = 0;  // bytes of the row last read
};

// ---- Opcodes ----

constexpr uint16_t kEndOfPicture = 0x00FF;
constexpr uint16_t kVersion2Header = 0x0C00;

class PictWalk {
public:
    PictWalk(const uint8_t *data, size_t size, Canvas &canvas) : r_{data, size}, canvas_(canvas) {}

    PictInfo Run();

private:
    bool Opcode(uint16_t op);
    bool DrawingOpcode(uint16_t op);
    bool ReservedOpcode(uint16_t op);
    bool TextOpcode(uint16_t op);
    bool ShapeOpcode(uint16_t op);
    bool ReservedShapeOpcode(uint16_t op);
    bool Polygon(Rect *bounds);
    bool Region(std::vector<Rect> *rects, Rect *bounds);
    bool BitmapOpcode(uint16_t op);
    bool ColourTable(PixMap &pm);
    bool PixPattern(Pattern &pattern);
    void Text(Point at, size_t count);
    void NotDrawn(uint16_t op);

    Reader r_;
    Canvas &canvas_;
    PictInfo info_;
    DrawState state_;
    Point pen_;
    Point textAt_;
    Shape last_[6];  // per ShapeKind: the last one given, for the "same" opcodes
    std::vector<Point> polygon_;
    std::vector<Rect> region_;
    uint64_t pixels_ = 0;
};

void PictWalk::NotDrawn(uint16_t op) {
    std::vector<uint16_t> &list = info_.notDrawn;
    if (std::find(list.begin(), list.end(), op) == list.end() && list.size() < kMaxNotDrawn) {
        list.push_back(op);
    }
}

PictInfo PictWalk::Run() {
    r_.U16();  // the size: the low 16 bits of the picture's length, not to be relied on
    info_.frame = r_.Rectangle();
    if (r_.failed) {
        info_.error = "the data ends inside the picture's size and frame";
        return info_;
    }
    // Version 1 opens with the version opcode 0x11 and 1; version 2 with the two-byte opcode
    // 0x0011 and 0x02FF, then the header opcode.
    if (r_.Has(2) && r_.data[r_.pos] == 0x11 && r_.data[r_.pos + 1] == 0x01) {
        info_.version = 1;
        r_.pos += 2;
    } else if (r_.Has(4) && r_.U16() == 0x0011 && r_.U16() == 0x02FF) {
        info_.version = 2;
    } else {
        info_.error = "no version opcode after the frame";
        return info_;
    }
    while (!r_.failed) {
        if (info_.version == 2 && (r_.pos & 1)) ++r_.pos;  // opcodes stand on even offsets
        const size_t at = r_.pos;
        const uint16_t op = info_.version == 1 ? r_.U8() : r_.U16();
        if (r_.failed) break;
        ++info_.opcodes;
        if (op == kEndOfPicture) {
            info_.ok = true;
            return info_;
        }
        if (!Opcode(op) || r_.failed) {
            char why[96];
            std::snprintf(why, sizeof why, "opcode 0x%04X at offset %zu: the data ends inside it",
                          op, at);
            info_.error = why;
            return info_;
        }
    }
    info_.error = "the data ends before the end-of-picture opcode";
    return info_;
}

bool PictWalk::Opcode(uint16_t op) {
    if (op >= 0x20 && op <= 0x9B) return DrawingOpcode(op);
    switch (op) {
    case 0x0000: return true;  // no operation
    case 0x0001: {             // clip region: read, not applied
        Rect bounds;
        NotDrawn(op);
        return Region(nullptr, &bounds);
    }
    case 0x0002:
    case 0x0003:
        state_.fontNumber = r_.S16();
        state_.fontName.clear();
        return true;
    case 0x0004: state_.textFace = r_.U8(); return true;
    case 0x0005:
        r_.Skip(2);
        NotDrawn(op);
        return true;                       // text transfer mode
    case 0x0006: r_.Skip(4); return true;  // space extra
    case 0x0007: state_.penSize = r_.Pt(); return true;
    case 0x0008: state_.penMode = r_.S16(); return true;
    case 0x0009:
    case 0x000A: {
        const uint8_t *p = r_.Bytes(8);
        Pattern &pattern = op == 0x0002   ? state_.backPattern
                           : op == 0x0009 ? state_.penPattern
                                          : state_.fillPattern;
        if (p) std::copy_n(p, 8, pattern.rows);
        return true;
    }
    case 0x000B: state_.ovalSize = r_.Pt(); return true;
    case 0x000C:
        r_.Skip(4);
        NotDrawn(op);
        return true;  // origin
    case 0x000D: state_.textSize = r_.S16(); return true;
    case 0x000E: state_.foreground = ClassicColour(r_.U32()); return true;
    case 0x000F: state_.background = ClassicColour(r_.U32()); return true;
    case 0x0010:
        r_.Skip(8);
        NotDrawn(op);
        return true;  // text ratio
    case 0x0011: r_.Skip(info_.version == 1 ? 1 : 2); return true;
    case 0x0012: return PixPattern(state_.backPattern);
    case 0x0013: return PixPattern(state_.penPattern);
    case 0x0014: return PixPattern(state_.fillPattern);
    case 0x0015: r_.Skip(2); return true;  // fractional pen position
    case 0x0016: r_.Skip(2); return true;  // extra space per character
    case 0x001A: state_.foreground = Rgb48(r_); return true;
    case 0x001B: state_.background = Rgb48(r_); return true;
    case 0x001C: NotDrawn(op); return true;  // highlight mode
    case 0x001D: r_.Skip(6); return true;    // highlight colour
    case 0x001E: return true;                // default highlight
    case 0x001F: r_.Skip(6); return true;    // operation colour
    case 0x00A0: r_.Skip(2); return true;    // short comment
    case 0x00A1: {                           // long comment: kind, size, data
        r_.Skip(2);
        r_.Skip(r_.U16());
        return true;
    }
    case kVersion2Header: r_.Skip(24); return true;
    default: return ReservedOpcode(op);
    }
}

// The opcodes a reader passes over by the length their number or data gives.
bool PictWalk::ReservedOpcode(uint16_t op) {
    if (info_.version == 1) return false;  // version 1 has no room for unknown opcodes
    NotDrawn(op);
    if (op >= 0x0017 && op <= 0x0019) return true;
    if ((op >= 0x0024 && op <= 0x0027) || op == 0x002F || (op >= 0x0092 && op <= 0x0097) ||
        (op >= 0x009C && op <= 0x009F) || (op >= 0x00A2 && op <= 0x00AF)) {
        r_.Skip(r_.U16());
        return true;
    }
    if (op >= 0x00B0 && op <= 0x00CF) return true;
    if (op >= 0x00D0 && op <= 0x00FE) {
        r_.Skip(r_.U32());
        return true;
    }
    if (op >= 0x0100 && op <= 0x7FFF) {
        r_.Skip(static_cast<size_t>(op >> 8) * 2);
        return true;
    }
    if (op >= 0x8000 && op <= 0x80FF) return true;
    r_.Skip(r_.U32());  // 0x8100 to 0xFFFF, QuickTime's among them
    return true;
}

bool PictWalk::DrawingOpcode(uint16_t op) {
    switch (op) {
    case 0x0020: {  // line: from, to
        const Point from = r_.Pt();
        pen_ = r_.Pt();
        if (!r_.failed) canvas_.Line(state_, from, pen_);
        return true;
    }
    case 0x0021: {  // line from the pen
        const Point from = pen_;
        pen_ = r_.Pt();
        if (!r_.failed) canvas_.Line(state_, from, pen_);
        return true;
    }
    case 0x0022: {  // short line: from, dh, dv as signed bytes
        const Point from = r_.Pt();
        const int dh = static_cast<int8_t>(r_.U8());
        const int dv = static_cast<int8_t>(r_.U8());
        pen_ = {from.v + dv, from.h + dh};
        if (!r_.failed) canvas_.Line(state_, from, pen_);
        return true;
    }
    case 0x0023: {  // short line from the pen
        const Point from = pen_;
        const int dh = static_cast<int8_t>(r_.U8());
        const int dv = static_cast<int8_t>(r_.U8());
        pen_ = {from.v + dv, from.h + dh};
        if (!r_.failed) canvas_.Line(state_, from, pen_);
        return true;
    }
    case 0x0028:
    case 0x0029:
    case 0x002A:
    case 0x002B:
    case 0x002C:
    case 0x002D:
    case 0x002E: return TextOpcode(op);
    default: break;
    }
    if (op < 0x0030) return ReservedOpcode(op);
    if (op >= 0x0090) return BitmapOpcode(op);
    if ((op & 0x07) > 4) return ReservedShapeOpcode(op);
    return ShapeOpcode(op);
}

// Version 2 keeps three opcodes of each shape family free: they take the data of their family.
bool PictWalk::ReservedShapeOpcode(uint16_t op) {
    if (info_.version == 1) return false;
    NotDrawn(op);
    const int family = op >> 4;
    if (op & 0x08) {
        r_.Skip(family == 6 ? 4 : 0);  // the same arc again takes its angles
        return true;
    }
    if (family >= 7) {  // polygons and regions: their size first, counting itself
        const size_t size = r_.U16();
        if (size < 2) return false;
        r_.Skip(size - 2);
        return true;
    }
    r_.Skip(family == 6 ? 12 : 8);
    return true;
}

bool PictWalk::TextOpcode(uint16_t op) {
    switch (op) {
    case 0x0028: {  // long text: where, count, text
        textAt_ = r_.Pt();
        Text(textAt_, r_.U8());
        return true;
    }
    case 0x0029:
        textAt_.h += r_.U8();
        Text(textAt_, r_.U8());
        return true;
    case 0x002A:
        textAt_.v += r_.U8();
        Text(textAt_, r_.U8());
        return true;
    case 0x002B: {
        textAt_.h += r_.U8();
        textAt_.v += r_.U8();
        Text(textAt_, r_.U8());
        return true;
    }
    case 0x002C: {  // font name: data length, old font number, name length, name
        const size_t length = r_.U16();
        const size_t end = r_.pos + length;
        if (!r_.Has(length) || length < 3) return false;
        state_.fontNumber = r_.S16();
        const size_t nameLength = std::min<size_t>(r_.U8(), end - r_.pos);
        const uint8_t *name = r_.Bytes(nameLength);
        state_.fontName.assign(reinterpret_cast<const char *>(name), nameLength);
        r_.pos = end;
        return true;
    }
    default:  // line justification, glyph state: their data length first
        r_.Skip(r_.U16());
        return true;
    }
}

void PictWalk::Text(Point at, size_t count) {
    const uint8_t *text = r_.Bytes(count);
    if (!text) return;
    canvas_.Text(state_, at, std::string(reinterpret_cast<const char *>(text), count));
}

bool PictWalk::ShapeOpcode(uint16_t op) {
    // 0x30 rectangles, 0x40 rounded, 0x50 ovals, 0x60 arcs, 0x70 polygons, 0x80 regions; the
    // low three bits the verb, bit 3 "the same shape as last time".
    const int kindIndex = (op >> 4) - 3;
    const bool same = (op & 0x08) != 0;
    Shape shape = last_[kindIndex];
    shape.kind = static_cast<ShapeKind>(kindIndex);
    shape.verb = static_cast<Verb>(op & 0x07);
    switch (shape.kind) {
    case ShapeKind::kRect:
    case ShapeKind::kRoundRect:
    case ShapeKind::kOval:
        if (!same) shape.bounds = r_.Rectangle();
        break;
    case ShapeKind::kArc:
        if (!same) shape.bounds = r_.Rectangle();
        shape.startAngle = r_.S16();
        shape.arcAngle = r_.S16();
        break;
    case ShapeKind::kPolygon:
        if (!same && !Polygon(&shape.bounds)) return false;
        shape.points = &polygon_;
        break;
    case ShapeKind::kRegion:
        if (!same && !Region(&region_, &shape.bounds)) return false;
        shape.rects = &region_;
        break;
    }
    if (r_.failed) return false;
    last_[kindIndex] = shape;
    canvas_.DrawShape(state_, shape);
    return true;
}

// A polygon: its size, its bounds, then its vertices.
bool PictWalk::Polygon(Rect *bounds) {
    const size_t size = r_.U16();
    if (size < 10 || !r_.Has(size - 2)) return false;
    *bounds = r_.Rectangle();
    const size_t count = (size - 10) / 4;
    polygon_.clear();
    polygon_.reserve(count);
    for (size_t i = 0; i < count; ++i) polygon_.push_back(r_.Pt());
    r_.Skip((size - 10) % 4);
    return !r_.failed;
}

// A region: its size, its bounds, then (for any but a rectangle) its scan lines, each a line
// number, the horizontal places where the region's edge turns on and off from the line above,
// and 0x7FFF; 0x7FFF again ends the region. The rectangles it makes go to `rects`.
bool PictWalk::Region(std::vector<Rect> *rects, Rect *bounds) {
    const size_t size = r_.U16();
    if (size < 10 || !r_.Has(size - 2)) return false;
    const size_t end = r_.pos + size - 2;
    *bounds = r_.Rectangle();
    if (!rects) {
        r_.pos = end;
        return true;
    }
    rects->clear();
    if (size == 10) {
        rects->push_back(*bounds);
        return true;
    }
    std::vector<int> edges;  // the inversion places in force, sorted
    int lineAbove = 0;
    bool first = true;
    while (r_.pos + 2 <= end) {
        const int line = r_.S16();
        if (line == 0x7FFF) break;
        if (!first) {
            for (size_t i = 0; i + 1 < edges.size(); i += 2) {
                rects->push_back({lineAbove, edges[i], line, edges[i + 1]});
            }
        }
        first = false;
        while (r_.pos + 2 <= end) {
            const int x = r_.S16();
            if (x == 0x7FFF) break;
            const auto it = std::lower_bound(edges.begin(), edges.end(), x);
            if (it != edges.end() && *it == x) edges.erase(it);
            else edges.insert(it, x);
        }
        lineAbove = line;
    }
    r_.pos = end;
    return true;
}

bool PictWalk::PixPattern(Pattern &pattern) {
    if (info_.version == 1) return false;
    const int type = r_.U16();
    const uint8_t *old = r_.Bytes(8);
    if (!old) return false;
    std::copy_n(old, 8, pattern.rows);  // the one-bit pattern stands for the colour one
    if (type == 2) {                    // dithered: an RGB colour
        r_.Skip(6);
        return true;
    }
    if (type != 1) return false;
    PixMap pm;
    pm.rowBytes = r_.U16() & 0x3FFF;
    pm.bounds = r_.Rectangle();
    r_.Skip(2);  // version
    pm.packType = r_.S16();
    r_.Skip(4 + 8);
    r_.Skip(2);
    pm.pixelSize = r_.S16();
    pm.cmpCount = r_.S16();
    r_.Skip(2 + 4 + 4 + 4);
    pm.isPixMap = true;
    if (!ColourTable(pm) || r_.failed) return false;
    BitmapDecoder rows(r_, pm, canvas_, false);
    return rows.ReadRows(pm.bounds);
}

bool PictWalk::ColourTable(PixMap &pm) {
    r_.Skip(4);  // seed
    const int flags = r_.U16();
    const int last = r_.S16();
    if (last < -1 || last > 255) return false;
    for (int i = 0; i <= last && !r_.failed; ++i) {
        const int value = r_.U16();
        const Rgb c = Rgb48(r_);
        const int index = (flags & 0x8000) ? i : value;
        if (index >= 0 && index < 256) pm.colours[index] = c;
    }
    return !r_.failed;
}

bool PictWalk::BitmapOpcode(uint16_t op) {
    // 0x90 BitsRect, 0x91 BitsRgn, 0x98 PackBitsRect, 0x99 PackBitsRgn, 0x9A DirectBitsRect,
    // 0x9B DirectBitsRgn.
    if (op != 0x90 && op != 0x91 && op != 0x98 && op != 0x99 && op != 0x9A && op != 0x9B) {
        return ReservedOpcode(op);
    }
    if (info_.version == 1 && op >= 0x9A) return false;
    const bool direct = op >= 0x9A;
    if (direct) r_.Skip(4);  // a base address, always 0x000000FF
    PixMap pm;
    const uint16_t rowBytes = r_.U16();
    pm.isPixMap = direct || (rowBytes & 0x8000) != 0;
    pm.rowBytes = rowBytes & 0x3FFF;
    pm.bounds = r_.Rectangle();
    pm.packType = 0;
    if (pm.isPixMap) {
        r_.Skip(2);  // version
        pm.packType = r_.S16();
        r_.Skip(4 + 4 + 4);  // packed size, resolutions
        r_.Skip(2);          // pixel type
        pm.pixelSize = r_.S16();
        pm.cmpCount = r_.S16();
        r_.Skip(2 + 4 + 4 + 4);  // component size, plane bytes, table, reserved
        if (!direct && !ColourTable(pm)) return false;
    }
    const Rect src = r_.Rectangle();
    Bitmap bitmap;
    bitmap.opcode = op;
    bitmap.destination = r_.Rectangle();
    r_.Skip(2);    // transfer mode
    if (op & 1) {  // the region forms: a mask region, read and not applied
        Rect ignored;
        if (!Region(nullptr, &ignored)) return false;
        NotDrawn(0x0001);
    }
    if (r_.failed) return false;
    const bool depthKnown = pm.pixelSize == 1 || pm.pixelSize == 2 || pm.pixelSize == 4 ||
                            pm.pixelSize == 8 || pm.pixelSize == 16 || pm.pixelSize == 32;
    if (!depthKnown || (pm.isPixMap && !direct && pm.pixelSize > 8)) return false;
    bitmap.width = src.width();
    bitmap.height = src.height();
    bitmap.depth = pm.pixelSize;
    const uint64_t pixels = uint64_t(std::max(bitmap.width, 0)) * std::max(bitmap.height, 0);
    bool draw = bitmap.width > 0 && bitmap.height > 0 && bitmap.width <= kMaxBitmapWidth &&
                pixels <= kMaxPixelsPerPicture - pixels_ && src.top >= pm.bounds.top &&
                src.bottom <= pm.bounds.bottom && pm.bounds.width() <= kMaxBitmapWidth;
    if (!draw) NotDrawn(op);
    if (draw) {
        pixels_ += pixels;
        draw = canvas_.BeginBitmap(bitmap);
    }
    BitmapDecoder rows(r_, pm, canvas_, draw);
    const bool whole = rows.ReadRows(src);
    if (draw) canvas_.EndBitmap();
    return whole;
}

}  // namespace

int Pattern::Coverage() const {
    int n = 0;
    for (uint8_t row : rows) n += __builtin_popcount(row);
    return n;
}

PictInfo ReadPict(const uint8_t *data, size_t size, Canvas &canvas) {
    PictWalk walk(data, size, canvas);
    return walk.Run();
}

const char *OpcodeName(uint16_t op) {
    struct Named {
        uint16_t op;
        const char *name;
    };
    // clang-format off
    static const Named kNames[] = {
        {0x0001, "Clip"}, {0x0005, "TxMode"}, {0x000C, "Origin"}, {0x0010, "TxRatio"},
        {0x001C, "HiliteMode"}, {0x0090, "BitsRect"}, {0x0091, "BitsRgn"},
        {0x0098, "PackBitsRect"}, {0x0099, "PackBitsRgn"}, {0x009A, "DirectBitsRect"},
        {0x009B, "DirectBitsRgn"}, {0x8200, "CompressedQuickTime"},
        {0x8201, "UncompressedQuickTime"},
    };
    // clang-format on
    for (const Named &n : kNames) {
        if (n.op == op) return n.name;
    }
    return "reserved";
}

}  // namespace mwp1::host::pict
