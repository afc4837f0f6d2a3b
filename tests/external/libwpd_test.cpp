// mwp1 against libwpd, the independent reader of this format that was built and tested on real
// files (Debian's libwpd-tools: wpd2html, wpd2raw, wpd2text). Two parts:
//
// - A table of small documents, one per meaning the host gives a number: what `mwp1 html` (or
//   the trace) writes for it and what libwpd writes for the same bytes, each in its own terms.
//   Where the two legitimately differ the row says so and why; both sides are still checked, so
//   a row fails when either side changes.
// - A seeded corpus of generated documents over every family of codes whose `mwp1 text` and
//   `wpd2text` agree letter for letter after the normalisation described at Normalised below.
//
// Skips, saying why, when libwpd's tools are not installed (scripts/packages-*.txt lists them).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/run_program.h"
#include "testkit/document_builder.h"
#include "testkit/files.h"
#include "testkit/scratch_folder.h"

namespace mwp1::test {
namespace {

// ---- Running programs ----------------------------------------------------------------------

using Result = mwp1::test::ProgramResult;
using mwp1::test::RunProgram;

// A scratch folder, removed at the end; the test fails when it cannot be made.
class Scratch : public mwp1::test::ScratchFolder {
public:
    Scratch() : ScratchFolder("libwpd") {}
};

bool HaveLibwpd() {
    for (const char *tool : {"wpd2text", "wpd2html", "wpd2raw"}) {
        const std::string command = std::string("command -v ") + tool + " >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) return false;
    }
    return true;
}

#define REQUIRE_LIBWPD() \
    if (!HaveLibwpd()) GTEST_SKIP() << "libwpd's tools (Debian libwpd-tools) are not installed"

Bytes B(std::string_view s) { return Bytes(s.begin(), s.end()); }

// ---- What each side says -------------------------------------------------------------------

enum class Mwp1Output { kHtml, kTrace, kText };
enum class LibwpdTool { kHtml, kRaw };

// What libwpd writes about the marker text. wpd2html: `scope` "span" or "p" is the style rule of
// the span or paragraph that holds the marker, "" the page itself. wpd2raw: `scope` names an
// open call (openSpan, openParagraph, openHeader ...), the last one before the marker's text;
// "" the whole listing.
struct LibwpdClaim {
    LibwpdTool tool;
    const char *scope;
    std::string needle;
};

// The style rule of the last `<tag class="NAME">` before `at` in wpd2html's page.
std::string RuleBefore(const std::string &html, size_t at, const std::string &tag) {
    const std::string open = "<" + tag + " class=\"";
    const size_t start = html.rfind(open, at);
    if (start == std::string::npos) return "";
    const size_t nameStart = start + open.size();
    const std::string name = html.substr(nameStart, html.find('"', nameStart) - nameStart);
    const size_t rule = html.find("." + name + " {");
    if (rule == std::string::npos) return "";
    return html.substr(rule, html.find('}', rule) - rule);
}

std::string LibwpdSays(const std::string &out, const LibwpdClaim &claim,
                       const std::string &marker) {
    const std::string scope = claim.scope;
    if (scope.empty()) return out;
    if (claim.tool == LibwpdTool::kHtml) {
        const size_t at = out.find(marker, out.find("<body>"));
        return at == std::string::npos ? "" : RuleBefore(out, at, scope);
    }
    const size_t at = out.find("insertText(text: " + marker);
    if (at == std::string::npos) return "";
    const size_t call = out.rfind(scope + "(", at);
    return call == std::string::npos ? "" : out.substr(call, out.find('\n', call) - call);
}

struct Meaning {
    const char *name;
    Bytes doc;
    const char *marker;  // text of the document that the claims are about
    Mwp1Output mwp1;
    std::string mwp1Has;
    LibwpdClaim libwpd;
    const char *difference;  // nullptr: both say the same thing; else why they differ
    int status = 0;          // mwp1's exit status: 1 for a document it finds damaged
};

// Every document opens with a font code (Geneva): libwpd refuses a file of plain text without a
// MacBinary header, and takes it for this format once it holds a code of it.
DocumentBuilder Doc() {
    DocumentBuilder b;
    b.Font(3);
    return b;
}

Bytes Wrapped(uint8_t on, const char *text, uint8_t off) {
    return Doc().Text("x ").Byte(on).Text(text).Byte(off).Text(" y").Paragraph().Build();
}

Bytes Endnote(const char *text) {
    return Doc().Text("Body").Endnote(B(text)).Text(" more").Paragraph().Build();
}

// A footnote of the usual head whose first count has its top bit flipped, in a document with
// codes enough around it to be judged this format, damaged.
Bytes NoteWithFlippedCount() {
    DocumentBuilder b = Doc();
    b.CharSize(12).Alignment(0).LineSpacing(2).Text("before");
    const size_t note = b.size();
    b.Footnote(B("note"), 3).Text(" after").Paragraph();
    Bytes doc = b.Build();
    doc[note + 24] |= 0x80;
    return doc;
}

Bytes NoteInHeader() {
    const Bytes header =
        DocumentBuilder().Text("Head").Footnote(B("in header"), 3).Text("er").Build();
    return Doc().Header(header).Text("Body").Paragraph().Build();
}

// No function code at all: text and attribute codes only.
Bytes BoldOnly() {
    DocumentBuilder b;
    for (int i = 0; i < 16; ++i) {
        b.Text("Some words in ").Byte(0x9D).Text("bold").Byte(0x9C).Text(" here.").Paragraph();
    }
    return b.Build();
}

Bytes StrikeOnly() {
    return DocumentBuilder()
        .Text("ab")
        .Byte(0x92)
        .Text("cd")
        .Byte(0x93)
        .Text(" ef")
        .Byte(0x92)
        .Text("gh")
        .Byte(0x93)
        .Paragraph()
        .Build();
}

std::vector<Meaning> Meanings() {
    constexpr auto H = LibwpdTool::kHtml;
    constexpr auto R = LibwpdTool::kRaw;
    constexpr auto html = Mwp1Output::kHtml;
    constexpr auto trace = Mwp1Output::kTrace;
    constexpr auto text = Mwp1Output::kText;
    const char *noUnderlineStyle =
        "libwpd reads no underline style (0xDA): double and word underline are a single "
        "underline to it";
    const char *noRunningHeads = "wpd2html writes no headers or footers; wpd2raw shows them";
    const char *noTabStops = "wpd2html writes a tab character and places no stop; wpd2raw lists "
                             "the stops";
    // clang-format off
    return {
        {"bold", Wrapped(0x9D, "Bold", 0x9C), "Bold", html, "<b>Bold</b>",
         {H, "span", "font-weight: bold"}, nullptr},
        {"italic", Wrapped(0xB2, "Italic", 0xB3), "Italic", html, "<i>Italic</i>",
         {H, "span", "font-style: italic"}, nullptr},
        {"underline", Wrapped(0x94, "Under", 0x95), "Under", html, "<u>Under</u>",
         {H, "span", "text-decoration: underline"}, nullptr},
        {"double underline", Doc().UnderlineStyle(2).Raw(Wrapped(0x94, "Double", 0x95)).Build(),
         "Double", html, "<u class=\"double\">Double</u>",
         {H, "span", "text-decoration: underline"}, noUnderlineStyle},
        {"word underline", Doc().UnderlineStyle(1).Raw(Wrapped(0x94, "Two words", 0x95)).Build(),
         "Two", html, "<u class=\"word\">Two</u> <u class=\"word\">words</u>",
         {H, "span", "text-decoration: underline"}, noUnderlineStyle},
        {"strike-out", Wrapped(0x92, "Struck", 0x93), "Struck", html, "<s>Struck</s>",
         {H, "span", "text-decoration: line-through"}, nullptr},
        {"outline (7)", Wrapped(0xB6, "Hollow", 0xB7), "Hollow", html,
         "<span class=\"outline\">Hollow</span>", {H, "span", "font-effect: outline"}, nullptr},
        {"shadow (8)", Wrapped(0xB4, "Shaded", 0xB5), "Shaded", html,
         "<span class=\"shadow\">Shaded</span>", {H, "span", "text-shadow:"}, nullptr},
        {"superscript (11)", Wrapped(0xBC, "Raised", 0xB9), "Raised", html, "<sup>Raised</sup>",
         {H, "span", "top: -0.33em"}, nullptr},
        {"subscript (10)", Wrapped(0xBD, "Lowered", 0xB8), "Lowered", html, "<sub>Lowered</sub>",
         {H, "span", "top: 0.33em"}, nullptr},
        {"alignment byte 0: left (1)", Doc().Alignment(0).Text("Left").Paragraph().Build(), "Left",
         html, "<p><span class=\"f3\">Left", {H, "p", "text-align:left"}, nullptr},
        {"alignment byte 1: centre (3)", Doc().Alignment(1).Text("Centred").Paragraph().Build(),
         "Centred", html, "<p style=\"text-align:center\">", {H, "p", "text-align:center"},
         nullptr},
        {"alignment byte 2: right (2)", Doc().Alignment(2).Text("Right").Paragraph().Build(),
         "Right", html, "<p style=\"text-align:right\">", {H, "p", "text-align:right"}, nullptr},
        {"alignment byte 3: justified (4)", Doc().Alignment(3).Text("Full").Paragraph().Build(),
         "Full", html, "<p style=\"text-align:justify\">", {H, "p", "text-align:justify"}, nullptr},
        {"0xC3: one paragraph centred (3)",
         Doc().CentreParagraphOnce().Text("Once").Paragraph().Build(), "Once", html,
         "<p style=\"text-align:center\">", {H, "p", "text-align:center"}, nullptr},
        {"0xC4: one paragraph flush right (2)",
         Doc().FlushRightParagraphOnce().Text("Once").Paragraph().Build(), "Once", html,
         "<p style=\"text-align:right\">", {H, "p", "text-align:right"}, nullptr},
        {"0xC4 with another first byte: a tab",
         Doc().Text("Before").Code(0xC4, {0, 0, 0, 0, 0}).Text("After").Paragraph().Build(),
         "Before", html, "<p class=\"tabbed\">", {H, "", "Before\tAfter"}, nullptr},
        {"tab", Doc().Text("Before").Tab().Text("After").Paragraph().Build(), "Before", html,
         "<p class=\"tabbed\">", {H, "", "Before\tAfter"}, nullptr},
        {"tab type byte 0: left (1)",
         Doc().TabSet({{0, 216}}).Text("a").Tab().Text("Item").Paragraph().Build(), "a", trace,
         "\"meaning\":\"left at 144pt from the left margin\"",
         {R, "openParagraph", "(style:position: 2.0000in)"}, noTabStops},
        {"tab type byte 1: centre (3)",
         Doc().TabSet({{1, 216}}).Text("a").Tab().Text("Item").Paragraph().Build(), "a", trace,
         "\"meaning\":\"centre at 144pt from the left margin\"",
         {R, "openParagraph", "style:type: center"}, noTabStops},
        {"tab type byte 2: right (2)",
         Doc().TabSet({{2, 216}}).Text("a").Tab().Text("Item").Paragraph().Build(), "a", trace,
         "\"meaning\":\"right at 144pt from the left margin\"",
         {R, "openParagraph", "style:type: right"}, noTabStops},
        {"tab type byte 3: decimal (4)",
         Doc().TabSet({{3, 216}}).Text("a").Tab().Text("12.50").Paragraph().Build(), "a", trace,
         "\"meaning\":\"aligned at 144pt from the left margin\"",
         {R, "openParagraph", "style:char: ., style:position: 2.0000in, style:type: char"},
         noTabStops},
        {"tab type byte 6: right, dot leader (2)",
         Doc().TabSet({{6, 216}}).Text("a").Tab().Text("Item").Paragraph().Build(), "a", trace,
         "\"meaning\":\"right dot-leader at 144pt from the left margin\"",
         {R, "openParagraph", "style:leader-text: ., style:position: 2.0000in, style:type: right"},
         noTabStops},
        {"tab type byte 5: centre, dot leader",
         Doc().TabSet({{5, 216}}).Text("a").Tab().Text("Item").Paragraph().Build(), "a", html,
         "<span class=\"tab-box centre\"",
         {R, "openParagraph", "style:leader-text: ., style:position: 2.0000in, style:type: center"},
         nullptr},
        {"hard space", Doc().Text("Hard").HardSpace().Text("space").Paragraph().Build(), "Hard",
         html, "Hard&nbsp;space", {H, "", ">Hardspace<"}, "libwpd drops the hard space 0xA0"},
        {"hyphen 0x2D", Doc().Text("well-known").Paragraph().Build(), "well", html, "well-known",
         {H, "", ">well-known<"}, nullptr},
        {"hyphen code 0xA9", Doc().Text("long").Byte(0xA9).Text("term").Paragraph().Build(), "long",
         html, "long-term", {H, "", ">longterm<"},
         "libwpd drops the hyphen codes 0xA9, 0xAA, 0xAB"},
        {"soft hyphen 0xAC", Doc().Text("re").Byte(0xAC).Text("mark").Paragraph().Build(), "re",
         html, "re&shy;mark", {H, "", ">remark<"}, "libwpd drops the soft hyphen; the page keeps "
         "it as &shy;, which shows only where a line breaks"},
        {"hard page", Doc().Text("Before").HardPage().Text("After").Paragraph().Build(), "After",
         html, "<div class=\"page\" id=\"page-2\">", {R, "openParagraph", "fo:break-before: page"},
         "wpd2html starts a new paragraph and marks no break; wpd2raw shows it"},
        {"header", Doc().Header(B("Letterhead"), 0 | 4).Text("Body").Paragraph().Build(),
         "Letterhead", html, "title=\"Header A, every page\"", {R, "openHeader", "occurrence: all"},
         noRunningHeads},
        {"footer", Doc().Header(B("Foot line"), 2 | 4).Text("Body").Paragraph().Build(),
         "Foot line", html, "title=\"Footer A, every page\"", {R, "openFooter", "occurrence: all"},
         noRunningHeads},
        {"footnote",
         Doc().Text("Body").Footnote(B("The note."), 3).Text(" more").Paragraph().Build(), "Body",
         html, "title=\"Footnote 1\">1</a></sup>", {H, "", "<sup id=\"calledF1\">"}, nullptr},
        {"endnote", Endnote("The endnote."), "Body", html, "title=\"Endnote 1\">1</a></sup>",
         {H, "", "<sup id=\"calledE1\">"}, nullptr},
        {"font", Doc().Font(21).Text("Sans").Paragraph().Build(), "Sans", html,
         ".f21{font-family:\"Helvetica\"", {H, "span", "font-family: 'Helvetica'"}, nullptr},
        {"Symbol face (font 23)", Doc().Font(23).Text("abgdW=p+1").Paragraph().Build(),
         "\u03B1\u03B2\u03B3\u03B4\u03A9=\u03C0+1", html,
         "<span class=\"f23\">\u03B1\u03B2\u03B3\u03B4\u03A9=\u03C0+1</span>",
         {H, "span", "font-family: 'Symbol'"}, nullptr},
        {"Symbol face: the hyphen code is a minus sign",
         Doc().Font(23).Text("x-y").Paragraph().Build(), "\u03BE\u2212\u03C8", html,
         "\u03BE\u2212\u03C8", {H, "", "\u03BE\u2212\u03C8"}, nullptr},
        {"Symbol face, upper half", Doc().Font(23).Text("n ").Char(0xA5).Paragraph().Build(),
         "\u03BD ", html, "\u03BD \u221E", {H, "", "\u03BD \u2022"}, "libwpd's table for Symbol's "
         "upper half is not Apple's: it reads 0xA5 as the bullet, where Apple's mapping has "
         "infinity (and 0x80 to 0x9F, which the face leaves undefined, as signs Apple puts at "
         "0xC4 and on)"},
        {"Zapf Dingbats face (font 13)", Doc().Font(13).Text("3H").Paragraph().Build(), "3H", html,
         "<span class=\"f13\">\u2713\u2605</span>", {H, "span", "font-family: 'Zapf Dingbats'"},
         "libwpd maps no Zapf Dingbats characters: it writes the letters the bytes hold"},
        {"size", Doc().CharSize(18).Text("Large").Paragraph().Build(), "Large", html,
         "<span class=\"f3\" style=\"font-size:18pt\">Large", {H, "span", "font-size: 18.0000pt"},
         nullptr},
        {"line spacing, one and a half", Doc().LineSpacing(3).Text("Spaced").Paragraph().Build(),
         "Spaced", html, "line-height:18pt", {H, "p", "line-height:150.0000%"}, nullptr},
        {"indent", Doc().Indent(36).Text("Indented").Paragraph().Build(), "Indented", html,
         "margin-left:36pt", {H, "p", "margin: 0.0000in 0.0000in 0.0000in 0.5000in"}, nullptr},
        {"first line moved left",
         Doc().Indent(72).FirstLineLeft(36).Text("Hanging").Paragraph().Build(), "Hanging", html,
         "margin-left:72pt;text-indent:-36pt",
         {H, "p", "margin: 0.0000in 0.0000in 0.0000in 1.0000in; text-indent:-0.5000in"}, nullptr},
        {"indent on both sides", Doc().IndentBoth(36).Text("Both").Paragraph().Build(), "Both",
         html, "margin-left:36pt;margin-right:36pt",
         {H, "p", "margin: 0.0000in 0.5000in 0.0000in 0.5000in"}, nullptr},
        {"exact line height", Doc().LineHeight(14).Text("Exact").Paragraph().Build(), "Exact",
         html, "<p class=\"exact\" style=\"line-height:14pt\">",
         {R, "openParagraph", "fo:line-height: 100.0000%"},
         "libwpd reads no line height (0xD5): its lines stay single-spaced"},
        {"alignment character", Doc().AlignChar(',').TabSet({{3, 216}}).Text("a").Tab().Text("1,5")
                                    .Paragraph().Build(),
         "a", trace, "\"alignChar\":44", {R, "openParagraph", "style:char: ., style:position"},
         "libwpd reads no alignment character (0xD8): its decimal stops align on \".\""},
        {"0x89: a tab to the filter",
         Doc().Text("Before").Byte(0x89).Text("After").Paragraph().Build(), "Before", html,
         "<p class=\"tabbed\">", {H, "", ">BeforeAfter<"}, "libwpd drops 0x89"},
        {"0x8C: a paragraph break to the filter",
         Doc().Text("Before").Byte(0x8C).Text("After").Paragraph().Build(), "Before", html,
         "Before</span></p>", {H, "", ">BeforeAfter<"}, "libwpd drops 0x8C and 0xB0"},
        {"0x0B: a space to the filter",
         Doc().Text("Before").Byte(0x0B).Text("After").Paragraph().Build(), "Before", html,
         "Before After", {R, "openPageSpan", "librevenge:num-pages: 2"},
         "libwpd reads 0x0B as a page break (a page it counts, no line end); the filter sends a "
         "space"},
        {"character code 0xE1", Doc().Text("dot ").Char(0xA5).Paragraph().Build(), "dot", html,
         "dot \xE2\x80\xA2", {H, "", "dot \xE2\x80\xA2"}, nullptr},
        {"scanned code 0xEA",
         Doc().Text("Before").Raw({0xEA, 'x', 'y', 0xEA}).Text("After").Paragraph().Build(),
         "Before", html, ">BeforeAfter<", {H, "", ">BeforeAfter<"}, "libwpd agrees here, but "
         "refuses the whole file when 0xEA or 0xEB comes after 0xC3, 0xC4 or a column definition "
         "0xF3, and any file with 0xEE"},
        {"field markers 0xEB",
         Doc().Text("Before").Raw({0xEB, 0xE0, 0xE1, 0xEB}).Text("After").Paragraph().Build(),
         "Before", html, ">BeforeAfter<", {H, "", ">BeforeAfter<"}, nullptr},
        {"16-bit font number 0x080D: not Zapf Dingbats (13)",
         Doc().Font(0x080D).Text("Hello world").Paragraph().Build(), "Hello", html,
         "<p>Hello world</p>", {H, "", ">Hello world<"}, nullptr},
        {"16-bit font number 0x0717: not Symbol (23)",
         Doc().Font(0x0717).Text("abg").Paragraph().Build(), "abg", text, "abg\n",
         {H, "", ">abg<"}, nullptr},
        {"a note count with its top bit set", NoteWithFlippedCount(), "before", text,
         "before[1]\n[The document is damaged here: the footnote at offset 24: its lists",
         {H, "", "after"}, "libwpd takes a note's text 29 bytes in, whatever its counts; mwp1 "
         "counts the lists exactly, and lists that pass the note's length are damage (exit 1), "
         "the text before the note kept", 1},
        {"a footnote inside a header", NoteInHeader(), "in header", text,
         "[1] Footnote in Header A, every page: in header", {R, "openFootnote", "openFootnote"},
         "libwpd opens the footnote inside the header; the filter passes it over, and mwp1 "
         "gives its text after the header, saying where it stood"},
        {"0xC3 after text on the line: a tab in text",
         Doc().Text("Invoice").CentreParagraphOnce().Text("12 May 1989").Paragraph().Build(),
         "Invoice", text, "Invoice\t12 May 1989\n", {H, "", ">Invoice\t12 May 1989<"},
         "the same in text; mwp1's other outputs centre the paragraph, where libwpd writes a tab"},
        {"0xC4 after text on the line: a tab in text",
         Doc().Text("To").FlushRightParagraphOnce().Text("From").Paragraph().Build(), "To", text,
         "To\tFrom\n", {H, "", ">To\tFrom<"}, nullptr},
        {"indent codes after text are tabs whatever their value; 0xC2 is none",
         Doc().Text("ab").IndentBoth(36).FirstLineLeft(0).Text("cd").FirstLineLeft(0).Text("ef")
             .Indent(0).Text("gh").Paragraph().Build(),
         "ab", text, "ab\tcdef\tgh\n", {H, "", ">ab\tcdef\tgh<"}, nullptr},
        {"a control byte through the character code",
         Doc().Text("a").Char(0x0D).Text("b").Paragraph().Build(), "a", text, "a\u240Db\n",
         {H, "", ">a b<"}, "libwpd writes a space for character 0x0D; mwp1 shows its Control "
         "Picture, as its HTML does"},
        {"only text and bold on and off: this format", BoldOnly(), "bold", text,
         "Some words in bold here.\n", {H, "span", "font-weight: bold"}, nullptr},
        {"16 bytes with strike-out: this format", StrikeOnly(), "cd", html, "<s>cd</s>",
         {H, "span", "line-through"}, nullptr},
        {"MacBinary", WithMacBinaryHeader(Doc().Text("Wrapped").Paragraph().Build(), "Memo"),
         "Wrapped", html, "<p><span class=\"f3\">Wrapped</span></p>", {H, "", "WPD1"},
         "libwpd does not read MacBinary: it takes the 128-byte header for text (here its file "
         "type)"},
    };
    // clang-format on
}

TEST(Libwpd, EachMeaningSaysTheSameAsLibwpd) {
    REQUIRE_LIBWPD();
    Scratch scratch;
    for (const Meaning &m : Meanings()) {
        SCOPED_TRACE(m.name);
        const std::string file = scratch / "doc.wp";
        WriteFile(file, m.doc);
        const char *output = m.mwp1 == Mwp1Output::kHtml    ? "html"
                             : m.mwp1 == Mwp1Output::kTrace ? "trace"
                                                            : "text";
        const Result ours = RunProgram(MWP1_EXE, {output, file});
        ASSERT_EQ(ours.status, m.status) << ours.err;
        EXPECT_NE(ours.out.find(m.mwp1Has), std::string::npos) << "mwp1 wrote:\n" << ours.out;

        const char *tool = m.libwpd.tool == LibwpdTool::kHtml ? "wpd2html" : "wpd2raw";
        const Result theirs = RunProgram(tool, {file});
        ASSERT_EQ(theirs.status, 0) << tool << ": " << theirs.err;
        const std::string said = LibwpdSays(theirs.out, m.libwpd, m.marker);
        EXPECT_NE(said.find(m.libwpd.needle), std::string::npos)
            << tool << " on \"" << m.marker << "\": " << said << "\nwhole output:\n"
            << theirs.out;
    }
}

// The real document of the test data, whose font numbers are outside the font table: the same
// text from both, every output of mwp1 converting it (exit status 0).
TEST(Libwpd, TheRealDocumentGivesTheSameText) {
    REQUIRE_LIBWPD();
    const std::string file = std::string(MWP1_TEST_DATA_DIR) + "/real/WP1.wpd";
    const Result theirs = RunProgram("wpd2text", {file});
    ASSERT_EQ(theirs.status, 0) << theirs.err;
    EXPECT_EQ(theirs.out, "Fridrich \xC3\x9Ctrba\n");
    for (const char *output : {"text", "html", "trace", "identify"}) {
        const Result ours = RunProgram(MWP1_EXE, {output, file});
        EXPECT_EQ(ours.status, 0) << output << ": " << ours.err;
        if (std::string(output) == "text") {
            EXPECT_EQ(ours.out, theirs.out);
        }
    }
}

// ---- The corpus ------------------------------------------------------------------------------

struct Random {
    uint32_t state;
    uint32_t Next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    uint32_t Below(uint32_t n) { return Next() % n; }
    bool OneIn(uint32_t n) { return Below(n) == 0; }
};

const char *const kWords[] = {"the",    "harbour", "letter",    "price", "room", "view", "quay",
                              "garden", "March",   "sincerely", "list",  "a",    "of",   "and",
                              "Ann",    "notes",   "1988",      "12.50", "page", "four"};

// Fonts of the table whose characters both readers map alike: not Symbol, whose upper half
// libwpd maps otherwise than Apple's table, nor Zapf Dingbats, which it does not map (both are
// rows of the table above).
const uint8_t kFonts[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 20, 21, 22, 24};

// The fixed-length codes passed over that libwpd frames the same way. Left out: 0xC5, 0xE4 and
// 0xF6, which libwpd frames in 6, 6 and 5 bytes (the filter in 10, 7 and 2), and 0xD2, 0xD7,
// 0xDC, 0xE9, 0xED, 0xF2, 0xFC and 0xFD, which libwpd reads up to the next byte of their value
// and refuses after a tab set, like the scanned codes below.
struct Fixed {
    uint8_t code, length;
};
const Fixed kPassedOver[] = {
    {0xC6, 4}, {0xC7, 6}, {0xC8, 8}, {0xCA, 4},  {0xCE, 6},   {0xCF, 3},   {0xD0, 6},  {0xD3, 4},
    {0xD6, 6}, {0xD9, 4}, {0xDB, 4}, {0xDD, 24}, {0xDE, 6},   {0xE3, 150}, {0xE5, 23}, {0xE6, 11},
    {0xE7, 3}, {0xE8, 3}, {0xEC, 5}, {0xF0, 6},  {0xF1, 106}, {0xF7, 4},   {0xF8, 4},  {0xF9, 8},
};

struct Attribute {
    uint8_t on, off;
};
const Attribute kAttributes[] = {{0x9D, 0x9C}, {0xB2, 0xB3}, {0x94, 0x95}, {0x92, 0x93},
                                 {0xB4, 0xB5}, {0xB6, 0xB7}, {0xBC, 0xB9}, {0xBD, 0xB8}};

void Word(DocumentBuilder &b, Random &r) { b.Text(kWords[r.Below(std::size(kWords))]); }

// A run of words with character codes among them, on one line: paragraph breaks, tabs and page
// breaks are the caller's.
void Words(DocumentBuilder &b, Random &r, uint32_t count, bool inNote) {
    for (uint32_t i = 0; i < count; ++i) {
        if (i > 0) b.Byte(r.OneIn(12) ? 0x0D : ' ');  // a soft return reads as a space
        switch (r.Below(inNote ? 8 : 16)) {
        case 0: {
            const Attribute &a = kAttributes[r.Below(std::size(kAttributes))];
            b.Byte(a.on);
            Word(b, r);
            b.Byte(a.off);
            continue;
        }
        case 1:
            // A 16-bit font number outside the table, whatever its low byte, is no face of it.
            b.Font(r.OneIn(3) ? static_cast<uint16_t>(0x100 * (1 + r.Below(0x7F)) + r.Below(0x100))
                              : kFonts[r.Below(std::size(kFonts))]);
            break;
        case 2: b.CharSize(static_cast<uint8_t>(8 + r.Below(20))); break;
        case 3: b.Char(static_cast<uint8_t>(0x80 + r.Below(0x80))); break;
        case 4: b.UnderlineStyle(static_cast<uint8_t>(r.Below(4))); break;
        case 5: {  // a soft hyphen or hyphenation cancel inside a word, a hyphen between two
            Word(b, r);
            const uint8_t marks[] = {0xAC, 0xAD, 0x8F, '-'};
            b.Byte(marks[r.Below(4)]);
            break;
        }
        // No scanned codes (0xEA, 0xEB, 0xEE, 0xEF): libwpd refuses a file that holds 0xEE,
        // frames 0xEF in 18 bytes, and refuses 0xEA or 0xEB after 0xC3, 0xC4 or 0xF3. The table
        // above has 0xEA and 0xEB on their own.
        // Length codes hold at least a byte: libwpd refuses a file with an empty one and a tab
        // set. To libwpd 0xF5 is a picture, which it reads only from 8 bytes on.
        case 11: {
            const uint8_t codes[] = {0xDF, 0xFA, 0xFE};
            Bytes contents(1 + r.Below(24));
            for (uint8_t &c : contents) c = static_cast<uint8_t>(r.Next());
            b.LengthCode(codes[r.Below(3)], contents);
            break;
        }
        case 12: b.LengthCode(0xF5, Bytes(8 + r.Below(16), 0)); break;
        case 13: {
            const Fixed &f = kPassedOver[r.Below(std::size(kPassedOver))];
            b.Code(f.code, Bytes(f.length - 2u, 0));
            break;
        }
        case 14:
            b.Byte(r.OneIn(2) ? 0x87 : 0x88);
            break;  // columns on, off
        // An indent after text on the line moves to the next stop, whatever its value: a tab
        // to both.
        case 6:
            if (!inNote) b.Indent(static_cast<uint16_t>(18 * r.Below(4)));
            break;
        case 7:
            if (!inNote) b.IndentBoth(static_cast<uint16_t>(18 * r.Below(4)));
            break;
        default: break;
        }
        Word(b, r);
    }
}

// A note sets its face first: libwpd starts every note in a face of its own, where the filter
// goes on in the face in force where the note stands.
Bytes NoteText(Random &r) {
    DocumentBuilder n;
    n.Font(kFonts[r.Below(std::size(kFonts))]);
    Words(n, r, 1 + r.Below(6), true);
    return n.Build();
}

struct CorpusDocument {
    Bytes bytes;
    size_t headers = 0;  // headers and footers, all before the text
    size_t notes = 0;    // footnotes and endnotes
    size_t endnotes = 0;
    size_t inHeaders = 0;  // footnotes inside headers
    size_t longLists = 0;  // footnotes whose lists pass 16 bits
};

// The codes that set up a paragraph, before its text.
void ParagraphCodes(DocumentBuilder &b, Random &r) {
    switch (r.Below(12)) {
    case 0: b.Alignment(static_cast<uint8_t>(r.Below(4))); break;
    case 1: b.CentreParagraphOnce(); break;
    case 2: b.FlushRightParagraphOnce(); break;
    case 3: b.Indent(static_cast<uint16_t>(18 * r.Below(5))); break;
    case 4: b.IndentBoth(static_cast<uint16_t>(18 * r.Below(4))); break;
    case 5: b.FirstLineLeft(static_cast<uint16_t>(9 * r.Below(4))); break;
    case 6:
        b.Margins(static_cast<uint16_t>(36 + 18 * r.Below(5)), static_cast<uint16_t>(72));
        break;
    case 7: b.LineSpacing(static_cast<uint8_t>(2 + r.Below(3))); break;
    case 8: b.LineHeight(static_cast<uint8_t>(r.Below(2) ? 0 : 10 + r.Below(10))); break;
    case 9: b.AlignChar(r.OneIn(2) ? ',' : '.'); break;
    case 10: {
        std::vector<TabStop> stops;
        for (uint32_t k = 0, n = r.Below(6); k < n; ++k) {
            stops.push_back({static_cast<uint8_t>(r.Below(8)), static_cast<uint16_t>(90 + 54 * k)});
        }
        b.TabSet(stops);
        break;
    }
    case 11: b.ColumnDefinition(static_cast<uint8_t>(1 + r.Below(3))); break;
    default: break;
    }
}

CorpusDocument Generate(uint32_t seed) {
    Random r{seed * 2654435761u + 1};
    CorpusDocument d;
    DocumentBuilder b;
    bool noHardPages = false;
    b.Font(kFonts[r.Below(std::size(kFonts))]);
    if (r.OneIn(3)) {
        // Header A, every page; now and then with a footnote inside, which both show.
        if (r.OneIn(3)) {
            noHardPages = true;  // libwpd would give the note again under every page's header
            DocumentBuilder header;
            header.Raw(NoteText(r)).Text(" ").Footnote(NoteText(r), 3).Text(" end");
            b.Header(header.Build(), 0 | 4);
            ++d.notes;
            ++d.inHeaders;
        } else {
            b.Header(NoteText(r), 0 | 4);
        }
        ++d.headers;
    }
    if (r.OneIn(3)) {
        b.Header(NoteText(r), 2 | 4);  // footer A, every page
        ++d.headers;
    }
    const uint32_t paragraphs = 1 + r.Below(8);
    for (uint32_t p = 0; p < paragraphs; ++p) {
        if (p > 0 && !noHardPages && r.OneIn(8)) b.HardPage();  // never the last thing
        if (r.OneIn(6) && p + 1 < paragraphs) {
            b.Paragraph();  // an empty one, never the last
            continue;
        }
        for (uint32_t k = r.Below(3); k > 0; --k) ParagraphCodes(b, r);
        if (r.OneIn(5)) b.Tab();
        Word(b, r);
        const uint32_t pieces = 1 + r.Below(4);
        for (uint32_t k = 0; k < pieces; ++k) {
            Words(b, r, r.Below(10), false);
            if (r.OneIn(3)) {
                b.Tab();
                Word(b, r);
            }
            if (r.OneIn(4)) {
                Word(b, r);  // a note after a word, so that no line starts with "["
                if (r.OneIn(3)) {
                    b.Endnote(NoteText(r));
                    ++d.endnotes;
                } else {
                    // Now and then lists of tens of thousands of items before the text: counted
                    // exactly, past 16 bits (libwpd reads the text 29 bytes in, and passes the
                    // items' bytes over as control bytes).
                    const bool longLists = r.OneIn(12);
                    b.Footnote(NoteText(r),
                               longLists ? static_cast<uint16_t>(20000 + r.Below(30000)) : 3);
                    d.longLists += longLists;
                }
                ++d.notes;
            }
        }
        b.Paragraph();
    }
    d.bytes = b.Build();
    return d;
}

// ---- Normalisation -------------------------------------------------------------------------
//
// The two texts agree letter for letter once:
// - notes are taken out of both: mwp1 writes every header, footer, footnote and endnote after
//   the body, one line each ("Label: text", "[n] Label: text"); wpd2text writes the headers and
//   footers at the top of every page, each paragraph's footnotes after it and the endnotes at
//   the end ("[n] text" lines between empty lines), in an order of its own when a paragraph has
//   both kinds. The two lists of note texts, each sorted, are equal.
// - the note markers are taken out of both bodies: mwp1 marks footnotes "[n]" and endnotes
//   "[En]", libwpd both "[n]".
// - a hard page (a form feed in mwp1's text) starts a new line in libwpd's: a run of form feeds
//   becomes one line end, or nothing right after one.
struct Split {
    std::string body;
    std::vector<std::string> notes;
};

std::string WithoutMarkers(const std::string &text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '[') {
            size_t j = i + 1;
            if (j < text.size() && text[j] == 'E') ++j;
            while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
            if (j > i + 1 && j < text.size() && text[j] == ']') {
                i = j;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start,
                                    end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

bool IsNoteLine(const std::string &line) {
    size_t j = 1;
    while (j < line.size() && line[j] >= '0' && line[j] <= '9') ++j;
    return line.size() > 2 && line[0] == '[' && j > 1 && j + 1 < line.size() && line[j] == ']' &&
           line[j + 1] == ' ';
}

Split Mwp1Text(const std::string &out, size_t notes) {
    std::vector<std::string> lines = Lines(out);
    Split s;
    if (notes > 0 && lines.size() >= notes + 1) {
        s.notes.assign(lines.end() - static_cast<long>(notes), lines.end());
        lines.resize(lines.size() - notes - 1);  // and the empty line before them
    }
    std::string body;
    for (const std::string &line : lines) body += line + "\n";
    std::string flat;
    for (size_t i = 0; i < body.size(); ++i) {
        if (body[i] != '\f') {
            flat.push_back(body[i]);
            continue;
        }
        while (i + 1 < body.size() && body[i + 1] == '\f') ++i;
        if (flat.empty() || flat.back() != '\n') flat.push_back('\n');
    }
    s.body = WithoutMarkers(flat);
    return s;
}

Split LibwpdText(const std::string &out, size_t headers) {
    const std::vector<std::string> lines = Lines(out);
    Split s;
    size_t i = 0;
    // The headers and footers first; the footnotes of one, between empty lines, after it.
    std::vector<std::string> heads;
    while (heads.size() < headers && i < lines.size()) {
        if (!lines[i].empty()) {
            heads.push_back(lines[i++]);
            continue;
        }
        for (++i; i < lines.size() && IsNoteLine(lines[i]); ++i) {
            s.notes.push_back(lines[i].substr(lines[i].find(' ') + 1));
        }
        if (i < lines.size() && lines[i].empty()) ++i;
    }
    s.notes.insert(s.notes.end(), heads.begin(), heads.end());
    // After the last paragraph (never an empty one here): its footnotes and the endnotes, in
    // blocks between empty lines.
    size_t end = lines.size();
    while (end > i && (lines[end - 1].empty() || IsNoteLine(lines[end - 1]))) {
        if (!lines[end - 1].empty()) {
            s.notes.push_back(lines[end - 1].substr(lines[end - 1].find(' ') + 1));
        }
        --end;
    }
    std::string body;
    while (i < end) {
        // The headers and footers again, at the top of the next page.
        if (headers > 0 && i + headers <= lines.size() &&
            std::equal(heads.begin(), heads.end(), lines.begin() + static_cast<long>(i))) {
            i += headers;
            continue;
        }
        // An empty line, note lines, an empty line: the footnotes of the paragraph before.
        size_t j = i + 1;
        while (lines[i].empty() && j < end && IsNoteLine(lines[j])) ++j;
        if (lines[i].empty() && j > i + 1 && j < end && lines[j].empty()) {
            for (size_t k = i + 1; k < j; ++k)
                s.notes.push_back(lines[k].substr(lines[k].find(' ') + 1));
            i = j + 1;
            continue;
        }
        body += lines[i] + "\n";
        ++i;
    }
    s.body = WithoutMarkers(body);
    return s;
}

// The texts of the notes, sorted; mwp1's lines lose their label ("Footnote: ", ...).
std::vector<std::string> SortedNoteTexts(std::vector<std::string> notes, bool labelled) {
    if (labelled) {
        for (std::string &line : notes) line.erase(0, line.find(": ") + 2);
    }
    // A header's text holds the marker of a footnote inside it in libwpd's.
    for (std::string &line : notes) line = WithoutMarkers(line);
    std::sort(notes.begin(), notes.end());
    return notes;
}

TEST(Libwpd, GeneratedDocumentsGiveTheSameTextAsWpd2text) {
    REQUIRE_LIBWPD();
    Scratch scratch;
    // MWP1_CORPUS_DIR=DIR keeps a copy of the documents there, to look at one that disagrees.
    const char *keep = std::getenv("MWP1_CORPUS_DIR");
    constexpr uint32_t kDocuments = 300;
    std::vector<CorpusDocument> docs;
    std::vector<std::string> args = {"text", "--force", "-o", scratch / "mwp1/"};
    for (uint32_t seed = 0; seed < kDocuments; ++seed) {
        docs.push_back(Generate(seed));
        const std::string name = scratch / ("doc" + std::to_string(seed) + ".wp");
        WriteFile(name, docs.back().bytes);
        if (keep)
            WriteFile(std::string(keep) + "/doc" + std::to_string(seed) + ".wp", docs.back().bytes);
        args.push_back(name);
    }
    // One mwp1 run converts them all; wpd2text takes one file at a time.
    const Result ours = RunProgram(MWP1_EXE, args);
    ASSERT_EQ(ours.status, 0) << ours.err;

    size_t notesCompared = 0, headers = 0, endnotes = 0, inHeaders = 0, longLists = 0;
    for (uint32_t seed = 0; seed < kDocuments; ++seed) {
        SCOPED_TRACE(testing::Message() << "generated document " << seed);
        const CorpusDocument &doc = docs[seed];
        const std::string name = "doc" + std::to_string(seed);
        const Result theirs = RunProgram("wpd2text", {scratch / (name + ".wp")});
        ASSERT_EQ(theirs.status, 0) << theirs.err;
        const Split a =
            Mwp1Text(ReadFile(scratch / ("mwp1/" + name + ".wp.txt")), doc.headers + doc.notes);
        const Split b = LibwpdText(theirs.out, doc.headers);
        EXPECT_EQ(a.body, b.body);
        EXPECT_EQ(SortedNoteTexts(a.notes, true), SortedNoteTexts(b.notes, false));
        notesCompared += a.notes.size();
        headers += doc.headers;
        endnotes += doc.endnotes;
        inHeaders += doc.inHeaders;
        longLists += doc.longLists;
        if (HasFailure()) break;
    }
    // The corpus is what it should be: notes of every kind, all compared.
    EXPECT_GT(notesCompared, kDocuments / 2);
    EXPECT_GT(headers, kDocuments / 10);
    EXPECT_GT(endnotes, kDocuments / 10);
    EXPECT_GT(inHeaders, kDocuments / 20);
    EXPECT_GT(longLists, kDocuments / 20);
}

// wpd2text reads the samples: the letter gives the same text (the same normalisation as the
// corpus; and its one hard space, which libwpd drops, is taken out, and its three characters in
// Zapf Dingbats, which libwpd does not map, are put back as the bytes' letters); the MacBinary
// sample's data fork does too, since libwpd does not read MacBinary.
TEST(Libwpd, TheSamplesGiveTheSameText) {
    REQUIRE_LIBWPD();
    Scratch scratch;
    struct Sample {
        const char *name;
        size_t headers, footnotes;
        size_t skip;  // bytes before the byte-code stream
    };
    for (const Sample &sample : {Sample{"letter.wp", 2, 2, 0}, Sample{"macbinary.wp", 0, 0, 128}}) {
        SCOPED_TRACE(sample.name);
        const std::string path = std::string(MWP1_SAMPLES_DIR) + "/" + sample.name;
        const std::string bytes = ReadFile(path);
        ASSERT_GT(bytes.size(), sample.skip);
        const uint32_t fork = sample.skip == 0
                                  ? 0
                                  : uint32_t{static_cast<uint8_t>(bytes[83])} << 24 |
                                        uint32_t{static_cast<uint8_t>(bytes[84])} << 16 |
                                        uint32_t{static_cast<uint8_t>(bytes[85])} << 8 |
                                        static_cast<uint8_t>(bytes[86]);
        const std::string stream = sample.skip == 0 ? bytes : bytes.substr(sample.skip, fork);
        const std::string data = scratch / "stream.wp";
        WriteFile(data, Bytes(stream.begin(), stream.end()));

        const Result theirs = RunProgram("wpd2text", {data});
        ASSERT_EQ(theirs.status, 0) << theirs.err;
        const Result ours = RunProgram(MWP1_EXE, {"text", path});
        ASSERT_EQ(ours.status, 0) << ours.err;
        Split a = Mwp1Text(ours.out, sample.headers + sample.footnotes);
        for (size_t at; (at = a.body.find("\xC2\xA0")) != std::string::npos;) a.body.erase(at, 2);
        const std::string dingbats = "\u2713 \u2714 \u2715";
        if (const size_t at = a.body.find(dingbats); at != std::string::npos) {
            a.body.replace(at, dingbats.size(), "3 4 5");
        }
        const Split b = LibwpdText(theirs.out, sample.headers);
        EXPECT_EQ(a.body, b.body);
        EXPECT_EQ(SortedNoteTexts(a.notes, true), SortedNoteTexts(b.notes, false));
    }
}

}  // namespace
}  // namespace mwp1::test
