// Multi-byte function codes: exact lengths, the interpreted codes' reports, closing-byte checks,
// length codes, scanned codes, and the abandon exit.
#include <gtest/gtest.h>

#include <algorithm>

#include "instance/filter_proc.h"
#include "mwp1/hostutil.h"
#include "testkit/document_builder.h"
#include "testkit/bytes_cases.h"

namespace mwp1::test {
namespace {

using Calls = std::vector<std::string>;

// Feeds hand-built multi-byte codes to the filter and compares the exact host calls. Wrong lengths
// are made visible in two ways: leftover body bytes turn up as characters, and a code inside a
// footnote must use up exactly the bytes that the note counts. Malformed input then shows the two
// exits: a failed closing-byte check or scan ends in OutAbort(1), while an unchecked code cut
// short runs into the normal end of the document. The last test reads the file log instead, to see
// whether a code was skipped by a seek.
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A code of `length` bytes whose body is `fill` and whose closing byte is the code byte.
Bytes Framed(uint8_t code, size_t length, uint8_t fill = 0) {
    // The length must be at least 1, since the first and last bytes are overwritten. At length 2
    // there is no body and the fill disappears.
    Bytes b(length, fill);
    b.front() = code;
    b.back() = code;
    return b;
}

// The length counts the whole code with its opening and closing bytes, so a 4-byte code has two
// body bytes.
struct LengthRow {
    uint8_t code;
    uint32_t length;
};

// Every code passed over whole, with its length.
const LengthRow kPassedOver[] = {
    {0xD2, 2},  {0xD7, 2},  {0xDC, 2},  {0xED, 2},   {0xF2, 2},   {0xF6, 2},
    {0xFC, 2},  {0xFD, 2},  {0xCF, 3},  {0xE7, 3},   {0xE8, 3},   {0xC6, 4},
    {0xCA, 4},  {0xD3, 4},  {0xD9, 4},  {0xDB, 4},   {0xF7, 4},   {0xF8, 4},
    {0xEC, 5},  {0xC7, 6},  {0xCE, 6},  {0xD0, 6},   {0xD6, 6},   {0xDE, 6},
    {0xF0, 6},  {0xE4, 7},  {0xE9, 8},  {0xF9, 8},   {0xC8, 8},   {0xC5, 10},
    {0xE6, 11}, {0xE5, 23}, {0xDD, 24}, {0xF1, 106}, {0xE3, 150}, {0xF3, 196},
};

TEST(FunctionCodes, PassedOverCodesTakeTheirExactLength) {
    for (const LengthRow &row : kPassedOver) {
        SCOPED_TRACE(testing::Message() << std::hex << int(row.code));
        // Body bytes that would report if they were decoded: a wrong length shows as chars.
        const Bytes code = Framed(row.code, row.length, 0x41);
        // CallsFor leaves out the opening replay and the final break, so the 0x5A is all that may
        // remain. A length too short lets 0x41 through, and one too long swallows the 0x5A.
        EXPECT_EQ(CallsFor(Cat({code, {0x5A}})), Calls{"OutChar(0x5A)"});
        // Inside a footnote the code counts its length: the note ends right after it.
        const Bytes doc = DocumentBuilder().Footnote(code).Text("Z").Build();
        const Calls calls = CallsFor(doc);
        // Guards the index of the second-last call below.
        ASSERT_GE(calls.size(), 3u);
        EXPECT_EQ(calls[calls.size() - 2], "OutSubdocEnd(0xA00A0000,-1)");
        EXPECT_EQ(calls.back(), "OutChar(0x5A)");
    }
}

// Indents in the codes are multiplied by 20 for the host: 0x24 is 36 and gives 720. Line spacing
// counts half lines of 240, so 3 gives 360. A fixed height of 0x0E is 14 times 20, or 280, and 0
// returns to automatic. Character size is doubled, 12 to 24. E0 adds to what is in force, so after
// C2 has set the first line to -720, it comes back to 0.
TEST(FunctionCodes, InterpretedCodesReportInOrder) {
    // A changed underline style while underline is on sends off with the old number, then on with
    // the new. Styles 1 and 3 share number 5, yet the pair is still sent because the styles are
    // compared, not the numbers. Style 4 counts as style 0, so it changes nothing. In the length
    // code, a stored length of 0 still leaves four bytes before the closing byte: 1 + 4 + 4 + 1
    // makes 10.
    ExpectCases({
        {"C0 with indents 0: nothing", {0xC0, 0, 0, 0, 0, 0, 0x48, 0, 0x48, 0xC0}, {}},
        {"C0 after an indent clears it once",
         DocumentBuilder().Indent(36).Margins(72, 72).Margins(72, 72).Build(),
         {"OutFormat(13,720,0,720)", "OutFormat(13,0,0,0)"}},
        {"CC sets left and first line", {0xCC, 0, 0, 0, 0x24, 0xCC}, {"OutFormat(13,720,0,720)"}},
        {"E0 twice builds up",
         {0xE0, 0, 0x24, 0xE0, 0xE0, 0, 0x24, 0xE0},
         {"OutFormat(13,720,720,720)", "OutFormat(13,1440,1440,1440)"}},
        {"C2 then E0",
         {0xC2, 0, 0x24, 0xC2, 0xE0, 0, 0x24, 0xE0},
         {"OutFormat(13,0,0,-720)", "OutFormat(13,0,720,0)"}},
        {"C1 line spacing", {0xC1, 0, 3, 0xC1}, {"OutLineSpacing(2,360,0,0)"}},
        {"D5 fixed then automatic height",
         {0xD5, 0, 0x0E, 0xD5, 0xD5, 0, 0, 0xD5},
         {"OutLineSpacing(3,280,0,0)", "OutLineSpacing(2,240,0,0)"}},
        {"F4 character size", {0xF4, 0, 0x0C, 0xF4}, {"OutCharHeight(24)"}},
        {"CB font", {0xCB, 0, 0, 0, 20, 0xCB}, {"OutFont(20)"}},
        {"FB alignments",
         {0xFB, 0, 1, 0xFB, 0xFB, 0, 0, 0xFB, 0xFB, 0, 2, 0xFB, 0xFB, 0, 3, 0xFB, 0xFB, 0, 4, 0xFB},
         {"OutFormat(12,3,0,0)", "OutFormat(12,1,0,0)", "OutFormat(12,2,0,0)",
          "OutFormat(12,4,0,0)", "OutFormat(12,1,0,0)"}},
        {"C3 type 0 and 1",
         {0xC3, 0, 0, 0, 0, 0, 0xC3, 0xC3, 1, 0, 0, 0, 0, 0xC3},
         {"OutFormat(12,3,0,0)"}},
        {"C4 centre or tab",
         {0xC4, 0x0A, 0, 0, 0, 0, 0xC4, 0xC4, 0, 0, 0, 0, 0, 0xC4},
         {"OutFormat(12,2,0,0)", "OutSpecial(1)"}},
        {"DA while underline is off, then underline",
         {0xDA, 0, 5, 0xDA, 0x94},
         {"OutFormat(8,5,1,0)"}},
        {"DA while underline is on",
         {0x94, 0xDA, 0, 2, 0xDA},
         {"OutFormat(8,13,1,0)", "OutFormat(8,13,0,0)", "OutFormat(8,4,1,0)"}},
        {"DA from style 1 to 3 compares styles",
         {0xDA, 0, 1, 0xDA, 0x94, 0xDA, 0, 3, 0xDA},
         {"OutFormat(8,5,1,0)", "OutFormat(8,5,0,0)", "OutFormat(8,5,1,0)"}},
        {"DA same style sends nothing", {0x94, 0xDA, 0, 4, 0xDA}, {"OutFormat(8,13,1,0)"}},
        {"E1 characters",
         {0xE1, 0, 0xE1, 0xE1, 0xA5, 0xE1, 0xE1, 0x2D, 0xE1, 0xE1, 0x0A, 0xE1},
         {"OutChar(0xA5)", "OutChar(0x2D)", "OutChar(0xA)"}},
        {"EB reports each group once, in body order",
         {0xEB, 0xE1, 0xE2, 0xE0, 0xE9, 0xEB},
         {"OutSpecial(9)", "OutSpecial(10)"}},
        {"EA body sends nothing", {0xEA, 0x41, 0x42, 0xEA, 0x5A}, {"OutChar(0x5A)"}},
        {"length code of 10 bytes",
         {0xDF, 0, 0, 0, 0, 0x41, 0x41, 0x41, 0x41, 0xDF, 0x5A},
         {"OutChar(0x5A)"}},
    });
}

TEST(FunctionCodes, InterpretedAndScannedCodesCountTheirLength) {
    // These bodies are well formed, so the codes take their normal path. The pair 0xEF 0xEF is a
    // scanned code with an empty body.
    const Bytes codes[] = {
        {0xC0, 0, 0, 0, 0, 0, 0x48, 0, 0x48, 0xC0},
        {0xC1, 0, 3, 0xC1},
        {0xC2, 0, 0x24, 0xC2},
        {0xC3, 0, 0, 0, 0, 0, 0xC3},
        {0xC4, 0, 0, 0, 0, 0, 0xC4},
        {0xCB, 0, 0, 0, 3, 0xCB},
        {0xCC, 0, 0, 0, 0x24, 0xCC},
        {0xD5, 0, 0x0E, 0xD5},
        {0xD8, 0, 0x2C, 0xD8},
        {0xDA, 0, 1, 0xDA},
        {0xE0, 0, 0x24, 0xE0},
        {0xE1, 0x41, 0xE1},
        {0xF4, 0, 0x0C, 0xF4},
        {0xFB, 0, 1, 0xFB},
        DocumentBuilder().LengthCode(0xFE, Bytes(40, 0x41)).Build(),
        {0xEE, 1, 2, 3, 0xEE},
        {0xEF, 0xEF},
        {0xEB, 0xE1, 0xE0, 0xEB},
        DocumentBuilder().TabSet({{1, 72}, {3, 144}}, {{2, 36}}).Build(),
    };
    for (const Bytes &code : codes) {
        SCOPED_TRACE(testing::Message() << std::hex << int(code[0]));
        const Calls calls = CallsFor(DocumentBuilder().Footnote(code).Text("Z").Build());
        // The earlier calls differ from code to code, so only the last two are compared: the
        // note's end, then the character after it.
        ASSERT_GE(calls.size(), 2u);
        EXPECT_EQ(calls[calls.size() - 2], "OutSubdocEnd(0xA00A0000,-1)");
        EXPECT_EQ(calls.back(), "OutChar(0x5A)");
    }
}

// The closing byte is checked after the code has taken effect, so C2, CC, E0 and FB report their
// change before the abort. C0 and D8 have nothing to report here. The length code with 0x80 as its
// first length byte asks for 2^31 bytes, and it is abandoned just like one that runs past the
// data.
TEST(FunctionCodes, WrongOrMissingClosingByteAbandons) {
    struct Case {
        const char *what;
        Bytes bytes;
        Calls before;  // what is reported before the abandon
    };
    const Case cases[] = {
        {"C2 wrong closing byte keeps the indent",
         {0xC2, 0, 0x24, 0xC3, 0x41},
         {"OutFormat(13,0,0,-720)"}},
        {"C0", {0xC0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00}, {}},
        {"CC", {0xCC, 0, 0, 0, 0x24, 0}, {"OutFormat(13,720,0,720)"}},
        {"D8", {0xD8, 0, 0x2C, 0}, {}},
        {"E0", {0xE0, 0, 0x24, 0}, {"OutFormat(13,720,720,720)"}},
        {"FB", {0xFB, 0, 1, 0}, {"OutFormat(12,3,0,0)"}},
        {"length code", {0xF5, 0, 0, 0, 0, 1, 2, 3, 4, 0xF6}, {}},
        {"length code beyond 2^31", {0xFA, 0x80, 0, 0, 0, 0xFA}, {}},
        {"length code cut short", {0xDF, 0, 0, 0, 8, 1, 2}, {}},
        {"scanned code at the end", {0xEA, 0x41}, {}},
        {"EB at the end", {0xEB, 0xE1}, {"OutSpecial(9)"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Session s(c.bytes);
        s.Open();
        // An abandon returns 0, not the -1 of the document's end, so the host may read again.
        EXPECT_EQ(s.Read(), 0);
        Calls expected = DefaultReplay();
        expected.insert(expected.end(), c.before.begin(), c.before.end());
        expected.push_back("OutAbort(1)");
        EXPECT_EQ(s.host.calls, expected);
    }
}

// The bad closing byte 0xC3 is used up and not decoded as a code of its own, so the next read
// starts at 0x41.
TEST(FunctionCodes, AbandonKeepsWhatTheCodeChangedAndReadingGoesOnAfterIt) {
    Session s({0xC2, 0, 0x24, 0xC3, 0x41, 0x0A, 0x42});
    s.Open();
    EXPECT_EQ(s.Read(), 0);
    EXPECT_EQ(s.instance->parseState.firstLineIndent, -720);
    s.host.calls.clear();
    EXPECT_EQ(s.Read(), -1);
    // The next read replays the kept indent, then decodes from the byte after the bad one.
    EXPECT_EQ(s.host.calls.at(1), "OutFormat(13,0,0,-720)");
    // Skips the seven calls of the replay. The break then resets the kept first-line indent, which
    // is why an OutFormat follows it.
    const Calls tail(s.host.calls.begin() + 7, s.host.calls.end());
    EXPECT_EQ(tail, (Calls{"OutChar(0x41)", "OutBreak(1,0)", "OutFormat(13,0,0,0)", "OutChar(0x42)",
                           "OutBreak(2,0)"}));
}

// These codes have no closing-byte check that could fail, so running out of data inside one gives
// -1 and the final break, with no abort.
TEST(FunctionCodes, UncheckedCodeCutShortEndsTheDocument) {
    for (const Bytes &doc :
         {Bytes{0xCB, 0, 0}, Bytes{0xF4, 0}, Bytes{0xE1}, Bytes{0xC3}, Bytes{0xE3, 1}}) {
        Session s(doc);
        s.Open();
        EXPECT_EQ(s.Read(), -1);
        EXPECT_EQ(s.host.calls.back(), "OutBreak(2,0)");
        for (const auto &call : s.host.calls) EXPECT_NE(call, "OutAbort(1)");
    }
}

TEST(FunctionCodes, LongCodesArePassedOverByRepositioning) {
    // Has to be set before the sessions are made, because the buffer size is fixed when the input
    // is set up.
    UTSetGlobalOption(UT_OPTION_READ_BUFFER_KB, 1);
    struct Case {
        uint8_t code;
        size_t length;
        bool seeks;
    };
    // The buffer holds 1024 bytes and 1020 come first, so four bytes of each code are in it and
    // the rest lie beyond. The 10-byte code is passed over by reading on; the two long ones need a
    // seek.
    for (const Case c : {Case{0xE3, 150, true}, Case{0xF3, 196, true}, Case{0xC5, 10, false}}) {
        // The code straddles the end of the first 1 KB buffer.
        const Bytes doc = Cat({Bytes(1020, 0x41), Framed(c.code, c.length), Bytes(1, 0x5A)});
        Session s(doc);
        s.Open();
        // Drops the operations of the open, so any seek found comes from reading.
        s.file.ClearLog();
        s.ReadToEnd();
        const bool seeked =
            std::any_of(s.file.log.begin(), s.file.log.end(),
                        [](const std::string &e) { return e.rfind("seek(", 0) == 0; });
        EXPECT_EQ(seeked, c.seeks) << std::hex << int(c.code);
        // The last call is the final break, so the character is the one before it. It shows that
        // the skip landed on the right byte.
        EXPECT_EQ(s.host.calls[s.host.calls.size() - 2], "OutChar(0x5A)");
    }
    UTClearGlobalOption(UT_OPTION_READ_BUFFER_KB);
}

}  // namespace
}  // namespace mwp1::test
