// The read loop: the replay, byte classes, single-byte codes, attribute switches, the break
// protocol with the host's stop, the end of data, and stop/checkpoint/resume equivalence.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "instance/parse_state.h"
#include "testkit/document_builder.h"
#include "instance/filter_proc.h"
#include "testkit/bytes_cases.h"

namespace mwp1::test {
namespace {

using Calls = std::vector<std::string>;

// Checks what a single read sends to the host and where it stops. Each read first replays the
// formatting held in parseState, then decodes until the host answers a break with 1, which returns
// 0, or until the data ends, which returns -1. Because the state carries everything between reads,
// tests can write it by hand, resume from a block of bytes, or compare a stopped and resumed run
// with an uninterrupted one. Expected lists therefore start with the replay unless a helper or a
// slice removes it.
TEST(ReadLoop, EmptyDocumentReplaysThenEnds) {
    Session s(Bytes{});
    s.Open();
    EXPECT_EQ(s.Read(), -1);
    Calls expected = DefaultReplay();
    expected.push_back("OutBreak(2,0)");
    EXPECT_EQ(s.host.calls, expected);
    // Every further call replays and ends the same way again.
    s.host.calls.clear();
    EXPECT_EQ(s.Read(), -1);
    EXPECT_EQ(s.host.calls, expected);
}

// 0x2D lies inside the text range but goes out as OutSpecial(7), while 0xA9 to 0xAB produce the
// actual hyphen character. 0x0D gives a space, not a break; 0x0A is the break.
TEST(ReadLoop, ByteClassesAndSingleByteCodes) {
    ExpectCases({
        {"text range edges", {0x20, 0x7F}, {"OutChar(0x20)", "OutChar(0x7F)"}},
        {"ignored bytes",
         {0x00, 0x08, 0x0E, 0x1F, 0x80, 0x86, 0x8A, 0x8B, 0x8D, 0x8E, 0x90, 0x91, 0x96,
          0x9B, 0x9E, 0x9F, 0xA1, 0xA8, 0xB1, 0xBA, 0xBB, 0xBE, 0xBF, 0xCD, 0xD4, 0xFF},
         {}},
        {"hyphen code is never a char", {0x2D}, {"OutSpecial(7)"}},
        {"tabs", {0x09, 0x89}, {"OutSpecial(1)", "OutSpecial(1)"}},
        {"spaces", {0x0D, 0x0B}, {"OutChar(0x20)", "OutChar(0x20)"}},
        {"hyphen chars", {0xA9, 0xAA, 0xAB}, {"OutChar(0x2D)", "OutChar(0x2D)", "OutChar(0x2D)"}},
        {"hard page", {0x0C}, {"OutSpecial(4)"}},
        {"hard space", {0xA0}, {"OutSpecial(6)"}},
        {"special 8", {0x8F}, {"OutSpecial(8)"}},
        {"soft hyphens", {0xAC, 0xAD, 0xAE}, {"OutSpecial(3)", "OutSpecial(3)", "OutSpecial(3)"}},
        {"breaks", {0x0A, 0x8C, 0xB0}, {"OutBreak(1,0)", "OutBreak(1,0)", "OutBreak(1,0)"}},
    });
}

// A switch reports only a real change, so a second on or an off while off is silent. Underline has
// no fixed number: style 0 uses 13 and style 2 uses 4, for both on and off.
TEST(ReadLoop, AttributeSwitches) {
    ExpectCases({
        {"on twice sends once", {0x9D, 0x9D}, {"OutFormat(8,2,1,0)"}},
        {"off while off sends nothing", {0x9C}, {}},
        {"each pair",
         {0x92, 0x93, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xBD, 0xB8, 0xBC, 0xB9},
         {"OutFormat(8,12,1,0)", "OutFormat(8,12,0,0)", "OutFormat(8,3,1,0)", "OutFormat(8,3,0,0)",
          "OutFormat(8,8,1,0)", "OutFormat(8,8,0,0)", "OutFormat(8,7,1,0)", "OutFormat(8,7,0,0)",
          "OutFormat(8,10,1,0)", "OutFormat(8,10,0,0)", "OutFormat(8,11,1,0)",
          "OutFormat(8,11,0,0)"}},
        {"underline style 0", {0x94, 0x95}, {"OutFormat(8,13,1,0)", "OutFormat(8,13,0,0)"}},
        {"underline style 2",
         DocumentBuilder().UnderlineStyle(2).Byte(0x94).Byte(0x95).Build(),
         {"OutFormat(8,4,1,0)", "OutFormat(8,4,0,0)"}},
    });
}

// The state is replaced after the open and before the read, which replays whatever it finds there.
// The document is empty, so only the final break follows the replay.
Calls ReplayWith(const ParseState &state) {
    Session s(Bytes{});
    s.Open();
    s.instance->parseState = state;
    s.Read();
    return s.host.calls;
}

TEST(ReadLoop, ReplayOrderOfAttributes) {
    ParseState st{};
    SetOpenDefaults(st);
    st.attributeBits = 0x03;
    Calls calls = ReplayWith(st);
    // Five calls for other formatting come before the attributes.
    EXPECT_EQ(Calls(calls.begin() + 5, calls.begin() + 7),
              (Calls{"OutFormat(8,2,1,0)", "OutFormat(8,13,1,0)"}));
    // With all bits set, underline goes out sixth, as number 5 for style 1, although its bit is
    // one of the lowest two. The replay has its own order and does not follow the bits.
    st.attributeBits = 0xFF;
    st.underlineStyle = 1;
    calls = ReplayWith(st);
    EXPECT_EQ(Calls(calls.begin() + 5, calls.begin() + 13),
              (Calls{"OutFormat(8,2,1,0)", "OutFormat(8,3,1,0)", "OutFormat(8,12,1,0)",
                     "OutFormat(8,8,1,0)", "OutFormat(8,7,1,0)", "OutFormat(8,5,1,0)",
                     "OutFormat(8,10,1,0)", "OutFormat(8,11,1,0)"}));
}

// The host's stop takes effect only after the paragraph reset, so the saved state no longer holds
// the indent. The second read therefore starts with the default replay and goes on at B.
TEST(ReadLoop, StopAtABreakResetsTheParagraphFirst) {
    const Bytes doc = DocumentBuilder().Indent(36).Text("A").Paragraph().Text("B").Build();
    Session s(doc);
    s.host.breakStatus = [](int) { return int16_t{1}; };
    s.Open();
    EXPECT_EQ(s.Read(), 0);
    Calls first(s.host.calls.begin() + static_cast<long>(DefaultReplay().size()),
                s.host.calls.end());
    EXPECT_EQ(first, (Calls{"OutFormat(13,720,0,720)", "OutChar(0x41)", "OutBreak(1,0)",
                            "OutFormat(13,0,0,0)"}));
    s.host.calls.clear();
    EXPECT_EQ(s.Read(), -1);
    Calls second = DefaultReplay();
    second.insert(second.end(), {"OutChar(0x42)", "OutBreak(2,0)"});
    EXPECT_EQ(s.host.calls, second);
}

// The whole 16-bit status is compared: 0x101 has a low byte of 1 and still does not stop the read.
TEST(ReadLoop, AnyStatusButOneGoesOn) {
    for (int16_t status : {0, 2, -1, 0x101}) {
        const Bytes doc = DocumentBuilder().Text("A").Paragraph().Text("B").Build();
        Session s(doc);
        s.host.breakStatus = [status](int) { return status; };
        s.Open();
        EXPECT_EQ(s.Read(), -1) << status;
    }
}

// The reset goes back to the lasting alignment, not to a fixed default. In the last case that is
// 4, set before the one-paragraph 3, and the indent is cleared before the alignment.
TEST(ReadLoop, ResetSendsOnlyWhatWasInForce) {
    ExpectCases({
        {"nothing in force", {0x0A}, {"OutBreak(1,0)"}},
        {"one-paragraph alignment",
         DocumentBuilder().FlushRightParagraphOnce().Paragraph().Build(),
         {"OutFormat(12,2,0,0)", "OutBreak(1,0)", "OutFormat(12,1,0,0)"}},
        {"indent and alignment",
         DocumentBuilder().Alignment(3).CentreParagraphOnce().Indent(72).Paragraph().Build(),
         {"OutFormat(12,4,0,0)", "OutFormat(12,3,0,0)", "OutFormat(13,1440,0,1440)",
          "OutBreak(1,0)", "OutFormat(13,0,0,0)", "OutFormat(12,4,0,0)"}},
    });
}

// 0xB0 both ends columns and breaks the paragraph. The last call is the reset, so the read stopped
// before the A.
TEST(ReadLoop, EndOfColumnsWithStopLeavesColumnsOffAndParagraphReset) {
    Session s(DocumentBuilder().Byte(0x87).Indent(10).Byte(0xB0).Text("A").Build());
    s.host.breakStatus = [](int) { return int16_t{1}; };
    s.Open();
    EXPECT_EQ(s.Read(), 0);
    EXPECT_EQ(s.instance->parseState.columnsOn, 0);
    EXPECT_EQ(s.instance->parseState.leftIndent, 0);
    EXPECT_EQ(s.host.calls.back(), "OutFormat(13,0,0,0)");
}

// A host hands the state back as plain bytes, so any value can arrive. Every field but three is
// filled with 0xFF, and the replay must fall back or clamp wherever a field selects something.
TEST(Checkpoint, HostileBlockSelectsNothingOutOfRange) {
    ParseState st{};
    std::memset(&st, 0xFF, sizeof st);
    st.resumePosition = 0;
    st.dataEnd = 0;
    st.subdocKind = 0;
    Session s(DocumentBuilder().Text("A").Build());
    s.Resume(std::vector<uint8_t>(reinterpret_cast<uint8_t *>(&st),
                                  reinterpret_cast<uint8_t *>(&st) + sizeof st));
    s.Read();
    const Calls &calls = s.host.calls;
    // An unknown alignment falls back to 1, while the indents are passed on as they are, here -1.
    EXPECT_EQ(calls.at(0), "OutFormat(12,1,0,0)");
    EXPECT_EQ(calls.at(1), "OutFormat(13,-1,-1,-1)");
    // 0xFF half lines times 0xFFFFFFFF twips, as an unsigned 32-bit product shifted right.
    EXPECT_EQ(calls.at(2),
              "OutLineSpacing(2," + std::to_string((0xFFu * 0xFFFFFFFFu) >> 1) + ",0,0)");
    int tabStops = 0;
    for (const auto &c : calls) tabStops += c.rfind("OutTabStop", 0) == 0;
    // The replay sends at most 40 tab stops, whatever count the block claims.
    EXPECT_EQ(tabStops, 40);
    EXPECT_NE(std::find(calls.begin(), calls.end(), "OutFormat(8,5,1,0)"), calls.end());
}

// Both attributes stay on across stops: 0x9D until just before the fourth break, 0x94 from before
// the second to the end. The resumed run matches only if the replay restores them.
TEST(Checkpoint, StopAtEveryBreakAndResumeEqualsOneShot) {
    const Bytes doc = DocumentBuilder()
                          .Text("One")
                          .Byte(0x9D)
                          .Text("bold")
                          .Paragraph()
                          .Indent(36)
                          .Text("Two")
                          .Byte(0x94)
                          .Paragraph()
                          .Byte(0x8C)
                          .Text("Three")
                          .Byte(0x9C)
                          .Paragraph()
                          .Build();
    const StopResumeComparison r = ReadOneShotAndResumed(doc);
    // Three paragraph ends and the 0x8C make four stops. The last has no data after it, so the
    // final resume meets the end at once.
    EXPECT_EQ(r.stops, 4);
    EXPECT_EQ(r.resumed, r.oneShot);
}

}  // namespace
}  // namespace mwp1::test
