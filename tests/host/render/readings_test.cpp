// What the host reads from a document beyond the filter's calls, and how each output shows it:
// one table of small documents (and the real one), each row the output it concerns, what that
// output must hold and what it must not, and whether the conversion is whole or damaged.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "host/convert/dispatcher.h"
#include "host/bid/identify.h"
#include "host/render/odt_writer.h"
#include "host/render/rtf_renderer.h"
#include "host/render/text_renderer.h"
#include "host/render/trace_renderer.h"
#include "tests/host/render/render.h"
#include "tests/host/render/office_reader.h"
#include "testkit/documents.h"
#include "testkit/files.h"
#include "testkit/scratch_folder.h"

namespace mwp1::test {
namespace {

// Each row of one table is a document built in memory, the output to make from it, and the phrases
// that output must or must not contain. Convert turns the document into a single string, whichever
// output is asked for, so the loop can test every row the same way: a substring search and a
// comparison of the damage flag. The text, HTML and RTF values take what a renderer streams, and
// the two ODT values run the same writer and differ only in the package entry read back. The trace
// comes from an observer and the identification from the bytes alone. Rows share no state, so
// their order does not matter.
enum class Out { kText, kHtml, kRtf, kOdtStyles, kOdtContent, kTrace, kIdentify };

// damaged is true only when the conversion ended with kDamaged. Identification runs no conversion
// and leaves it false, so a kIdentify row must leave its own flag false too.
struct Converted {
    bool damaged = false;
    std::string text;
};

// ZipEntry opens a path and not a buffer, so the package goes through a file first. No found flag
// is asked for: a missing entry comes back empty, which fails a row that expects a phrase but
// would satisfy one that only forbids phrases.
std::string OdtPart(const std::string &package, const char *part) {
    const ScratchFolder scratch("readings");
    const std::string path = scratch / "package.odt";
    WriteFile(path, package);
    return ZipEntry(path, part);
}

// Two outputs leave early, identification and the trace, because neither is what a sink writes.
// The rest share one path: choose the sink, convert into os, then for ODT replace the package
// bytes with the XML of one entry.
Converted Convert(Out out, const Bytes &doc) {
    Converted c;
    if (out == Out::kIdentify) {
        c.text = host::IdentifyBytes(doc.data(), doc.size()).verdict;
        return c;
    }
    std::ostringstream os;
    if (out == Out::kTrace) {
        // The trace writer keeps writing to os during the conversion, so os is declared before it
        // and outlives it.
        std::unique_ptr<host::CallObserver> trace = host::MakeTraceWriter(os);
        // The trace is the observer's record of the calls; this plain sink only fills the place of
        // the output, and nothing is read from it.
        host::DocumentSink none;
        host::ConvertOptions options;
        // options gets a bare pointer while trace keeps the ownership, so trace must stay alive
        // until ConvertDocument returns.
        options.observer = trace.get();
        host::MemoryHostFile file(doc);
        c.damaged = host::ConvertDocument(Filter(), file, none, options).status ==
                    host::ConvertStatus::kDamaged;
        c.text = os.str();
        return c;
    }
    // Held through the base class, so one ConvertDocument call below serves every renderer; like
    // the trace writer, it must not outlive os.
    std::unique_ptr<host::DocumentSink> sink;
    switch (out) {
    case Out::kText: sink = host::MakeTextRenderer(os); break;
    case Out::kHtml: sink = host::MakeHtmlRenderer(os, {}); break;
    case Out::kRtf: sink = host::MakeRtfRenderer(os, {}); break;
    // kTrace and kIdentify have returned by now, so only kOdtStyles and kOdtContent come here. A
    // new value of Out without its own case would be written as ODT as well.
    default: sink = host::MakeOdtWriter(os, {}); break;
    }
    host::MemoryHostFile file(doc);
    // Any status other than kDamaged counts as whole here; a conversion that stopped for another
    // reason shows up only through the text it did not produce.
    c.damaged =
        host::ConvertDocument(Filter(), file, *sink).status == host::ConvertStatus::kDamaged;
    c.text = os.str();
    // Until here the text is the zip package itself, which a std::string holds with its zero
    // bytes. The two tests look at out and not at the text, so at most one of them replaces it.
    if (out == Out::kOdtStyles) c.text = OdtPart(c.text, "styles.xml");
    if (out == Out::kOdtContent) c.text = OdtPart(c.text, "content.xml");
    return c;
}

// A footnote of the usual head whose first count has its top bit flipped.
Bytes NoteWithFlippedCount() {
    DocumentBuilder b;
    b.Text("before");
    // Taken before the footnote is added, this is where the note starts: 6, after the six letters
    // of "before", and the same offset the expected damage message names.
    const size_t note = b.size();
    b.Footnote(B("note"), 3).Text("after").Paragraph();
    Bytes doc = b.Build();
    // The byte is the high half of the count 3 passed to Footnote, so setting its top bit makes
    // 0x8003, the 32771 two-byte items of the expected message. The offset 24 counts from the
    // note's start and depends on the layout Footnote writes.
    doc[note + 24] |= 0x80;
    return doc;
}

// Built from the inside out, because Footnote and Header take finished bytes. Char(0x68) is the
// letter h, so the first paragraph mixes plain text, a character code and an attribute pair, and
// must still read "in header" as one phrase. The second paragraph shows how a note's later lines
// are indented in text.
Bytes NoteInHeader() {
    DocumentBuilder note;
    note.Text("in ").Char(0x68).Byte(0x9D).Text("eader").Byte(0x9C).Paragraph().Text("second line");
    DocumentBuilder header;
    header.Text("Head").Footnote(note.Build()).Text("er");
    return DocumentBuilder().Header(header.Build()).Text("Body").Paragraph().Build();
}

// Thirty words, word1 to word30, each with a space after it, make 201 characters before the tab,
// too many for one line.
Bytes LongTextBeforeATab() {
    std::string sentence;
    for (int i = 1; i <= 30; ++i) sentence += "word" + std::to_string(i) + " ";
    return DocumentBuilder().Text(sentence).Tab().Text("TheEnd").Paragraph().Build();
}

// The expected margins are one set of numbers in two units: 144, 216, 288 and 36 points in ODT are
// 2880, 4320, 5760 and 720 twips in RTF, at 20 twips to the point.
Bytes Real() { return ReadFileBytes(MWP1_REAL_DIR "/WP1.wpd"); }

// The page's top and bottom margins (0xCE, 0xD0: the second number, in points).
Bytes TopAndBottomMargins(uint8_t top, uint8_t bottom) {
    // Each number is two bytes, high byte first, and only the low one is filled, so a margin here
    // can be 0 to 255 points.
    return DocumentBuilder()
        .Code(0xCE, {0, 0, 0, top})
        .Code(0xD0, {0, 0, 0, bottom})
        .Text("Body")
        .Paragraph()
        .Build();
}

// The fields are filled by position, and the last two have defaults. A row that expects damage
// must therefore write an empty hasNot before its true.
struct Row {
    const char *what;
    Out out;
    Bytes doc;
    std::vector<std::string> has;
    std::vector<std::string> hasNot = {};
    bool damaged = false;
};

// Some expected values are derived. Font 0x080D has the low byte 0x0D, which is 13, Zapf Dingbats:
// a reader that dropped the high byte would lose the letters of "Hello". A tab set at 216 is
// expected at 144pt, 72 less, because ODT counts from the text area. After Indent(18) and
// Indent(0), an Indent(54) in the next paragraph must give 54pt and not 72pt, so nothing of the
// first paragraph's indent carries over.
TEST(Readings, EachOutputShowsWhatTheDocumentSays) {
    // clang-format off
    const std::vector<Row> rows = {
        // The page's margins in every output.
        {"ODT: top and bottom margins", Out::kOdtStyles, TopAndBottomMargins(144, 216),
         {"fo:margin-top=\"144pt\" fo:margin-bottom=\"216pt\""}},
        {"ODT: the real document's margins", Out::kOdtStyles, Real(),
         {"fo:margin-top=\"144pt\" fo:margin-bottom=\"216pt\" fo:margin-left=\"288pt\" "
          "fo:margin-right=\"36pt\""}},
        {"RTF: the real document's margins, in the document and in its section", Out::kRtf, Real(),
         {"\\margl5760\\margr720\\margt2880\\margb4320", "\\marglsxn5760\\margrsxn720"
          "\\margtsxn2880\\margbsxn4320"}},

        // A text before a tab longer than the line wraps: it is the paragraph's own text, no box.
        {"HTML: a long text before a tab", Out::kHtml, LongTextBeforeATab(),
         {"<p class=\"tabbed\"><span class=\"tab-text\">word1 "}, {"<span class=\"tab-box"}},
        {"HTML: a short text before a tab keeps its box", Out::kHtml,
         DocumentBuilder().Text("short").Tab().Text("next").Paragraph().Build(),
         {"<p class=\"tabbed\"><span class=\"tab-box\" style=\"width:36pt\">"}},

        // Font numbers are 16-bit: one outside the table is no face of it, whatever its low byte.
        {"text: a font 0x080D keeps its letters", Out::kText,
         DocumentBuilder().Font(0x080D).Text("Hello world").Paragraph().Build(),
         {"Hello world\n"}},
        {"text: a font 0x0717 is not Symbol", Out::kText,
         DocumentBuilder().Font(0x0717).Text("abg").Paragraph().Build(), {"abg\n"}},
        {"HTML: a font 0x080D takes no face of the table", Out::kHtml,
         DocumentBuilder().Font(0x080D).Text("Hello").Paragraph().Build(), {"<p>Hello</p>"},
         {"<span class=\"f13\""}},
        {"trace: the filter's argument and the document's number", Out::kTrace,
         DocumentBuilder().Font(0x080D).Text("Hello").Paragraph().Build(),
         {"{\"call\":\"OutFont\",\"args\":[13],\"meaning\":\"not in the font table (font "
          "0x080D)\"}"}},
        {"HTML: font 13 is Zapf Dingbats", Out::kHtml,
         DocumentBuilder().Font(13).Text("Hello").Paragraph().Build(), {"<span class=\"f13\">"}},
        {"text: the font in force after a note and a stop is the document's number", Out::kText,
         DocumentBuilder().Font(0x080D).Text("ab").Footnote(B("n")).Paragraph().Text("cd")
             .Paragraph().Build(),
         {"ab[1]\ncd\n"}},

        // A note whose lists pass its own length is damage, said and kept up to there.
        {"text: a note count with its top bit set", Out::kText, NoteWithFlippedCount(),
         {"before[1]\n[The document is damaged here: the footnote at offset 6: its lists of 32771 "
          "two-byte and 65535 four-byte items reach past the end its length 33 gives."},
         {}, true},

        // A note inside a header is shown after it, saying where it stood.
        {"text: a footnote inside a header", Out::kText, NoteInHeader(),
         {"Body\n\nHeader A, every page: Header\n[1] Footnote in Header A, every page: in header\n"
          "    second line\n"}},
        {"HTML: a footnote inside a header", Out::kHtml, NoteInHeader(), {"<p>in header</p>"}},
        {"identify: a footnote inside a header is this format", Out::kIdentify, NoteInHeader(),
         {"Mac WordPerfect 1.0 document ("}},

        // 0xC3 and 0xC4 after text on the line align the paragraph and keep the words apart.
        {"text: a centre code after text", Out::kText,
         DocumentBuilder().Text("Invoice").CentreParagraphOnce().Text("12 May 1989").Paragraph()
             .Build(),
         {"Invoice\t12 May 1989\n"}},
        {"text: a flush-right code after text", Out::kText,
         DocumentBuilder().Text("To").FlushRightParagraphOnce().Text("From").Paragraph().Build(),
         {"To\tFrom\n"}},
        {"text: a centre code after text, the paragraph's alignment set before the text",
         Out::kText,
         DocumentBuilder().Alignment(0).Text("Invoice").CentreParagraphOnce().Text("12 May")
             .Paragraph().Build(),
         {"Invoice\t12 May\n"}},
        {"text: a flush-right code after text, the paragraph before it centred", Out::kText,
         DocumentBuilder().CentreParagraphOnce().Text("Title").Paragraph().Text("To")
             .FlushRightParagraphOnce().Text("From").Paragraph().Build(),
         {"Title\nTo\tFrom\n"}},
        {"text: a flush-right code after text, a centred paragraph with a header before it",
         Out::kText,
         DocumentBuilder().CentreParagraphOnce().Text("Title")
             .Header(DocumentBuilder().Text("h").Paragraph().Text("i").Build()).Paragraph()
             .Text("To").FlushRightParagraphOnce().Text("From").Paragraph().Build(),
         {"Title\nTo\tFrom\n"}},
        {"text: a paragraph alignment after text is no tab", Out::kText,
         DocumentBuilder().Text("ab").Alignment(1).Text("cd").Paragraph().Build(), {"abcd\n"}},
        {"text: a centre code that starts the line is no tab", Out::kText,
         DocumentBuilder().CentreParagraphOnce().Text("Title").Paragraph().Build(), {"Title\n"}},
        {"HTML: the paragraph stays centred", Out::kHtml,
         DocumentBuilder().Text("Invoice").CentreParagraphOnce().Text("12 May").Paragraph().Build(),
         {"text-align:center"}},

        // An indent code after text on the line is a tab whatever its value; 0xC2 and 0xC0 never.
        {"text: indent on both sides, then first line left by 0", Out::kText,
         DocumentBuilder().Text("ab").IndentBoth(36).FirstLineLeft(0).Text("cd").FirstLineLeft(0)
             .Text("ef").Paragraph().Build(),
         {"ab\tcdef\n"}},
        {"text: an indent of 0 after text", Out::kText,
         DocumentBuilder().Text("ab").Indent(0).Text("cd").IndentBoth(0).Text("ef").Paragraph()
             .Build(),
         {"ab\tcd\tef\n"}},
        {"text: an indent of 0 after an indent on the line", Out::kText,
         DocumentBuilder().Text("ab").Indent(36).Text("cd").Indent(0).Text("ef").Paragraph()
             .Build(),
         {"ab\tcd\tef\n"}},
        {"text: a margin code after an indent on the line", Out::kText,
         DocumentBuilder().Text("ab").IndentBoth(36).Text("cd").Margins(72, 72).Text("ef")
             .Paragraph().Build(),
         {"ab\tcdef\n"}},
        {"text: an indent code that ends a header, then codes of the body", Out::kText,
         DocumentBuilder().Header(DocumentBuilder().Text("ab").IndentBoth(36).Build()).Text("x")
             .Font(0x080D).Text("y").Indent(36).Text("z").Paragraph().Build(),
         {"xy\tz\n\nHeader A, every page: ab\t\n"}},
        {"HTML: after an indent of 0 on the line the next paragraph starts at the margin", Out::kHtml,
         DocumentBuilder().Indent(18).Text("a").Indent(0).Text("b").Paragraph().Text("c")
             .Indent(54).Text("d").Paragraph().Build(),
         {"<p class=\"tabbed\" style=\"margin-left:54pt;text-indent:-54pt\">"}},
        {"text: first line left after text", Out::kText,
         DocumentBuilder().Text("ab").FirstLineLeft(36).Text("cd").Paragraph().Build(), {"abcd\n"}},

        // Control bytes through the character code are Control Pictures in text, as in HTML.
        {"text: CR and LF through the character code", Out::kText,
         DocumentBuilder().Text("a").Char(0x0D).Text("b").Char(0x0A).Text("c").Char(0x7F)
             .Paragraph().Build(),
         {"a\u240Db\u240Ac\u2421\n"}, {"\r", "a\n"}},

        // Balanced attribute pairs in otherwise 7-bit text are this format.
        {"identify: 400 bytes of text with one word in bold", Out::kIdentify,
         [] {
             // A lambda called on the spot, since the filler lines need a loop inside the table's
             // initializer.
             DocumentBuilder b;
             // The pair 0x9D and 0x9C stands among 352 characters of ordinary text, so it has to
             // count by being balanced and not by its share of the bytes. The apostrophe row is
             // the opposite case: three 0x92 and no 0x93 to close them stay plain text.
             b.Text("Some words in ").Byte(0x9D).Text("bold").Byte(0x9C).Text(" here.").Paragraph();
             for (int i = 0; i < 8; ++i) b.Text("And a plain line of text that follows it.").Paragraph();
             return b.Build();
         }(),
         {"Mac WordPerfect 1.0 document ("}},
        {"identify: 16 bytes with strike-out codes", Out::kIdentify,
         DocumentBuilder().Text("ab").Byte(0x92).Text("cd").Byte(0x93).Text(" ef").Byte(0x92)
             .Text("gh").Byte(0x93).Text("!").Paragraph().Build(),
         {"Mac WordPerfect 1.0 document ("}},
        {"identify: an apostrophe left on is still text", Out::kIdentify,
         B("It\x92s late, isn\x92t it? We\x92ll go.\n"), {"plain text (Windows-1252)"}},

        // Pages and notes as a reader lays them out.
        {"RTF: every section has the paper and margins; footnotes a separator", Out::kRtf,
         DocumentBuilder().Margins(72, 72).Text("a").Footnote(B("f")).Endnote(B("e")).HardPage()
             .Text("b").Paragraph().Build(),
         {"{\\*\\ftnsep\\chftnsep\\par}", "\\sectd\\sbkpage\\pgwsxn12240\\pghsxn15840"}},
        {"ODT: tab type 5 is a centred stop with dots", Out::kOdtContent,
         DocumentBuilder().TabSet({{5, 216}, {4, 360}}).Text("a").Tab().Text("b").Tab().Text("c")
             .Paragraph().Build(),
         {"<style:tab-stop style:position=\"144pt\" style:type=\"center\" "
          "style:leader-style=\"dotted\""}},
        {"ODT: a note starts with the indents reset", Out::kOdtContent,
         DocumentBuilder().Indent(72).Text("a").Footnote(B("note")).Text("b").Paragraph().Build(),
         {"<text:note-body><text:p text:style-name=\"P1\">",
          "style:name=\"P1\" style:family=\"paragraph\" style:parent-style-name=\"Standard\">"
          "<style:paragraph-properties fo:text-align=\"start\" fo:margin-left=\"0pt\""}},
        {"HTML: a tab before a hanging indent stops at the indent", Out::kHtml,
         DocumentBuilder().TabSet({{0, 216}}).Text("word").Indent(36).Text("next").Paragraph()
             .Build(),
         {"<p class=\"tabbed\" style=\"margin-left:36pt;text-indent:-36pt\"><span "
          "class=\"tab-box\" style=\"width:36pt\"><span class=\"tab-text\">word</span>"}},
        {"ODT: the header ends where the text begins", Out::kOdtStyles,
         DocumentBuilder().Header(B("Head")).Text("Body").Paragraph().Build(),
         {"<style:header-style><style:header-footer-properties fo:min-height=\"0pt\" "
          "fo:margin-bottom=\"0pt\"/>"}},
    };
    // clang-format on
    for (const Row &row : rows) {
        const Converted c = Convert(row.out, row.doc);
        // ok only ever goes from true to false, so a row passes when the flag and every phrase
        // agree. The phrases are looked for one by one; their order and how often they occur are
        // not checked.
        bool ok = c.damaged == row.damaged;
        for (const std::string &s : row.has) ok = ok && c.text.find(s) != std::string::npos;
        for (const std::string &s : row.hasNot) ok = ok && c.text.find(s) == std::string::npos;
        // One expectation for the whole row prints the output once however many phrases fail, and
        // being EXPECT it lets the later rows run. The message gives the state found, not the one
        // expected, and a phrase past the first 6000 bytes is searched but not printed.
        EXPECT_TRUE(ok) << row.what << (c.damaged ? " (damaged)" : " (whole)") << ":\n"
                        << c.text.substr(0, 6000);
    }
}

}  // namespace
}  // namespace mwp1::test
