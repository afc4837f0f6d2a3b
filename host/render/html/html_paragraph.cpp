#include "host/render/html/html_paragraph.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "host/render/html/css_lengths.h"

namespace mwp1::host::html {
namespace {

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

// The attributes that have an element.
constexpr uint32_t kElementBits = [] {
    uint32_t bits = 0;
    for (const AttributeElement &e : kAttributeElements) bits |= Bit(e.attribute);
    return bits;
}();

// ---- The <p> and its style -------------------------------------------------------------------

// A paragraph's class: its line spacing when it is not automatic single spacing, and whether
// its text is laid out by tabs.
void WriteClass(HtmlBuffer &out, const ParaState &p, bool tabbed) {
    std::string_view cls;
    if (p.spacingMode == kSpacingExact) {
        cls = "exact";
    } else if (p.pitch != kSingleSpacingPitch && p.pitch > 0) {
        cls = "at-least";
    }
    if (cls.empty() && !tabbed) return;
    out += " class=\"";
    out += cls;
    if (tabbed) out += cls.empty() ? "tabbed" : " tabbed";
    out += '"';
}

std::string_view AlignmentCss(uint32_t alignment) {
    switch (alignment) {
    case kAlignCentre: return "text-align:center";
    case kAlignRight: return "text-align:right";
    case kAlignJustified: return "text-align:justify";
    default: return {};
    }
}

// The items of a style attribute, separated by semicolons; no attribute at all when it has none.
class StyleAttribute {
public:
    explicit StyleAttribute(HtmlBuffer &out) : out_(out), before_(out.size()) {
        out_ += " style=\"";
        first_ = out_.size();
    }
    HtmlBuffer &Item(std::string_view name) {
        if (out_.size() != first_) out_ += ';';
        out_ += name;
        return out_;
    }
    void Finish() {
        if (out_.size() == first_) {
            out_.Truncate(before_);
        } else {
            out_ += '"';
        }
    }

private:
    HtmlBuffer &out_;
    size_t before_;
    size_t first_ = 0;
};

// The alignment, the indents and the line height, as the <p>'s style.
void WriteStyle(HtmlBuffer &out, const ParaState &p, int32_t shiftLeft, int32_t shiftRight) {
    StyleAttribute style(out);
    const std::string_view alignment = AlignmentCss(p.alignment);
    if (!alignment.empty()) style.Item(alignment);
    if (p.left + shiftLeft) AppendTwipsPt(style.Item("margin-left:"), p.left + shiftLeft);
    if (p.right + shiftRight) AppendTwipsPt(style.Item("margin-right:"), p.right + shiftRight);
    // The first-line indent is measured from the margin, like the left indent: an indent code
    // sets both to the same value, and "first line moved left" after it makes a hanging
    // indent. CSS measures text-indent from the left margin of the box.
    if (p.firstLine != p.left) AppendTwipsPt(style.Item("text-indent:"), p.firstLine - p.left);
    if (p.spacingMode == kSpacingExact || (p.pitch != kSingleSpacingPitch && p.pitch > 0)) {
        AppendTwipsPt(style.Item("line-height:"), p.pitch);
    }
    style.Finish();
}

// ---- Writing a tabbed line -------------------------------------------------------------------

std::string_view LeadClass(int32_t leader) { return leader == kLeaderDot ? "lead dots" : "lead"; }

void WriteLead(HtmlBuffer &out, int32_t leader) {
    out += "<span class=\"";
    out += LeadClass(leader);
    out += "\"></span>";
}

// The empty space from where the line stands to a box's start, dotted when the stop has a dot
// leader.
void WriteGap(HtmlBuffer &out, double width, int32_t leader) {
    out += "<span class=\"tab-gap";
    if (leader == kLeaderDot) out += " dots";
    out += "\" style=\"width:";
    AppendTwipsPt(out, width);
    out += "\"></span>";
}

// The placed segments of a line and their HTML, written in order.
struct TabbedLineWriter {
    HtmlBuffer &out;
    const std::vector<std::string_view> &html;
    const std::vector<Placed> &placed;
    const std::function<void()> &writeSpilled;  // the start of the first segment, when spooled
    bool spilled;

    void Text(size_t k) const {
        out += "<span class=\"tab-text\">";
        if (k == 0 && spilled) writeSpilled();
        out += html[k];
        out += "</span>";
    }

    // A box of fixed width from its stop, its text aligned in it as the stop says; the leader
    // of the stop fills the rest (before a right or centred text, after a left one up to the
    // next stop).
    void Box(size_t k, bool open, int32_t leader) const {
        const Placed &here = placed[k];
        out += "<span class=\"tab-box";
        if (!open) out += here.stop.type == kTabRight ? " right" : " centre";
        out += "\" style=\"width:";
        AppendTwipsPt(out, std::max(0.0, here.end - here.start));
        out += "\">";
        if (!open) WriteLead(out, leader);
        Text(k);
        if (here.stop.type == kTabCentre && k > 0) out += "<span class=\"lead\"></span>";
        if (open && k + 1 < placed.size()) {
            const Placed &next = placed[k + 1];
            WriteLead(out, IsOpenStop(next.stop.type) ? next.stop.leader : kLeaderNone);
        }
        out += "</span>";
    }

    // `cursor`: where the line is estimated to stand, twips from the margin.
    void Write(double cursor) const {
        const size_t n = placed.size();
        for (size_t k = 0; k < n; ++k) {
            const Placed &here = placed[k];
            const bool open = k == 0 || IsOpenStop(here.stop.type);
            const int32_t leader = k > 0 ? here.stop.leader : kLeaderNone;
            if (k > 0 && placed[k - 1].wraps) cursor = std::min(cursor, here.start);
            if (here.start > cursor + 0.5) WriteGap(out, here.start - cursor, leader);
            if (here.wraps) {
                Text(k);
                cursor = here.textEnd;
            } else if (k + 1 == n && open) {
                Text(k);  // the last text, left-aligned: it takes the rest of the line
            } else {
                Box(k, open, leader);
                cursor = std::max(here.end, here.start);
            }
        }
    }
};

}  // namespace

// ---- Building --------------------------------------------------------------------------------

// Word underline leaves the spaces between words bare: the run goes in pieces of spaces and of
// other characters.
void Paragraph::Chars(const uint8_t *c, size_t n, const CharState &state, const Face &face) {
    const HtmlText *table = texts_[static_cast<size_t>(face.encoding) % std::size(texts_)];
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

void Paragraph::Entity(std::string_view html, const CharState &state, const Face &face,
                       Advance advance) {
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

void Paragraph::Inline(std::string_view html) {
    Close();
    html_ += html;
    hasContent_ = true;
    Settle();
}

void Paragraph::Tab() {
    Close();
    ends_.push_back({html_.size(), bytes_.size()});
}

inline void Paragraph::Run(const uint8_t *c, size_t n, const CharState &state, const Face &face,
                           Advance advance, const HtmlText *table) {
    if (n == 0) return;
    Open(state, face);
    NoteAdvance(advance, state.halfPoints);
    std::memcpy(bytes_.Room(n), c, n);
    bytes_.Commit(n);
    AppendHtmlText(html_, c, n, table);
    hasContent_ = true;
    Settle();
}

// Moves the HTML and the characters so far to the spool when they are long and no tab stands in
// the paragraph yet (see kHeldHtml); only a paragraph with a writer has one.
inline void Paragraph::Settle() {
    if (html_.size() < kHeldHtml || !ends_.empty() || !writer_) return;
    LineSegment start;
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

inline void Paragraph::NoteAdvance(Advance advance, uint32_t halfPoints) {
    if (!runs_.empty() && runs_.back().advance == advance &&
        runs_.back().halfPoints == halfPoints) {
        return;
    }
    runs_.push_back({bytes_.size(), halfPoints, advance});
}

// ---- Runs ------------------------------------------------------------------------------------

// Most runs go on in the state of the one before: only a change is worked out.
inline void Paragraph::Open(const CharState &state, const Face &face) {
    if (!isOpen_ || open_ != state) ChangeRun(state, face);
}

void Paragraph::ChangeRun(const CharState &state, const Face &face) {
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

inline void Paragraph::OpenFace(const CharState &state, const Face &face) {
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
inline void Paragraph::CloseAttributes() {
    uint32_t rest = open_.attributes & kElementBits;
    for (size_t i = std::size(kAttributeElements); rest != 0 && i-- > 0;) {
        const AttributeElement &e = kAttributeElements[i];
        if (rest & Bit(e.attribute)) {
            html_ += e.close;
            rest &= ~Bit(e.attribute);
        }
    }
}

inline void Paragraph::Close() {
    if (!isOpen_) return;
    CloseAttributes();
    if (faceOpen_) html_ += "</span>";
    faceOpen_ = false;
    isOpen_ = false;
}

// ---- Writing ---------------------------------------------------------------------------------

void Paragraph::WriteTo(HtmlBuffer &out, const ParaState &p, int32_t textWidth, int32_t shiftLeft,
                        int32_t shiftRight) {
    Close();
    const bool tabbed = !ends_.empty();
    out += "<p";
    WriteClass(out, p, tabbed);
    WriteStyle(out, p, shiftLeft, shiftRight);
    out += '>';
    if (empty()) {
        out += "<br>";  // an empty paragraph keeps its line
    } else if (!tabbed) {
        if (!spool_.Empty()) writer_(out, spool_);
        out += html_.View(0, html_.size());
    } else {
        WriteTabbed(out, p, double(textWidth - shiftLeft - shiftRight - p.right));
    }
    out += "</p>\n";
    Reset();
}

// `lineEnd`: twips from the margin to the end of the line.
void Paragraph::WriteTabbed(HtmlBuffer &out, const ParaState &p, double lineEnd) {
    Segments();
    // The first line's indent is measured from the margin.
    const TabLine line{p.tabs, double(p.firstLine), double(p.left), lineEnd};
    PlaceTabbedLine(segments_,
                    SegmentWidths(reinterpret_cast<const uint8_t *>(bytes_.data()), runs_), line,
                    placed_);
    const std::function<void()> writeSpilled = [&] { writer_(out, spool_); };
    TabbedLineWriter{out, segmentHtml_, placed_, writeSpilled, !spool_.Empty()}
        .Write(line.firstLine);
}

// The segments of a tabbed paragraph, with the spooled start's width before the first.
void Paragraph::Segments() {
    segments_.clear();
    segmentHtml_.clear();
    End from{0, 0};
    for (size_t k = 0; k <= ends_.size(); ++k) {
        const End to = k < ends_.size() ? ends_[k] : End{html_.size(), bytes_.size()};
        segments_.push_back({from.bytes, to.bytes, 0});
        segmentHtml_.push_back(html_.View(from.html, to.html));
        from = to;
    }
    if (!spool_.Empty()) segments_.front().before = spooledWidth_;
}

void Paragraph::Reset() {
    html_.clear();
    bytes_.clear();
    runs_.clear();
    ends_.clear();
    hasContent_ = false;
    spool_.Clear();
    spooledWidth_ = 0;
}

}  // namespace mwp1::host::html
