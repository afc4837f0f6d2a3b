// Robustness seen from a host: a heap that refuses each allocation in turn, a host file that
// claims more bytes than it delivered, and checkpoint blocks the filter never wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "mwp1/hostutil.h"
#include "platform/heap.h"
#include "instance/parse_state.h"
#include "testkit/document_builder.h"
#include "testkit/recording_host.h"

namespace mwp1::test {
namespace {

using Calls = std::vector<std::string>;

// A document with every family of codes, so that a hostile state meets every handler.
Bytes EveryFamily() {
    // clang-format off
    return DocumentBuilder()
        .Text("Dear").Byte(0x9D).Byte(0x94).Text("reader").Paragraph()
        .Indent(36).IndentBoth(18).FirstLineLeft(9).CentreParagraphOnce().Text("right").Byte(0x8C)
        .LineSpacing(3).LineHeight(14).Font(20).CharSize(12).UnderlineStyle(1).Alignment(2)
        .AlignChar(',').Char(0xA5).TabSet({{1, 72}, {3, 144}, {7, 216}}).Tab().Text("t").Paragraph()
        .LengthCode(0xDF, Bytes(8, 1)).Raw({0xEB, 0xE1, 0xE0, 0xEB, 0xEA, 0x41, 0xEA})
        .ColumnDefinition(2).Byte(0x87).Text("col").Byte(0x0B).Byte(0x88)
        .Header(DocumentBuilder().Text("head").Paragraph().Build())
        .Footnote(DocumentBuilder().Byte(0xB2).Text("note").Build(), 1, 1)
        .Text("end").Byte(0xB0)
        .Build();
    // clang-format on
}

// The argument sets a host may rely on; returns the first call outside them, or "".
std::string FirstCallOutOfRange(const Calls &calls) {
    for (const std::string &call : calls) {
        long a = 0, b = 0, c = 0, d = 0;
        unsigned long u = 0;
        bool ok = true;
        if (std::sscanf(call.c_str(), "OutChar(0x%lX)", &u) == 1) {
            ok = u >= 1 && u <= 255;
        } else if (std::sscanf(call.c_str(), "OutSpecial(%ld)", &a) == 1) {
            ok = a == 1 || a == 3 || a == 4 || (a >= 6 && a <= 10);
        } else if (std::sscanf(call.c_str(), "OutFormat(%ld,%ld,%ld,%ld)", &a, &b, &c, &d) == 4) {
            switch (a) {
            case 8:
                ok = (b == 2 || b == 3 || b == 4 || b == 5 || b == 7 || b == 8 ||
                      (b >= 10 && b <= 13)) &&
                     (c == 0 || c == 1) && d == 0;
                break;
            case 12: ok = b >= 1 && b <= 4 && c == 0 && d == 0; break;
            case 13: break;
            case 21:
            case 23: ok = b == 0 && c == 0 && d == 0; break;
            default: ok = false;
            }
        } else if (std::sscanf(call.c_str(), "OutLineSpacing(%ld,%lu,%ld,%ld)", &a, &u, &c, &d) ==
                   4) {
            ok = (a == 2 || a == 3) && c == 0 && d == 0;
        } else if (std::sscanf(call.c_str(), "OutTabStop{%ld,%ld,%ld,%ld}", &a, &b, &c, &d) == 4) {
            ok = a >= 1 && a <= 4 && (a == 4 ? b >= 0 && b <= 255 : b == 0) &&
                 (c == 0x20 || c == 0x2E) && d >= 0 && d <= 65535;
        } else if (std::sscanf(call.c_str(), "OutBreak(%ld,%ld)", &a, &b) == 2) {
            ok = (a == 1 || a == 2) && b == 0;
        } else if (call.rfind("OutSubdocBegin(", 0) == 0) {
            ok = call.rfind("OutSubdocBegin(0xA00A0000,", 0) == 0 && call.size() > 3 &&
                 call.compare(call.size() - 3, 3, ",0)") == 0;
        } else if (call.rfind("OutSubdocEnd(", 0) == 0) {
            ok = call == "OutSubdocEnd(0xA00A0000,-1)";
        } else if (call.rfind("OutAbort(", 0) == 0) {
            ok = call == "OutAbort(1)";
        } else {
            ok = call.rfind("OutFont(", 0) == 0 || call.rfind("OutCharHeight(", 0) == 0;
        }
        if (!ok) return call;
    }
    return "";
}

// Resumes a fresh instance from `block` and reads to the end. Every read ends with 0 or -1;
// a read that returns 0 has passed at least one byte, so the end comes within the document's
// length in reads.
void ExpectHostileBlockStaysInRange(const Bytes &document, const Bytes &block, const char *what) {
    Session s(document);
    s.file.logging = false;  // hostile positions can cost many fills past the end
    s.Resume(block);
    int16_t result = 0;
    size_t reads = 0;
    for (; reads <= document.size() + 2 && result != -1; ++reads) {
        result = s.Read();
        ASSERT_TRUE(result == 0 || result == -1) << what << ": VwStreamRead gave " << result;
    }
    EXPECT_EQ(result, -1) << what << ": no end after " << reads << " reads";
    EXPECT_EQ(FirstCallOutOfRange(s.host.calls), "") << what;
    EXPECT_EQ(std::count(s.host.calls.begin(), s.host.calls.end(), "BadUserWords"), 0) << what;
}

Bytes BlockOf(const ParseState &state) {
    const auto *p = reinterpret_cast<const uint8_t *>(&state);
    return Bytes(p, p + sizeof state);
}

TEST(RangeCheck, CatchesWhatAHostMustNeverSee) {
    // The check itself: each of these would break a host's switch over the documented values.
    for (const char *bad :
         {"OutChar(0x0)", "OutSpecial(2)", "OutFormat(12,0,0,0)", "OutFormat(8,6,1,0)",
          "OutLineSpacing(0,240,0,0)", "OutTabStop{5,0,32,0}", "OutBreak(3,0)",
          "OutFormat(22,0,0,0)", "OutSubdocEnd(0xA00A0000,0)"}) {
        EXPECT_EQ(FirstCallOutOfRange({"OutChar(0x41)", bad}), bad);
    }
    EXPECT_EQ(FirstCallOutOfRange(CallsFor(EveryFamily())), "");
}

TEST(HostileCheckpoint, ExtremeBlocksKeepEveryCallInRange) {
    const Bytes document = EveryFamily();
    Session probe(document);
    probe.Open();
    const Bytes opened = probe.Checkpoint();

    struct Case {
        const char *what;
        Bytes block;
    };
    std::vector<Case> cases = {
        {"all zero", Bytes(opened.size(), 0x00)},
        {"all ones", Bytes(opened.size(), 0xFF)},
        {"all 0x80", Bytes(opened.size(), 0x80)},
        {"all 0x7F", Bytes(opened.size(), 0x7F)},
    };
    Bytes alternating(opened.size());
    for (size_t i = 0; i < alternating.size(); ++i) alternating[i] = i % 2 ? 0xAA : 0x55;
    cases.push_back({"alternating", alternating});

    ParseState base;
    std::memcpy(&base, opened.data(), sizeof base);
    const auto with = [&](const char *what, auto change) {
        ParseState st = base;
        change(st);
        cases.push_back({what, BlockOf(st)});
    };
    // clang-format off
    with("position at the last byte", [&](ParseState &s) { s.resumePosition = static_cast<uint32_t>(document.size() - 1); });
    with("position 2^31 - 1", [](ParseState &s) { s.resumePosition = 0x7FFFFFFF; });
    with("position 2^31", [](ParseState &s) { s.resumePosition = 0x80000000; });
    with("position 2^32 - 1", [](ParseState &s) { s.resumePosition = 0xFFFFFFFF; });
    with("data end before the position", [](ParseState &s) { s.resumePosition = 40; s.dataEnd = 10; });
    with("data end 2^32 - 1", [](ParseState &s) { s.dataEnd = 0xFFFFFFFF; });
    with("tab count 65535", [](ParseState &s) { s.tabCount = 0xFFFF; std::memset(s.tabTypes, 0xFF, sizeof s.tabTypes); });
    with("indents at the 32-bit edges", [](ParseState &s) {
        s.leftIndent = INT32_MIN; s.rightIndent = INT32_MAX; s.firstLineIndent = INT32_MIN;
    });
    with("line height -1, 255 half lines", [](ParseState &s) { s.lineHeight = -1; s.lineSpacingHalves = 0xFF; });
    with("every attribute, style 0xFF", [](ParseState &s) { s.attributeBits = 0xFF; s.underlineStyle = 0xFF; });
    with("header of length 0 consumed 0", [](ParseState &s) { s.subdocKind = 0xD1; });
    with("footnote consumed past its length", [](ParseState &s) {
        s.subdocKind = 0xE2; s.subdocLength = 5; s.subdocConsumed = 6;
    });
    with("footnote one byte from its end", [](ParseState &s) {
        s.subdocKind = 0xE2; s.subdocLength = 0xFFFFFFFF; s.subdocConsumed = 0xFFFFFFFE;
    });
    with("unknown sub-document kind", [](ParseState &s) { s.subdocKind = 0x41; s.subdocLength = 3; });
    with("columns flag 0xFF, temporary alignment 0xFF", [](ParseState &s) {
        s.columnsOn = 0xFF; s.temporaryAlignment = 0xFF; s.paragraphAlignment = 0;
    });
    // clang-format on
    for (const Case &c : cases) ExpectHostileBlockStaysInRange(document, c.block, c.what);
}

TEST(HostileCheckpoint, RandomBlocksKeepEveryCallInRange) {
    // Blocks that are a real checkpoint with random bytes changed, and blocks of random bytes
    // with a position inside the document: both reach deep into the reader. A few dozen here
    // (this runs under valgrind too); the fuzz target hands VwSetData millions more.
    const Bytes document = EveryFamily();
    Session probe(document);
    probe.Open();
    const Bytes opened = probe.Checkpoint();
    std::mt19937 random(20240611);
    for (int round = 0; round < 48; ++round) {
        Bytes block = opened;
        if (round % 2 == 0) {
            for (int n = 1 + static_cast<int>(random() % 8); n > 0; --n) {
                block[random() % block.size()] = static_cast<uint8_t>(random());
            }
        } else {
            for (uint8_t &b : block) b = static_cast<uint8_t>(random());
        }
        if (round % 3 != 0) {
            const auto position = static_cast<uint32_t>(random() % (document.size() + 4));
            std::memcpy(block.data(), &position,
                        sizeof position);  // resumePosition leads the block
        }
        ExpectHostileBlockStaysInRange(document, block, ("round " + std::to_string(round)).c_str());
        if (HasFatalFailure() || HasNonfatalFailure()) break;  // one report is enough
    }
}

TEST(HostileCheckpoint, SubdocumentClaimedByAFreshInstanceEndsInRange) {
    // A fresh instance holds a zero backup: when the block's sub-document ends there, the state
    // that comes back is brought into range (alignment 1, spacing mode 2), not sent as zeros.
    const Bytes document = DocumentBuilder().Text("A").Raw({0xE2, 0, 0, 0, 1}).Text("B").Build();
    Session probe(document);
    probe.Open();
    ParseState st;
    std::memcpy(&st, probe.Checkpoint().data(), sizeof st);
    st.subdocKind = 0xE2;
    st.subdocLength = 1;
    st.subdocConsumed = 0;

    Session s(document);
    s.Resume(BlockOf(st));
    EXPECT_EQ(s.Read(), -1);
    Calls expected = DefaultReplay();
    // 'A' ends the claimed footnote; its five closing bytes are skipped; 'B' is main text.
    for (const char *call :
         {"OutChar(0x41)", "OutSubdocEnd(0xA00A0000,-1)", "OutChar(0x42)", "OutBreak(2,0)"}) {
        expected.push_back(call);
    }
    EXPECT_EQ(s.host.calls, expected);

    s.host.calls.clear();
    EXPECT_EQ(s.Read(), -1);
    const Calls restored = {"OutFormat(12,1,0,0)", "OutFormat(13,0,0,0)", "OutLineSpacing(2,0,0,0)",
                            "OutFormat(21,0,0,0)", "OutFormat(23,0,0,0)", "OutFont(0)",
                            "OutCharHeight(0)",    "OutBreak(2,0)"};
    EXPECT_EQ(s.host.calls, restored);
}

// ---- A heap that refuses ----------------------------------------------------------------

class RefusingHeap : public ::testing::Test {
protected:
    void TearDown() override { HeapRefuseAfter(-1); }
};

TEST_F(RefusingHeap, EachAllocationInTurnThroughAWholeConversation) {
    // The allocations of one document, in order: the instance, the input record, its buffer.
    // Each refusal yields the documented null, every later entry survives it, nothing reaches
    // the host or its file, and nothing stays allocated (the sanitizer and valgrind steps
    // check the last point on this very test).
    const Bytes document = DocumentBuilder().Text("A").Paragraph().Build();
    const FilterTable table;
    for (long refused : {0L, 1L, 2L}) {
        SCOPED_TRACE(refused);
        HostFileDouble file(document);
        RecordingHost host;
        HeapRefuseAfter(refused);
        FilterProc *proc = table.at<VwAllocProcFn>(VW_RTN_ALLOCPROC)();
        if (refused == 0) {
            HeapRefuseAfter(-1);
            EXPECT_EQ(proc, nullptr);
            continue;
        }
        ASSERT_NE(proc, nullptr);
        BufferedInput *input = reinterpret_cast<BufferedInput *>(uintptr_t{1});
        table.at<VwLocalUpFn>(VW_RTN_LOCALUP)(file.file(), &input, proc);
        HeapRefuseAfter(-1);
        EXPECT_EQ(input, nullptr);
        host.Attach(table, proc);

        HostFileInfo info{};
        EXPECT_EQ(table.at<VwStreamOpenFn>(VW_RTN_STREAMOPEN)(input, 0, 0, &info, proc), 0);
        table.at<VwStreamFn>(VW_RTN_STREAMSECTION)(input, proc);  // the section needs no input
        host.calls.clear();
        EXPECT_EQ(table.at<VwStreamFn>(VW_RTN_STREAMREAD)(input, proc), -1);
        EXPECT_EQ(table.at<VwStreamFn>(VW_RTN_STREAMTELL)(input, proc), -1);
        std::vector<uint8_t> block(sizeof(ParseState));
        table.at<VwGetDataFn>(VW_RTN_GETDATA)(block.data(), proc);
        table.at<VwSetDataFn>(VW_RTN_SETDATA)(block.data(), proc);
        EXPECT_EQ(table.at<VwStreamFn>(VW_RTN_STREAMSEEK)(input, proc), -1);
        EXPECT_EQ(host.calls, Calls{});
        EXPECT_EQ(file.reads, 0);
        HostFile *back = file.file();
        table.at<VwLocalDownFn>(VW_RTN_LOCALDOWN)(input, &back, proc);
        EXPECT_EQ(back, nullptr);
        table.at<VwFreeProcFn>(VW_RTN_FREEPROC)(proc);
    }
    // The refusals left nothing behind: the next document reads as usual.
    EXPECT_EQ(CallsFor(document), (Calls{"OutChar(0x41)", "OutBreak(1,0)"}));
}

TEST_F(RefusingHeap, ReadingAllocatesNothing) {
    // Once the document is bound, the heap may refuse everything: open, section, reads with
    // stops, checkpoints and restores give exactly the calls they give with a working heap.
    const Bytes document = EveryFamily();
    const auto readAll = [&document](bool refuse) {
        Session s(document);
        if (refuse) HeapRefuseAfter(0);
        s.host.breakStatus = [](int) { return int16_t{VW_BREAK_STATUS_STOP}; };
        s.Open(true);
        for (int guard = 0; guard < 100 && s.Read() != -1; ++guard) s.Resume(s.Checkpoint());
        HeapRefuseAfter(-1);
        return s.host.calls;
    };
    const Calls withHeap = readAll(false);
    ASSERT_GT(withHeap.size(), 60u);
    EXPECT_EQ(readAll(true), withHeap);
}

// ---- Work bounded by the data, not by the counts a damaged document claims ---------------

TEST(DamagedCounts, ItemCountsPastTheEndCostAFewHostReads) {
    // A footnote whose 2-byte and 4-byte item counts (65535 each, the second read past the end)
    // ask to skip 393,210 bytes of a 26-byte file: what is past the end reads as the end,
    // without asking the host once per byte.
    Bytes document = {0xE2, 0, 0, 0, 40};
    document.insert(document.end(), 19, 0);
    document.push_back(0xFF);
    document.push_back(0xFF);
    Session s(document);
    s.file.logging = false;
    s.Open();
    s.ReadToEnd();
    EXPECT_EQ(s.host.calls.back(), "OutBreak(2,0)");
    EXPECT_LT(s.file.reads, 32);
}

// ---- A host file that claims more than it delivered ------------------------------------

struct OverReportingFile {
    HostFile ops;
    const char byte = 'x';
    int reads = 0;
};

int32_t MWP1_CDECL OverReportRead(HostFile *f, void *buffer, uint32_t count, uint32_t *delivered) {
    auto *self = reinterpret_cast<OverReportingFile *>(f);
    if (self->reads++ != 0) {
        *delivered = 0;
        return 0;
    }
    std::memcpy(buffer, &self->byte, 1);
    *delivered = count + 100;  // one byte written, more than the whole buffer claimed
    return 0;
}
int32_t MWP1_CDECL AtZero(HostFile *, uint32_t *position) { return *position = 0, 0; }
int32_t MWP1_CDECL Use32(HostFile *, uint32_t, uint32_t) { return 1; }
int32_t MWP1_CDECL Moves(HostFile *, uint32_t, uint32_t) { return 0; }

TEST(LyingHostFile, ClaimedBytesNeverExposeOldHeapContents) {
    // The filter can only believe what fits in its buffer; what it then hands out must be the
    // buffer's own bytes, never what an earlier owner of that memory left there. Leave text
    // in freed memory of the buffer's size, which the allocator hands out again.
    UTClearGlobalOption(UT_OPTION_READ_BUFFER_KB);
    {
        void *stale = std::malloc(2048);
        std::memset(stale, 'S', 2048);
        std::free(stale);
    }
    OverReportingFile file{};
    file.ops.read = OverReportRead;
    file.ops.tell = AtZero;
    file.ops.query = Use32;
    file.ops.seek = Moves;
    const FilterTable table;
    RecordingHost host;
    FilterProc *proc = table.at<VwAllocProcFn>(VW_RTN_ALLOCPROC)();
    BufferedInput *input = nullptr;
    table.at<VwLocalUpFn>(VW_RTN_LOCALUP)(&file.ops, &input, proc);
    host.Attach(table, proc);
    HostFileInfo info{};
    table.at<VwStreamOpenFn>(VW_RTN_STREAMOPEN)(input, 0, 0, &info, proc);
    table.at<VwStreamFn>(VW_RTN_STREAMREAD)(input, proc);
    Calls text;
    for (const std::string &call : host.calls) {
        if (call.rfind("OutChar(", 0) == 0) text.push_back(call);
    }
    EXPECT_EQ(text, Calls{"OutChar(0x78)"});
    HostFile *back = nullptr;
    table.at<VwLocalDownFn>(VW_RTN_LOCALDOWN)(input, &back, proc);
    table.at<VwFreeProcFn>(VW_RTN_FREEPROC)(proc);
}

// ---- Checkpoints a legitimate host takes where the state is least complete ---------------

TEST(Checkpoint, DataForkBoundSurvivesASubdocumentEndedInAFreshInstance) {
    // A footnote with a damaged code inside: the read stops there with OutAbort, and the host
    // checkpoints and resumes in a fresh instance, whose saved main-text state is empty. When
    // the footnote ends, that empty state comes back; the end of the MacBinary data fork must
    // not go with it, or a later resume reads the resource fork as text.
    Bytes footnote = DocumentBuilder().Footnote({0xC2, 0x00, 0x24, 0xC3, 'B'}).Build();
    footnote[4] = 23 + 1;  // the length counts 'B' only: the damaged code is never accounted
    const Bytes dataFork =
        DocumentBuilder().Text("A").Raw(footnote).Text("C").Paragraph().Text("D").Build();
    const Bytes document = WithMacBinaryHeader(dataFork, "Note", Bytes(16, 'Z'));

    Bytes block;
    {
        Session s(document);
        s.Open();
        ASSERT_EQ(s.Read(), 0);
        ASSERT_EQ(s.host.calls.back(), "OutAbort(1)");
        block = s.Checkpoint();
    }
    {
        Session s(document);
        s.host.breakStatus = [](int) { return int16_t{VW_BREAK_STATUS_STOP}; };
        s.Resume(block);
        ASSERT_EQ(s.Read(), 0);
        ASSERT_EQ(s.host.calls.back(), "OutBreak(1,0)");
        ASSERT_NE(std::find(s.host.calls.begin(), s.host.calls.end(),
                            "OutSubdocEnd(0xA00A0000,-1)"),
                  s.host.calls.end());
        block = s.Checkpoint();
    }
    Session s(document);
    s.Resume(block);
    ASSERT_EQ(s.Read(), -1);
    const Calls &calls = s.host.calls;
    const auto afterReplay = std::find_if(calls.begin(), calls.end(), [](const std::string &c) {
        return c.rfind("OutCharHeight(", 0) == 0;
    });
    ASSERT_NE(afterReplay, calls.end());
    EXPECT_EQ(Calls(afterReplay + 1, calls.end()), (Calls{"OutChar(0x44)", "OutBreak(2,0)"}));
}

}  // namespace
}  // namespace mwp1::test
