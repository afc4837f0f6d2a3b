// Tab layout: where the text between a paragraph's tabs stands on its first line. The page has
// no layout engine, so the width of the text before a tab is estimated from its characters and
// their sizes; the estimates choose the stops and the edges of the boxes the text is written in.
// Nothing here writes HTML: the layout takes the line's characters, runs and tab stops and
// gives back the placed segments, which the paragraph then writes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/convert/document_events.h"
#include "host/convert/meanings.h"

namespace mwp1::host::html {

// How the advance of a character is estimated: from its byte in a plain or a monospaced face, or
// as a soft hyphen (nothing) or a hard space (a space's width) wherever it stands.
enum class Advance : uint8_t { kPlain, kMonospace, kSoftHyphen, kHardSpace };

// The characters from `from` on, up to the next run, have one size and one estimate.
struct AdvanceRun {
    size_t from;
    uint32_t halfPoints;
    Advance advance;
};

// The text of a paragraph between two tabs: where its characters stand among the paragraph's.
struct LineSegment {
    size_t from = 0, to = 0;
    double before = 0;  // the estimated width of its start, written to a spool before `from`
};

// The estimated widths of a paragraph's segments in twips, worked out when the layout asks for
// them: the sum, in order, of each character's advance (its estimate in ems times its size).
class SegmentWidths {
public:
    // `runs` start with the paragraph's first character.
    SegmentWidths(const uint8_t *bytes, const std::vector<AdvanceRun> &runs);

    double Width(const LineSegment &s) const { return Sum(s, false, 0); }
    // The width of the text before the first `alignChar` (all of it if there is none).
    double WidthBefore(const LineSegment &s, int32_t alignChar) const {
        return Sum(s, true, alignChar);
    }

private:
    // Inline: the sum is the layout's inner loop, over every character of a tabbed paragraph.
    double Sum(const LineSegment &s, bool stopAtChar, int32_t alignChar) const {
        double w = s.before;  // the sum goes on from the characters before, in the same order
        if (s.from >= s.to) return w;
        // The run of the segment's first character: the last one that starts at or before it
        // (the first run starts with the paragraph's first character).
        auto run = std::upper_bound(runs_.begin(), runs_.end(), s.from,
                                    [](size_t at, const AdvanceRun &r) { return at < r.from; });
        --run;
        for (size_t i = s.from; i < s.to; ++run) {
            const size_t end = run + 1 != runs_.end() ? std::min(s.to, (run + 1)->from) : s.to;
            const double *em = em_[static_cast<size_t>(run->advance)];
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
    const double (*em_)[256];  // [Advance][byte]: the estimates in ems
};

// The stop a segment after a tab is placed at.
struct ChosenStop {
    int32_t type = kTabLeft;
    int32_t leader = kLeaderNone;
    int32_t alignChar = 0;
    double position = 0;
};

// Where a segment is placed on the line, in twips from the margin.
struct Placed {
    ChosenStop stop;     // for segments after a tab
    double start = 0;    // the box's left edge
    double end = 0;      // its right edge
    double textEnd = 0;  // estimated end of its text
    bool wraps = false;  // its text passes the end of the line: written unboxed, to wrap
};

// The first line of a paragraph, in twips from the margin.
struct TabLine {
    const std::vector<TabStop> &tabs;  // sorted by position
    double firstLine;                  // where its text starts
    double left;                       // the left indent, where its wrapped lines start
    double lineEnd;                    // where it ends
};

// A box whose text is aligned at its left (a left or an aligned stop, or the text before the
// first tab) ends where the next one starts.
inline bool IsOpenStop(int32_t type) { return type == kTabLeft || type == kTabAligned; }

// Lays out the segments (at least one) of a paragraph along its first line into `placed`
// (storage reused from line to line), one entry per segment. Every segment but the last sits in
// a box whose edges come from the stops, so that columns line up whatever the real width of the
// text. A segment before a tab that is estimated to pass the end of the line gets no box: it
// wraps to the left indent, and the tabs after it are placed from where it is estimated to end.
void PlaceTabbedLine(const std::vector<LineSegment> &segments, const SegmentWidths &widths,
                     const TabLine &line, std::vector<Placed> &placed);

}  // namespace mwp1::host::html
