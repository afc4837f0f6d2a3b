#include "host/render/html/html_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "host/render/font_looks.h"
#include "host/render/formatted_sink.h"
#include "host/pict/svg_picture.h"
#include "host/render/html/html_buffer.h"
#include "host/text/mac_roman.h"
#include "host/convert/meanings.h"
#include "host/text/symbol_faces.h"

namespace mwp1::host {
namespace {

// ---- Units and text ------------------------------------------------------------------------

constexpr uint32_t kDefaultHalfPoints = 24;    // the filter's height before any size code
constexpr uint32_t kSingleSpacingPitch = 240;  // twips: automatic single spacing
constexpr double kDefaultTabInterval = 720;    // twips: stops every half inch past the list
constexpr int32_t kDefaultAlignChar = '.';
constexpr int32_t kPaperWidthTwips = 12240;  // US Letter, 8.5 in

// "12", "12.5", "-36": a number of points without trailing zeros.
std::string Pt(double points) {
    char s[32];
    std::snprintf(s, sizeof s, "%.2f", points);
    std::string out = s;
    if (out.find('.') != std::string::npos) {
        while (out.back() == '0') out.pop_back();
        if (out.back() == '.') out.pop_back();
    }
    if (out == "-0") out = "0";
    return out + "pt";
}

// Appends a number in decimal, as std::to_string writes it, without a string of its own.
template <class Out>
void AppendUnsigned(Out &out, unsigned long long value) {
    char digits[20];
    char *end = digits + sizeof digits;
    char *p = end;
    do {
        *--p = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    out += std::string_view(p, static_cast<size_t>(end - p));
}

// Pt(halfPoints / 2.0) without the formatted print: a whole or half point count.
template <class Out>
void AppendHalfPointsPt(Out &out, uint32_t halfPoints) {
    AppendUnsigned(out, halfPoints / 2);
    out += halfPoints % 2 != 0 ? std::string_view(".5pt") : std::string_view("pt");
}

// A whole number of twips is an exact number of hundredths of a point, which "%.2f" prints
// exactly: formatted here without the formatted print (indents, spacing and stops are whole
// twips; only estimated widths are not).
template <class Out>
void AppendTwipsPt(Out &out, double twips) {
    if (twips != std::floor(twips) || std::fabs(twips) >= 1e12) {
        out += Pt(twips / kTwipsPerPoint);
        return;
    }
    const long long hundredths = static_cast<long long>(twips) * 100 / kTwipsPerPoint;
    const unsigned long long magnitude =
        static_cast<unsigned long long>(hundredths < 0 ? -hundredths : hundredths);
    if (hundredths < 0) out += '-';
    AppendUnsigned(out, magnitude / 100);
    const unsigned fraction = static_cast<unsigned>(magnitude % 100);
    if (fraction != 0) {
        out += '.';
        out += static_cast<char>('0' + fraction / 10);
        if (fraction % 10 != 0) out += static_cast<char>('0' + fraction % 10);
    }
    out += std::string_view("pt");
}

std::string TwipsPt(double twips) {
    std::string out;
    AppendTwipsPt(out, twips);
    return out;
}

template <class Out>
void AppendEscaped(Out &out, const std::string &text) {
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
}

// One character of the document as HTML text, read in its face's encoding. Control bytes
// (reachable through the character code) are not allowed in HTML text; they are shown as their
// Control Pictures instead of lost.
void AppendCharacter(std::string &out, uint8_t c, FaceEncoding encoding) {
    const char32_t cp = FaceToUnicode(c, encoding);
    switch (cp) {
    case '&': out += "&amp;"; return;
    case '<': out += "&lt;"; return;
    case '>': out += "&gt;"; return;
    default: break;
    }
    if (cp < 0x20) {
        AppendUtf8(out, 0x2400 + cp);
    } else if (cp == 0x7F) {
        AppendUtf8(out, 0x2421);
    } else {
        AppendUtf8(out, cp);
    }
}

// What a run appends for each byte in each face encoding (the document's ordinary face, Mac
// Roman, and the two symbol faces), and each byte's estimated advance in ems, plain and
// monospaced: made once from AppendCharacter and EmWidth, so that a run of characters is
// appended from tables with the same result as character by character.
struct HtmlText {
    uint8_t length;
    char text[7];
};
constexpr size_t kFaceEncodings = 3;
static_assert(static_cast<size_t>(FaceEncoding::kDingbats) + 1 == kFaceEncodings);
// How the advance of a character is estimated: from its byte in a plain or a monospaced face, or
// as a soft hyphen (nothing) or a hard space (a space's width) wherever it stands.
enum class Advance : uint8_t { kPlain, kMonospace, kSoftHyphen, kHardSpace };
constexpr size_t kAdvances = 4;
struct RunTables {
    HtmlText html[kFaceEncodings][256];
    double em[kAdvances][256];  // [Advance][byte]
};
double EmWidth(uint8_t c, bool monospace);
const RunTables &Tables() {
    static const RunTables tables = [] {
        RunTables t{};
        for (int b = 0; b < 256; ++b) {
            for (size_t e = 0; e < kFaceEncodings; ++e) {
                std::string text;
                AppendCharacter(text, static_cast<uint8_t>(b), static_cast<FaceEncoding>(e));
                t.html[e][b].length = static_cast<uint8_t>(text.size());
                text.copy(t.html[e][b].text, sizeof t.html[e][b].text);
            }
            t.em[static_cast<size_t>(Advance::kPlain)][b] = EmWidth(static_cast<uint8_t>(b), false);
            t.em[static_cast<size_t>(Advance::kMonospace)][b] =
                EmWidth(static_cast<uint8_t>(b), true);
            t.em[static_cast<size_t>(Advance::kSoftHyphen)][b] = 0;
            t.em[static_cast<size_t>(Advance::kHardSpace)][b] = 0.28;
        }
        return t;
    }();
    return tables;
}

// Rough advance of a character in ems, for placing text between tab stops: the page has no
// layout engine, so the width of the text before a tab is estimated.
double EmWidth(uint8_t c, bool monospace) {
    if (monospace) return 0.6;
    if (c == ' ' || c == 'i' || c == 'l' || c == 'j' || c == 't' || c == 'f' || c == 'I' ||
        c == '.' || c == ',' || c == ';' || c == ':' || c == '\'' || c == '!' || c == '|') {
        return 0.28;
    }
    if ((c >= 'A' && c <= 'Z') || c == 'm' || c == 'w') return 0.7;
    return 0.5;
}

// ---- Character and paragraph state -------------------------------------------------------

// The attributes in the order their elements nest, outermost first.
struct AttributeElement {
    uint32_t attribute;
    std::string_view open;
    std::string_view close;
};
constexpr AttributeElement kAttributeElements[] = {
    {kAttrSuperscript, "<sup>", "</sup>"},
    {kAttrSubscript, "<sub>", "</sub>"},
    {kAttrBold, "<b>", "</b>"},
    {kAttrItalic, "<i>", "</i>"},
    {kAttrUnderline, "<u>", "</u>"},
    {kAttrDoubleUnderline, "<u class=\"double\">", "</u>"},
    {kAttrWordUnderline, "<u class=\"word\">", "</u>"},
    {kAttrStrikeOut, "<s>", "</s>"},
    {kAttrOutline, "<span class=\"outline\">", "</span>"},
    {kAttrShadow, "<span class=\"shadow\">", "</span>"},
};

constexpr uint32_t Bit(uint32_t attribute) { return attribute < 32 ? 1u << attribute : 0; }

// The attributes that have an element.
constexpr uint32_t kElementBits = [] {
    uint32_t bits = 0;
    for (const AttributeElement &e : kAttributeElements) bits |= Bit(e.attribute);
    return bits;
}();

struct CharState {
    uint32_t attributes = 0;  // Bit(attribute number) for each attribute on
    uint32_t font = 0;
    uint32_t halfPoints = kDefaultHalfPoints;
    bool operator==(const CharState &o) const {
        return attributes == o.attributes && font == o.font && halfPoints == o.halfPoints;
    }
    bool operator!=(const CharState &o) const { return !(*this == o); }
};

// A font of the font table as runs show it: its class ("f2" ...), whether it is monospaced (for
// the width estimates) and the encoding of its bytes. A font outside the table has no class.
struct Face {
    std::string cls;
    bool monospace = false;
    FaceEncoding encoding = FaceEncoding::kMacRoman;
};

struct ParaState {
    uint32_t alignment = kAlignLeft;
    int32_t left = 0, right = 0, firstLine = 0;  // twips
    uint32_t spacingMode = kSpacingAtLeast;
    uint32_t pitch = kSingleSpacingPitch;  // twips
    std::vector<TabStop> tabs;             // sorted by position
};

// ---- Tab layout ----------------------------------------------------------------------------

// The text of a paragraph between two tabs: its HTML (a view into the paragraph's) and where its
// characters stand among the paragraph's.
struct Segment {
    std::string_view html;
    size_t from = 0, to = 0;
    double before = 0;     // the estimated width of its start written to a spool
    bool spilled = false;  // its HTML starts in the paragraph's spool
};

// The characters from `from` on, up to the next run, have one size and one estimate.
struct AdvanceRun {
    size_t from;
    uint32_t halfPoints;
    Advance advance;
};

// The estimated widths of a paragraph's segments in twips, worked out when the layout asks for
// them: the sum, in order, of each character's advance (its estimate in ems times its size).
class SegmentWidths {
public:
    SegmentWidths(const uint8_t *bytes, const std::vector<AdvanceRun> &runs)
        : bytes_(bytes), runs_(runs) {}

    double Width(const Segment &s) const { return Sum(s, false, 0); }
    // The width of the text before the first `alignChar` (all of it if there is none).
    double WidthBefore(const Segment &s, int32_t alignChar) const {
        return Sum(s, true, alignChar);
    }

private:
    double Sum(const Segment &s, bool stopAtChar, int32_t alignChar) const {
        double w = s.before;  // the sum goes on from the characters before, in the same order
        if (s.from >= s.to) return w;
        // The run of the segment's first character: the last one that starts at or before it
        // (the first run starts with the paragraph's first character).
        auto run = std::upper_bound(runs_.begin(), runs_.end(), s.from,
                                    [](size_t at, const AdvanceRun &r) { return at < r.from; });
        --run;
        for (size_t i = s.from; i < s.to; ++run) {
            const size_t end = run + 1 != runs_.end() ? std::min(s.to, (run + 1)->from) : s.to;
            const double *em = tables_.em[static_cast<size_t>(run->advance)];
            const uint32_t halfPoints = run->halfPoints;
            for (; i < end; ++i) {
                if (stopAtChar && bytes_[i] == alignChar) return w;
                w += em[bytes_[i]] * halfPoints * 10.0;
            }
        }
        return w;
    }

    const uint8_t *bytes_;
    const std::vector<AdvanceRun> &runs_;
    const RunTables &tables_ = Tables();
};

struct ChosenStop {
    int32_t type = kTabLeft;
    int32_t leader = kLeaderNone;
    int32_t alignChar = 0;
    double position = 0;
};

// Where a segment is placed on the line.
struct Placed {
    ChosenStop stop;     // for segments after a tab
    double start = 0;    // the box's left edge, twips from the margin
    double end = 0;      // its right edge
    double textEnd = 0;  // estimated end of its text
    bool wraps = false;  // its text passes the end of the line: written unboxed, to wrap
};

// The stop a tab moves to: the first one to the right of where the text stands; past the list,
// the default stops every half inch. A first line that starts left of the paragraph's left
// indent (a hanging indent, as an indent code after text makes) stops at that indent first, as
// word processors lay it out.
ChosenStop NextStop(const std::vector<TabStop> &tabs, double x, double left) {
    const bool indentFirst = left > x + 1;
    for (const TabStop &t : tabs) {
        if (indentFirst && t.position > left) break;
        if (t.position > x + 1) {
            // A type the host does not know is taken for a left stop.
            const bool known = t.type == kTabCentre || t.type == kTabRight || t.type == kTabAligned;
            return {known ? t.type : kTabLeft, t.leaderChar,
                    t.alignChar ? t.alignChar : kDefaultAlignChar, double(t.position)};
        }
    }
    ChosenStop stop;
    stop.position = (std::floor(x / kDefaultTabInterval) + 1) * kDefaultTabInterval;
    if (indentFirst && left < stop.position) stop.position = left;
    return stop;
}

std::string_view LeadClass(int32_t leader) { return leader == kLeaderDot ? "lead dots" : "lead"; }

// Lays out the segments of a paragraph along its first line and writes them. Every segment but
// the last sits in a box of fixed width whose edges come from the stops, so that columns line
// up whatever the real width of the text; the text is aligned in its box as its stop says.
// The estimates only choose the stops and the edges between a left-aligned text and a right-
// or centre-aligned one. `placed` is storage for the layout, reused from line to line.
//
// A text before a tab that is estimated to pass the end of the line (`lineEnd`, twips from the
// margin) gets no box: a box does not wrap, and its end would stand off the sheet. It is written
// as the paragraph's own text, which wraps to the left indent, and the tabs after it are placed
// from where it is estimated to end on its last line.
void WriteTabbedLine(HtmlBuffer &out, const std::vector<Segment> &segments,
                     const SegmentWidths &widths, const ParaState &p, std::vector<Placed> &placed,
                     double lineEnd, const std::function<void()> &writeSpilled) {
    const size_t n = segments.size();
    placed.assign(n, Placed{});
    const double x0 = double(p.firstLine);  // the first line's indent is measured from the margin
    const double left = double(p.left);
    const auto wrapIfPastTheLine = [&](Placed &here) {
        if (here.textEnd <= lineEnd || lineEnd <= left) return;
        here.wraps = true;
        here.textEnd = std::round(left + std::fmod(here.textEnd - left, lineEnd - left));
    };
    placed[0].start = x0;
    placed[0].textEnd = x0 + widths.Width(segments[0]);
    if (n > 1) wrapIfPastTheLine(placed[0]);
    for (size_t k = 1; k < n; ++k) {
        Placed &here = placed[k];
        Placed &before = placed[k - 1];
        here.stop = NextStop(p.tabs, before.textEnd, left);
        const double a = here.stop.position;
        // Where the text ends matters only to the stop of the next tab: the last segment's
        // width is never needed.
        const bool endMatters = k + 1 < n;
        // A left-aligned box before this one ends where this one starts.
        const bool beforeIsOpen =
            k == 1 || before.stop.type == kTabLeft || before.stop.type == kTabAligned;
        const double floor = before.wraps ? left : beforeIsOpen ? before.start : before.end;
        switch (here.stop.type) {
        case kTabRight:
            here.start = std::clamp(before.textEnd, floor, a);
            here.end = a;
            here.textEnd = a;
            break;
        case kTabCentre: {
            // The box is the text's own width about the stop, so that what follows may start
            // where the centred text ends.
            const double half = widths.Width(segments[k]) / 2;
            // Whole twips: an estimate has no finer edge, and the page's numbers stay short.
            here.start =
                std::round(std::min(std::max(a - half, std::max(floor, before.textEnd)), a));
            here.end = 2 * a - here.start;
            here.textEnd = a + half;
            break;
        }
        case kTabAligned:
            here.start = std::max(floor, a - widths.WidthBefore(segments[k], here.stop.alignChar));
            if (endMatters) here.textEnd = here.start + widths.Width(segments[k]);
            break;
        default:
            here.start = std::max(floor, a);
            if (endMatters) here.textEnd = here.start + widths.Width(segments[k]);
            break;
        }
        if (beforeIsOpen) before.end = here.start;
        if (endMatters && (here.stop.type == kTabLeft || here.stop.type == kTabAligned)) {
            wrapIfPastTheLine(here);
        }
    }

    double cursor = x0;
    for (size_t k = 0; k < n; ++k) {
        const Placed &here = placed[k];
        const bool open = k == 0 || here.stop.type == kTabLeft || here.stop.type == kTabAligned;
        const int32_t leader = k > 0 ? here.stop.leader : kLeaderNone;
        if (k > 0 && placed[k - 1].wraps) cursor = std::min(cursor, here.start);
        if (here.start > cursor + 0.5) {
            out += "<span class=\"tab-gap";
            if (leader == kLeaderDot) out += " dots";
            out += "\" style=\"width:";
            AppendTwipsPt(out, here.start - cursor);
            out += "\"></span>";
        }
        const bool last = k + 1 == n;
        if (here.wraps) {
            out += "<span class=\"tab-text\">";
            if (segments[k].spilled) writeSpilled();
            out += segments[k].html;
            out += "</span>";
            cursor = here.textEnd;
            continue;
        }
        if (last && open) {
            out += "<span class=\"tab-text\">";
            if (segments[k].spilled) writeSpilled();
            out += segments[k].html;
            out += "</span>";
            break;
        }
        out += "<span class=\"tab-box";
        if (!open) out += here.stop.type == kTabRight ? " right" : " centre";
        out += "\" style=\"width:";
        AppendTwipsPt(out, std::max(0.0, here.end - here.start));
        out += "\">";
        if (!open) {
            out += "<span class=\"";
            out += LeadClass(leader);
            out += "\"></span>";
        }
        out += "<span class=\"tab-text\">";
        if (segments[k].spilled) writeSpilled();
        out += segments[k].html;
        out += "</span>";
        if (here.stop.type == kTabCentre && k > 0) out += "<span class=\"lead\"></span>";
        if (open && !last) {
            // The next stop's leader fills the space after this text up to it.
            const int32_t next =
                placed[k + 1].stop.type == kTabLeft || placed[k + 1].stop.type == kTabAligned
                    ? placed[k + 1].stop.leader
                    : kLeaderNone;
            out += "<span class=\"";
            out += LeadClass(next);
            out += "\"></span>";
        }
        out += "</span>";
        cursor = std::max(here.end, here.start);
    }
}

// ---- A paragraph under construction ----------------------------------------------------------

// A paragraph's HTML, segment after segment, and for the tab layout its characters with how each
// one's advance is estimated. The advances themselves are worked out only for a tabbed
// paragraph, when it is written, from the characters and the runs of one size and estimate.
// A body paragraph's HTML moves to a spool of its own once it passes kHeldHtml while it has no
// tab, so that one long paragraph costs no more memory than many short ones: its characters go
// too, their estimated width kept (a tab after them needs it), and its <p> is written, with its
// formatting, at its end. (Text after a tab stays: the layout places it from what follows.)
constexpr size_t kHeldHtml = 1 << 16;

// Writes what the paragraph spooled to the output, after everything given to it before.
using SpoolWriter = std::function<void(HtmlBuffer &out, Spool &spool)>;
// A picture where it stands: its drawing as inline SVG at the document's size, labelled for
// readers that do not show it.
std::string PictureHtml(const PictureInfo &picture, const uint8_t *data, size_t size) {
    const std::string label = "picture " + std::to_string(picture.number) + ": " +
                              std::to_string(picture.widthPoints) + " x " +
                              std::to_string(picture.heightPoints) + " pt";
    return "<span class=\"picture\" role=\"img\" aria-label=\"" + label + "\">" +
           pict::PictToSvg(data, size, picture.widthPoints, picture.heightPoints,
                           "pict" + std::to_string(picture.number) + "-") +
           "</span>";
}

class Paragraph {
public:
    Paragraph() = default;
    explicit Paragraph(SpoolWriter writer) : writer_(std::move(writer)) {}

    bool empty() const { return ends_.empty() && !hasContent_; }

    // A run of characters in one state, its font being `face`, appended from the tables. Word
    // underline leaves the spaces between words bare: the run goes in pieces of spaces and of
    // other characters.
    void Chars(const uint8_t *c, size_t n, const CharState &state, const Face &face) {
        const HtmlText *table = tables_.html[static_cast<size_t>(face.encoding) % kFaceEncodings];
        const Advance advance = face.monospace ? Advance::kMonospace : Advance::kPlain;
        if (!(state.attributes & Bit(kAttrWordUnderline))) {
            Run(c, n, state, face, advance, table);
            return;
        }
        CharState bare = state;
        bare.attributes &= ~Bit(kAttrWordUnderline);
        for (size_t i = 0; i < n;) {
            const bool space = c[i] == ' ';
            size_t j = i + 1;
            while (j < n && (c[j] == ' ') == space) ++j;
            Run(c + i, j - i, space ? bare : state, face, advance, table);
            i = j;
        }
    }

    // Text that is not a document character but takes the place of one: a hard space (which
    // word underline leaves bare too) or a soft hyphen.
    void Entity(std::string_view html, const CharState &state, const Face &face, Advance advance) {
        const bool isSpace = advance == Advance::kHardSpace;
        CharState effective = state;
        if (isSpace) effective.attributes &= ~Bit(kAttrWordUnderline);
        Open(effective, face);
        html_ += html;
        NoteAdvance(advance, effective.halfPoints);
        bytes_ += isSpace ? ' ' : '\0';
        hasContent_ = true;
        Settle();
    }

    // Markup outside any run (a note marker).
    void Inline(std::string_view html) {
        Close();
        html_ += html;
        hasContent_ = true;
        Settle();
    }

    void Tab() {
        Close();
        ends_.push_back({html_.size(), bytes_.size()});
    }

    // Writes the paragraph as one <p> in the formatting `p`, moved by a margin code's shift from
    // the page's margins (twips), and starts a new one.
    // `textWidth`: twips between the page's margins.
    void WriteTo(HtmlBuffer &out, const ParaState &p, int32_t textWidth, int32_t shiftLeft = 0,
                 int32_t shiftRight = 0) {
        Close();
        out += "<p";
        std::string_view cls;
        if (p.spacingMode == kSpacingExact) {
            cls = "exact";
        } else if (p.pitch != kSingleSpacingPitch && p.pitch > 0) {
            cls = "at-least";
        }
        const bool tabbed = !ends_.empty();
        if (!cls.empty() || tabbed) {
            out += " class=\"";
            out += cls;
            if (tabbed) out += cls.empty() ? "tabbed" : " tabbed";
            out += '"';
        }
        WriteStyle(out, p, shiftLeft, shiftRight);
        out += '>';
        if (empty()) {
            out += "<br>";  // an empty paragraph keeps its line
        } else if (!tabbed) {
            if (!spool_.Empty()) writer_(out, spool_);
            out += html_.View(0, html_.size());
        } else {
            WriteTabbedLine(out, Segments(),
                            SegmentWidths(reinterpret_cast<const uint8_t *>(bytes_.data()), runs_),
                            p, placed_, double(textWidth - shiftLeft - shiftRight - p.right),
                            [&] { writer_(out, spool_); });
        }
        out += "</p>\n";
        html_.clear();
        bytes_.clear();
        runs_.clear();
        ends_.clear();
        hasContent_ = false;
        spool_.Clear();
        spooledWidth_ = 0;
    }

private:
    // Where a segment ends in the paragraph's HTML and characters.
    struct End {
        size_t html;
        size_t bytes;
    };
    void Run(const uint8_t *c, size_t n, const CharState &state, const Face &face, Advance advance,
             const HtmlText *table) {
        if (n == 0) return;
        Open(state, face);
        NoteAdvance(advance, state.halfPoints);
        std::memcpy(bytes_.Room(n), c, n);
        bytes_.Commit(n);
        char *start = html_.Room(n * sizeof(HtmlText::text));
        char *out = start;
        for (size_t i = 0; i < n; ++i) {
            const HtmlText &t = table[c[i]];
            if (t.length == 1) {
                *out++ = t.text[0];  // most characters: themselves
            } else {
                std::memcpy(out, t.text, sizeof t.text);
                out += t.length;
            }
        }
        html_.Commit(static_cast<size_t>(out - start));
        hasContent_ = true;
        Settle();
    }

    // Moves the HTML and the characters so far to the spool when they are long and no tab
    // stands in the paragraph yet (see kHeldHtml); only a paragraph with a writer has one.
    void Settle() {
        if (html_.size() < kHeldHtml || !ends_.empty() || !writer_) return;
        Segment start;
        start.before = spooledWidth_;
        start.to = bytes_.size();
        spooledWidth_ =
            SegmentWidths(reinterpret_cast<const uint8_t *>(bytes_.data()), runs_).Width(start);
        spool_.Append(html_.View(0, html_.size()));
        html_.clear();
        bytes_.clear();
        // The characters to come go on in the run in force.
        if (!runs_.empty()) {
            const AdvanceRun last = runs_.back();
            runs_.assign(1, AdvanceRun{0, last.halfPoints, last.advance});
        }
    }

    void NoteAdvance(Advance advance, uint32_t halfPoints) {
        if (!runs_.empty() && runs_.back().advance == advance &&
            runs_.back().halfPoints == halfPoints) {
            return;
        }
        runs_.push_back({bytes_.size(), halfPoints, advance});
    }

    // The alignment, the indents and the line height, as the <p>'s style.
    static void WriteStyle(HtmlBuffer &out, const ParaState &p, int32_t shiftLeft,
                           int32_t shiftRight) {
        const size_t before = out.size();
        out += " style=\"";
        const size_t first = out.size();
        auto item = [&](std::string_view name) {
            if (out.size() != first) out += ';';
            out += name;
        };
        switch (p.alignment) {
        case kAlignCentre: item("text-align:center"); break;
        case kAlignRight: item("text-align:right"); break;
        case kAlignJustified: item("text-align:justify"); break;
        default: break;
        }
        if (p.left + shiftLeft) {
            item("margin-left:");
            AppendTwipsPt(out, p.left + shiftLeft);
        }
        if (p.right + shiftRight) {
            item("margin-right:");
            AppendTwipsPt(out, p.right + shiftRight);
        }
        // The first-line indent is measured from the margin, like the left indent: an indent code
        // sets both to the same value, and "first line moved left" after it makes a hanging
        // indent. CSS measures text-indent from the left margin of the box.
        if (p.firstLine != p.left) {
            item("text-indent:");
            AppendTwipsPt(out, p.firstLine - p.left);
        }
        if (p.spacingMode == kSpacingExact || (p.pitch != kSingleSpacingPitch && p.pitch > 0)) {
            item("line-height:");
            AppendTwipsPt(out, p.pitch);
        }
        if (out.size() == first) {
            out.Truncate(before);
        } else {
            out += '"';
        }
    }

    // The segments of a tabbed paragraph.
    const std::vector<Segment> &Segments() {
        segments_.clear();
        End from{0, 0};
        for (size_t k = 0; k <= ends_.size(); ++k) {
            const End to = k < ends_.size() ? ends_[k] : End{html_.size(), bytes_.size()};
            segments_.push_back({html_.View(from.html, to.html), from.bytes, to.bytes});
            from = to;
        }
        if (!spool_.Empty()) {
            segments_.front().before = spooledWidth_;
            segments_.front().spilled = true;
        }
        return segments_;
    }

    // A run is a face span (font class and size) around the attribute elements: a change of
    // attributes reopens only the elements, a change of face or size the whole run.
    void Open(const CharState &state, const Face &face) {
        if (isOpen_ && open_ == state) return;
        if (isOpen_ && open_.font == state.font && open_.halfPoints == state.halfPoints) {
            CloseAttributes();
        } else {
            Close();
            OpenFace(state, face);
        }
        uint32_t rest = state.attributes & kElementBits;
        for (const AttributeElement &e : kAttributeElements) {
            if (rest == 0) break;
            if (rest & Bit(e.attribute)) {
                html_ += e.open;
                rest &= ~Bit(e.attribute);
            }
        }
        open_ = state;
        isOpen_ = true;
    }

    void OpenFace(const CharState &state, const Face &face) {
        const bool sized = state.halfPoints != kDefaultHalfPoints && state.halfPoints > 0;
        faceOpen_ = !face.cls.empty() || sized;
        if (!faceOpen_) return;
        html_ += "<span";
        if (!face.cls.empty()) {
            html_ += " class=\"";
            html_ += face.cls;
            html_ += '"';
        }
        if (sized) {
            html_ += " style=\"font-size:";
            AppendHalfPointsPt(html_, state.halfPoints);
            html_ += '"';
        }
        html_ += '>';
    }

    // The open run's attribute elements, innermost first.
    void CloseAttributes() {
        uint32_t rest = open_.attributes & kElementBits;
        for (size_t i = std::size(kAttributeElements); rest != 0 && i-- > 0;) {
            const AttributeElement &e = kAttributeElements[i];
            if (rest & Bit(e.attribute)) {
                html_ += e.close;
                rest &= ~Bit(e.attribute);
            }
        }
    }

    void Close() {
        if (!isOpen_) return;
        CloseAttributes();
        if (faceOpen_) html_ += "</span>";
        faceOpen_ = false;
        isOpen_ = false;
    }

    const RunTables &tables_ = Tables();
    HtmlBuffer html_{4096};
    HtmlBuffer bytes_{1024};
    std::vector<AdvanceRun> runs_;
    std::vector<End> ends_;  // of every segment but the last: where its tab stands
    bool hasContent_ = false;
    CharState open_;  // the run open at the end of the HTML, if isOpen_
    bool isOpen_ = false;
    bool faceOpen_ = false;
    // Storage for writing a tabbed paragraph, reused from paragraph to paragraph.
    std::vector<Segment> segments_;
    std::vector<Placed> placed_;
    SpoolWriter writer_;       // the body's: where a spooled start goes
    Spool spool_;              // the start of a long paragraph without a tab
    double spooledWidth_ = 0;  // the estimated width of the spooled characters
};

// ---- The page ------------------------------------------------------------------------------

constexpr const char *kStyle = R"(html{background:#e9e9e6}
body{margin:0;padding:24px 0}
.page{box-sizing:border-box;width:8.5in;min-height:11in;margin:0 auto 24px;background:#fff;color:#111;box-shadow:0 1px 4px rgba(0,0,0,.35);font-family:"New York","Times New Roman",Times,serif;font-size:12pt;display:flex;flex-direction:column}
.page-text{flex:1 0 auto}
.page p{margin:0;white-space:pre-wrap;overflow-wrap:break-word}
.page-header{margin:0 0 12pt;position:running(page-header)}
.page-footer{margin:12pt 0 0;position:running(page-footer)}
.running+.running{margin-top:4pt}
.at-least *{line-height:normal}
.page sup,.page sub,.page sup *,.page sub *{line-height:0}
u.double{text-decoration-style:double}
.outline{color:#fff;-webkit-text-stroke:.05em #111}
.shadow{text-shadow:.08em .08em 0 #9a9a9a}
.outline .shadow,.shadow .outline{text-shadow:.08em .08em 0 #9a9a9a}
.tab-box{display:inline-flex;align-items:baseline;white-space:pre;text-indent:0}
.tab-box>.tab-text{flex:none}
.tab-box>.lead{flex:1 1 0;min-width:0;height:1em}
.tab-gap{display:inline-block;height:1em;text-indent:0}
.dots{background-image:radial-gradient(circle,currentColor .05em,transparent .07em);background-size:.4em .3em;background-repeat:repeat-x;background-position:left bottom}
hr.page-break{border:0;border-top:1px dashed #888;margin:12pt 0;height:0}
sup.note-ref+sup.note-ref::before{content:","}
sup.note-ref a{text-decoration:none;color:#1a4fa0;font-weight:normal;font-style:normal}
aside.footnotes{margin-top:12pt;padding-top:4pt;border-top:1px solid #999}
section.endnotes{margin-top:24pt;border-top:1px solid #999;padding-top:6pt}
section.endnotes h2{font:bold 10pt sans-serif;margin:0 0 6pt;color:#444}
.note{display:flex;gap:8pt;margin:0 0 4pt}
.note-mark{flex:none;min-width:16pt;font:10pt sans-serif;padding-top:2pt}
.note-mark a{color:#1a4fa0;text-decoration:none}
.note-body{flex:1}
.damaged{margin-top:12pt!important;padding:4pt 8pt;border-left:3px solid #b33;background:#fbeeee;font:10pt sans-serif;white-space:normal!important}
@media print{html{background:none}body{padding:0}.page{width:auto;margin:0;padding:0!important;box-shadow:none;break-after:page}.page:last-child{break-after:auto}}
)";

// A page shows a header or footer whose pages include it; the first page is odd.
bool ShowsOn(uint8_t pages, int pageNumber) {
    if (pages & kPagesEvery) return true;
    return (pageNumber % 2 == 1) ? (pages & kPagesOdd) != 0 : (pages & kPagesEven) != 0;
}

// The four headers and footers that can be in force at once, in the order a page shows them.
int SlotOf(const SubdocInfo &info) {
    const int letter = info.letter == 'B' ? 1 : 0;
    return (info.kind == SubdocKind::kFooter ? 2 : 0) + letter;
}

class HtmlRenderer : public DocumentSink {
public:
    HtmlRenderer(std::ostream &out, HtmlOptions options) : out_(out), options_(std::move(options)) {
        NoteFace();
    }

    void OnFontTable(const std::vector<FontEntry> &fonts) override {
        for (const FontEntry &f : fonts) {
            const std::string cls = "f" + std::to_string(f.number);
            Face &face = faces_[f.number];
            face.cls = cls;
            fontCss_ += "." + cls + "{font-family:" + CssFontStack(f.name, f.family) + "}\n";
            face.monospace = LookOfFont(f.name, f.family) == FontLook::kMono;
            face.encoding = EncodingOfFace(f.name);
        }
        NoteFace();
    }

    void OnPageMargins(const PageMargins &margins) override { margins_ = margins; }
    void OnMargins(int32_t left, int32_t right) override {
        bodyShiftLeft_ = left - margins_.leftTwips;
        bodyShiftRight_ = right - margins_.rightTwips;
    }

    void OnChar(uint8_t c) override { OnChars(&c, 1); }
    void OnChars(const uint8_t *c, size_t n) override { Current().Chars(c, n, chars_, *face_); }

    void OnSpecial(uint32_t code) override {
        switch (code) {
        case kSpecialTab: Current().Tab(); break;
        case kSpecialSoftHyphen:
            Current().Entity("&shy;", chars_, *face_, Advance::kSoftHyphen);
            break;
        case kSpecialHardSpace:
            Current().Entity("&nbsp;", chars_, *face_, Advance::kHardSpace);
            break;
        case kSpecialHyphen: {
            const uint8_t hyphen = '-';
            OnChars(&hyphen, 1);
            break;
        }
        case kSpecialHardPage: PageBreak(); break;
        default: break;  // hyphenation cancel and field markers show nothing
        }
    }

    void OnPicture(const PictureInfo &picture, const uint8_t *data, size_t size) override {
        Current().Inline(PictureHtml(picture, data, size));
    }

    void OnParagraphBreak() override {
        if (inNote_) {
            WriteNoteParagraph();
            return;
        }
        OpenPage();
        WriteBodyParagraph();
        FlushBody();
    }

    void OnCharHeight(uint32_t halfPoints) override { chars_.halfPoints = halfPoints; }
    void OnFont(uint32_t number) override {
        chars_.font = number;
        NoteFace();
    }
    void OnAttribute(uint32_t attribute, bool on) override {
        if (on) chars_.attributes |= Bit(attribute);
        else chars_.attributes &= ~Bit(attribute);
    }

    void OnLineSpacing(uint32_t mode, uint32_t pitch) override {
        para_.spacingMode = mode;
        para_.pitch = pitch;
    }
    void OnAlignment(uint32_t value) override { para_.alignment = value; }
    void OnIndents(int32_t l, int32_t r, int32_t f) override {
        para_.left = l;
        para_.right = r;
        para_.firstLine = f;
    }
    void OnTabStops(const std::vector<TabStop> &stops) override {
        para_.tabs = stops;
        std::stable_sort(para_.tabs.begin(), para_.tabs.end(),
                         [](const TabStop &a, const TabStop &b) {
                             return a.position < b.position;
                         });
    }

    void OnSubdocBegin(const SubdocInfo &info) override {
        if (inNote_) EndNote();
        if (info.kind != SubdocKind::kHeader && info.kind != SubdocKind::kFooter) {
            const std::string n = std::to_string(info.number);
            const bool endnote = info.kind == SubdocKind::kEndnote;
            body_.Inline(std::string("<sup class=\"note-ref") + (endnote ? " endnote-ref" : "") +
                         "\"><a href=\"#note-" + n + "\" id=\"ref-" + n + "\" title=\"" +
                         SubdocLabel(info) + "\">" + MarkLabel(info) + "</a></sup>");
        }
        current_ = Note{info, {}};
        inNote_ = true;
    }

    void OnSubdocEnd() override { EndNote(); }

    void OnDamage(const Damage &damage) override { damage_ = damage; }

    void OnDocumentEnd() override {
        if (inNote_) EndNote();
        if (!body_.empty()) {
            OpenPage();
            WriteBodyParagraph();
        }
        if (damage_) {
            OpenPage();
            pending_ += "<p class=\"damaged\" role=\"note\">The document is damaged here: ";
            AppendEscaped(pending_, damage_->reason);
            pending_ += ". The text before this point is complete.</p>\n";
        }
        if (pageCount_ == 0 || !endnotes_.Empty()) OpenPage();
        ClosePage(true);
        if (!headWritten_) WriteHead();
        pending_ += "</main>\n</body>\n</html>\n";
        FlushBody();
        WritePending();
        ended_ = true;
        out_.flush();
    }

    // The conversation ends with OnDocumentEnd; without it, what the body had given the stream
    // by the last paragraph is written all the same.
    ~HtmlRenderer() override {
        if (!ended_ && flushed_ > 0)
            out_.write(pending_.data(), static_cast<std::streamsize>(flushed_));
    }

private:
    struct Note {
        SubdocInfo info;
        std::string html;
    };
    struct Running {
        uint8_t pages = 0;
        std::string label;
        std::string html;
    };

    // What a note's marker and mark show: its number (footnotes and endnotes each count their
    // own; the title and the section tell which), a sub-document of unknown kind its place.
    static std::string MarkLabel(const SubdocInfo &info) {
        if (info.kind == SubdocKind::kFootnote || info.kind == SubdocKind::kEndnote) {
            return std::to_string(info.noteNumber);
        }
        return "*" + std::to_string(info.number);
    }

    Paragraph &Current() { return inNote_ ? note_ : body_; }
    int32_t TextWidth() const {
        return kPaperWidthTwips - margins_.leftTwips - margins_.rightTwips;
    }
    Note &note() { return current_; }

    // The body's paragraphs take the difference of a later margin code from the page's margins
    // as margins of their own.
    void WriteBodyParagraph() {
        body_.WriteTo(pending_, para_, TextWidth(), bodyShiftLeft_, bodyShiftRight_);
    }
    void WriteNoteParagraph() {
        note_.WriteTo(scratch_, para_, TextWidth());
        note().html.append(scratch_.data(), scratch_.size());
        scratch_.clear();
    }

    // The font in force as runs show it, looked up when the font or the table changes.
    void NoteFace() {
        static const Face kNotInTable;
        const auto it = faces_.find(chars_.font);
        face_ = it == faces_.end() ? &kNotInTable : &it->second;
    }

    void PageBreak() {
        if (inNote_) {
            if (!note_.empty()) WriteNoteParagraph();
            note().html += "<hr class=\"page-break\">\n";
            return;
        }
        OpenPage();
        if (!body_.empty()) WriteBodyParagraph();
        ClosePage(false);
        FlushBody();
    }

    void EndNote() {
        if (!inNote_) return;
        if (!note_.empty()) WriteNoteParagraph();
        inNote_ = false;
        Note done = std::move(current_);
        switch (done.info.kind) {
        case SubdocKind::kHeader:
        case SubdocKind::kFooter: {
            // A header or footer is in force from the next page that begins; one that is
            // discontinued takes its slot away.
            std::optional<Running> &slot = running_[SlotOf(done.info)];
            if (done.info.pages == 0) {
                slot.reset();
            } else {
                slot = Running{done.info.pages, SubdocLabel(done.info), std::move(done.html)};
            }
            break;
        }
        case SubdocKind::kEndnote: endnotes_.Append(NoteHtml(done)); break;
        default: footnotes_.Append(NoteHtml(done)); break;
        }
    }

    void WriteRunning(int from, const char *element, const char *cls) {
        std::string inner;
        for (int slot = from; slot < from + 2; ++slot) {
            const std::optional<Running> &r = running_[slot];
            if (!r || !ShowsOn(r->pages, pageCount_)) continue;
            inner += "<div class=\"running\" title=\"" + r->label + "\">\n" + r->html + "</div>\n";
        }
        if (inner.empty()) return;
        pending_ += std::string("<") + element + " class=\"" + cls + "\">\n" + inner + "</" +
                    element + ">\n";
    }

    static std::string NoteHtml(const Note &note) {
        const std::string n = std::to_string(note.info.number);
        return "<div class=\"note\" id=\"note-" + n +
               "\"><div class=\"note-mark\"><a href=\"#ref-" + n + "\" title=\"" +
               SubdocLabel(note.info) + ": back to the text\">" + MarkLabel(note.info) +
               "</a></div><div class=\"note-body\">\n" + note.html + "</div></div>\n";
    }

    // The notes waiting in `notes`, written to the stream after what the body gave it (the
    // head first); the spool is emptied for the next page.
    void WriteNotes(Spool &notes) {
        if (!headWritten_) WriteHead();
        WritePending();
        notes.CopyTo(out_);
        notes.Clear();
    }

    // A page of the document: the sheet, with the headers in force at its top. Opened when its
    // first text is written, so that header codes standing before that text head it.
    void OpenPage() {
        if (pageOpen_) return;
        pageOpen_ = true;
        ++pageCount_;
        pending_ += "<div class=\"page\" id=\"page-" + std::to_string(pageCount_) + "\">\n";
        WriteRunning(0, "header", "page-header");
        pending_ += "<article class=\"page-text\">\n";
    }

    // Its foot: the endnotes on the last page, the footnotes of the page, the footers in force.
    void ClosePage(bool last) {
        if (!pageOpen_) return;
        pageOpen_ = false;
        pending_ += "</article>\n";
        if (last && !endnotes_.Empty()) {
            pending_ += "<section class=\"endnotes\" aria-label=\"Endnotes\">\n<h2>Endnotes</h2>\n";
            WriteNotes(endnotes_);
            pending_ += "</section>\n";
        }
        if (!footnotes_.Empty()) {
            pending_ += "<aside class=\"footnotes\" aria-label=\"Footnotes\">\n";
            WriteNotes(footnotes_);
            pending_ += "</aside>\n";
        }
        WriteRunning(2, "footer", "page-footer");
        pending_ += "</div>\n";
    }

    void WriteHead() {
        std::string head =
            "<!DOCTYPE html>\n<html lang=\"und\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
            "<meta name=\"generator\" content=\"mwp1\">\n";
        for (const auto &[key, value] : options_.meta) {
            head += "<meta name=\"";
            AppendEscaped(head, key);
            head += "\" content=\"";
            AppendEscaped(head, value);
            head += "\">\n";
        }
        head += "<title>";
        AppendEscaped(head, options_.title);
        head += "</title>\n<style>\n";
        head += kStyle;
        // The document's own margins: the sheet's padding on screen, the page's when printed,
        // where a sheet that fits one page fills it so that its footer stands at the foot.
        const std::string margins =
            TwipsPt(margins_.topTwips) + " " + TwipsPt(margins_.rightTwips) + " " +
            TwipsPt(margins_.bottomTwips) + " " + TwipsPt(margins_.leftTwips);
        head += ".page{padding:" + margins + "}\n";
        head +=
            "@page{size:8.5in 11in;margin:" + margins +
            ";@top-center{content:element(page-header)}@bottom-center{content:element(page-footer)}}\n";
        head += "@media print{.page{min-height:calc(11in - " + TwipsPt(margins_.topTwips) + " - " +
                TwipsPt(margins_.bottomTwips) + " - 2pt)}}\n";
        head += fontCss_;
        head += "</style>\n</head>\n<body>\n<main class=\"document\">\n";
        out_ << head;
        headWritten_ = true;
    }

    // The body is given to the stream paragraph by paragraph, the head first, once the font
    // table is known; it is written in batches of kOutputBatch bytes or more, straight from the
    // buffer.
    void FlushBody() {
        if (inNote_) return;
        if (!headWritten_) WriteHead();
        flushed_ = pending_.size();
        if (flushed_ >= kOutputBatch) WritePending();
    }
    void WritePending() {
        out_.write(pending_.data(), static_cast<std::streamsize>(pending_.size()));
        pending_.clear();
        flushed_ = 0;
    }
    static constexpr size_t kOutputBatch = 64 * 1024;

    // The start of a long body paragraph, written where it stands: after what `out` (the body
    // waiting to be written) holds, which goes to the stream first, the head before it.
    void WriteSpooled(HtmlBuffer &out, Spool &spool) {
        if (!headWritten_) WriteHead();
        out_.write(out.data(), static_cast<std::streamsize>(out.size()));
        out.clear();
        flushed_ = 0;
        spool.CopyTo(out_);
    }

    std::ostream &out_;
    HtmlOptions options_;
    std::map<uint32_t, Face> faces_;  // the font table's, by number
    std::string fontCss_;
    PageMargins margins_;
    int32_t bodyShiftLeft_ = 0, bodyShiftRight_ = 0;  // margins in force less the page's
    CharState chars_;
    const Face *face_ = nullptr;  // of chars_.font (NoteFace)
    ParaState para_;
    Paragraph body_{[this](HtmlBuffer &out, Spool &spool) { WriteSpooled(out, spool); }};
    Paragraph note_;
    HtmlBuffer pending_{kOutputBatch + 16 * 1024};  // the body given to the stream, not yet written
    size_t flushed_ = 0;                            // how much of it the stream has been given
    bool ended_ = false;
    HtmlBuffer scratch_;  // a note's paragraph
    Note current_;
    bool inNote_ = false;
    std::optional<Running> running_[4];  // header A, header B, footer A, footer B
    // The notes wait in spools (memory, then a temporary file), however many there are.
    Spool footnotes_;  // of the page being written
    Spool endnotes_;   // of the whole document
    bool pageOpen_ = false;
    int pageCount_ = 0;
    bool headWritten_ = false;
    std::optional<Damage> damage_;
};

}  // namespace

std::string CssFontStack(const std::string &name, uint32_t family) {
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"' || c == '\\' || c == '<' || c == '>' || c == '{' || c == '}' || c == ';')
            continue;
        quoted.push_back(c);
    }
    quoted += "\"";
    std::string stack = quoted;
    switch (LookOfFont(name, family)) {
    case FontLook::kSerif:
        if (name != "Times New Roman") stack += ",\"Times New Roman\"";
        stack += ",Times,serif";
        break;
    case FontLook::kSans:
        if (name != "Geneva") stack += ",Geneva";
        if (name != "Helvetica") stack += ",Helvetica";
        stack += ",Arial,sans-serif";
        break;
    case FontLook::kMono:
        if (name != "Courier New") stack += ",\"Courier New\"";
        stack += ",Courier,monospace";
        break;
    case FontLook::kScript: stack += ",\"Apple Chancery\",\"URW Chancery L\",cursive"; break;
    case FontLook::kSymbol:
        stack +=
            ",\"Noto Sans Symbols\",\"Noto Sans Symbols 2\",\"Segoe UI Symbol\",\"DejaVu Sans\",sans-serif";
        break;
    }
    return stack;
}

std::unique_ptr<DocumentSink> MakeHtmlRenderer(std::ostream &out, const HtmlOptions &options) {
    return std::make_unique<HtmlRenderer>(out, options);
}

}  // namespace mwp1::host
