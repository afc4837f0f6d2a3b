// The RTF renderer and the OpenDocument writer on their own: the characters RTF must escape or
// write as \u with a fallback, the package layout readers rely on, and well-formed output for any
// bytes at all (noise through the real filter).
#include <gtest/gtest.h>
#include <libxml/parser.h>

#include <cstring>
#include <set>
#include <sstream>

#include "host/convert/dispatcher.h"
#include "host/render/odt_writer.h"
#include "host/render/rtf_renderer.h"
#include "host/text/xml_escape.h"
#include "tests/host/render/render.h"
#include "tests/host/render/office_reader.h"
#include "testkit/files.h"
#include "testkit/scratch_folder.h"

namespace mwp1::test {
namespace {

std::string Rtf(const Bytes &doc) {
    std::ostringstream out;
    auto sink = host::MakeRtfRenderer(out, {"t.wp"});
    host::MemoryHostFile file(doc);
    host::ConvertDocument(Filter(), file, *sink);
    return out.str();
}

std::string Odt(const Bytes &doc, const std::string &title = "t.wp") {
    std::ostringstream out;
    auto sink = host::MakeOdtWriter(out, {title, {}});
    host::MemoryHostFile file(doc);
    host::ConvertDocument(Filter(), file, *sink);
    return out.str();
}

TEST(RtfRenderer, EscapesItsSpecialsAndWritesOtherCharactersAsUnicodeWithAFallback) {
    struct Case {
        uint8_t macRoman;
        const char *rtf;
    };
    // clang-format off
    const Case cases[] = {
        {'{', "\\{"},           {'}', "\\}"},          {'\\', "\\\\"},
        {0x8E, "\\u233\\'e9"},  // é: Latin-1, the same byte in Windows-1252
        {0xDB, "\\u8364\\'80"}, // €: Windows-1252 0x80
        {0xD4, "\\u8216\\'91"}, // ‘
        {0xC3, "\\u8730?"},     // √: none in Windows-1252
        {0xF0, "\\u-1793?"},    // U+F8FF, beyond 32767: a signed 16-bit number
        {0x01, "\\u9217?"},     // a control byte: its Control Picture
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << int(c.macRoman));
        const std::string rtf =
            Rtf(DocumentBuilder().Text("<").Char(c.macRoman).Text(">").Paragraph().Build());
        EXPECT_NE(rtf.find(std::string("<") + c.rtf + ">"), std::string::npos) << rtf;
    }
    EXPECT_EQ(host::Windows1252Of(0x2014), 0x97);
    EXPECT_EQ(host::Windows1252Of(0x00FF), 0xFF);
    EXPECT_EQ(host::Windows1252Of(0x0081), 0);
}

// Groups balance, counting escaped braces as text, for any bytes; the document is one group.
void ExpectBalancedRtf(const std::string &rtf, int round) {
    int depth = 0;
    bool closedEarly = false;
    for (size_t i = 0; i < rtf.size(); ++i) {
        if (rtf[i] == '\\') {
            ++i;
            continue;
        }
        if (rtf[i] == '{') ++depth;
        if (rtf[i] == '}' && --depth == 0 &&
            rtf.find_first_not_of('\n', i + 1) != std::string::npos) {
            closedEarly = true;
        }
        const auto c = static_cast<unsigned char>(rtf[i]);
        EXPECT_TRUE(c >= 0x20 || c == '\n') << "round " << round << ": raw byte " << int(c);
        if (c >= 0x80) ADD_FAILURE() << "round " << round << ": raw byte " << int(c);
    }
    EXPECT_EQ(depth, 0) << "round " << round;
    EXPECT_FALSE(closedEarly) << "round " << round;
}

// The package as readers expect it: "mimetype" first, stored, without extra fields (so that its
// content stands at byte 38), then the parts, each well-formed XML.
void ExpectSoundPackage(const std::string &odt, int round) {
    ASSERT_GT(odt.size(), 38u + 39u) << "round " << round;
    EXPECT_EQ(odt.substr(0, 4), std::string("PK\x03\x04", 4));
    EXPECT_EQ(odt[8], 0) << "stored";
    EXPECT_EQ(odt[9], 0);
    EXPECT_EQ(odt.substr(26, 4), std::string("\x08\0\0\0", 4)) << "name of 8 bytes, no extra field";
    EXPECT_EQ(odt.substr(30, 47), "mimetypeapplication/vnd.oasis.opendocument.text");
    const ScratchFolder scratch("odt-test");
    const std::string path = scratch / "package.odt";
    ASSERT_TRUE(WriteWholeFile(path, odt));
    for (const char *part : {"content.xml", "styles.xml", "meta.xml", "META-INF/manifest.xml"}) {
        bool found = false;
        const std::string xml = ZipEntry(path, part, &found);
        EXPECT_TRUE(found) << part;
        xmlDoc *doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), part, nullptr,
                                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
        EXPECT_NE(doc, nullptr) << "round " << round << ": " << part << " is not well-formed";
        xmlFreeDoc(doc);
    }
}

TEST(OfficeWriters, WellFormedOutputForAnyBytes) {
    uint32_t state = 17;
    for (int round = 0; round < 200; ++round) {
        Bytes doc(static_cast<size_t>(round * 11 % 700 + 1));
        for (uint8_t &b : doc) {
            state = state * 1664525u + 1013904223u;
            b = static_cast<uint8_t>(state >> 24);
            // Half the rounds lean on the codes that make structure, and on the characters each
            // format must escape.
            if (round % 2 && (state & 0x300) == 0) {
                static const uint8_t kStructure[] = {0x09, 0x0A, 0x0C, 0x9D, 0x9C, 0x94, 0x95,
                                                     0xB2, 0xB3, 0xD1, 0xE2, 0xAC, 0xA0, '<',
                                                     '&',  '{',  '}',  '\\', ' ',  ' '};
                b = kStructure[(state >> 12) % sizeof kStructure];
            }
        }
        ExpectBalancedRtf(Rtf(doc), round);
        ExpectSoundPackage(Odt(doc), round);
        if (HasFailure()) break;
    }
}

TEST(OfficeWriters, XmlEscapingKeepsTextAndReplacesWhatXmlCannotHold) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"a<b>&\"c'", "a&lt;b&gt;&amp;&quot;c&apos;"},
        {"Caf\xC3\xA9 \xE2\x82\xAC", "Caf\xC3\xA9 \xE2\x82\xAC"},  // UTF-8 stays
        {"bell\x07", "bell\xEF\xBF\xBD"},                          // a control byte
        {"latin1 \xE9t\xE9", "latin1 \xEF\xBF\xBDt\xEF\xBF\xBD"},  // not UTF-8
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // an overlong form
    };
    for (const Case &c : cases) {
        std::string out;
        host::AppendXmlEscaped(out, c.in);
        EXPECT_EQ(out, c.out) << c.in;
    }
    // A title that is not UTF-8 still makes a well-formed meta.xml.
    ExpectSoundPackage(Odt(DocumentBuilder().Text("x").Paragraph().Build(), "r\xE9sum\xE9 <1>.wp"),
                       0);
}

// The bytes as they are, the quotes as each kind of text needs: none in element text, the
// double quote in attribute values.
TEST(OfficeWriters, MarkupTextEscapesTheQuotesItsPlaceNeeds) {
    struct Case {
        host::XmlQuotes quotes;
        std::string out;
    };
    const Case cases[] = {
        {host::XmlQuotes::kNone, "a&lt;b&gt;&amp;\"c' \xE9\x07"},
        {host::XmlQuotes::kDouble, "a&lt;b&gt;&amp;&quot;c' \xE9\x07"},
        {host::XmlQuotes::kBoth, "a&lt;b&gt;&amp;&quot;c&apos; \xE9\x07"},
    };
    for (const Case &c : cases) {
        std::string out = "x";
        host::AppendXmlText(out, "a<b>&\"c' \xE9\x07", c.quotes);
        EXPECT_EQ(out, "x" + c.out) << static_cast<int>(c.quotes);
    }
}

TEST(OdtWriter, MacFileInformationGoesIntoMetaXmlEscaped) {
    std::ostringstream out;
    auto sink =
        host::MakeOdtWriter(out,
                            {"t.wp", {{"mac-name", "a/../<b> & \"c\""}, {"mac-type", "WPD1"}}});
    host::MemoryHostFile file(DocumentBuilder().Text("x").Paragraph().Build());
    host::ConvertDocument(Filter(), file, *sink);
    const std::string odt = out.str();
    const ScratchFolder scratch("odt-meta");
    const std::string path = scratch / "package.odt";
    ASSERT_TRUE(WriteWholeFile(path, odt));
    bool found = false;
    const std::string meta = ZipEntry(path, "meta.xml", &found);
    ASSERT_TRUE(found);
    EXPECT_NE(
        meta.find("<meta:user-defined meta:name=\"mac-name\">a/../&lt;b&gt; &amp; &quot;c&quot;"
                  "</meta:user-defined><meta:user-defined meta:name=\"mac-type\">WPD1"
                  "</meta:user-defined>"),
        std::string::npos)
        << meta;
    ExpectSoundPackage(odt, 0);
}

}  // namespace
}  // namespace mwp1::test

namespace mwp1::test {
namespace {

// OpenDocument collapses white space; every space the document holds must come back, also in a
// text of spaces alone that ends the document without a paragraph break.
TEST(OdtWriter, EverySpaceComesBack) {
    const std::string odt = Odt(DocumentBuilder()
                                    .Text("a  b ")
                                    .Paragraph()
                                    .Text("  lead")
                                    .Tab()
                                    .Text(" after tab")
                                    .Paragraph()
                                    .Text("   ")
                                    .Build());
    const ScratchFolder scratch("odt-spaces");
    const std::string path = scratch / "package.odt";
    ASSERT_TRUE(WriteWholeFile(path, odt));
    const OfficeDocument doc = ReadOdt(path);
    ASSERT_TRUE(doc.error.empty()) << doc.error;
    ASSERT_EQ(doc.paragraphs.size(), 3u);
    EXPECT_EQ(Utf8(doc.paragraphs[0].text), "a  b ");
    EXPECT_EQ(Utf8(doc.paragraphs[1].text), "  lead\t after tab");
    EXPECT_EQ(Utf8(doc.paragraphs[2].text), "   ");
}

}  // namespace
}  // namespace mwp1::test

namespace mwp1::test {
namespace {

// A header code without text empties the header it replaces; one with text stays.
TEST(OfficeWriters, AHeaderWithoutTextEmptiesItsKind) {
    constexpr uint8_t kHeaderAEvery = 0 | 1 << 2, kFooterAEvery = 2 | 1 << 2;
    const Bytes doc = DocumentBuilder()
                          .Header(DocumentBuilder().Text("Gone").Build(), kHeaderAEvery)
                          .Header(Bytes{}, kHeaderAEvery)
                          .Header(DocumentBuilder().Text("Kept").Build(), kFooterAEvery)
                          .Text("Body")
                          .Paragraph()
                          .Build();
    const std::string rtf = Rtf(doc);
    EXPECT_EQ(rtf.find("{\\header"), std::string::npos) << rtf;
    EXPECT_EQ(rtf.find("Gone"), std::string::npos);
    EXPECT_NE(rtf.find("{\\footer"), std::string::npos) << rtf;
    const std::string odt = Odt(doc);
    const ScratchFolder scratch("odt-header");
    const std::string path = scratch / "package.odt";
    ASSERT_TRUE(WriteWholeFile(path, odt));
    const std::string styles = ZipEntry(path, "styles.xml");
    EXPECT_EQ(styles.find("<style:header>"), std::string::npos) << styles;
    EXPECT_EQ(styles.find("Gone"), std::string::npos);
    EXPECT_NE(styles.find("Kept"), std::string::npos);
}

}  // namespace
}  // namespace mwp1::test

namespace mwp1::test {
namespace {

// An OpenDocument file of `doc` written into a scratch folder, removed with the object.
struct OdtFile {
    explicit OdtFile(const Bytes &doc) { EXPECT_TRUE(WriteWholeFile(path, Odt(doc))); }
    std::string Entry(const char *name) const { return ZipEntry(path, name); }
    const ScratchFolder scratch{"odt-styles"};
    const std::string path = scratch / "package.odt";
};

// Every automatic style a part's markup names is defined in that same part.
void ExpectStylesDefinedInPart(const std::string &xml, const char *part) {
    const auto names = [&xml](const std::string &attribute) {
        std::set<std::string> found;
        for (size_t at = 0; (at = xml.find(attribute, at)) != std::string::npos;) {
            at += attribute.size();
            found.insert(xml.substr(at, xml.find('"', at) - at));
        }
        return found;
    };
    const std::set<std::string> defined = names(" style:name=\"");
    for (const std::string &name : names(" text:style-name=\"")) {
        if (name != "Standard" && !defined.count(name)) {
            ADD_FAILURE() << part << " names " << name << " without defining it";
        }
    }
}

// The automatic styles are written once: the body's in content.xml alone, the headers' and
// footers' in styles.xml (where their markup is) as well, also a style the body has just used.
TEST(OdtWriter, StylesOnceAndTheHeadersInStylesXml) {
    {
        const OdtFile odt(DocumentBuilder()
                              .Text("before")
                              .Paragraph()
                              .Header(DocumentBuilder().Text("Head").Build())
                              .Text("after")
                              .Paragraph()
                              .Build());
        const std::string styles = odt.Entry("styles.xml");
        ExpectStylesDefinedInPart(odt.Entry("content.xml"), "content.xml");
        ExpectStylesDefinedInPart(styles, "styles.xml");
        EXPECT_NE(styles.find("Head"), std::string::npos) << styles;
    }
    const OdtFile odt(DocumentBuilder()
                          .Header(DocumentBuilder().Byte(0x9D).Text("Head").Byte(0x9C).Build())
                          .Byte(0xB2)
                          .Text("body")
                          .Byte(0xB3)
                          .Text(" and ")
                          .Byte(0x9D)
                          .Text("bold")
                          .Byte(0x9C)
                          .Paragraph()
                          .Build());
    const std::string content = odt.Entry("content.xml"), styles = odt.Entry("styles.xml");
    ExpectStylesDefinedInPart(content, "content.xml");
    ExpectStylesDefinedInPart(styles, "styles.xml");
    EXPECT_NE(styles.find("Head"), std::string::npos);
    EXPECT_NE(styles.find("fo:font-weight=\"bold\""), std::string::npos) << styles;
    EXPECT_EQ(styles.find("fo:font-style=\"italic\""), std::string::npos) << styles;
    EXPECT_NE(content.find("fo:font-style=\"italic\""), std::string::npos);
}

// A document with more formattings than the writer remembers: a formatting seen again after
// it forgot gets a new style, defined, with the same look.
TEST(OdtWriter, FormattingsPastTheRememberedOnesKeepTheirLook) {
    constexpr int kDistinct = 70 * 72;  // more paragraph formattings than are remembered
    DocumentBuilder b;
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < kDistinct; ++i) {
            b.Margins(static_cast<uint16_t>(72 + i % 70), static_cast<uint16_t>(72 + i / 70))
                .Text("p")
                .Paragraph();
        }
    }
    const OdtFile odt(b.Build());
    ExpectStylesDefinedInPart(odt.Entry("content.xml"), "content.xml");
    const OfficeDocument doc = ReadOdt(odt.path);
    ASSERT_TRUE(doc.error.empty()) << doc.error;
    ASSERT_EQ(doc.paragraphs.size(), 2u * kDistinct);
    for (int i = 0; i < kDistinct; ++i) {
        const ParaLook &first = doc.paragraphs[i], &again = doc.paragraphs[i + kDistinct];
        ASSERT_EQ(first.left, again.left) << "paragraph " << i;
        ASSERT_EQ(first.right, again.right) << "paragraph " << i;
    }
    EXPECT_NE(doc.paragraphs[1].left, doc.paragraphs[2].left);
    EXPECT_NE(doc.paragraphs[0].right, doc.paragraphs[kDistinct - 1].right);
}

// The paragraph style of each paragraph of content.xml's body, in order.
std::vector<std::string> ParagraphStyleNames(const std::string &content) {
    std::vector<std::string> names;
    const std::string attribute = "<text:p text:style-name=\"";
    for (size_t at = content.find("<office:body>");
         (at = content.find(attribute, at)) != std::string::npos;) {
        at += attribute.size();
        names.push_back(content.substr(at, content.find('"', at) - at));
    }
    return names;
}

// Paragraphs of one formatting share one style, whether they follow each other or others
// stand between them; a formatting that differs in one property, a tab stop's type or leader
// included, has a style of its own.
TEST(OdtWriter, OneStylePerFormattingAndEveryDifferenceItsOwn) {
    const std::vector<TabStop> tabs = {{0, 72}, {2, 144}};
    const std::vector<TabStop> otherType = {{0, 72}, {1, 144}};
    const std::vector<TabStop> otherLeader = {{0, 72}, {2 + 4, 144}};
    DocumentBuilder b;
    b.TabSet(tabs).Text("a").Paragraph().Text("a again").Paragraph();           // 0, 1
    b.CentreParagraphOnce().Text("centred").Paragraph().Text("a").Paragraph();  // 2, 3
    b.TabSet(otherType, tabs).Text("type").Paragraph();                         // 4
    b.TabSet(otherLeader, otherType).Text("leader").Paragraph();                // 5
    b.TabSet(tabs, otherLeader).Text("a").Paragraph();                          // 6
    b.Margins(90, 72).Text("margin").Paragraph().Text("margin").Paragraph();    // 7, 8
    const OdtFile odt(b.Build());
    const std::string content = odt.Entry("content.xml");
    ExpectStylesDefinedInPart(content, "content.xml");
    const std::vector<std::string> names = ParagraphStyleNames(content);
    ASSERT_EQ(names.size(), 9u) << content;
    for (size_t same : {1u, 3u, 6u}) EXPECT_EQ(names[same], names[0]) << "paragraph " << same;
    EXPECT_EQ(names[8], names[7]);
    const std::set<std::string> distinct = {names[0], names[2], names[4], names[5], names[7]};
    EXPECT_EQ(distinct.size(), 5u) << content;
    // Each name defined once.
    for (const std::string &name : distinct) {
        const std::string definition = "<style:style style:name=\"" + name + "\"";
        const size_t first = content.find(definition);
        ASSERT_NE(first, std::string::npos) << name;
        EXPECT_EQ(content.find(definition, first + 1), std::string::npos) << name;
    }
    const OfficeDocument doc = ReadOdt(odt.path);
    ASSERT_TRUE(doc.error.empty()) << doc.error;
    ASSERT_EQ(doc.paragraphs.size(), 9u);
    EXPECT_EQ(doc.paragraphs[2].align, "center");
    EXPECT_EQ(doc.paragraphs[3].align, "left");
    EXPECT_NE(doc.paragraphs[7].left, doc.paragraphs[6].left);
}

// A paragraph longer than the writer holds in memory comes out whole, in order, with its
// runs' formatting and a note inside it.
TEST(OdtWriter, AParagraphLongerThanItsMemoryComesOutWhole) {
    DocumentBuilder b;
    std::string expected;
    for (int i = 0; i < 6000; ++i) {
        const std::string word = "w" + std::to_string(i) + " ";
        if (i % 3 == 0) b.Byte(0x9D).Text(word).Byte(0x9C);
        else b.Text(word);
        if (i == 4000) b.Footnote(DocumentBuilder().Text("note").Build());
        expected += word;
    }
    const OdtFile odt(b.Paragraph().Text("next").Paragraph().Build());
    const OfficeDocument doc = ReadOdt(odt.path);
    ASSERT_TRUE(doc.error.empty()) << doc.error;
    ASSERT_EQ(doc.paragraphs.size(), 2u);
    EXPECT_EQ(Utf8(doc.paragraphs[0].text), expected);
    EXPECT_EQ(Utf8(doc.paragraphs[1].text), "next");
    ASSERT_EQ(doc.notes.size(), 1u);
    EXPECT_EQ(Utf8(doc.notes[0].text), "note");
    const std::vector<CharLook> &chars = doc.paragraphs[0].chars;
    ASSERT_EQ(chars.size(), expected.size());
    EXPECT_TRUE(chars.front().bold);                   // "w0 "
    EXPECT_FALSE(chars[expected.find("w1 ")].bold);    // the second word
    EXPECT_TRUE(chars[expected.find("w5997 ")].bold);  // near the end
    EXPECT_FALSE(chars[expected.find("w5999 ")].bold);
}

}  // namespace
}  // namespace mwp1::test

namespace mwp1::test {
namespace {

size_t Count(const std::string &text, const std::string &what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// RTF keeps a paragraph's properties until \pard: the tab stops are written where they change,
// and a paragraph that changes nothing writes no properties at all.
TEST(RtfRenderer, TabStopsAndPropertiesOnlyWhereTheyChange) {
    DocumentBuilder b;
    b.TabSet({TabStop{0, 72}, TabStop{2, 288}});
    for (int i = 0; i < 50; ++i) b.Text("row").Tab().Text(std::to_string(i)).Paragraph();
    b.Alignment(1).Text("centred").Paragraph().Alignment(0).Text("left").Paragraph();
    b.HardPage().Text("next page").Paragraph().Text("and on").Paragraph();
    b.TabSet({TabStop{1, 144}}).Text("new").Tab().Text("stops").Paragraph();
    const std::string rtf = Rtf(b.Build());
    // \\pard with every property: the first paragraph, the page's (\\pagebb), the one after
    // it (only \\pard undoes \\pagebb) and the new stops; rows 2 to 50 write nothing.
    EXPECT_EQ(Count(rtf, "\\pard"), 4u) << rtf;
    EXPECT_EQ(Count(rtf, "\\tqr\\tx4320"), 3u);
    EXPECT_EQ(Count(rtf, "\\tqc\\tx1440"), 1u);
    EXPECT_EQ(Count(rtf, "\\pagebb"), 1u);
    EXPECT_EQ(Count(rtf, "\\par\n{"), 49u);
    // The centred paragraph says so, and the one after it goes back to the left.
    EXPECT_NE(rtf.find("\\par\n\\qc {\\f0\\fs24 centred}"), std::string::npos);
    EXPECT_NE(rtf.find("\\par\n\\ql {\\f0\\fs24 left}"), std::string::npos);
}

// A paragraph longer than the renderer holds in memory comes out whole and in order, with its
// properties before it.
TEST(RtfRenderer, AParagraphLongerThanItsMemoryComesOutWhole) {
    DocumentBuilder b;
    b.Alignment(1);
    for (int i = 0; i < 12000; ++i) {
        if (i % 3 == 0) b.Byte(0x9D).Text("w" + std::to_string(i)).Byte(0x9C).Text(" ");
        else b.Text("w" + std::to_string(i) + " ");
    }
    const std::string rtf = Rtf(b.Paragraph().Text("next").Paragraph().Build());
    const size_t props = rtf.find("\\pard\\qc {\\f0\\fs24\\b w0}");
    ASSERT_NE(props, std::string::npos) << rtf.substr(0, 400);
    size_t at = props;
    for (int i = 0; i < 12000; ++i) {
        const std::string word =
            (i % 3 == 0 ? "\\b w" : " w") + std::to_string(i) + (i % 3 == 0 ? "}" : " ");
        at = rtf.find(word, at);
        ASSERT_NE(at, std::string::npos) << "word " << i;
    }
    EXPECT_EQ(Count(rtf, "\\par\n"), 2u);
    EXPECT_LT(at, rtf.find("next"));
}

}  // namespace
}  // namespace mwp1::test
