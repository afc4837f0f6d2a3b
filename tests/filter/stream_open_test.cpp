// The open (file information, defaults, MacBinary header), the section's font table, and
// checkpoint positions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "instance/parse_state.h"
#include "testkit/document_builder.h"
#include "instance/filter_proc.h"
#include "testkit/recording_host.h"

namespace mwp1::test {
namespace {

// Copies the state out with VwGetData alone. No position is recorded first, as Session::Checkpoint
// does, so resumePosition shows what the instance already held.
ParseState StateOf(Session &s) {
    ParseState state;
    VwGetData(&state, s.instance);
    return state;
}

TEST(StreamOpen, FillsTheFileInformationUpToOffset31Only) {
    Session s(DocumentBuilder().Text("A").Build());
    // 40 bytes, eight more than the 32 the open may write to. The 0xAA fill makes a stray write
    // visible, both in the gap at 8 to 11 and past the end.
    uint8_t info[40];
    std::memset(info, 0xAA, sizeof info);
    VwStreamOpen(s.input, 0, 0, reinterpret_cast<HostFileInfo *>(info), s.instance);
    uint32_t first = 0;
    uint32_t second = 0;
    std::memcpy(&first, info, 4);
    std::memcpy(&second, info + 4, 4);
    EXPECT_EQ(first, 120u);
    EXPECT_EQ(second, 0x20100u);
    for (int i = 8; i < 12; ++i) EXPECT_EQ(info[i], 0xAA);
    // 19 characters and the terminator take 20 bytes, so the name fills offsets 12 to 31 exactly.
    EXPECT_STREQ(reinterpret_cast<const char *>(info + 12), "Mac WordPerfect 1.0");
    for (int i = 32; i < 40; ++i) EXPECT_EQ(info[i], 0xAA);
}

TEST(StreamOpen, SetsTheDefaultsAndLeavesTheRest) {
    Session s(DocumentBuilder().Text("A").Build());
    // Planted before the open to tell the fields it sets from those it leaves: attributeBits must
    // come back 0, while 77 and 99 must still be there afterwards.
    s.instance->parseState.resumePosition = 77;
    s.instance->parseState.tabPositions[3] = 99;
    s.instance->parseState.attributeBits = 0xFF;
    s.Open();
    const ParseState st = StateOf(s);
    EXPECT_EQ(st.lineHeight, 240);
    EXPECT_EQ(st.lineSpacingMode, 2);
    EXPECT_EQ(st.lineSpacingHalves, 2);
    EXPECT_EQ(st.alignChar, 0x2E);
    EXPECT_EQ(st.paragraphAlignment, 1);
    EXPECT_EQ(st.charHeight, 24);
    EXPECT_EQ(st.attributeBits, 0);
    EXPECT_EQ(st.tabCount, 0);
    // An OR of the fields is 0 only if each of them is 0, so one check covers the group.
    EXPECT_EQ(st.leftIndent | st.rightIndent | st.firstLineIndent, 0);
    EXPECT_EQ(st.subdocKind | st.columnsOn | st.underlineStyle | st.temporaryAlignment, 0);
    EXPECT_EQ(st.fontNumber, 0);
    EXPECT_EQ(st.resumePosition, 77u);  // not set by the open
    EXPECT_EQ(st.tabPositions[3], 99);  // not set by the open
}

// Builds `size` bytes of 0x41 and then overwrites the listed offsets. Offsets are not checked, so
// each must be below `size`; a repeated offset keeps its last value.
Bytes Prefixed(std::initializer_list<std::pair<size_t, uint8_t>> bytes, size_t size) {
    Bytes out(size, 0x41);
    for (auto [at, value] : bytes) out[at] = value;
    return out;
}

TEST(StreamOpen, MacBinaryHeaderIsRecognisedByOffsets0And74) {
    struct Case {
        const char *what;
        Bytes file;
        uint32_t start;
        int hostReads;  // one, whenever the file holds the bytes the detection looks at
    };
    Bytes both = Prefixed({{0, 0}, {74, 0}}, 200);
    both[128] = 0x42;
    // A 74-byte file ends at offset 73, so byte 74 does not exist: the text starts at 0 although
    // the first byte is 0, and the open costs a second host read.
    const Case cases[] = {
        {"first byte not 0", Prefixed({{0, 0x41}, {74, 0}}, 200), 0, 1},
        {"byte 74 not 0", Prefixed({{0, 0}}, 200), 0, 1},
        {"both 0", both, 128, 1},
        {"74 bytes or fewer", Prefixed({{0, 0}}, 74), 0, 2},
        {"empty", {}, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Session s(c.file);
        s.Open();
        // Compared before the checkpoint, so that the count covers the open alone.
        EXPECT_EQ(s.file.reads, c.hostReads);
        // Called for its side effect: it stores the current position in parseState.resumePosition,
        // which the next line reads. The returned block is not needed.
        s.Checkpoint();
        EXPECT_EQ(s.instance->parseState.resumePosition, c.start);
    }
}

TEST(StreamOpen, MacBinaryWithNothingAt128EndsAtOnce) {
    // The file holds offsets 0 to 127 only, so the text would start exactly at its end.
    Session s(Prefixed({{0, 0}, {74, 0}}, 128));
    s.Open();
    const auto calls = s.ReadToEnd();
    EXPECT_EQ(calls.back(), "OutBreak(2,0)");
    // Just one call beyond the replayed defaults, the closing break: no header byte was sent as
    // text.
    EXPECT_EQ(calls.size(), DefaultReplay().size() + 1);
}

TEST(StreamOpen, MacBinaryDataForkEndsTheDocument) {
    // The third argument lands behind the data fork. If the bound were lost, 'R' (0x52) would
    // follow 'i' (0x69).
    const Bytes doc = WithMacBinaryHeader(DocumentBuilder().Text("Hi").Build(), "Note",
                                          DocumentBuilder().Text("RSRC").Build());
    EXPECT_EQ(CallsFor(doc), (std::vector<std::string>{"OutChar(0x48)", "OutChar(0x69)"}));

    // A resume in a fresh instance keeps the bound: it travels in the checkpoint block.
    std::vector<uint8_t> block;
    {
        Session s(doc);
        s.Open();
        block = s.Checkpoint();
    }
    Session fresh(doc);
    EXPECT_EQ(fresh.Resume(block), 0);
    fresh.ReadToEnd();
    std::string text;
    for (const auto &call : fresh.host.calls) {
        // Keeps the text calls only, since a resumed read first replays the formatting state.
        if (call.rfind("OutChar(", 0) == 0) text += call;
    }
    EXPECT_EQ(text, "OutChar(0x48)OutChar(0x69)");
}

TEST(StreamSection, DeclaresOneSectionAndSeventeenFonts) {
    Session s(Bytes{});
    // The list is compared whole, so the order and the gaps in the font numbers (9 to 11, 13 to
    // 20) are fixed too. An empty document is enough, as no text is read.
    s.Open(true);
    const std::vector<std::string> expected = {
        "OutSectionInfo(0,0,0)",
        "OutFontListBegin",
        "OutFontListEntry(1,2,\"Applfont\")",
        "OutFontListEntry(2,2,\"New York\")",
        "OutFontListEntry(3,2,\"Geneva\")",
        "OutFontListEntry(4,2,\"Monaco\")",
        "OutFontListEntry(5,2,\"Venice\")",
        "OutFontListEntry(6,2,\"London\")",
        "OutFontListEntry(7,2,\"Athens\")",
        "OutFontListEntry(8,2,\"San Francisco\")",
        "OutFontListEntry(9,2,\"Toronto\")",
        "OutFontListEntry(11,2,\"Cairo\")",
        "OutFontListEntry(12,2,\"Los Angeles\")",
        "OutFontListEntry(13,1,\"Zapf Dingbats\")",
        "OutFontListEntry(20,2,\"Times New Roman\")",
        "OutFontListEntry(21,2,\"Helvetica\")",
        "OutFontListEntry(22,2,\"Courier New\")",
        "OutFontListEntry(23,2,\"Symbol\")",
        "OutFontListEntry(24,2,\"Mobile\")",
        "OutFontListEnd",
    };
    EXPECT_EQ(s.host.calls, expected);
}

// A host that keeps the font names it is given as the pointers it received, and a copy of each
// made during the call.
struct FontNameHost {
    FilterTable table;
    HostFileDouble file;
    FilterProc *instance = nullptr;
    BufferedInput *input = nullptr;
    // Raw pointers, kept past the call on purpose; `copies` holds at the same index the text as it
    // read during the call.
    std::vector<const char *> names;
    std::vector<std::string> copies;

    // Static because the filter calls it through a plain function pointer. `self` is the value
    // handed to VW_RTN_SETUSER, which leads back to this object.
    static void MWP1_CDECL Keep(uint32_t, uint32_t, const char *name, VwUser self, VwUser) {
        auto *host = reinterpret_cast<FontNameHost *>(self);
        host->names.push_back(name);
        host->copies.emplace_back(name);
    }
    // The user value and the callback must be in place before the section call, which sends the
    // names. Since `this` is handed over as an address, the object must not move in between.
    void DeclareSection() {
        instance = table.at<VwAllocProcFn>(VW_RTN_ALLOCPROC)();
        table.at<VwLocalUpFn>(VW_RTN_LOCALUP)(file.file(), &input, instance);
        table.at<VwSetUserFn>(VW_RTN_SETUSER)(reinterpret_cast<VwUser>(this), 0, instance);
        table.at<VwSetSoRtnFn>(VW_RTN_SETSORTN)(VW_SO_FONTLISTENTRY,
                                                reinterpret_cast<VwProc>(&Keep), instance);
        HostFileInfo info{};
        table.at<VwStreamOpenFn>(VW_RTN_STREAMOPEN)(input, 0, 0, &info, instance);
        table.at<VwStreamFn>(VW_RTN_STREAMSECTION)(input, instance);
    }
    // Unbinds the input while the instance still exists, then frees the instance. `names` is left
    // alone so that it can be read afterwards.
    void Release() {
        HostFile *back = nullptr;
        table.at<VwLocalDownFn>(VW_RTN_LOCALDOWN)(input, &back, instance);
        table.at<VwFreeProcFn>(VW_RTN_FREEPROC)(instance);
    }
};

TEST(StreamSection, FontNamesOutliveTheCallAndTheInstance) {
    // Two instances alive at once are given the same addresses: the names are no instance's
    // storage. Once both are released the names still read as they were sent.
    FontNameHost first, second;
    first.DeclareSection();
    second.DeclareSection();
    first.Release();
    second.Release();
    // Stops here on a wrong count; otherwise two empty lists would compare equal and the loop
    // would check nothing.
    ASSERT_EQ(first.names.size(), 17u);
    // Compares addresses, not text, because the elements are `const char *`.
    EXPECT_EQ(first.names, second.names);
    for (size_t i = 0; i < first.names.size(); ++i) {
        EXPECT_STREQ(first.names[i], first.copies[i].c_str());
    }
}

TEST(Checkpoint, TellThenSeekLeavesTheNextByte) {
    Session s(DocumentBuilder().Text("AB").Paragraph().Text("CD").Build());
    // Status 1 asks for a stop at a break, so the first read returns 0 after "AB" and its
    // paragraph, with "CD" still unread.
    s.host.breakStatus = [](int) { return int16_t{1}; };
    s.Open();
    EXPECT_EQ(s.Read(), 0);
    // Drops the calls of the first read, so that a repeated 'B' or a lost 'C' shows in the
    // comparison below.
    s.host.calls.clear();
    const auto block = s.Checkpoint();
    EXPECT_EQ(s.Resume(block), 0);
    s.Read();
    const std::vector<std::string> expected = [] {
        auto v = DefaultReplay();
        v.insert(v.end(), {"OutChar(0x43)", "OutChar(0x44)", "OutBreak(2,0)"});
        return v;
    }();
    EXPECT_EQ(s.host.calls, expected);
}

TEST(Checkpoint, TakenBeforeTheFirstReadRestartsAtTheByteCodes) {
    // The text starts at 0 in the first document and at 128 in the second; a resume at the wrong
    // one would send something other than 'Z' first.
    for (const Bytes &doc : {DocumentBuilder().Text("Z").Build(),
                             WithMacBinaryHeader(DocumentBuilder().Text("Z").Build())}) {
        std::vector<uint8_t> block;
        {
            Session s(doc);
            s.Open();
            block = s.Checkpoint();
        }
        Session resumed(doc);
        resumed.Resume(block);
        resumed.Read();
        // The replay fills the indexes below DefaultReplay().size(), so this is the first call
        // that comes from the document.
        EXPECT_EQ(resumed.host.calls.at(DefaultReplay().size()), "OutChar(0x5A)");
    }
}

TEST(Checkpoint, RefusedSeekIsReported) {
    Session s(DocumentBuilder().Text(std::string(5000, 'x')).Build());
    s.Open();
    s.instance->parseState.resumePosition = 4000;  // outside the first buffer
    // Set after the open, so that only the seek below meets the refusal. Position 4000 lies inside
    // the 5000-byte file, so the -1 comes from the refused seek and not from the end of the data.
    s.file.refuseSeeks = true;
    EXPECT_EQ(VwStreamSeek(s.input, s.instance), -1);
}

}  // namespace
}  // namespace mwp1::test
