// The tab set code and the tab-stop report.
#include <gtest/gtest.h>

#include "instance/filter_proc.h"
#include "testkit/document_builder.h"
#include "testkit/recording_host.h"

namespace mwp1::test {
namespace {

using Calls = std::vector<std::string>;

// Brackets the expected stops with the OutFormat 21 and 23 calls, so an empty list still gives
// that pair.
Calls Report(std::initializer_list<std::string> stops) {
    Calls c{"OutFormat(21,0,0,0)"};
    c.insert(c.end(), stops);
    c.push_back("OutFormat(23,0,0,0)");
    return c;
}

TEST(TabStops, TabSetStoresAndReportsTheNewList) {
    // The length 8 counts the bytes between the two length fields: one 0xFF ending the empty old
    // list, two three-byte stops (type, then a big-endian position) and the 0xFF ending the new
    // list.
    const Bytes code = {0xC9, 0,    0,    0,    8, 0xFF, 0x01, 0x00, 0x48,
                        0x03, 0x00, 0x90, 0xFF, 0, 0,    0,    8,    0xC9};
    EXPECT_EQ(code, DocumentBuilder().TabSet({{1, 72}, {3, 144}}).Build());
    // Positions are reported times 20, so 72 becomes 1440. Type 3 carries the alignment character,
    // 46 ('.') unless a code has changed it.
    EXPECT_EQ(CallsFor(code), Report({"OutTabStop{3,0,32,1440}", "OutTabStop{4,46,32,2880}"}));

    // The alignment character is taken when the report is made.
    const Bytes withAlignChar = DocumentBuilder().AlignChar(0x2C).Raw(code).Build();
    EXPECT_EQ(CallsFor(withAlignChar),
              Report({"OutTabStop{3,0,32,1440}", "OutTabStop{4,44,32,2880}"}));
}

TEST(TabStops, TypeTranslation) {
    // 0xFE is the highest type a list can hold, since 0xFF ends the list.
    const Bytes doc = DocumentBuilder()
                          .TabSet({{0, 1},
                                   {1, 1},
                                   {2, 1},
                                   {3, 1},
                                   {4, 1},
                                   {5, 1},
                                   {6, 1},
                                   {7, 1},
                                   {8, 1},
                                   {0x80, 1},
                                   {0xFE, 1}})
                          .Build();
    // Types 4, 6 and 7 repeat 0, 2 and 3 with 46 in place of 32 as the third value. Type 5 and
    // those from 8 up report the same as type 0.
    EXPECT_EQ(CallsFor(doc),
              Report({"OutTabStop{1,0,32,20}", "OutTabStop{3,0,32,20}", "OutTabStop{2,0,32,20}",
                      "OutTabStop{4,46,32,20}", "OutTabStop{1,0,46,20}", "OutTabStop{1,0,32,20}",
                      "OutTabStop{2,0,46,20}", "OutTabStop{4,46,46,20}", "OutTabStop{1,0,32,20}",
                      "OutTabStop{1,0,32,20}", "OutTabStop{1,0,32,20}"}));
}

TEST(TabStops, PositionsAndLimits) {
    // The product is kept as an unsigned 16-bit value: 1639 * 20 = 32780 stays positive, while
    // 3277 * 20 = 65540 wraps to 4.
    EXPECT_EQ(CallsFor(DocumentBuilder().TabSet({{5, 1638}, {5, 1639}, {5, 3277}}).Build()),
              Report({"OutTabStop{1,0,32,32760}", "OutTabStop{1,0,32,32780}",
                      "OutTabStop{1,0,32,4}"}));
    // An old list changes nothing; an empty new list reports the empty pair.
    EXPECT_EQ(CallsFor(DocumentBuilder().TabSet({}, {{1, 72}, {2, 144}}).Build()), Report({}));

    std::vector<TabStop> many;
    Calls first40;
    for (uint16_t i = 1; i <= 45; ++i) {
        many.push_back({5, i});
        // Stops past the fortieth are dropped without abandoning the read.
        if (i <= 40) first40.push_back("OutTabStop{1,0,32," + std::to_string(20 * i) + "}");
    }
    // Built by hand because Report takes only an initializer list.
    Calls expected{"OutFormat(21,0,0,0)"};
    expected.insert(expected.end(), first40.begin(), first40.end());
    expected.push_back("OutFormat(23,0,0,0)");
    EXPECT_EQ(CallsFor(DocumentBuilder().TabSet(many).Build()), expected);
}

TEST(TabStops, WrongClosingByteAbandonsWithTheNewCountKept) {
    Bytes code = DocumentBuilder().TabSet({{1, 72}, {3, 144}}).Build();
    code.back() = 0xC8;
    Session s(code);
    s.Open();
    EXPECT_EQ(s.Read(), 0);
    // No tab report comes before the abort, although the count has already changed.
    Calls expected = DefaultReplay();
    expected.push_back("OutAbort(1)");
    EXPECT_EQ(s.host.calls, expected);
    EXPECT_EQ(s.instance->parseState.tabCount, 2);
}

TEST(TabStops, DataEndingInsideTheCodeAbandons) {
    Bytes code = DocumentBuilder().TabSet({{1, 72}, {3, 144}}).Build();
    // Nine bytes hold the code byte, the length, the old list's 0xFF and the first stop, so the
    // data ends inside the new list.
    code.resize(9);
    Session s(code);
    s.Open();
    EXPECT_EQ(s.Read(), 0);
    EXPECT_EQ(s.host.calls.back(), "OutAbort(1)");
}

TEST(TabStops, TheReplayOfTheNextReadReportsThemAgain) {
    const Bytes doc = DocumentBuilder().TabSet({{2, 100}}).Text("A").Paragraph().Text("B").Build();
    Session s(doc);
    // A status of 1 makes the first Read return at the paragraph break, leaving "B" for the
    // second.
    s.host.breakStatus = [](int) { return int16_t{1}; };
    s.Open();
    EXPECT_EQ(s.Read(), 0);
    s.host.calls.clear();
    EXPECT_EQ(s.Read(), -1);
    // Skips the three replay calls that precede the tab report, then takes its three: opening, one
    // stop, closing.
    const Calls replayTabs(s.host.calls.begin() + 3, s.host.calls.begin() + 6);
    EXPECT_EQ(replayTabs, Report({"OutTabStop{2,0,32,2000}"}));
}

}  // namespace
}  // namespace mwp1::test
