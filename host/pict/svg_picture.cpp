/*
 * Turns a picture into one SVG element. PictToSvg hands an SvgCanvas to ReadPict, whose calls
 * append elements to a body string in drawing order, so later shapes cover earlier ones. Patterns
 * met on the way go to a separate string of definitions, and bitmaps pass through a PngWriter into
 * data URLs. Only after the read are the frame, the notes, the definitions and the body joined,
 * because the first three are not known until then.
 */
#include "host/pict/svg_picture.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

#include "host/text/mac_roman.h"
#include "host/pict/png_writer.h"
#include "host/text/xml_escape.h"

namespace mwp1::host::pict {
namespace {

std::string Colour(Rgb c) {
    char s[8];
    std::snprintf(s, sizeof s, "#%02x%02x%02x", c.r, c.g, c.b);
    return s;
}

// Rounds to two decimals and drops what carries nothing: 12.50 becomes 12.5 and 100.00 becomes
// 100. The point stops the trimming, so zeros of the whole part stay. Tiny negative values would
// print as -0 and become 0.
std::string Number(double v) {
    char s[32];
    std::snprintf(s, sizeof s, "%.2f", v);
    std::string t = s;
    while (!t.empty() && t.back() == '0') t.pop_back();
    if (!t.empty() && t.back() == '.') t.pop_back();
    return t == "-0" ? "0" : t;
}

// The names of QuickDraw's classic font numbers, and what the browser has like them.
std::string FontFamily(const DrawState &s) {
    // A name given by the picture wins over the number. Number 4 alone gives 'Monaco',monospace;
    // an unknown number without a name gives just sans-serif.
    std::string name = s.fontName;
    if (name.empty()) {
        switch (s.fontNumber) {
        case 0: name = "Chicago"; break;
        case 1:
        case 3: name = "Geneva"; break;
        case 2: name = "New York"; break;
        case 4: name = "Monaco"; break;
        case 20: name = "Times"; break;
        case 21: name = "Helvetica"; break;
        case 22: name = "Courier"; break;
        case 23: name = "Symbol"; break;
        default: break;
        }
    }
    std::string utf8;
    for (char c : name) AppendMacRoman(utf8, static_cast<uint8_t>(c));
    const bool mono = name == "Monaco" || name == "Courier";
    const bool serif = name == "New York" || name == "Times";
    std::string family;
    if (!utf8.empty()) {
        family = "'";
        // An apostrophe would close the quoted family name early, so it becomes a space.
        for (char c : utf8) family += (c == '\'' ? ' ' : c);
        family += "',";
    }
    return family + (mono ? "monospace" : serif ? "serif" : "sans-serif");
}

// Holds references to the two output strings, which must outlive it. The prefix goes in front of
// pattern ids, so that several SVGs in one page can keep theirs apart.
class SvgCanvas : public Canvas {
public:
    SvgCanvas(std::string &body, std::string &defs, const std::string &prefix)
        : body_(body), defs_(defs), prefix_(prefix) {}

    void Line(const DrawState &s, Point from, Point to) override {
        // The pen hangs below and to the right of the line it draws.
        const double dx = s.penSize.h / 2.0, dy = s.penSize.v / 2.0;
        if (s.penSize.h <= 0 || s.penSize.v <= 0) return;
        // The stroke is centred on the path, so the path runs through the middle of the pen: with
        // a 1 x 1 pen, a start at h 20, v 10 becomes 20.5, 10.5. Square caps extend it by half the
        // stroke width at both ends, which covers the pen's whole square there.
        body_ += "<line x1=\"" + Number(from.h + dx) + "\" y1=\"" + Number(from.v + dy) +
                 "\" x2=\"" + Number(to.h + dx) + "\" y2=\"" + Number(to.v + dy) + "\" stroke=\"" +
                 Paint(s.penPattern, s.foreground, s.background) + "\" stroke-width=\"" +
                 Number(std::max(s.penSize.h, s.penSize.v)) + "\" stroke-linecap=\"square\"/>";
    }

    // The verb picks the paint and whether it strokes or fills; the kind then picks the element. A
    // pen with no width or height frames nothing, but the other verbs still draw.
    void DrawShape(const DrawState &s, const Shape &shape) override {
        const bool frame = shape.verb == Verb::kFrame;
        if (frame && (s.penSize.h <= 0 || s.penSize.v <= 0)) return;
        std::string paint;
        switch (shape.verb) {
        case Verb::kFrame:
        case Verb::kPaint: paint = Paint(s.penPattern, s.foreground, s.background); break;
        case Verb::kFill: paint = Paint(s.fillPattern, s.foreground, s.background); break;
        // Both colours are the background, so the result is flat whatever the pattern's bits.
        case Verb::kErase: paint = Paint(s.backPattern, s.background, s.background); break;
        // White in difference mode leaves 255 minus what lies beneath, channel by channel: 0x20
        // turns into 0xDF.
        case Verb::kInvert: paint = "#ffffff"; break;
        }
        // A frame lies inside the shape's bounds: its stroke is inset by half the pen.
        const double inset = frame ? std::max(s.penSize.h, s.penSize.v) / 2.0 : 0;
        std::string style = frame ? "fill=\"none\" stroke=\"" + paint + "\" stroke-width=\"" +
                                        Number(inset * 2) + "\""
                                  : "fill=\"" + paint + "\"";
        if (shape.verb == Verb::kInvert) style += " style=\"mix-blend-mode:difference\"";
        const Rect &b = shape.bounds;
        // With a pen of 2 and bounds from 10 to 30, the inset is 1: x is 11, the width 18, and the
        // stroke covers exactly 10 to 30.
        const double x = b.left + inset, y = b.top + inset;
        // A pen thicker than the shape would make the size negative, which SVG does not allow.
        const double w = std::max(0.0, b.width() - 2 * inset);
        const double h = std::max(0.0, b.height() - 2 * inset);
        switch (shape.kind) {
        case ShapeKind::kRect:
            body_ += "<rect x=\"" + Number(x) + "\" y=\"" + Number(y) + "\" width=\"" + Number(w) +
                     "\" height=\"" + Number(h) + "\" " + style + "/>";
            break;
        case ShapeKind::kRoundRect:
            body_ += "<rect x=\"" + Number(x) + "\" y=\"" + Number(y) + "\" width=\"" + Number(w) +
                     "\" height=\"" + Number(h) + "\" rx=\"" + Number(s.ovalSize.h / 2.0) +
                     "\" ry=\"" + Number(s.ovalSize.v / 2.0) + "\" " + style + "/>";
            break;
        case ShapeKind::kOval:
            body_ += "<ellipse cx=\"" + Number(x + w / 2) + "\" cy=\"" + Number(y + h / 2) +
                     "\" rx=\"" + Number(w / 2) + "\" ry=\"" + Number(h / 2) + "\" " + style + "/>";
            break;
        case ShapeKind::kArc: Arc(shape, x, y, w, h, frame, style); break;
        case ShapeKind::kPolygon: Polygon(shape, frame, style); break;
        case ShapeKind::kRegion: Region(shape, style); break;
        }
    }

    void Text(const DrawState &s, Point at, const std::string &text) override {
        std::string utf8;
        for (char c : text) AppendMacRoman(utf8, static_cast<uint8_t>(c));
        body_ += "<text x=\"" + Number(at.h) + "\" y=\"" + Number(at.v) + "\" font-family=\"";
        // The font's name comes from the file: escaped, so that it stays inside the attribute.
        AppendXmlText(body_, FontFamily(s), XmlQuotes::kDouble);
        // The size has no unit, so it counts in the viewBox's units and the text scales with the
        // rest of the picture. Size 0, the system's size, is drawn as 12.
        body_ += "\" font-size=\"" + Number(s.textSize > 0 ? s.textSize : 12) + "\" fill=\"" +
                 Colour(s.foreground) + "\"";
        if (s.textFace & 1) body_ += " font-weight=\"bold\"";
        if (s.textFace & 2) body_ += " font-style=\"italic\"";
        if (s.textFace & 4) body_ += " text-decoration=\"underline\"";
        // Outlined letters keep only their contour: the fill is made transparent, not white, so
        // what lies behind shows through.
        if (s.textFace & 8) body_ += " stroke=\"" + Colour(s.foreground) + "\" fill-opacity=\"0\"";
        if (s.textFace & 32) body_ += " font-stretch=\"condensed\"";
        if (s.textFace & 64) body_ += " font-stretch=\"expanded\"";
        // Without this, runs of spaces would collapse and shift the text after them.
        body_ += " xml:space=\"preserve\">";
        AppendXmlText(body_, utf8, XmlQuotes::kDouble);
        body_ += "</text>";
    }

    // The writer appends to png_, so that string is emptied first and must not be touched until
    // EndBitmap. Returning true asks for the rows.
    bool BeginBitmap(const Bitmap &bitmap) override {
        bitmap_ = bitmap;
        png_.clear();
        writer_ = std::make_unique<PngWriter>(png_, bitmap.width, bitmap.height);
        return true;
    }
    void BitmapRow(const uint8_t *rgb) override { writer_->Row(rgb); }
    // Finish has to run before the bytes are encoded, as it completes the PNG and whitens rows
    // that never came.
    void EndBitmap() override {
        writer_->Finish();
        writer_.reset();
        const Rect &d = bitmap_.destination;
        // The destination may differ in size and proportion from the source, so the image is
        // stretched to fill it, with hard pixel edges.
        body_ += "<image x=\"" + Number(d.left) + "\" y=\"" + Number(d.top) + "\" width=\"" +
                 Number(d.width()) + "\" height=\"" + Number(d.height()) +
                 "\" preserveAspectRatio=\"none\" style=\"image-rendering:pixelated\" "
                 "xlink:href=\"data:image/png;base64," +
                 Base64(png_) + "\"/>";
        png_.clear();
        png_.shrink_to_fit();
    }

private:
    // A solid pattern is its colour; any other an SVG pattern of its 64 bits, made once.
    std::string Paint(const Pattern &p, Rgb on, Rgb off) {
        const int coverage = p.Coverage();
        if (coverage == 64) return Colour(on);
        if (coverage == 0) return Colour(off);
        // The key is the eight raw rows plus both colours, since the same bits in other colours
        // need a definition of their own.
        std::string key(reinterpret_cast<const char *>(p.rows), 8);
        key += Colour(on) + Colour(off);
        auto it = patterns_.find(key);
        if (it == patterns_.end()) {
            const std::string id = prefix_ + "pat" + std::to_string(patterns_.size() + 1);
            it = patterns_.emplace(key, id).first;
            // In user space the tiles start from the coordinate origin, not from each shape, so
            // the pattern runs on unbroken across neighbouring shapes.
            defs_ += "<pattern id=\"" + id +
                     "\" width=\"8\" height=\"8\" patternUnits=\"userSpaceOnUse\"><rect "
                     "width=\"8\" height=\"8\" fill=\"" +
                     Colour(off) + "\"/><path fill=\"" + Colour(on) + "\" d=\"";
            for (int y = 0; y < 8; ++y) {
                for (int x = 0; x < 8; ++x) {
                    // The highest bit is the leftmost pixel: a row of 0xAA sets x at 0, 2, 4 and
                    // 6. Each set bit becomes a unit square in the path.
                    if (p.rows[y] & (0x80 >> x)) {
                        defs_ += "M" + std::to_string(x) + " " + std::to_string(y) + "h1v1h-1z";
                    }
                }
            }
            defs_ += "\"/></pattern>";
        }
        return "url(#" + it->second + ")";
    }

    void Arc(const Shape &shape, double x, double y, double w, double h, bool frame,
             const std::string &style) {
        // QuickDraw's angles: degrees clockwise from twelve o'clock.
        const double cx = x + w / 2, cy = y + h / 2, rx = w / 2, ry = h / 2;
        int sweep = shape.arcAngle;
        if (sweep == 0) return;
        // A full turn would end where it starts, and SVG draws no arc between equal points; 359
        // degrees keeps them apart.
        if (sweep >= 360 || sweep <= -360) sweep = sweep > 0 ? 359 : -359;
        const double a0 = shape.startAngle * M_PI / 180,
                     a1 = (shape.startAngle + sweep) * M_PI / 180;
        // Sine gives x and minus cosine gives y because angles start at the top and y grows
        // downward. In a 100 x 100 box at the origin, a painted arc from 0 through 90 gives M50
        // 50L50 0A50 50 0 0 1 100 50Z.
        const double x0 = cx + rx * std::sin(a0), y0 = cy - ry * std::cos(a0);
        const double x1 = cx + rx * std::sin(a1), y1 = cy - ry * std::cos(a1);
        const bool large = std::abs(sweep) > 180;
        const bool clockwise = sweep > 0;
        // A filled arc is a wedge, so it starts at the centre and is closed; a frame is the curve
        // alone, without the radii.
        std::string d = frame ? "M" : "M" + Number(cx) + " " + Number(cy) + "L";
        d += Number(x0) + " " + Number(y0) + "A" + Number(rx) + " " + Number(ry) + " 0 " +
             (large ? "1 " : "0 ") + (clockwise ? "1 " : "0 ") + Number(x1) + " " + Number(y1);
        if (!frame) d += "Z";
        body_ += "<path d=\"" + d + "\" " + style + "/>";
    }

    void Polygon(const Shape &shape, bool frame, const std::string &style) {
        if (!shape.points || shape.points->empty()) return;
        std::string pts;
        // A framed polygon's pen hangs below and to the right of each edge, as a line's does.
        for (const Point &p : *shape.points) {
            if (!pts.empty()) pts.push_back(' ');
            pts += Number(p.h + (frame ? 0.5 : 0)) + "," + Number(p.v + (frame ? 0.5 : 0));
        }
        // A polyline stays open, so a frame is closed only if the last vertex repeats the first; a
        // polygon closes itself.
        body_ += std::string(frame ? "<polyline" : "<polygon") + " points=\"" + pts + "\" " +
                 style + "/>";
    }

    // Puts the rectangles into one path as closed subpaths, so the style applies to the region
    // once. Left 1, top 2, right 4, bottom 5 gives M1 2H4V5H1Z.
    void Region(const Shape &shape, const std::string &style) {
        if (!shape.rects || shape.rects->empty()) return;
        std::string d;
        for (const Rect &r : *shape.rects) {
            d += "M" + std::to_string(r.left) + " " + std::to_string(r.top) + "H" +
                 std::to_string(r.right) + "V" + std::to_string(r.bottom) + "H" +
                 std::to_string(r.left) + "Z";
        }
        body_ += "<path d=\"" + d + "\" " + style + "/>";
    }

    std::string &body_;
    std::string &defs_;
    std::string prefix_;
    std::map<std::string, std::string> patterns_;
    Bitmap bitmap_;
    std::string png_;
    // Set only between BeginBitmap and EndBitmap; BitmapRow uses it unchecked and relies on that
    // order.
    std::unique_ptr<PngWriter> writer_;
};

}  // namespace

// Lists the opcodes passed over, then the read error after a semicolon; empty when there is
// neither. The final loop searches again from the replaced spot, so a run such as "---" ends as "-
// - -".
std::string NotDrawnNote(const PictInfo &info) {
    std::string note;
    for (uint16_t op : info.notDrawn) {
        char s[48];
        std::snprintf(s, sizeof s, "%s (0x%04X)", OpcodeName(op), op);
        note += (note.empty() ? "not drawn: " : ", ") + std::string(s);
    }
    if (!info.ok) note += (note.empty() ? "" : "; ") + info.error;
    // A comment must not hold "--".
    for (size_t i = 0; (i = note.find("--", i)) != std::string::npos;) note.replace(i, 2, "- -");
    return note;
}

std::string PictToSvg(const uint8_t *data, size_t size, int widthPt, int heightPt,
                      const std::string &idPrefix, PictInfo *infoOut) {
    std::string body, defs;
    SvgCanvas canvas(body, defs, idPrefix);
    const PictInfo info = ReadPict(data, size, canvas);
    const Rect &f = info.frame;
    // The size in points is the caller's and the viewBox is the picture's frame, so the drawing is
    // stretched to fit: a 144 x 72 frame shown at 72 x 36 points is halved. An empty or inverted
    // frame gets a side of 1, because a viewBox of zero size draws nothing.
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" "
                      "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"" +
                      std::to_string(widthPt) + "pt\" height=\"" + std::to_string(heightPt) +
                      "pt\" viewBox=\"" + std::to_string(f.left) + " " + std::to_string(f.top) +
                      " " + std::to_string(std::max(f.width(), 1)) + " " +
                      std::to_string(std::max(f.height(), 1)) +
                      "\" preserveAspectRatio=\"none\" overflow=\"hidden\">";
    const std::string note = NotDrawnNote(info);
    if (!note.empty()) svg += "<!-- " + note + " -->";
    if (!defs.empty()) svg += "<defs>" + defs + "</defs>";
    svg += body + "</svg>";
    // The SVG is returned even when the read failed, with what was drawn up to then; a caller that
    // needs to know passes infoOut and checks ok.
    if (infoOut) *infoOut = info;
    return svg;
}

}  // namespace mwp1::host::pict
