// The HTML renderer, fed by the real filter through the host's dispatcher: what each thing of
// the document becomes, and that the page stays well formed whatever the bytes.
#include "host/render/html/html_renderer.h"

#include <gtest/gtest.h>

#include "host/convert/dispatcher.h"
#include "host/render/text_renderer.h"
#include "testkit/documents.h"
#include "tests/host/render/html/html_check.h"
#include "tests/host/render/render.h"

namespace mwp1::test {
namespace {

// The inner HTML of the n-th paragraph of the body.
std::string Paragraph(const std::string &html, int n) {
    size_t at = html.find("<article");
    for (int k = 0; k <= n && at != std::string::npos; ++k) at = html.find("<p", at + 1);
    if (at == std::string::npos) return "";
    return html.substr(at, html.find("</p>", at) + 4 - at);
}

HtmlPage WellFormed(const std::string &html) {
    HtmlPage page = ReadHtml(html);
    for (const std::string &p : page.problems) ADD_FAILURE() << p;
    return page;
}

Bytes Attr(uint8_t on, const char *text, uint8_t off) {
    return DocumentBuilder().Text("x ").Byte(on).Text(text).Byte(off).Text(" y").Build();
}

TEST(HtmlRenderer, EveryAttributeBecomesItsElement) {
    struct Case {
        const char *name;
        Bytes doc;
        std::string fragment;
    };
    const Case cases[] = {
        {"bold", Attr(0x9D, "bold", 0x9C), "<b>bold</b>"},
        {"italic", Attr(0xB2, "it", 0xB3), "<i>it</i>"},
        {"underline", Attr(0x94, "u", 0x95), "<u>u</u>"},
        {"double underline",
         DocumentBuilder().UnderlineStyle(2).Raw(Attr(0x94, "dbl", 0x95)).Build(),
         "<u class=\"double\">dbl</u>"},
        // Word underline leaves the space between the words bare.
        {"word underline", DocumentBuilder().UnderlineStyle(1).Raw(Attr(0x94, "a b", 0x95)).Build(),
         "<u class=\"word\">a</u> <u class=\"word\">b</u>"},
        {"strike-out", Attr(0x92, "gone", 0x93), "<s>gone</s>"},
        {"shadow", Attr(0xB4, "shade", 0xB5), "<span class=\"shadow\">shade</span>"},
        {"outline", Attr(0xB6, "hollow", 0xB7), "<span class=\"outline\">hollow</span>"},
        {"superscript", Attr(0xBC, "2", 0xB9), "<sup>2</sup>"},
        {"subscript", Attr(0xBD, "2", 0xB8), "<sub>2</sub>"},
        // Nested attributes close in the reverse order they opened.
        {"bold italic",
         DocumentBuilder()
             .Byte(0x9D)
             .Text("a")
             .Byte(0xB2)
             .Text("b")
             .Byte(0x9C)
             .Text("c")
             .Byte(0xB3)
             .Build(),
         "<b>a</b><b><i>b</i></b><i>c</i>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string html = Html(c.doc);
        WellFormed(html);
        EXPECT_NE(Paragraph(html, 0).find(c.fragment), std::string::npos) << Paragraph(html, 0);
    }
}

TEST(HtmlRenderer, FontsAndSizesBecomeClassesAndPoints) {
    const std::string html = Html(DocumentBuilder()
                                      .Font(4)
                                      .Text("mono")
                                      .Font(0)
                                      .Text("plain")
                                      .CharSize(18)
                                      .Text("big")
                                      .CharSize(9)
                                      .Text("small")
                                      .Build());
    const HtmlPage page = WellFormed(html);
    // Every font of the table gets a class with its stack; the runs use them.
    EXPECT_NE(page.style.find(".f4{font-family:\"Monaco\",\"Courier New\",Courier,monospace}"),
              std::string::npos)
        << page.style;
    EXPECT_NE(page.style.find(".f13{font-family:\"Zapf Dingbats\","), std::string::npos);
    const std::string p = Paragraph(html, 0);
    EXPECT_NE(p.find("<span class=\"f4\">mono</span>plain"), std::string::npos) << p;
    EXPECT_NE(p.find("<span style=\"font-size:18pt\">big</span>"), std::string::npos) << p;
    EXPECT_NE(p.find("<span style=\"font-size:9pt\">small</span>"), std::string::npos) << p;
}

TEST(HtmlRenderer, FontStacksFallBackByLook) {
    struct Case {
        std::string name;
        uint32_t family;
        std::string first, generic;
    };
    const Case cases[] = {
        {"New York", 2, "\"New York\"", ",serif"},
        {"Times New Roman", 2, "\"Times New Roman\"", ",serif"},
        {"Geneva", 2, "\"Geneva\"", ",sans-serif"},
        {"Helvetica", 2, "\"Helvetica\"", ",sans-serif"},
        {"Chicago", 2, "\"Chicago\"", ",sans-serif"},
        {"Monaco", 2, "\"Monaco\"", ",monospace"},
        {"Courier New", 2, "\"Courier New\"", ",monospace"},
        {"Zapf Dingbats", 1, "\"Zapf Dingbats\"", "\"Noto Sans Symbols\""},
        {"Symbol", 2, "\"Symbol\"", "\"Noto Sans Symbols\""},
        {"Venice", 2, "\"Venice\"", ",cursive"},
        {"Unheard Of", 1, "\"Unheard Of\"", "\"Noto Sans Symbols\""},
        {"Unheard Of", 2, "\"Unheard Of\"", ",serif"},
        {"Bad\"};x{", 2, "\"Badx\"", ",serif"},  // nothing can break out of the rule
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string stack = host::CssFontStack(c.name, c.family);
        EXPECT_EQ(stack.rfind(c.first, 0), 0u) << stack;
        EXPECT_NE(stack.find(c.generic), std::string::npos) << stack;
        // The name is not repeated as its own fallback.
        EXPECT_EQ(stack.find(c.first, 1), std::string::npos) << stack;
    }
}

TEST(HtmlRenderer, ParagraphFormattingBecomesStyles) {
    struct Case {
        const char *name;
        Bytes codes;
        std::string paragraph;  // the opening tag
    };
    const Case cases[] = {
        {"plain", {}, "<p>"},
        {"centred", DocumentBuilder().Alignment(1).Build(), "<p style=\"text-align:center\">"},
        {"right", DocumentBuilder().Alignment(2).Build(), "<p style=\"text-align:right\">"},
        {"justified", DocumentBuilder().Alignment(3).Build(), "<p style=\"text-align:justify\">"},
        {"centred once", DocumentBuilder().CentreParagraphOnce().Build(),
         "<p style=\"text-align:center\">"},
        {"flush right once", DocumentBuilder().FlushRightParagraphOnce().Build(),
         "<p style=\"text-align:right\">"},
        {"indent", DocumentBuilder().Indent(36).Build(), "<p style=\"margin-left:36pt\">"},
        {"indent both sides", DocumentBuilder().IndentBoth(18).Build(),
         "<p style=\"margin-left:18pt;margin-right:18pt\">"},
        {"hanging indent", DocumentBuilder().Indent(36).FirstLineLeft(36).Build(),
         "<p style=\"margin-left:36pt;text-indent:-36pt\">"},
        {"hanging first line", DocumentBuilder().FirstLineLeft(9).Build(),
         "<p style=\"text-indent:-9pt\">"},
        {"one and a half lines", DocumentBuilder().LineSpacing(3).Build(),
         "<p class=\"at-least\" style=\"line-height:18pt\">"},
        {"exact line height", DocumentBuilder().LineHeight(14).Build(),
         "<p class=\"exact\" style=\"line-height:14pt\">"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes doc = DocumentBuilder()
                              .Raw(c.codes)
                              .Text("first")
                              .Paragraph()
                              .Text("second")
                              .Paragraph()
                              .Build();
        const std::string html = Html(doc);
        WellFormed(html);
        EXPECT_EQ(Paragraph(html, 0).rfind(c.paragraph + "first", 0), 0u) << Paragraph(html, 0);
        // Indents and a one-paragraph alignment end with their paragraph; the rest holds.
        const bool lasts = std::string(c.name) == "centred" || std::string(c.name) == "right" ||
                           std::string(c.name) == "justified" ||
                           c.paragraph.find("line-height") != std::string::npos;
        EXPECT_EQ(Paragraph(html, 1).rfind((lasts ? c.paragraph : "<p>") + "second", 0), 0u)
            << Paragraph(html, 1);
    }
}

TEST(HtmlRenderer, TextIsEscapedAndMappedFromMacRoman) {
    const Bytes doc = DocumentBuilder()
                          .Text("a < b && c > \"d\"")
                          .Char(0x8E)
                          .Char(0xD2)
                          .Char(0x01)
                          .HardSpace()
                          .Text("x")
                          .Byte(0x2D)
                          .Byte(0xAC)
                          .Text("y")
                          .Build();
    const std::string html = Html(doc, "<Fish & Chips>");
    WellFormed(html);
    EXPECT_NE(html.find("<title>&lt;Fish &amp; Chips&gt;</title>"), std::string::npos);
    // é, a left double quote, the control byte 0x01 as its picture, hard space, hyphen, soft
    // hyphen.
    EXPECT_NE(Paragraph(html, 0).find("<p>a &lt; b &amp;&amp; c &gt; \"d\"\xC3\xA9\xE2\x80\x9C"
                                      "\xE2\x90\x81&nbsp;x-&shy;y</p>"),
              std::string::npos)
        << Paragraph(html, 0);
}

TEST(HtmlRenderer, EmptyParagraphsKeepTheirLineAndHardPagesBreak) {
    const std::string html = Html(DocumentBuilder()
                                      .Text("one")
                                      .Paragraph()
                                      .Paragraph()
                                      .Text("two")
                                      .HardPage()
                                      .Text("three")
                                      .Paragraph()
                                      .Build());
    const HtmlPage page = WellFormed(html);
    EXPECT_EQ(Paragraph(html, 1), "<p><br></p>");
    // A hard page ends the sheet; the next text starts the next one.
    EXPECT_NE(html.find("<p>two</p>\n</article>\n</div>\n<div class=\"page\" id=\"page-2\">\n"
                        "<article class=\"page-text\">\n<p>three</p>"),
              std::string::npos)
        << html;
    EXPECT_EQ(page.All("div", "page").size(), 2u);
    EXPECT_NE(page.style.find("break-after:page}"), std::string::npos);
}

// The body goes to the stream in batches: a page of far more HTML than one batch comes out whole,
// the head once before it, every paragraph once and in order, whichever sheet it is on.
TEST(HtmlRenderer, ALongDocumentComesOutWholeAndInOrder) {
    DocumentBuilder b;
    constexpr int kParagraphs = 12000;  // about 22 bytes of HTML each: several batches
    for (int k = 0; k < kParagraphs; ++k) {
        b.Text("paragraph " + std::to_string(k)).Paragraph();
        if (k % 1000 == 999) b.HardPage();
    }
    const std::string html = Html(b.Build());
    WellFormed(html);
    ASSERT_GT(html.size(), 200000u);
    EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_EQ(html.find("<head>"), html.rfind("<head>"));
    size_t at = 0;
    for (int k = 0; k < kParagraphs; ++k) {
        const std::string p = "<p>paragraph " + std::to_string(k) + "</p>\n";
        at = html.find(p, at);
        ASSERT_NE(at, std::string::npos) << "paragraph " << k;
        at += p.size();
    }
    size_t paragraphs = 0;
    for (size_t p = html.find("<p>"); p != std::string::npos; p = html.find("<p>", p + 1))
        ++paragraphs;
    EXPECT_EQ(paragraphs, static_cast<size_t>(kParagraphs));
    EXPECT_EQ(html.compare(html.size() - 8, 8, "</html>\n"), 0);
}

// Headers head the page, footers end it, footnotes stand at the foot of the page they belong to
// (before the next hard page), endnotes at the end; footnote and endnote markers count their own
// series and link both ways.
TEST(HtmlRenderer, HeadersFootersAndNotesTakeTheirPlacesOnThePage) {
    DocumentBuilder b;
    b.Header(B("Head A")).Header(B("Foot A"), DocumentBuilder::kFooterAEveryPage);
    b.Header(B("Head B odd"), 0x09);  // header B, odd pages
    b.Text("Body").Footnote(B("See <this>.")).Text(" more").Endnote(B("Later.")).Paragraph();
    b.HardPage().Text("Two").Footnote(B("Second page.")).Paragraph();
    b.Header(B("x"), 0x01);  // header B discontinued: not on page 3
    b.HardPage().Text("Three").Paragraph();
    b.Header(Bytes{},
             0x00);  // header A discontinued by a code with no text, which the filter skips
    b.HardPage().Text("Four").Paragraph();
    const std::string html = Html(b.Build());
    const HtmlPage page = WellFormed(html);  // also: every link lands on an id
    EXPECT_NE(Paragraph(html, 0).find(
                  "Body<sup class=\"note-ref\"><a href=\"#note-4\" id=\"ref-4\" title=\"Footnote "
                  "1\">1</a></sup> more<sup class=\"note-ref endnote-ref\"><a href=\"#note-5\" "
                  "id=\"ref-5\" title=\"Endnote 1\">1</a></sup>"),
              std::string::npos)
        << Paragraph(html, 0);
    const auto pages = page.All("div", "page");
    ASSERT_EQ(pages.size(), 4u);
    // What each page holds, in the order it shows it.
    std::vector<std::string> seen;
    const auto text = [](const HtmlElement &e) {
        std::string t;
        for (char c : e.text)
            if (c != '\n') t.push_back(c);
        return t;
    };
    for (const HtmlElement &e : page.elements) {
        const std::string cls = e.Attribute("class");
        if (cls == "page") seen.push_back(e.Attribute("id"));
        if (cls == "running") seen.push_back(e.Attribute("title") + ": " + text(e));
        if (cls == "note")
            seen.push_back(e.Attribute("id") + " in " + e.ancestors.back() + ": " + text(e));
    }
    // clang-format off
    const std::vector<std::string> expected = {
        "page-1", "Header A, every page: Head A", "Header B, odd pages: Head B odd",
        "note-4 in aside: 1See &lt;this&gt;.", "Footer A, every page: Foot A",
        "page-2", "Header A, every page: Head A", "note-6 in aside: 2Second page.",
        "Footer A, every page: Foot A",
        "page-3", "Header A, every page: Head A", "Footer A, every page: Foot A",
        "page-4", "note-5 in section: 1Later.", "Footer A, every page: Foot A"};
    // clang-format on
    EXPECT_EQ(seen, expected) << html;
    for (const HtmlElement *a : page.All("a")) {
        const std::string href = a->Attribute("href");
        EXPECT_TRUE(href.rfind("#note-", 0) == 0 || href.rfind("#ref-", 0) == 0) << href;
    }
}

// The note's own formatting stays in the note; the text after it goes on as before.
TEST(HtmlRenderer, NoteFormattingStaysInTheNote) {
    const Bytes note = DocumentBuilder().Byte(0x9D).Text("bold note").Build();
    const std::string html =
        Html(DocumentBuilder().Text("before").Footnote(note).Text(" after").Paragraph().Build());
    WellFormed(html);
    EXPECT_NE(html.find("</sup> after</p>"), std::string::npos) << html;
    EXPECT_NE(html.find("<p><b>bold note</b></p>"), std::string::npos) << html;
}

// Tab boxes: the boxes and gaps before a left stop add up to its position, those up to a right
// stop's box end there, and the text after a tab with no list goes to the half-inch stops.
TEST(HtmlRenderer, TabStopsPlaceTheTextBetweenTabs) {
    struct Case {
        const char *name;
        std::vector<TabStop> stops;
        std::vector<double> edges;  // expected sums of widths, in points, after each box or gap
    };
    // Type bytes: 0 left, 1 centre, 2 right, 3 aligned. Positions from the paper's edge, here
    // with the one-inch margin of a document that sets none.
    const Case cases[] = {
        {"left stops", {{0, 144}, {0, 288}}, {72, 216}},
        {"left then right", {{0, 172}, {2, 372}}, {100, 300}},
        {"centre", {{1, 272}}, {}},
        {"no list: every half inch", {}, {36, 72}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DocumentBuilder b;
        if (!c.stops.empty()) b.TabSet(c.stops);
        b.Text("ab").Tab().Text("cd").Tab().Text("ef").Paragraph();
        const std::string html = Html(b.Build());
        const HtmlPage page = WellFormed(html);
        std::vector<double> edges;
        double x = 0;
        for (const HtmlElement &e : page.elements) {
            if (e.name != "span" || (e.Attribute("class").rfind("tab-box", 0) != 0 &&
                                     e.Attribute("class").rfind("tab-gap", 0) != 0)) {
                continue;
            }
            const std::string style = e.Attribute("style");
            x += std::stod(style.substr(style.find("width:") + 6));
            edges.push_back(x);
        }
        if (std::string(c.name) == "centre") {
            // "ab" fills up to the centred box, which is symmetric about the stop and as wide as
            // its text; "ef" stands at the next default stop after where that text ends.
            ASSERT_EQ(edges.size(), 3u);
            EXPECT_NEAR((edges[0] + edges[1]) / 2, 200, 0.01);
            EXPECT_NEAR(edges[2], 216, 0.01);
            continue;
        }
        for (double want : c.edges) {
            EXPECT_NE(std::find_if(edges.begin(), edges.end(),
                                   [want](double e) { return std::abs(e - want) < 0.01; }),
                      edges.end())
                << want << " not among the edges of " << Paragraph(html, 0);
        }
    }
}

// An indent code after text on the line moves the text to the next stop, as a tab does; the
// lines after it wrap at the indent, so the first line keeps its start (a hanging indent). One
// that opens the line indents the whole paragraph.
TEST(HtmlRenderer, AnIndentAfterTextIsATabAndLaterLinesWrapAtIt) {
    const std::string html = Html(DocumentBuilder()
                                      .Text("1.")
                                      .Indent(36)
                                      .Text("Point one.")
                                      .Paragraph()
                                      .Indent(36)
                                      .Text("Indented.")
                                      .Paragraph()
                                      .Build());
    WellFormed(html);
    EXPECT_EQ(Paragraph(html, 0),
              "<p class=\"tabbed\" style=\"margin-left:36pt;text-indent:-36pt\"><span "
              "class=\"tab-box\" style=\"width:36pt\"><span class=\"tab-text\">1.</span><span "
              "class=\"lead\"></span></span><span class=\"tab-text\">Point one.</span></p>");
    EXPECT_EQ(Paragraph(html, 1), "<p style=\"margin-left:36pt\">Indented.</p>");
}

TEST(HtmlRenderer, DotLeadersAndAlignedStops) {
    const std::string html = Html(DocumentBuilder()
                                      .TabSet({{7, 200}})
                                      .Text("Tea")
                                      .Tab()
                                      .Text("4.50")
                                      .Paragraph()
                                      .TabSet({{4, 150}})
                                      .Text("Menu")
                                      .Tab()
                                      .Text("3")
                                      .Paragraph()
                                      .Build());
    WellFormed(html);
    const std::string aligned = Paragraph(html, 0);
    // The dots fill the space after "Tea" up to the aligned text, whose "." stands at 200 pt.
    EXPECT_NE(aligned.find("<span class=\"lead dots\"></span>"), std::string::npos) << aligned;
    EXPECT_NE(Paragraph(html, 1).find("lead dots"), std::string::npos) << Paragraph(html, 1);
}

TEST(HtmlRenderer, ADamagedDocumentKeepsItsTextAndSaysSo) {
    Bytes doc = DocumentBuilder().Text("kept").Paragraph().Alignment(2).Text("lost").Build();
    doc[doc.size() - 5] = 0x00;  // the alignment code's closing byte
    const std::string html = Html(doc);
    const HtmlPage page = WellFormed(html);
    EXPECT_NE(html.find("<p>kept</p>"), std::string::npos);
    ASSERT_EQ(page.All("p", "damaged").size(), 1u);
}

// Whatever the bytes, the page is one well-formed document: noise of many kinds through the real
// filter, and the samples.
// Without a trace the dispatcher hands characters over in runs (OnChars), which the renderers
// append from tables; with one, each character comes on its own (OnChar). The pages, and the
// text, are the same: for noise that leans on attributes, word underline, fonts (the symbol
// faces among them), sizes and tabs, and for the samples.
TEST(HtmlRenderer, RunsOfCharactersRenderAsCharactersOneByOne) {
    class NoTrace : public host::CallObserver {
        void OnCall(const host::RawCall &) override {}
    };
    const auto render = [](const Bytes &doc, bool oneByOne, bool html) {
        std::ostringstream out;
        std::unique_ptr<host::DocumentSink> sink =
            html ? host::MakeHtmlRenderer(out, host::HtmlOptions{}) : host::MakeTextRenderer(out);
        host::MemoryHostFile file(doc);
        NoTrace observer;
        host::ConvertOptions options;
        if (oneByOne) options.observer = &observer;
        host::ConvertDocument(Filter(), file, *sink, options);
        return out.str();
    };
    std::vector<Bytes> docs = {Sample("letter.wp"), Sample("macbinary.wp")};
    uint32_t state = 7;
    for (int round = 0; round < 100; ++round) {
        DocumentBuilder b;
        for (int piece = 0; piece < 60; ++piece) {
            state = state * 1664525u + 1013904223u;
            switch ((state >> 24) % 9) {
            case 0: b.Byte(static_cast<uint8_t>(0x92 + (state >> 8) % 4)); break;
            case 1: b.UnderlineStyle(static_cast<uint8_t>((state >> 8) % 4)); break;
            case 2: b.Font(static_cast<uint8_t>((state >> 8) % 17)); break;
            case 3: b.CharSize(static_cast<uint8_t>(8 + (state >> 8) % 20)); break;
            case 4: b.Tab(); break;
            case 5: b.Paragraph(); break;
            case 6: b.Byte(static_cast<uint8_t>(0x80 + (state >> 8) % 0x40)); break;
            default: b.Text(" a <b> & \"c\" word"); break;
            }
        }
        docs.push_back(b.Build());
    }
    for (size_t i = 0; i < docs.size(); ++i) {
        SCOPED_TRACE("document " + std::to_string(i));
        ASSERT_FALSE(docs[i].empty());
        EXPECT_EQ(render(docs[i], false, true), render(docs[i], true, true));
        EXPECT_EQ(render(docs[i], false, false), render(docs[i], true, false));
        if (HasFailure()) break;
    }
}

TEST(HtmlRenderer, PagesAreWellFormedForAnyBytes) {
    uint32_t state = 99;
    for (int round = 0; round < 300; ++round) {
        Bytes doc(static_cast<size_t>(round * 7 % 900 + 1));
        for (uint8_t &b : doc) {
            state = state * 1664525u + 1013904223u;
            b = static_cast<uint8_t>(state >> 24);
            // Half the rounds lean on the codes that make structure: tabs, breaks, attributes,
            // sub-documents, pages.
            if (round % 2 && (state & 0x300) == 0) {
                static const uint8_t kStructure[] = {0x09, 0x0A, 0x0C, 0x9D, 0x9C, 0x94, 0x95, 0xB2,
                                                     0xB3, 0xD1, 0xE2, 0xAC, 0xA0, '<',  '&'};
                b = kStructure[(state >> 12) % sizeof kStructure];
            }
        }
        const HtmlPage page = ReadHtml(Html(doc));
        for (const std::string &p : page.problems) ADD_FAILURE() << "round " << round << ": " << p;
        if (HasFailure()) break;
    }
    for (const char *sample : {"letter.wp", "macbinary.wp"}) {
        const Bytes bytes = Sample(sample);
        ASSERT_FALSE(bytes.empty()) << sample;
        const HtmlPage page = ReadHtml(Html(bytes));
        for (const std::string &p : page.problems) ADD_FAILURE() << sample << ": " << p;
    }
}

}  // namespace
}  // namespace mwp1::test

namespace mwp1::test {
namespace {

// Notes wait outside memory: a page with more footnotes, and a document with more endnotes,
// than a spool holds in memory still shows every one, in order, in its place.
TEST(HtmlRenderer, ManyNotesComeOutWholeAndInOrder) {
    constexpr int kNotes = 3000;  // well over 64 KB of notes of each kind
    DocumentBuilder b;
    b.Header(DocumentBuilder().Text("Foot").Build(), DocumentBuilder::kFooterAEveryPage);
    for (int k = 0; k < kNotes; ++k) {
        b.Text("text " + std::to_string(k))
            .Footnote(B("footnote " + std::to_string(k)))
            .Endnote(B("endnote " + std::to_string(k)))
            .Paragraph();
    }
    b.HardPage().Text("last page").Footnote(B("late footnote")).Paragraph();
    const std::string html = Html(b.Build());
    WellFormed(html);
    const size_t aside = html.find("<aside class=\"footnotes\"");
    const size_t secondPage = html.find("<div class=\"page\" id=\"page-2\">");
    const size_t endnotes = html.find("<section class=\"endnotes\"");
    ASSERT_NE(secondPage, std::string::npos);
    ASSERT_LT(aside, secondPage);
    ASSERT_LT(secondPage, endnotes);
    size_t at = aside;
    for (int k = 0; k < kNotes; ++k) {
        at = html.find("footnote " + std::to_string(k) + "<", at);
        ASSERT_LT(at, secondPage) << "footnote " << k;
    }
    EXPECT_LT(html.find("Foot", at), secondPage);  // the page's footer after its footnotes
    at = endnotes;
    for (int k = 0; k < kNotes; ++k) {
        at = html.find("endnote " + std::to_string(k) + "<", at);
        ASSERT_NE(at, std::string::npos) << "endnote " << k;
    }
    EXPECT_LT(endnotes, html.find("late footnote"));  // the last page's footnotes after them
    EXPECT_EQ(html.find("late footnote"), html.rfind("late footnote"));
}

}  // namespace
}  // namespace mwp1::test

namespace mwp1::test {
namespace {

// A paragraph longer than the renderer holds in memory comes out whole and in order, as one
// paragraph, also when a tab after its long start makes it a tabbed line; the next one follows.
TEST(HtmlRenderer, AParagraphLongerThanItsMemoryComesOutWhole) {
    for (const bool tabbed : {false, true}) {
        SCOPED_TRACE(tabbed ? "tabbed" : "untabbed");
        DocumentBuilder b;
        for (int i = 0; i < 20000; ++i) {
            if (i % 5 == 0) b.Byte(0x9D).Text("w" + std::to_string(i)).Byte(0x9C).Text(" ");
            else b.Text("w" + std::to_string(i) + " ");
        }
        if (tabbed) b.Tab().Text("after the tab");
        const std::string html = Html(b.Paragraph().Text("next").Paragraph().Build());
        WellFormed(html);
        const size_t first = html.find(tabbed ? "<p class=\"tabbed\">" : "<p><b>w0</b> ");
        ASSERT_NE(first, std::string::npos) << html.substr(0, 2000);
        size_t at = first;
        for (int i = 0; i < 20000; ++i) {
            const std::string word =
                i % 5 == 0 ? "<b>w" + std::to_string(i) + "</b> " : "w" + std::to_string(i) + " ";
            at = html.find(word, at);
            ASSERT_NE(at, std::string::npos) << "word " << i;
        }
        const size_t end = html.find("</p>", at);
        EXPECT_EQ(html.find("<p", first + 1), html.find("<p>next</p>"));
        if (tabbed) {
            EXPECT_LT(html.find("after the tab", at), end);
        }
    }
}

}  // namespace
}  // namespace mwp1::test
