// Columns: the definition, on, off, and the column advance of the codes that move to the next
// column. The host sees columns only through the indents.
#include <gtest/gtest.h>

#include "instance/filter_proc.h"
#include "testkit/document_builder.h"
#include "testkit/recording_host.h"

namespace mwp1::test {
namespace {

using Calls = std::vector<std::string>;

// Reads `doc` to its end and returns the final state.
ParseState StateAfter(const Bytes &doc, Calls *calls = nullptr) {
    Session s(doc);
    s.Open();
    s.ReadToEnd();
    if (calls != nullptr) *calls = s.host.calls;
    return s.instance->parseState;
}

TEST(Columns, DefinitionIsPassedOverWhole) {
    EXPECT_EQ(CallsFor(DocumentBuilder().ColumnDefinition(3).Text("Z").Build()),
              Calls{"OutChar(0x5A)"});
    EXPECT_EQ(StateAfter(DocumentBuilder().ColumnDefinition(3).Build()).columnsOn, 0);
}

TEST(Columns, OnAndOffClearIndentsWithoutAHostCall) {
    const Bytes indent = DocumentBuilder().IndentBoth(72).Build();  // 1440 left, right, first
    Calls calls;
    ParseState st = StateAfter(DocumentBuilder().Raw(indent).Byte(0x87).Build(), &calls);
    EXPECT_EQ(st.columnsOn, 1);
    EXPECT_EQ(st.leftIndent, 0);
    EXPECT_EQ(st.rightIndent, 1440);
    st = StateAfter(DocumentBuilder().Raw(indent).Byte(0x87).Byte(0x88).Build());
    EXPECT_EQ(st.columnsOn, 0);
    EXPECT_EQ(st.leftIndent | st.rightIndent, 0);
    EXPECT_EQ(st.firstLineIndent, 1440);
    EXPECT_EQ(CallsFor(DocumentBuilder().Byte(0x87).Byte(0xAF).Build()), Calls{});
}

TEST(Columns, AdvancingCodesClearTheLeftIndentOnlyInColumns) {
    struct Case {
        uint8_t code;
        std::string call;
    };
    for (const Case &c : {Case{0x0B, "OutChar(0x20)"}, Case{0x0C, "OutSpecial(4)"},
                          Case{0xAB, "OutChar(0x2D)"}, Case{0xAE, "OutSpecial(3)"}}) {
        SCOPED_TRACE(c.call);
        const Bytes indent = DocumentBuilder().Indent(72).Build();
        EXPECT_EQ(StateAfter(DocumentBuilder().Raw(indent).Byte(c.code).Build()).leftIndent, 1440);
        EXPECT_EQ(StateAfter(DocumentBuilder().Byte(0x87).Raw(indent).Byte(c.code).Build())
                      .leftIndent,
                  0);
        EXPECT_EQ(CallsFor(DocumentBuilder().Byte(0x87).Byte(c.code).Build()), Calls{c.call});
    }
}

TEST(Columns, BreakInColumnsAdvancesBeforeTheParagraphReset) {
    // Only the left indent set: the column advance clears it silently, the reset sends nothing.
    Bytes onlyLeft = DocumentBuilder().Byte(0x87).Indent(72).FirstLineLeft(72).Build();
    EXPECT_EQ(CallsFor(DocumentBuilder().Raw(onlyLeft).Byte(0x8C).Build()),
              (Calls{"OutFormat(13,1440,0,1440)", "OutFormat(13,1440,0,0)", "OutBreak(1,0)"}));
    // Without columns the same break resets the indent and says so.
    EXPECT_EQ(CallsFor(DocumentBuilder().Indent(72).FirstLineLeft(72).Byte(0x8C).Build()),
              (Calls{"OutFormat(13,1440,0,1440)", "OutFormat(13,1440,0,0)", "OutBreak(1,0)",
                     "OutFormat(13,0,0,0)"}));
    // 0xB0 ends columns; the reset clears the left indent and reports it.
    EXPECT_EQ(CallsFor(DocumentBuilder().Byte(0x87).Indent(72).Byte(0xB0).Build()),
              (Calls{"OutFormat(13,1440,0,1440)", "OutBreak(1,0)", "OutFormat(13,0,0,0)"}));
}

}  // namespace
}  // namespace mwp1::test
