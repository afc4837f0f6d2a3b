// The entry table, the instance record, selectors, information values, and the binding of the
// host file, seen from a host.
#include <gtest/gtest.h>

#include <cstring>

#include "mwp1/hostutil.h"
#include "platform/heap.h"
#include "testkit/document_builder.h"
#include "instance/filter_proc.h"
#include "testkit/recording_host.h"

namespace mwp1::test {
namespace {

// Calls the filter's exported entry points directly, as a host would, and checks the table, the
// information values, the routine registrations, and opening and closing. Where a write must be
// proved or ruled out, the target first gets a marker value, such as the pointer here, which is
// compared but never called. The other tests use a Session or a hand-built instance and read the
// recorded host calls or the file log. Refused allocations and the buffer option are set outside
// the instance, so the tests that use them put them back.
VwProc Sentinel() { return reinterpret_cast<VwProc>(uintptr_t{0x1234}); }

// Filling the table with the marker first separates a position written as null from one that was
// not written. A version above the full one, here 0xFFFF, gives the same table as the full
// version.
TEST(EntryTable, VersionDecidesWhichPositionsAreWritten) {
    struct Case {
        uint16_t version;
        bool doSpecial;  // position 19
        bool nulls20to23;
        bool nulls24to34;
    };
    // clang-format off
    for (const Case c : {Case{VW_RTNS_VERSION_BASIC, false, false, false},
                         Case{VW_RTNS_VERSION_DOSPECIAL, true, false, false},
                         Case{VW_RTNS_VERSION_TO_23, true, true, false},
                         Case{VW_RTNS_VERSION_FULL, true, true, true},
                         Case{0xFFFF, true, true, true}}) {
        // clang-format on
        SCOPED_TRACE(c.version);
        VwProc table[VW_RTN_COUNT];
        for (VwProc &p : table) p = Sentinel();
        VwGetRtns(table, c.version);
        EXPECT_EQ(table[VW_RTN_STREAMOPEN - 1], reinterpret_cast<VwProc>(&VwStreamOpen));
        EXPECT_EQ(table[VW_RTN_STREAMREAD - 1], reinterpret_cast<VwProc>(&VwStreamRead));
        EXPECT_EQ(table[VW_RTN_SETSORTN - 1], reinterpret_cast<VwProc>(&VwSetSoRtn));
        EXPECT_EQ(table[VW_RTN_STREAMCLOSE - 1], reinterpret_cast<VwProc>(&VwStreamClose));
        // Positions count from 1 and the array from 0, so these are positions 16 and 17, null at
        // every version tried.
        EXPECT_EQ(table[15], nullptr);
        EXPECT_EQ(table[16], nullptr);
        EXPECT_EQ(table[VW_RTN_STREAMREADRECORD - 1],
                  reinterpret_cast<VwProc>(&VwStreamReadRecord));
        EXPECT_EQ(table[18], c.doSpecial ? reinterpret_cast<VwProc>(&VwDoSpecial) : Sentinel());
        // Indexes 19 to 22 are positions 20 to 23; the next loop covers positions 24 to 34.
        for (int i = 19; i < 23; ++i) EXPECT_EQ(table[i], c.nulls20to23 ? nullptr : Sentinel());
        for (int i = 23; i < 34; ++i) EXPECT_EQ(table[i], c.nulls24to34 ? nullptr : Sentinel());
    }
}

// Pins the order by literal position, so a changed constant that moved both the entry and its
// index together would still fail here.
TEST(EntryTable, AllFifteenPositionsInOrder) {
    FilterTable t;
    const VwProc expected[] = {
        reinterpret_cast<VwProc>(&VwStreamOpen), reinterpret_cast<VwProc>(&VwStreamSection),
        reinterpret_cast<VwProc>(&VwStreamRead), reinterpret_cast<VwProc>(&VwStreamTell),
        reinterpret_cast<VwProc>(&VwStreamSeek), reinterpret_cast<VwProc>(&VwGetInfo),
        reinterpret_cast<VwProc>(&VwGetData),    reinterpret_cast<VwProc>(&VwSetData),
        reinterpret_cast<VwProc>(&VwLocalUp),    reinterpret_cast<VwProc>(&VwLocalDown),
        reinterpret_cast<VwProc>(&VwAllocProc),  reinterpret_cast<VwProc>(&VwFreeProc),
        reinterpret_cast<VwProc>(&VwSetUser),    reinterpret_cast<VwProc>(&VwSetSoRtn),
        reinterpret_cast<VwProc>(&VwStreamClose)};
    for (int i = 0; i < 15; ++i) EXPECT_EQ(t.entries[i], expected[i]) << "position " << i + 1;
}

// Codes 2 to 7, 10 and 11 write two bytes, and 12 and 13 write four. A caller's variable of
// exactly that width must not be overrun.
TEST(GetInfo, KnownCodesWriteTheirWidthAndOthersNothing) {
    struct Case {
        uint16_t code;
        int width;
        uint32_t value;  // for numbers
    };
    const Case cases[] = {{2, 2, 400},  {3, 2, 0},  {4, 2, 400}, {5, 2, 440},         {6, 2, 1},
                          {7, 2, 1035}, {10, 2, 0}, {11, 2, 0},  {12, 4, 0x12345678}, {13, 4, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        uint8_t area[32];
        std::memset(area, 0xAA, sizeof area);
        ASSERT_EQ(VwGetInfo(area, c.code), 1);
        // Starting from zero lets a two-byte value be compared as a 32-bit number on a
        // little-endian machine: code 4 writes 0x90 0x01, which reads back as 0x190, or 400.
        uint32_t value = 0;
        std::memcpy(&value, area, static_cast<size_t>(c.width));
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(area[c.width], 0xAA) << "wrote past its width";
    }
    uint16_t size = 0;
    ASSERT_EQ(VwGetInfo(&size, VW_INFO_STATE_SIZE), 1);
    EXPECT_EQ(size, 172);

    // An unknown code returns 0 and must leave the caller's area as it was, so all 16 bytes are
    // checked.
    for (uint16_t code : {0, 14, 0xFFFF}) {
        uint8_t area[16];
        std::memset(area, 0xAA, sizeof area);
        EXPECT_EQ(VwGetInfo(area, code), 0);
        for (uint8_t b : area) EXPECT_EQ(b, 0xAA);
    }
}

// The date takes 11 characters and a terminator, so byte 12 must keep its filler. The time takes 8
// and a terminator, so byte 9 must.
TEST(GetInfo, BuildDateAndTimeHaveTheirForms) {
    char date[16];
    std::memset(date, 'x', sizeof date);
    ASSERT_EQ(VwGetInfo(date, VW_INFO_BUILD_DATE), 1);
    EXPECT_EQ(date[11], '\0');
    EXPECT_EQ(date[12], 'x');
    const std::string d(date);
    // Asserted rather than expected, because the checks below index into the string.
    ASSERT_EQ(d.size(), 11u);
    EXPECT_NE(std::string("JanFebMarAprMayJunJulAugSepOctNovDec").find(d.substr(0, 3)),
              std::string::npos);
    EXPECT_EQ(d[3], ' ');
    EXPECT_TRUE(d[4] == ' ' || (d[4] >= '0' && d[4] <= '3'));
    EXPECT_TRUE(d[5] >= '0' && d[5] <= '9');
    EXPECT_EQ(d[6], ' ');

    char time[12];
    std::memset(time, 'x', sizeof time);
    ASSERT_EQ(VwGetInfo(time, VW_INFO_BUILD_TIME), 1);
    EXPECT_EQ(time[8], '\0');
    EXPECT_EQ(time[9], 'x');
    EXPECT_EQ(time[2], ':');
    EXPECT_EQ(time[5], ':');
}

// The null replaces the recorder's character routine. The read must drop the characters and still
// reach the closing break.
TEST(Selectors, UnregisteredAndNullRoutinesAreSilent) {
    Session s(DocumentBuilder().Text("AB").Build());
    VwSetSoRtn(VW_SO_CHAR, nullptr, s.instance);
    s.Open();
    s.ReadToEnd();
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    for (const std::string &call : s.host.calls) EXPECT_NE(call.rfind("OutChar(", 0), 0u);
    EXPECT_EQ(s.host.calls.back(), "OutBreak(2,0)");
}

// VwLocalUp resets the routine table, so a host has to register its routines after that call. Here
// Attach comes first, and even the replay reaches nobody.
TEST(Selectors, RegistrationsBeforeLocalUpAreLost) {
    FilterTable t;
    FilterProc *proc = VwAllocProc();
    RecordingHost host;
    HostFileDouble file(DocumentBuilder().Text("A").Build());
    host.Attach(t, proc);
    BufferedInput *input = nullptr;
    VwLocalUp(file.file(), &input, proc);
    VwStreamOpen(input, 0, 0, nullptr, proc);
    VwStreamRead(input, proc);
    EXPECT_TRUE(host.calls.empty());
    HostFile *back = nullptr;
    VwLocalDown(input, &back, proc);
    EXPECT_EQ(back, file.file());
    VwFreeProc(proc);
}

// The callbacks are plain function pointers and can capture nothing, so they count in globals.
int g_aliasCalls = 0;
int g_fourCalls = 0;
void MWP1_CDECL CountAlias(const TabStopInfo *, VwUser, VwUser) { ++g_aliasCalls; }
void MWP1_CDECL CountFour(const TabStopInfo *, VwUser, VwUser) { ++g_fourCalls; }

// The alias routine also receives the reports of selector 4 until selector 4 is registered itself.
// None of the selectors in the loop may take over those reports.
TEST(Selectors, TabStopAliasAndIgnoredSelectors) {
    const Bytes doc = DocumentBuilder().TabSet({{1, 72}}).Build();
    Session s(doc);
    VwSetSoRtn(VW_SO_TABSTOP_ALIAS, reinterpret_cast<VwProc>(&CountAlias), s.instance);
    for (int16_t selector : {119, 120, 0, 124, -1, 0x7FFF}) {
        VwSetSoRtn(selector, reinterpret_cast<VwProc>(&CountFour), s.instance);
    }
    s.Open();
    // Cleared after the open, so the counts cover this read alone.
    g_aliasCalls = g_fourCalls = 0;
    s.Read();
    EXPECT_EQ(g_aliasCalls, 1);  // the tab set's report (the replay had no stops)
    EXPECT_EQ(g_fourCalls, 0);

    // Selector 4 takes its own position back; 121 keeps its routine at position 122.
    VwSetSoRtn(VW_SO_TABSTOP, reinterpret_cast<VwProc>(&CountFour), s.instance);
    EXPECT_EQ(s.instance->outputRoutines[121], reinterpret_cast<VwProc>(&CountAlias));
    s.Resume(std::vector<uint8_t>(s.Checkpoint()));
    s.Read();
    EXPECT_EQ(g_fourCalls, 1);  // the replay's report of the one stop
    EXPECT_EQ(g_aliasCalls, 1);
}

TEST(Instance, AllocIsZeroFilledAndFreeTakesNull) {
    FilterProc *proc = VwAllocProc();
    ASSERT_NE(proc, nullptr);
    EXPECT_EQ(proc->userWord1, 0u);
    EXPECT_EQ(proc->parseState.lineHeight, 0);
    VwSetUser(7, 9, proc);
    EXPECT_EQ(proc->userWord1, 7u);
    EXPECT_EQ(proc->userWord2, 9u);
    VwFreeProc(proc);
    // A host may pass on the null it got from a failed VwAllocProc.
    VwFreeProc(nullptr);
}

// The number given to HeapRefuseAfter is how many allocations still succeed, and -1 lifts the
// limit. So 0 refuses the input record, while 1 grants it and refuses its buffer.
TEST(Instance, RefusedAllocationsLeaveNothingAndReportNull) {
    HostFileDouble file(DocumentBuilder().Text("A").Build());
    HeapRefuseAfter(0);
    EXPECT_EQ(VwAllocProc(), nullptr);
    HeapRefuseAfter(-1);

    FilterProc *proc = VwAllocProc();
    for (long allowed : {0L, 1L}) {  // the input record, then its buffer
        SCOPED_TRACE(allowed);
        // Starts as a non-null value, so the null found below must have been written by VwLocalUp.
        BufferedInput *input = reinterpret_cast<BufferedInput *>(uintptr_t{1});
        HeapRefuseAfter(allowed);
        VwLocalUp(file.file(), &input, proc);
        HeapRefuseAfter(-1);
        EXPECT_EQ(input, nullptr);
        // The routine table is reset all the same, and every entry survives the missing input.
        EXPECT_NE(proc->outputRoutines[0], nullptr);
        // Non-null for the same reason: VwLocalDown has to overwrite it.
        HostFile *back = file.file();
        VwLocalDown(input, &back, proc);
        EXPECT_EQ(back, nullptr);
        // Without an input, reading returns the same -1 as the end of a document, so a host's read
        // loop ends.
        EXPECT_EQ(VwStreamRead(input, proc), -1);
        EXPECT_EQ(VwStreamOpen(input, 0, 0, nullptr, proc), 0);
        EXPECT_EQ(VwStreamSeek(input, proc), -1);
    }
    VwFreeProc(proc);
}

// The option counts kilobytes: 4 gives reads of 4096 bytes. Unset and 0 both give 2048. So do
// values whose byte count does not fit in 32 bits, such as 0x400000, which times 1024 is exactly
// 2^32.
TEST(Option111, BufferSizeFromTheHostUtilityLibrary) {
    struct Case {
        bool set;
        uint32_t kilobytes;
        uint32_t expectedReadSize;
    };
    for (const Case c :
         {Case{false, 0, 2048}, Case{true, 4, 4096}, Case{true, 1, 1024}, Case{true, 0, 2048},
          Case{true, 0x400000, 2048}, Case{true, 0xFFFFFFFF, 2048}}) {
        SCOPED_TRACE(c.kilobytes);
        if (c.set) {
            UTSetGlobalOption(UT_OPTION_READ_BUFFER_KB, c.kilobytes);
        } else {
            UTClearGlobalOption(UT_OPTION_READ_BUFFER_KB);
        }
        Session s(DocumentBuilder().Text("A").Build());
        s.Open();
        // The third logged file operation is the first buffer fill, and its size shows the buffer
        // size chosen.
        EXPECT_EQ(s.file.log.at(2), "read(" + std::to_string(c.expectedReadSize) + ")");
    }
    UTClearGlobalOption(UT_OPTION_READ_BUFFER_KB);
}

}  // namespace
}  // namespace mwp1::test
