// host/pict: the documents' QuickDraw pictures: read, drawn as SVG, bitmaps as PNG.
//
// A reader of QuickDraw pictures (PICT, versions 1 and 2), as documents embed them: the
// picture's own 16-bit size and frame rectangle first, without the 512-byte header of a PICT
// file on disk.
//
// The reader walks the opcodes in order and tells a Canvas what each drawing opcode draws, with
// the drawing state in force (pen, patterns, colours, text font, size and face). It keeps what
// QuickDraw keeps between opcodes (the pen and text positions, the last rectangle, oval,
// polygon and region for the "same" opcodes) and nothing else: every length comes from the data
// and is checked against it, so no input reads outside the data, loops or allocates without a
// bound. A picture of at most 64 KB (a 16-bit data size) takes at most that many opcodes; its
// bitmaps are decoded row by row, within a fixed budget of pixels per picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace mwp1::host::pict {

struct Point {
    int v = 0;  // vertical, down
    int h = 0;  // horizontal, right
};

struct Rect {
    int top = 0, left = 0, bottom = 0, right = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
};

// An 8 x 8 one-bit pattern, a row a byte, a set bit in the foreground colour.
struct Pattern {
    uint8_t rows[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    // The share of set bits, 0 to 64: what a pattern looks like from afar.
    int Coverage() const;
};

// What QuickDraw keeps between opcodes and draws with.
struct DrawState {
    Point penSize{1, 1};
    Pattern penPattern;        // black
    Pattern fillPattern;       // black
    Pattern backPattern{{0}};  // white
    int penMode = 8;           // patCopy
    Rgb foreground{0, 0, 0};
    Rgb background{255, 255, 255};
    Point ovalSize;  // the corner ovals of rounded rectangles
    // Text.
    int fontNumber = 0;
    std::string fontName;  // from the font name opcode, for fontNumber; "" when none gave one
    int textSize = 12;     // points; 0 the system's size
    int textFace = 0;      // bits: 1 bold, 2 italic, 4 underline, 8 outline, 16 shadow,
                           //       32 condense, 64 extend
};

enum class ShapeKind { kRect, kRoundRect, kOval, kArc, kPolygon, kRegion };
// What a shape opcode does with it: frame its outline with the pen, paint it with the pen's
// pattern, erase it to the background, invert it, or fill it with the fill pattern.
enum class Verb { kFrame, kPaint, kErase, kInvert, kFill };

struct Shape {
    ShapeKind kind = ShapeKind::kRect;
    Verb verb = Verb::kFrame;
    Rect bounds;
    int startAngle = 0;  // arcs: degrees clockwise from twelve o'clock
    int arcAngle = 0;
    const std::vector<Point> *points = nullptr;  // polygons: the vertices in order
    const std::vector<Rect> *rects = nullptr;    // regions: the rectangles that make them up
};

// A bitmap opcode's picture: its rows follow, top to bottom, as RGB.
struct Bitmap {
    uint16_t opcode = 0;
    int width = 0;   // of the source rectangle, the rows' length
    int height = 0;  // rows
    Rect destination;
    int depth = 1;  // bits a pixel: 1 to 8 indexed, 16 or 32 direct
};

// What the reader tells. Every method has an empty default.
class Canvas {
public:
    virtual ~Canvas() = default;
    virtual void Line(const DrawState & /*state*/, Point /*from*/, Point /*to*/) {}
    virtual void DrawShape(const DrawState & /*state*/, const Shape & /*shape*/) {}
    // Mac Roman text, drawn from the baseline point `at`.
    virtual void Text(const DrawState & /*state*/, Point /*at*/, const std::string & /*text*/) {}
    // A bitmap: false skips its rows. Rows come as width x 3 bytes, height of them, then
    // EndBitmap (also when the data ends early: the missing rows are white).
    virtual bool BeginBitmap(const Bitmap & /*bitmap*/) { return false; }
    virtual void BitmapRow(const uint8_t * /*rgb*/) {}
    virtual void EndBitmap() {}
};

// The picture as a whole.
struct PictInfo {
    bool ok = false;    // read to its end opcode
    std::string error;  // why not: "opcode 0x0090 at offset 42: the data ends inside it"
    int version = 0;    // 1 or 2; 0 when the data holds no version opcode where one belongs
    Rect frame;         // the picture's frame, in its own coordinates (72 a inch)
    uint32_t opcodes = 0;
    // Opcodes read but not drawn (clipping, comments, transfer modes, reserved ones, bitmaps
    // past the budget), each once, in the order first met; at most kMaxNotDrawn.
    std::vector<uint16_t> notDrawn;
};

// The budget of one picture: bitmaps whose pixels would pass it, counted over the picture, are
// passed over (and told as not drawn).
constexpr uint64_t kMaxPixelsPerPicture = 4u << 20;
constexpr int kMaxBitmapWidth = 8192;
constexpr size_t kMaxNotDrawn = 32;

// The 512 bytes that a PICT file on disk carries before the picture (all zeros when written).
constexpr size_t kPictFileHeaderBytes = 512;

PictInfo ReadPict(const uint8_t *data, size_t size, Canvas &canvas);

// The name of an opcode, for messages and comments ("PackBitsRect"); "reserved" for others.
const char *OpcodeName(uint16_t opcode);

}  // namespace mwp1::host::pict
