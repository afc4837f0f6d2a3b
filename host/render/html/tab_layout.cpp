#include "host/render/html/tab_layout.h"

#include <algorithm>
#include <cmath>

namespace mwp1::host::html {
namespace {

constexpr double kDefaultTabInterval = 720;  // twips: stops every half inch past the list
constexpr int32_t kDefaultAlignChar = '.';
constexpr size_t kAdvances = 4;

// Rough advance of a character in ems.
double EmWidth(uint8_t c, bool monospace) {
    if (monospace) return 0.6;
    if (c == ' ' || c == 'i' || c == 'l' || c == 'j' || c == 't' || c == 'f' || c == 'I' ||
        c == '.' || c == ',' || c == ';' || c == ':' || c == '\'' || c == '!' || c == '|') {
        return 0.28;
    }
    if ((c >= 'A' && c <= 'Z') || c == 'm' || c == 'w') return 0.7;
    return 0.5;
}

// Each byte's estimated advance in ems, by Advance: made once, so that a sum over a run is a
// lookup per character.
struct EmTables {
    double em[kAdvances][256];
};

const EmTables &Ems() {
    static const EmTables tables = [] {
        EmTables t{};
        for (int b = 0; b < 256; ++b) {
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

// A text estimated to pass the end of the line wraps (a box would not, and its end would stand
// off the sheet): its text ends on its last line, as far past the left indent as the estimate
// runs past the whole lines before it.
void WrapIfPastTheLine(Placed &here, const TabLine &line) {
    if (here.textEnd <= line.lineEnd || line.lineEnd <= line.left) return;
    here.wraps = true;
    here.textEnd =
        std::round(line.left + std::fmod(here.textEnd - line.left, line.lineEnd - line.left));
}

// The edges of a segment after a tab at its stop, not left of `floor` (where the box before it
// lets it start) nor, for a right or centred stop, of the text before it (`textBefore`).
// Where the text ends matters only to the stop of the next tab (`endMatters`): the last
// segment's width is never needed.
void PlaceAtStop(Placed &here, double floor, double textBefore, const LineSegment &segment,
                 const SegmentWidths &widths, bool endMatters) {
    const double a = here.stop.position;
    switch (here.stop.type) {
    case kTabRight:
        here.start = std::clamp(textBefore, floor, a);
        here.end = a;
        here.textEnd = a;
        break;
    case kTabCentre: {
        // The box is the text's own width about the stop, so that what follows may start
        // where the centred text ends.
        const double half = widths.Width(segment) / 2;
        // Whole twips: an estimate has no finer edge, and the page's numbers stay short.
        here.start = std::round(std::min(std::max(a - half, std::max(floor, textBefore)), a));
        here.end = 2 * a - here.start;
        here.textEnd = a + half;
        break;
    }
    case kTabAligned:
        here.start = std::max(floor, a - widths.WidthBefore(segment, here.stop.alignChar));
        if (endMatters) here.textEnd = here.start + widths.Width(segment);
        break;
    default:
        here.start = std::max(floor, a);
        if (endMatters) here.textEnd = here.start + widths.Width(segment);
        break;
    }
}

// Places segment `k` (after its tab) from the one before it, and closes the box before it when
// that one is open (it ends where this one starts).
void PlaceAfterTab(size_t k, const std::vector<LineSegment> &segments, const SegmentWidths &widths,
                   const TabLine &line, std::vector<Placed> &placed) {
    Placed &here = placed[k];
    Placed &before = placed[k - 1];
    here.stop = NextStop(line.tabs, before.textEnd, line.left);
    const bool endMatters = k + 1 < segments.size();
    const bool beforeIsOpen = k == 1 || IsOpenStop(before.stop.type);
    // Text that wrapped leaves the whole line from the left indent to what follows.
    const double floor = before.wraps ? line.left : beforeIsOpen ? before.start : before.end;
    PlaceAtStop(here, floor, before.textEnd, segments[k], widths, endMatters);
    if (beforeIsOpen) before.end = here.start;
    if (endMatters && IsOpenStop(here.stop.type)) WrapIfPastTheLine(here, line);
}

}  // namespace

SegmentWidths::SegmentWidths(const uint8_t *bytes, const std::vector<AdvanceRun> &runs)
    : bytes_(bytes), runs_(runs), em_(Ems().em) {}

void PlaceTabbedLine(const std::vector<LineSegment> &segments, const SegmentWidths &widths,
                     const TabLine &line, std::vector<Placed> &placed) {
    placed.assign(segments.size(), Placed{});
    placed[0].start = line.firstLine;
    placed[0].textEnd = line.firstLine + widths.Width(segments[0]);
    if (segments.size() > 1) WrapIfPastTheLine(placed[0], line);
    for (size_t k = 1; k < segments.size(); ++k) PlaceAfterTab(k, segments, widths, line, placed);
}

}  // namespace mwp1::host::html
