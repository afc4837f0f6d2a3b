#include "host/html_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

#include "host/font_looks.h"
#include "host/mac_roman.h"
#include "host/meanings.h"
#include "host/symbol_faces.h"

namespace mwp1::host {
namespace {

// ---- Units and text ------------------------------------------------------------------------

constexpr uint32_t kDefaultHalfPoints = 24;   // the filter's height before any size code
constexpr uint32_t kSingleSpacingPitch = 240; // twips: automatic single spacing
constexpr double kDefaultTabInterval = 720;   // twips: stops every half inch past the list
constexpr int32_t kDefaultAlignChar = '.';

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

// Pt(halfPoints / 2.0) without the formatted print: a whole or half point count.
std::string HalfPointsPt(uint32_t halfPoints) {
    return std::to_string(halfPoints / 2) + (halfPoints % 2 != 0 ? ".5pt" : "pt");
}

// A whole number of twips is an exact number of hundredths of a point, which "%.2f" prints
// exactly: formatted here without the formatted print (indents, spacing and stops are whole
// twips; only estimated widths are not).
std::string TwipsPt(double twips) {
    if (twips != std::floor(twips) || std::fabs(twips) >= 1e12) return Pt(twips / kTwipsPerPoint);
    const long long hundredths = static_cast<long long>(twips) * 100 / kTwipsPerPoint;
    const unsigned long long magnitude =
        static_cast<unsigned long long>(hundredths < 0 ? -hundredths : hundredths);
    std::string out = hundredths < 0 ? "-" : "";
    out += std::to_string(magnitude / 100);
    const unsigned fraction = static_cast<unsigned>(magnitude % 100);
    if (fraction != 0) {
        out += '.';
        out += static_cast<char>('0' + fraction / 10);
        if (fraction % 10 != 0) out += static_cast<char>('0' + fraction % 10);
    }
    return out + "pt";
}

void AppendEscaped(std::string &out, const std::string &text) {
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out.push_back(c);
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

// What Char appends for each byte in the document's ordinary face (Mac Roman), and each byte's
// estimated advance in ems, plain and monospaced: made once from AppendCharacter and EmWidth,
// so that a run of characters is appended from tables with the same result.
struct HtmlText {
    uint8_t length;
    char text[7];
};
struct RunTables {
    HtmlText html[256];
    double em[2][256];  // [monospace][byte]
};
double EmWidth(uint8_t c, bool monospace);
const RunTables &Tables() {
    static const RunTables tables = [] {
        RunTables t{};
        for (int b = 0; b < 256; ++b) {
            std::string text;
            AppendCharacter(text, static_cast<uint8_t>(b), FaceEncoding::kMacRoman);
            t.html[b].length = static_cast<uint8_t>(text.size());
            text.copy(t.html[b].text, sizeof t.html[b].text);
            t.em[0][b] = EmWidth(static_cast<uint8_t>(b), false);
            t.em[1][b] = EmWidth(static_cast<uint8_t>(b), true);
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
    const char *open;
    const char *close;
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

uint32_t Bit(uint32_t attribute) { return attribute < 32 ? 1u << attribute : 0; }

struct CharState {
    uint32_t attributes = 0;  // Bit(attribute number) for each attribute on
    uint32_t font = 0;
    uint32_t halfPoints = kDefaultHalfPoints;
    bool operator==(const CharState &o) const {
        return attributes == o.attributes && font == o.font && halfPoints == o.halfPoints;
    }
    bool operator!=(const CharState &o) const { return !(*this == o); }
};

struct ParaState {
    uint32_t alignment = kAlignLeft;
    int32_t left = 0, right = 0, firstLine = 0;  // twips
    // A later margin code moves the margins from the page's: the body's paragraphs take the
    // difference as margins of their own (twips).
    int32_t marginShiftLeft = 0, marginShiftRight = 0;
    uint32_t spacingMode = kSpacingAtLeast;
    uint32_t pitch = kSingleSpacingPitch;        // twips
    std::vector<TabStop> tabs;                   // sorted by position
};

// ---- Tab layout ----------------------------------------------------------------------------

// The text of a paragraph between two tabs: its HTML and, for placing it, the estimated advance
// of each character in twips.
struct Segment {
    std::string html;
    std::string bytes;
    std::vector<double> advances;
    bool hasContent = false;

    double Width() const {
        double w = 0;
        for (double a : advances) w += a;
        return w;
    }
    double WidthBefore(int32_t alignChar) const {
        double w = 0;
        for (size_t i = 0; i < bytes.size(); ++i) {
            if (static_cast<uint8_t>(bytes[i]) == alignChar) return w;
            w += advances[i];
        }
        return w;
    }
};

struct ChosenStop {
    int32_t type = kTabLeft;
    int32_t leader = kLeaderNone;
    int32_t alignChar = 0;
    double position = 0;
};

// The stop a tab moves to: the first one to the right of where the text stands; past the list,
// the default stops every half inch.
ChosenStop NextStop(const std::vector<TabStop> &tabs, double x) {
    for (const TabStop &t : tabs) {
        if (t.position > x + 1) {
            // A type the host does not know is taken for a left stop.
            const bool known = t.type == kTabCentre || t.type == kTabRight || t.type == kTabAligned;
            return {known ? t.type : kTabLeft, t.leaderChar,
                    t.alignChar ? t.alignChar : kDefaultAlignChar, double(t.position)};
        }
    }
    ChosenStop stop;
    stop.position = (std::floor(x / kDefaultTabInterval) + 1) * kDefaultTabInterval;
    return stop;
}

const char *LeadClass(int32_t leader) {
    return leader == kLeaderDot ? "lead dots" : "lead";
}

// Lays out the segments of a paragraph along its first line and writes them. Every segment but
// the last sits in a box of fixed width whose edges come from the stops, so that columns line
// up whatever the real width of the text; the text is aligned in its box as its stop says.
// The estimates only choose the stops and the edges between a left-aligned text and a right-
// or centre-aligned one.
void WriteTabbedLine(std::string &out, const std::vector<Segment> &segments, const ParaState &p) {
    const size_t n = segments.size();
    struct Placed {
        ChosenStop stop;     // for segments after a tab
        double start = 0;    // the box's left edge, twips from the margin
        double end = 0;      // its right edge
        double textEnd = 0;  // estimated end of its text
    };
    std::vector<Placed> placed(n);
    const double x0 = double(p.firstLine);  // the first line's indent is measured from the margin
    placed[0].start = x0;
    placed[0].textEnd = x0 + segments[0].Width();
    for (size_t k = 1; k < n; ++k) {
        Placed &here = placed[k];
        Placed &before = placed[k - 1];
        here.stop = NextStop(p.tabs, before.textEnd);
        const double a = here.stop.position;
        const double w = segments[k].Width();
        // A left-aligned box before this one ends where this one starts.
        const bool beforeIsOpen = k == 1 || before.stop.type == kTabLeft || before.stop.type == kTabAligned;
        const double floor = beforeIsOpen ? before.start : before.end;
        switch (here.stop.type) {
        case kTabRight:
        case kTabCentre:
            here.start = std::clamp(before.textEnd, floor, a);
            here.end = here.stop.type == kTabRight ? a : 2 * a - here.start;
            here.textEnd = here.stop.type == kTabRight ? a : a + w / 2;
            break;
        case kTabAligned:
            here.start = std::max(floor, a - segments[k].WidthBefore(here.stop.alignChar));
            here.textEnd = here.start + w;
            break;
        default:
            here.start = std::max(floor, a);
            here.textEnd = here.start + w;
            break;
        }
        if (beforeIsOpen) before.end = here.start;
    }

    double cursor = x0;
    for (size_t k = 0; k < n; ++k) {
        const Placed &here = placed[k];
        const bool open = k == 0 || here.stop.type == kTabLeft || here.stop.type == kTabAligned;
        const int32_t leader = k > 0 ? here.stop.leader : kLeaderNone;
        if (here.start > cursor + 0.5) {
            out += "<span class=\"tab-gap";
            if (leader == kLeaderDot) out += " dots";
            out += "\" style=\"width:";
            out += TwipsPt(here.start - cursor);
            out += "\"></span>";
        }
        const bool last = k + 1 == n;
        if (last && open) {
            out += "<span class=\"tab-text\">";
            out += segments[k].html;
            out += "</span>";
            break;
        }
        const char *align = !open ? (here.stop.type == kTabRight ? " right" : " centre") : "";
        out += "<span class=\"tab-box";
        out += align;
        out += "\" style=\"width:";
        out += TwipsPt(std::max(0.0, here.end - here.start));
        out += "\">";
        if (!open) {
            out += "<span class=\"";
            out += LeadClass(leader);
            out += "\"></span>";
        }
        out += "<span class=\"tab-text\">";
        out += segments[k].html;
        out += "</span>";
        if (here.stop.type == kTabCentre && k > 0) out += "<span class=\"lead\"></span>";
        if (open && !last) {
            // The next stop's leader fills the space after this text up to it.
            const int32_t next = placed[k + 1].stop.type == kTabLeft ||
                                         placed[k + 1].stop.type == kTabAligned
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

class Paragraph {
public:
    bool empty() const { return segments_.size() == 1 && !segments_[0].hasContent; }

    void Char(uint8_t c, const CharState &state, bool monospace,
              FaceEncoding encoding = FaceEncoding::kMacRoman) {
        CharState effective = state;
        // Word underline leaves the spaces between words bare.
        if (c == ' ') effective.attributes &= ~Bit(kAttrWordUnderline);
        Segment &s = segments_.back();
        Open(effective, s);
        AppendCharacter(s.html, c, encoding);
        s.bytes.push_back(static_cast<char>(c));
        s.advances.push_back(EmWidth(c, monospace) * effective.halfPoints * 10.0);
        s.hasContent = true;
    }

    // A run of characters in one state: what Char does for each, with the markup opened once and
    // the text and advances appended from tables. Word underline (spaces stay bare) and the
    // symbol faces' encodings go character by character.
    void Chars(const uint8_t *c, size_t n, const CharState &state, bool monospace,
               FaceEncoding encoding) {
        if (encoding != FaceEncoding::kMacRoman || (state.attributes & Bit(kAttrWordUnderline))) {
            for (size_t i = 0; i < n; ++i) Char(c[i], state, monospace, encoding);
            return;
        }
        if (n == 0) return;
        const RunTables &tables = Tables();
        Segment &s = segments_.back();
        Open(state, s);
        s.bytes.append(reinterpret_cast<const char *>(c), n);
        const double *em = tables.em[monospace ? 1 : 0];
        // A chunk at a time through buffers on the stack: nothing is zero-filled first.
        constexpr size_t kChunk = 512;
        char text[kChunk * sizeof(HtmlText::text)];
        double advances[kChunk];
        for (size_t done = 0; done < n;) {
            const size_t count = n - done < kChunk ? n - done : kChunk;
            char *out = text;
            for (size_t i = 0; i < count; ++i) {
                const uint8_t byte = c[done + i];
                const HtmlText &t = tables.html[byte];
                if (t.length == 1) {
                    *out++ = t.text[0];  // most characters: themselves
                } else {
                    std::memcpy(out, t.text, sizeof t.text);
                    out += t.length;
                }
                advances[i] = em[byte] * state.halfPoints * 10.0;  // as in Char
            }
            s.html.append(text, static_cast<size_t>(out - text));
            s.advances.insert(s.advances.end(), advances, advances + count);
            done += count;
        }
        s.hasContent = true;
    }

    // Text that is not a document character but takes the place of one: a hard space (which
    // word underline leaves bare too) or a soft hyphen.
    void Entity(const char *html, const CharState &state, bool isSpace, double advance) {
        CharState effective = state;
        if (isSpace) effective.attributes &= ~Bit(kAttrWordUnderline);
        Segment &s = segments_.back();
        Open(effective, s);
        s.html += html;
        s.bytes.push_back(isSpace ? ' ' : '\0');
        s.advances.push_back(advance * effective.halfPoints * 10.0);
        s.hasContent = true;
    }

    // Markup outside any run (a note marker).
    void Inline(const std::string &html) {
        Segment &s = segments_.back();
        Close(s);
        s.html += html;
        s.hasContent = true;
    }

    void Tab() {
        Close(segments_.back());
        segments_.emplace_back();
    }

    // Writes the paragraph as one <p> in the formatting `p` and starts a new one.
    void WriteTo(std::string &out, const ParaState &p) {
        Close(segments_.back());
        out += "<p";
        std::string style;
        std::string cls;
        switch (p.alignment) {
        case kAlignCentre: style += "text-align:center;"; break;
        case kAlignRight: style += "text-align:right;"; break;
        case kAlignJustified: style += "text-align:justify;"; break;
        default: break;
        }
        if (p.left + p.marginShiftLeft) {
            style += "margin-left:" + TwipsPt(p.left + p.marginShiftLeft) + ";";
        }
        if (p.right + p.marginShiftRight) {
            style += "margin-right:" + TwipsPt(p.right + p.marginShiftRight) + ";";
        }
        // The first-line indent is measured from the margin, like the left indent: an indent code
        // sets both to the same value, and "first line moved left" after it makes a hanging
        // indent. CSS measures text-indent from the left margin of the box.
        if (p.firstLine != p.left) style += "text-indent:" + TwipsPt(p.firstLine - p.left) + ";";
        if (p.spacingMode == kSpacingExact) {
            style += "line-height:" + TwipsPt(p.pitch) + ";";
            cls = "exact";
        } else if (p.pitch != kSingleSpacingPitch && p.pitch > 0) {
            style += "line-height:" + TwipsPt(p.pitch) + ";";
            cls = "at-least";
        }
        if (segments_.size() > 1) cls += cls.empty() ? "tabbed" : " tabbed";
        if (!cls.empty()) out += " class=\"" + cls + "\"";
        if (!style.empty()) {
            style.pop_back();
            out += " style=\"" + style + "\"";
        }
        out += ">";
        if (empty()) {
            out += "<br>";  // an empty paragraph keeps its line
        } else if (segments_.size() == 1) {
            out += segments_[0].html;
        } else {
            WriteTabbedLine(out, segments_, p);
        }
        out += "</p>\n";
        // The next paragraph starts with one empty segment, in the first one's storage.
        segments_.resize(1);
        segments_[0].html.clear();
        segments_[0].bytes.clear();
        segments_[0].advances.clear();
        segments_[0].hasContent = false;
    }

    // The font classes that runs refer to ("f2" ...) exist only for fonts of the table.
    std::map<uint32_t, std::string> *fontClasses = nullptr;

private:
    // A run is a face span (font class and size) around the attribute elements: a change of
    // attributes reopens only the elements, a change of face or size the whole run.
    void Open(const CharState &state, Segment &s) {
        if (open_ && *open_ == state) return;
        if (open_ && open_->font == state.font && open_->halfPoints == state.halfPoints) {
            CloseAttributes(s);
        } else {
            Close(s);
            OpenFace(state, s);
        }
        for (const AttributeElement &e : kAttributeElements) {
            if (state.attributes & Bit(e.attribute)) {
                s.html += e.open;
                attributeClosers_.push_back(e.close);
            }
        }
        open_ = state;
    }

    void OpenFace(const CharState &state, Segment &s) {
        const std::string *cls = nullptr;
        if (fontClasses) {
            const auto it = fontClasses->find(state.font);
            if (it != fontClasses->end() && !it->second.empty()) cls = &it->second;
        }
        const bool sized = state.halfPoints != kDefaultHalfPoints && state.halfPoints > 0;
        faceOpen_ = cls != nullptr || sized;
        if (!faceOpen_) return;
        s.html += "<span";
        if (cls != nullptr) {
            s.html += " class=\"";
            s.html += *cls;
            s.html += "\"";
        }
        if (sized) {
            s.html += " style=\"font-size:";
            s.html += HalfPointsPt(state.halfPoints);
            s.html += "\"";
        }
        s.html += ">";
    }

    void CloseAttributes(Segment &s) {
        for (auto it = attributeClosers_.rbegin(); it != attributeClosers_.rend(); ++it) s.html += *it;
        attributeClosers_.clear();
    }

    void Close(Segment &s) {
        if (!open_) return;
        CloseAttributes(s);
        if (faceOpen_) s.html += "</span>";
        faceOpen_ = false;
        open_.reset();
    }

    std::vector<Segment> segments_ = std::vector<Segment>(1);
    std::optional<CharState> open_;
    bool faceOpen_ = false;
    std::vector<const char *> attributeClosers_;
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
        body_.fontClasses = &fontClasses_;
        note_.fontClasses = &fontClasses_;
    }

    void OnFontTable(const std::vector<FontEntry> &fonts) override {
        for (const FontEntry &f : fonts) {
            const std::string cls = "f" + std::to_string(f.number);
            fontClasses_[f.number] = cls;
            fontCss_ += "." + cls + "{font-family:" + CssFontStack(f.name, f.family) + "}\n";
            monospace_[f.number] = LookOfFont(f.name, f.family) == FontLook::kMono;
            encodings_[f.number] = EncodingOfFace(f.name);
        }
    }

    void OnPageMargins(const PageMargins &margins) override { margins_ = margins; }
    void OnMargins(int32_t left, int32_t right) override {
        bodyShiftLeft_ = left - margins_.leftTwips;
        bodyShiftRight_ = right - margins_.rightTwips;
    }

    void OnChar(uint8_t c) override { Current().Char(c, chars_, Monospace(), Encoding()); }
    void OnChars(const uint8_t *c, size_t n) override {
        Current().Chars(c, n, chars_, Monospace(), Encoding());
    }

    void OnSpecial(uint32_t code) override {
        switch (code) {
        case kSpecialTab: Current().Tab(); break;
        case kSpecialSoftHyphen: Current().Entity("&shy;", chars_, false, 0); break;
        case kSpecialHardSpace: Current().Entity("&nbsp;", chars_, true, 0.28); break;
        case kSpecialHyphen: Current().Char('-', chars_, Monospace(), Encoding()); break;
        case kSpecialHardPage: PageBreak(); break;
        default: break;  // hyphenation cancel and field markers show nothing
        }
    }

    void OnParagraphBreak() override {
        if (inNote_) {
            note_.WriteTo(note().html, para_);
            return;
        }
        OpenPage();
        body_.WriteTo(pending_, BodyPara());
        FlushBody();
    }

    void OnCharHeight(uint32_t halfPoints) override { chars_.halfPoints = halfPoints; }
    void OnFont(uint32_t number) override { chars_.font = number; }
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
                         [](const TabStop &a, const TabStop &b) { return a.position < b.position; });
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
            body_.WriteTo(pending_, BodyPara());
        }
        if (damage_) {
            OpenPage();
            pending_ += "<p class=\"damaged\" role=\"note\">The document is damaged here: ";
            AppendEscaped(pending_, damage_->reason);
            pending_ += ". The text before this point is complete.</p>\n";
        }
        if (pageCount_ == 0 || !endnotes_.empty()) OpenPage();
        ClosePage(true);
        if (!headWritten_) WriteHead();
        pending_ += "</main>\n</body>\n</html>\n";
        FlushBody();
        out_.flush();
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
    ParaState BodyPara() const {
        ParaState p = para_;
        p.marginShiftLeft = bodyShiftLeft_;
        p.marginShiftRight = bodyShiftRight_;
        return p;
    }
    Note &note() { return current_; }
    FaceEncoding Encoding() const {
        const auto it = encodings_.find(chars_.font);
        return it == encodings_.end() ? FaceEncoding::kMacRoman : it->second;
    }
    bool Monospace() const {
        const auto it = monospace_.find(chars_.font);
        return it != monospace_.end() && it->second;
    }

    void PageBreak() {
        if (inNote_) {
            if (!note_.empty()) note_.WriteTo(note().html, para_);
            note().html += "<hr class=\"page-break\">\n";
            return;
        }
        OpenPage();
        if (!body_.empty()) body_.WriteTo(pending_, BodyPara());
        ClosePage(false);
        FlushBody();
    }

    void EndNote() {
        if (!inNote_) return;
        if (!note_.empty()) note_.WriteTo(note().html, para_);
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
        case SubdocKind::kEndnote: endnotes_.push_back(std::move(done)); break;
        default: footnotes_.push_back(std::move(done)); break;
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

    static void WriteNotes(std::string &out, const std::vector<Note> &notes) {
        for (const Note &note : notes) {
            const std::string n = std::to_string(note.info.number);
            out += "<div class=\"note\" id=\"note-" + n + "\"><div class=\"note-mark\"><a href=\"#ref-" +
                   n + "\" title=\"" + SubdocLabel(note.info) + ": back to the text\">" +
                   MarkLabel(note.info) + "</a></div><div class=\"note-body\">\n" + note.html +
                   "</div></div>\n";
        }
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
        if (last && !endnotes_.empty()) {
            pending_ += "<section class=\"endnotes\" aria-label=\"Endnotes\">\n<h2>Endnotes</h2>\n";
            WriteNotes(pending_, endnotes_);
            pending_ += "</section>\n";
        }
        if (!footnotes_.empty()) {
            pending_ += "<aside class=\"footnotes\" aria-label=\"Footnotes\">\n";
            WriteNotes(pending_, footnotes_);
            pending_ += "</aside>\n";
            footnotes_.clear();
        }
        WriteRunning(2, "footer", "page-footer");
        pending_ += "</div>\n";
    }

    void WriteHead() {
        std::string head = "<!DOCTYPE html>\n<html lang=\"und\">\n<head>\n<meta charset=\"utf-8\">\n"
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
        const std::string margins = TwipsPt(margins_.topTwips) + " " + TwipsPt(margins_.rightTwips) +
                                    " " + TwipsPt(margins_.bottomTwips) + " " +
                                    TwipsPt(margins_.leftTwips);
        head += ".page{padding:" + margins + "}\n";
        head += "@page{size:8.5in 11in;margin:" + margins +
                ";@top-center{content:element(page-header)}@bottom-center{content:element(page-footer)}}\n";
        head += "@media print{.page{min-height:calc(11in - " + TwipsPt(margins_.topTwips) + " - " +
                TwipsPt(margins_.bottomTwips) + " - 2pt)}}\n";
        head += fontCss_;
        head += "</style>\n</head>\n<body>\n<main class=\"document\">\n";
        out_ << head;
        headWritten_ = true;
    }

    // The body goes out paragraph by paragraph; the head first, once the font table is known.
    void FlushBody() {
        if (inNote_) return;
        if (!headWritten_) WriteHead();
        out_ << pending_;
        pending_.clear();
    }

    std::ostream &out_;
    HtmlOptions options_;
    std::map<uint32_t, std::string> fontClasses_;
    std::map<uint32_t, bool> monospace_;
    std::map<uint32_t, FaceEncoding> encodings_;
    std::string fontCss_;
    PageMargins margins_;
    int32_t bodyShiftLeft_ = 0, bodyShiftRight_ = 0;  // margins in force less the page's
    CharState chars_;
    ParaState para_;
    Paragraph body_, note_;
    std::string pending_;
    Note current_;
    bool inNote_ = false;
    std::optional<Running> running_[4];  // header A, header B, footer A, footer B
    std::vector<Note> footnotes_;        // of the page being written
    std::vector<Note> endnotes_;         // of the whole document
    bool pageOpen_ = false;
    int pageCount_ = 0;
    bool headWritten_ = false;
    std::optional<Damage> damage_;
};

}  // namespace

std::string CssFontStack(const std::string &name, uint32_t family) {
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"' || c == '\\' || c == '<' || c == '>' || c == '{' || c == '}' || c == ';') continue;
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
    case FontLook::kScript:
        stack += ",\"Apple Chancery\",\"URW Chancery L\",cursive";
        break;
    case FontLook::kSymbol:
        stack += ",\"Noto Sans Symbols\",\"Noto Sans Symbols 2\",\"Segoe UI Symbol\",\"DejaVu Sans\",sans-serif";
        break;
    }
    return stack;
}

std::unique_ptr<DocumentSink> MakeHtmlRenderer(std::ostream &out, const HtmlOptions &options) {
    return std::make_unique<HtmlRenderer>(out, options);
}

}  // namespace mwp1::host
