// The tab layout on its own: a line's characters, runs and stops in, placed segments out. At
// 12 pt a plain 'a' is estimated at 120 twips, a '.' at 67.2, so the figures below are exact.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/render/html/tab_layout.h"

namespace mwp1::test {
namespace {

using host::TabStop;
using host::html::AdvanceRun;
using host::html::LineSegment;
using host::html::Placed;
using host::html::SegmentWidths;
using host::html::TabLine;

// One segment as a test expects it. The three positions are in twips from the same origin as the
// stops, so they can be set straight against the figures of `Placed`.
struct Expected {
    double start, end, textEnd;
    bool wraps;
};

// Places `text`, whose tabs are '|', at 12 pt in a plain face.
std::vector<Placed> Place(const std::string &text, const std::vector<TabStop> &stops,
                          double firstLine, double left, double lineEnd) {
    // The tabs don't go into `bytes`; they only cut it. "aa|bb" gives the bytes "aabb" and the
    // segments 0 to 2 and 2 to 4, and two tabs in a row would give an empty segment between them.
    std::string bytes;
    std::vector<LineSegment> segments(1);
    for (char c : text) {
        if (c == '|') {
            segments.back().to = bytes.size();
            segments.push_back({bytes.size(), 0, 0});
        } else {
            bytes += c;
        }
    }
    segments.back().to = bytes.size();
    // One run from offset 0 serves the whole text, so a letter is as wide in the last segment as
    // in the first.
    const std::vector<AdvanceRun> runs = {{0, 24, host::html::Advance::kPlain}};
    // `bytes` has to be complete here: its data pointer is handed over, and appending later could
    // move the buffer.
    const SegmentWidths widths(reinterpret_cast<const uint8_t *>(bytes.data()), runs);
    std::vector<Placed> placed;
    PlaceTabbedLine(segments, widths, TabLine{stops, firstLine, left, lineEnd}, placed);
    return placed;
}

TabStop Stop(int32_t type, int32_t position, int32_t leader = host::kLeaderNone) {
    TabStop t;
    t.type = type;
    t.position = position;
    t.leaderChar = leader;
    return t;
}

TEST(TabLayout, EachStopTypePlacesTheTextAfterItsTab) {
    using host::kTabAligned, host::kTabCentre, host::kTabLeft, host::kTabRight;
    // `firstLine` and `left` are both measured from the origin, not one from the other: the
    // indented case gives 720 for each and its text starts at 720, not 1440.
    struct Case {
        const char *what;
        std::string text;
        std::vector<TabStop> stops;
        double firstLine, left, lineEnd;
        // Where nothing needs them (the last text after a left stop), the end and the text end
        // are left at 0.
        std::vector<Expected> placed;
    };
    // The figures follow from the widths. Centred: "bbbb" is 480 wide, so 240 lies on each side of
    // 2880, from 2640 to 3120. Aligned: "bb" takes 240 before the '.', so the box starts at 2880 -
    // 240 = 2640. Passed stop: thirteen letters reach 1560, beyond 1440, and the next multiple of
    // 720 is 2160. Wrapping: twenty letters make 2400 on a line of 2000, which leaves 400 on the
    // last line, and the tab goes from there to 1440.
    const Case cases[] = {
        {"left stop: the box before ends where the text starts",
         "aa|bb",
         {Stop(kTabLeft, 1440)},
         0,
         0,
         9000,
         {{0, 1440, 240, false}, {1440, 0, 0, false}}},
        {"right stop: the box runs from the text before to the stop",
         "aa|bbbb",
         {Stop(kTabRight, 2880)},
         0,
         0,
         9000,
         {{0, 240, 240, false}, {240, 2880, 2880, false}}},
        {"centred stop: a box of the text's width about the stop",
         "aa|bbbb",
         {Stop(kTabCentre, 2880)},
         0,
         0,
         9000,
         {{0, 2640, 240, false}, {2640, 3120, 3120, false}}},
        {"aligned stop: the text before the '.' ends at the stop",
         "aa|bb.b|c",
         {Stop(kTabAligned, 2880), Stop(kTabLeft, 5000)},
         0,
         0,
         9000,
         {{0, 2640, 240, false},
          {2640, 5000, 2640 + 240 + 67.2 + 120, false},
          {5000, 0, 0, false}}},
        {"a stop the text has passed is skipped; past the list, every half inch",
         "aaaaaaaaaaaaa|b|c",
         {Stop(kTabLeft, 1440)},
         0,
         0,
         9000,
         {{0, 2160, 1560, false}, {2160, 2880, 2280, false}, {2880, 0, 0, false}}},
        {"a hanging first line stops at the left indent first",
         "aa|b",
         {Stop(kTabLeft, 2000)},
         0,
         600,
         9000,
         {{0, 600, 240, false}, {600, 0, 0, false}}},
        {"a text past the end of the line wraps; the next tab goes on from its last line",
         "aaaaaaaaaaaaaaaaaaaa|b",
         {Stop(kTabLeft, 1440)},
         0,
         0,
         2000,
         {{0, 1440, 400, true}, {1440, 0, 0, false}}},
        {"an indented first line starts there",
         "a|b",
         {Stop(kTabRight, 3000)},
         720,
         720,
         9000,
         {{720, 840, 840, false}, {840, 3000, 3000, false}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Placed> placed = Place(c.text, c.stops, c.firstLine, c.left, c.lineEnd);
        // An assertion that ends the test, since the loop below indexes both vectors by the size
        // of one.
        ASSERT_EQ(placed.size(), c.placed.size());
        for (size_t k = 0; k < placed.size(); ++k) {
            SCOPED_TRACE("segment " + std::to_string(k));
            // Compares to within a few units in the last place, which the sums with 67.2 need
            // because it has no exact binary form.
            EXPECT_DOUBLE_EQ(placed[k].start, c.placed[k].start);
            EXPECT_DOUBLE_EQ(placed[k].end, c.placed[k].end);
            EXPECT_DOUBLE_EQ(placed[k].textEnd, c.placed[k].textEnd);
            EXPECT_EQ(placed[k].wraps, c.placed[k].wraps);
        }
    }
}

// Segment k carries the stop of the tab before it, so "b" has the dotted right stop and "c" the
// one of type 99. That type must come back as a left stop, and the text must also start right at
// 4000 as it would after one.
TEST(TabLayout, TheStopKeepsItsLeaderAndAnUnknownTypeIsALeftStop) {
    const std::vector<Placed> placed =
        Place("a|b|c", {Stop(host::kTabRight, 2000, host::kLeaderDot), Stop(99, 4000)}, 0, 0, 9000);
    ASSERT_EQ(placed.size(), 3u);
    EXPECT_EQ(placed[1].stop.type, host::kTabRight);
    EXPECT_EQ(placed[1].stop.leader, host::kLeaderDot);
    EXPECT_EQ(placed[2].stop.type, host::kTabLeft);
    EXPECT_DOUBLE_EQ(placed[2].start, 4000);
}

}  // namespace
}  // namespace mwp1::test
