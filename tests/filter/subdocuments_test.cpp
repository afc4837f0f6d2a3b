// Headers, footers and footnotes: entering, the end found by counting, the restore, the short
// header, the end of data inside one, nesting, and exact 32-bit footnote item counts.
#include <gtest/gtest.h>

#include "instance/filter_proc.h"
#include "testkit/document_builder.h"
#include "testkit/recording_host.h"

namespace mwp1::test {
namespace {

using Calls = std::vector<std::string>;

const std::string kBegin = "OutSubdocBegin(0xA00A0000,";
const std::string kEnd = "OutSubdocEnd(0xA00A0000,-1)";

TEST(Subdocuments, HeaderWithOneTextByte) {
    const Bytes doc = DocumentBuilder().Header({0x41}).Text("Z").Build();
    EXPECT_EQ(doc.size(), 31u);  // L = 20: L + 10 bytes, then the Z
    EXPECT_EQ(CallsFor(doc), (Calls{kBegin + "24,0)", "OutChar(0x41)", kEnd, "OutChar(0x5A)"}));
}

TEST(Subdocuments, ShortHeaderIsSkippedWhole) {
    for (uint32_t length : {0u, 5u, 19u}) {
        DocumentBuilder b;
        b.Byte(0xD1)
            .Raw({0, 0, 0, static_cast<uint8_t>(length)})
            .Raw(Bytes(length + 5, 0x41))
            .Text("Z");
        EXPECT_EQ(CallsFor(b.Build()), Calls{"OutChar(0x5A)"}) << length;
    }
}

TEST(Subdocuments, FootnoteHeaderPartAndPositions) {
    EXPECT_EQ(CallsFor(DocumentBuilder().Footnote({}).Text("Z").Build()),
              (Calls{kBegin + "28,0)", kEnd, "OutChar(0x5A)"}));
    EXPECT_EQ(CallsFor(DocumentBuilder().Text("ab").Footnote({0x42}, 2, 1).Build()),
              (Calls{"OutChar(0x61)", "OutChar(0x62)", kBegin + "38,0)", "OutChar(0x42)", kEnd}));
}

TEST(Subdocuments, LargeItemCountsAreSkippedExactly) {
    // 2N and 4M beyond 16 bits: the note still ends where its length says.
    const Bytes doc = DocumentBuilder().Footnote({0x42}, 40000, 20000).Text("Z").Build();
    const Calls calls = CallsFor(doc);
    EXPECT_EQ(calls, (Calls{kBegin + std::to_string(28 + 80000 + 80000) + ",0)", "OutChar(0x42)",
                            kEnd, "OutChar(0x5A)"}));
}

TEST(Subdocuments, StateIsSavedAndRestored) {
    const Bytes doc =
        DocumentBuilder()
            .IndentBoth(36)
            .Byte(0x9D)
            .Footnote(DocumentBuilder().Byte(0xB2).Font(3).Text("n").Paragraph().Build())
            .Build();
    Session s(doc);
    s.host.breakStatus = [](int) { return int16_t{1}; };  // not honoured inside the note
    s.Open();
    EXPECT_EQ(s.Read(), -1);
    const ParseState &st = s.instance->parseState;
    EXPECT_EQ(st.subdocKind, 0);
    EXPECT_EQ(st.attributeBits, 0x01);  // italic from the note is gone, bold kept
    EXPECT_EQ(st.fontNumber, 0);
    EXPECT_EQ(st.leftIndent, 720);  // the main text's indents come back
    // The note starts with left and right indents 0 and the first-line indent carried over; the
    // host hears of the restore only at the next read's replay.
    s.host.calls.clear();
    s.Read();
    EXPECT_EQ(s.host.calls.at(1), "OutFormat(13,720,720,720)");
    EXPECT_EQ(s.host.calls.at(5), "OutFormat(8,2,1,0)");
}

TEST(Subdocuments, BreakInsideAHeaderDoesNotStop) {
    const Bytes doc =
        DocumentBuilder().Header(DocumentBuilder().Text("h").Paragraph().Build()).Text("Z").Build();
    Session s(doc);
    s.host.breakStatus = [](int) { return int16_t{1}; };
    s.Open();
    EXPECT_EQ(s.Read(), -1);
    EXPECT_EQ(Calls(s.host.calls.end() - 5, s.host.calls.end()),
              (Calls{"OutChar(0x68)", "OutBreak(1,0)", kEnd, "OutChar(0x5A)", "OutBreak(2,0)"}));
}

TEST(Subdocuments, EndOfDataInsideOne) {
    // A footnote whose length is smaller than its header part never ends; the data does, after
    // text that holds no code.
    Bytes doc = DocumentBuilder().Footnote({0x42}).Build();
    doc.resize(doc.size() - 5);  // its closing length and code byte
    doc.push_back('Z');
    doc[4] = 10;  // L = 10 < 23
    Session s(doc);
    s.Open();
    EXPECT_EQ(s.Read(), -1);
    const Calls tail(s.host.calls.end() - 2, s.host.calls.end());
    EXPECT_EQ(tail, (Calls{kEnd, "OutBreak(2,0)"}));
    EXPECT_NE(s.instance->parseState.subdocKind, 0);
    // Every further read ends the same way, still inside it.
    s.host.calls.clear();
    EXPECT_EQ(s.Read(), -1);
    EXPECT_EQ(Calls(s.host.calls.end() - 2, s.host.calls.end()), (Calls{kEnd, "OutBreak(2,0)"}));
}

TEST(Subdocuments, NestedCodesArePassedOverWhole) {
    const Bytes inner = DocumentBuilder().Footnote({0x49}).Build();
    const Bytes innerHeader = DocumentBuilder().Header({0x48}).Build();
    const Bytes shortHeader = {0xD1, 0, 0, 0, 3, 1, 2, 3, 4, 5, 6, 7, 8};
    for (const Bytes &nested : {inner, innerHeader, shortHeader}) {
        const Bytes doc = DocumentBuilder()
                              .Footnote(DocumentBuilder().Text("a").Raw(nested).Text("b").Build())
                              .Text("Z")
                              .Build();
        EXPECT_EQ(CallsFor(doc), (Calls{kBegin + "28,0)", "OutChar(0x61)", "OutChar(0x62)", kEnd,
                                        "OutChar(0x5A)"}));
    }
    // A nested length reaching 2^31 or beyond is a missing closing byte.
    Session s(DocumentBuilder().Footnote({0xE2, 0xFF, 0xFF, 0xFF, 0xF0, 0, 0, 0, 0}).Build());
    s.Open();
    EXPECT_EQ(s.Read(), 0);
    EXPECT_EQ(s.host.calls.back(), "OutAbort(1)");
}

TEST(Subdocuments, TheByteAfterTheCodeIsTheNextOneDecoded) {
    // Every family inside a footnote, then a text byte right after the note's closing bytes.
    const Bytes body = DocumentBuilder()
                           .Text("x")
                           .Byte(0x9D)
                           .TabSet({{1, 72}})
                           .LengthCode(0xDF, Bytes(12, 0x41))
                           .Code(0xEA, {1, 2, 3})
                           .ColumnDefinition(2)
                           .Byte(0x87)
                           .Byte(0x0B)
                           .Byte(0x88)
                           .Raw({0xE3})
                           .Raw(Bytes(148, 0x41))
                           .Raw({0xE3})
                           .Paragraph()
                           .Build();
    const Calls calls = CallsFor(DocumentBuilder().Footnote(body).Text("Z").Build());
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[calls.size() - 2], kEnd);
    EXPECT_EQ(calls.back(), "OutChar(0x5A)");
}

TEST(Checkpoint, MixedDocumentStopAndResumeEqualsOneShot) {
    const Bytes doc = DocumentBuilder()
                          .Header(DocumentBuilder().Text("Head").Paragraph().Build())
                          .TabSet({{1, 72}, {3, 144}})
                          .Font(20)
                          .CharSize(12)
                          .Text("Dear reader,")
                          .Paragraph()
                          .Indent(36)
                          .Byte(0x9D)
                          .Text("bold")
                          .Tab()
                          .UnderlineStyle(1)
                          .Byte(0x94)
                          .Text("under")
                          .Footnote(DocumentBuilder().Byte(0xB2).Text("note").Paragraph().Build())
                          .Paragraph()
                          .FlushRightParagraphOnce()
                          .Text("centred")
                          .Byte(0x8C)
                          .Byte(0x87)
                          .Text("col")
                          .Byte(0x8C)
                          .Byte(0xB0)
                          .Alignment(3)
                          .LineSpacing(3)
                          .LineHeight(14)
                          .Char(0xA5)
                          .AlignChar(0x2C)
                          .Paragraph()
                          .Code(0xC2, {0, 0x24, 0xC3})  // damaged: abandon, then read on
                          .Text("after")
                          .Paragraph()
                          .Build();
    const StopResumeComparison r = ReadOneShotAndResumed(doc);
    EXPECT_GE(r.stops, 6);
    ASSERT_EQ(r.resumed.size(), r.oneShot.size());
    for (size_t i = 0; i < r.oneShot.size(); ++i)
        ASSERT_EQ(r.resumed[i], r.oneShot[i]) << "call " << i;

    const Bytes macBinary = WithMacBinaryHeader(doc, "Mixed", Bytes(300, 0x41));
    const StopResumeComparison m = ReadOneShotAndResumed(macBinary);
    EXPECT_EQ(m.resumed, m.oneShot);
}

}  // namespace
}  // namespace mwp1::test
