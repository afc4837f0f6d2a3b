// The sample letter as a browser sees it: Debian's headless Chromium loads the page with a small
// measuring script added at its end, and the DOM it dumps carries what the script found: the
// element structure the parser built, computed styles of every attribute, and where the text
// between tabs landed. Skips, saying why, when Chromium is missing or cannot start.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "tests/host/render/html/html_check.h"
#include "tests/host/render/render.h"
#include "testkit/scratch_folder.h"

namespace mwp1::test {
namespace {

namespace fs = std::filesystem;

// Measures the page from inside the browser and writes "key=value" lines into <pre id=measure>.
// Positions are in CSS pixels from the left edge of the article (the left margin); 1 pt is
// 4/3 px.
constexpr const char *kMeasure = R"JS(<script>
(function () {
  const out = [];
  const put = (k, v) => out.push(k + '=' + v);
  const article = document.querySelector('article');
  const left = article.getBoundingClientRect().left;
  put('paragraphs', document.querySelectorAll('article > p').length);
  put('elements', document.querySelectorAll('main *').length);
  const style = (sel, prop) => { const e = document.querySelector(sel); return e ? getComputedStyle(e)[prop] : 'missing'; };
  put('bold', style('article b', 'fontWeight'));
  put('italic', style('article i', 'fontStyle'));
  put('underline', style('article u:not([class])', 'textDecorationLine'));
  put('double', style('article u.double', 'textDecorationStyle'));
  put('word', style('article u.word', 'textDecorationLine'));
  put('strike', style('article s', 'textDecorationLine'));
  put('super', style('article sup:not(.note-ref)', 'verticalAlign'));
  put('sub', style('article sub', 'verticalAlign'));
  put('outline', style('article .outline', 'webkitTextStrokeWidth'));
  put('shadow', style('article .shadow', 'textShadow') !== 'none');
  // The hard page: a second sheet below the first.
  const sheets = [...document.querySelectorAll('div.page')].map(p => p.getBoundingClientRect());
  put('sheets', sheets.length);
  put('below', sheets.length == 2 && sheets[1].top > sheets[0].bottom);
  put('monaco', style('article .f4', 'fontFamily').split(',')[0]);
  put('large', style('article span[style="font-size:18pt"]', 'fontSize'));
  put('justified', document.querySelectorAll('article p[style*="justify"]').length);
  // Line spacing: the exact 14 pt line of the empty paragraph, and the justified paragraph's
  // lines of at least 18 pt.
  const height = sel => { const e = document.querySelector(sel); return e ? e.getBoundingClientRect().height.toFixed(2) : 'missing'; };
  put('exact', height('article p.exact'));
  put('atleast', height('article p.at-least'));
  // Text between tabs, row by row: where each text's box stands.
  const rows = [...document.querySelectorAll('p.tabbed')].map(p => [...p.querySelectorAll('.tab-text')]);
  put('rows', rows.length);
  const box = (r, c) => rows[r] && rows[r][c] ? rows[r][c].getBoundingClientRect() : null;
  const x = v => (v - left).toFixed(1);
  for (let r = 0; r < 3; r++) {
    const b = [0, 1, 2, 3, 4].map(c => box(r, c));
    if (b.includes(null)) { put('row' + r, 'missing'); continue; }
    put('left.' + r, x(b[1].left));
    put('centre.' + r, x((b[2].left + b[2].right) / 2));
    put('right.' + r, x(b[4].right));
  }
  // The alignment character of aligned stops: where the "." of each price stands.
  [[1, 3], [2, 3], [3, 1]].forEach(([r, c]) => {
    const t = rows[r] && rows[r][c];
    if (!t) { put('point.' + r, 'missing'); return; }
    const node = document.createTreeWalker(t, NodeFilter.SHOW_TEXT).nextNode();
    const range = document.createRange();
    const i = node.data.indexOf('.');
    range.setStart(node, i); range.setEnd(node, i + 1);
    put('point.' + r, x(range.getBoundingClientRect().left));
  });
  // Links both ways.
  let links = 0, landed = 0;
  document.querySelectorAll('a[href^="#"]').forEach(a => { links++; if (document.getElementById(a.getAttribute('href').slice(1))) landed++; });
  put('links', links); put('landed', landed);
  const pre = document.createElement('pre');
  pre.id = 'measure';
  pre.textContent = out.join('\n');
  document.body.appendChild(pre);
})();
</script>
)JS";

std::map<std::string, std::string> Measurements(const std::string &dom) {
    std::map<std::string, std::string> m;
    const size_t start = dom.find("<pre id=\"measure\">");
    if (start == std::string::npos) return m;
    std::istringstream lines(dom.substr(start + 18, dom.find("</pre>", start) - start - 18));
    std::string line;
    while (std::getline(lines, line)) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos) m[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return m;
}

double Px(const std::map<std::string, std::string> &m, const std::string &key) {
    const auto it = m.find(key);
    if (it == m.end() || it->second == "missing") {
        ADD_FAILURE() << key << " not measured";
        return -1000;
    }
    return std::stod(it->second);
}

constexpr double kPxPerPt = 96.0 / 72.0;

// Loads `html` with `script` added at its end in headless Chromium and returns the DOM it dumps;
// "" with *skip set when Chromium is missing or cannot start.
std::string RenderInChromium(const std::string &html, const char *script, std::string *skip) {
    const std::string chromium = FindProgram({"chromium", "chromium-browser"});
    if (chromium.empty()) {
        *skip = "chromium is not installed: scripts/install-deps.sh installs it (listed in "
                "scripts/packages-html.txt)";
        return "";
    }
    const mwp1::test::ScratchFolder scratch("chromium");
    const fs::path dir = scratch.path();
    std::string page = html;
    page.insert(page.rfind("</body>"), script);
    std::ofstream(dir / "page.html") << page;
    const std::string command =
        "timeout 20 '" + chromium +
        "' --headless --disable-gpu --no-first-run "
        "--disable-background-networking --disable-component-update --disable-sync "
        "--user-data-dir='" +
        (dir / "profile").string() + "' " + (geteuid() == 0 ? "--no-sandbox " : "") +
        "--window-size=900,1100 --dump-dom 'file://" + (dir / "page.html").string() + "' 2>'" +
        (dir / "stderr.txt").string() + "'";
    int status = 0;
    const std::string dom = RunCommand(command, &status);
    std::ifstream errorLog(dir / "stderr.txt");
    const std::string stderrText((std::istreambuf_iterator<char>(errorLog)),
                                 std::istreambuf_iterator<char>());
    if (status != 0 || dom.find("<html") == std::string::npos) {
        *skip = "chromium could not render the page (status " + std::to_string(status) +
                "): " + stderrText.substr(0, 400);
        return "";
    }
    return dom;
}

TEST(HtmlInChromium, TheSampleLetterRendersAsTheDocumentSays) {
    const Bytes letter = Sample("letter.wp");
    ASSERT_FALSE(letter.empty());
    const std::string html = Html(letter, "letter.wp");
    const HtmlPage ours = ReadHtml(html);
    ASSERT_TRUE(ours.problems.empty()) << ours.problems.front();
    std::string skip;
    const std::string dom = RenderInChromium(html, kMeasure, &skip);
    if (dom.empty()) GTEST_SKIP() << skip;
    const auto m = Measurements(dom);
    ASSERT_FALSE(m.empty()) << "the measuring script did not run:\n" << dom.substr(0, 2000);

    // The parser built the same structure the renderer wrote: nothing was repaired.
    size_t ourParagraphs = 0, ourElements = 0;
    for (const HtmlElement &e : ours.elements) {
        if (std::find(e.ancestors.begin(), e.ancestors.end(), "main") != e.ancestors.end())
            ++ourElements;
        if (e.name == "p" && !e.ancestors.empty() && e.ancestors.back() == "article")
            ++ourParagraphs;
    }
    EXPECT_EQ(m.at("paragraphs"), std::to_string(ourParagraphs));
    EXPECT_EQ(m.at("elements"), std::to_string(ourElements));

    // Every attribute as the browser computes it.
    EXPECT_EQ(m.at("bold"), "700");
    EXPECT_EQ(m.at("italic"), "italic");
    EXPECT_EQ(m.at("underline"), "underline");
    EXPECT_EQ(m.at("double"), "double");
    EXPECT_EQ(m.at("word"), "underline");
    EXPECT_EQ(m.at("strike"), "line-through");
    EXPECT_EQ(m.at("super"), "super");
    EXPECT_EQ(m.at("sub"), "sub");
    EXPECT_NE(m.at("outline"), "0px");
    EXPECT_EQ(m.at("shadow"), "true");
    EXPECT_EQ(m.at("sheets"), "2");
    EXPECT_EQ(m.at("below"), "true");
    EXPECT_EQ(m.at("monaco"), "Monaco");
    EXPECT_EQ(m.at("large"), "24px");  // 18 pt
    EXPECT_EQ(m.at("justified"), "1");
    EXPECT_NEAR(Px(m, "exact"), 14 * kPxPerPt, 0.5);
    const double lines = Px(m, "atleast") / (18 * kPxPerPt);  // two or three lines of 18 pt
    EXPECT_GE(lines, 1.99);
    EXPECT_NEAR(lines, std::round(lines), 0.05) << m.at("atleast");

    // The tab table: a left stop at 72 pt, a centred one at 180 pt, one aligned on "." at
    // 288 pt and a right one at 396 pt, for three rows; then an aligned stop with a dot leader
    // at 288 pt.
    EXPECT_EQ(m.at("rows"), "4");
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(testing::Message() << "row " << r);
        EXPECT_NEAR(Px(m, "left." + std::to_string(r)), 72 * kPxPerPt, 1.0);
        EXPECT_NEAR(Px(m, "centre." + std::to_string(r)), 180 * kPxPerPt, 1.0);
        EXPECT_NEAR(Px(m, "right." + std::to_string(r)), 396 * kPxPerPt, 1.0);
    }
    // The "." stands where the estimated width of the digits before it ends: near the stop,
    // not on it to the pixel.
    for (int r = 1; r <= 3; ++r) {
        EXPECT_NEAR(Px(m, "point." + std::to_string(r)), 288 * kPxPerPt, 3.0) << "row " << r;
    }

    EXPECT_EQ(m.at("links"), "4");  // two footnote markers, two back links
    EXPECT_EQ(m.at("landed"), "4");
}

// Measures a page of the document below: where the sheet's margins, its running header and
// footer, the footnotes and endnotes, and two tab stops landed. Pixels; 1 pt is 4/3 px.
constexpr const char *kMeasurePage = R"JS(<script>
(function () {
  const out = [];
  const put = (k, v) => out.push(k + '=' + v);
  const box = sel => { const e = document.querySelector(sel); return e ? e.getBoundingClientRect() : null; };
  const page = box('div.page'), text = box('div.page > article'), header = box('div.page > header'),
        footer = box('div.page > footer'), notes = box('div.page > aside.footnotes'),
        endnotes = box('div.page:last-of-type > section.endnotes');
  if (!page || !text || !header || !footer || !notes || !endnotes) { put('missing', 'yes'); }
  else {
    put('width', page.width.toFixed(1));
    put('marginLeft', (text.left - page.left).toFixed(1));
    put('marginRight', (page.right - text.right).toFixed(1));
    put('headerTop', (header.top - page.top).toFixed(1));
    put('headerAbove', header.bottom <= text.top);
    put('footerFoot', (page.bottom - footer.bottom).toFixed(1));
    put('notesBetween', notes.top >= text.bottom && notes.bottom <= footer.top);
    put('endnotesAfterText', endnotes.top >= text.bottom);
    put('pages', document.querySelectorAll('div.page').length);
    put('footnotesOnPage1', document.querySelectorAll('div.page:first-of-type aside .note').length);
    // A later margin code: the second page's paragraph starts 3 in from the paper, and its
    // right stop ends 1 in further right than the first page's did from its margin.
    const second = document.querySelector('div.page:last-of-type article p');
    const sheet2 = document.querySelector('div.page:last-of-type').getBoundingClientRect();
    put('laterLeft', (second.getBoundingClientRect().left - sheet2.left).toFixed(1));
    put('laterRight', (sheet2.right - second.getBoundingClientRect().right).toFixed(1));
    const laterTexts = [...document.querySelectorAll('div.page:last-of-type p.tabbed .tab-text')];
    put('laterStop', laterTexts.length == 3 ? (laterTexts[2].getBoundingClientRect().right - sheet2.left).toFixed(1) : 'missing');
    const texts = [...document.querySelectorAll('div.page:first-of-type p.tabbed .tab-text')];
    put('segments', texts.length);
    if (texts.length == 3) {
      const node = document.createTreeWalker(texts[1], NodeFilter.SHOW_TEXT).nextNode();
      const range = document.createRange();
      const i = node.data.indexOf('.');
      range.setStart(node, i); range.setEnd(node, i + 1);
      put('point', (range.getBoundingClientRect().left - text.left).toFixed(1));
      put('rightEnd', (texts[2].getBoundingClientRect().right - text.left).toFixed(1));
    }
  }
  const pre = document.createElement('pre');
  pre.id = 'measure';
  pre.textContent = out.join('\n');
  document.body.appendChild(pre);
})();
</script>
)JS";

// A document with margins of its own (2 in left, 1.5 in right), a header and a footer, a
// footnote and an endnote, and a decimal and a right tab stop measured from the paper's edge.
TEST(HtmlInChromium, MarginsHeadersFootersNotesAndStopsFromThePapersEdge) {
    DocumentBuilder b;
    b.Margins(144, 108);
    b.Header(DocumentBuilder().Text("Running head").Build());
    b.Header(DocumentBuilder().Text("Running foot").Build(), DocumentBuilder::kFooterAEveryPage);
    b.TabSet({TabStop{2, 432}, TabStop{3, 360}});  // right at 6 in, decimal at 5 in
    b.Text("Item").Tab().Text("12.50").Tab().Text("Total").Paragraph();
    b.Text("A claim").Footnote(DocumentBuilder().Text("Its source.").Build());
    b.Text(" and a remark").Endnote(DocumentBuilder().Text("Said later.").Build()).Paragraph();
    b.HardPage().Margins(216, 72).Text("The second page.").Paragraph();
    b.Text("Item").Tab().Tab().Text("Total").Paragraph();
    const std::string html = Html(b.Build());
    const HtmlPage ours = ReadHtml(html);
    ASSERT_TRUE(ours.problems.empty()) << ours.problems.front();
    std::string skip;
    const std::string dom = RenderInChromium(html, kMeasurePage, &skip);
    if (dom.empty()) GTEST_SKIP() << skip;
    const auto m = Measurements(dom);
    ASSERT_EQ(m.count("missing"), 0u) << html;

    EXPECT_NEAR(Px(m, "width"), 8.5 * 96, 1.0);
    EXPECT_NEAR(Px(m, "marginLeft"), 144 * kPxPerPt, 0.5);
    EXPECT_NEAR(Px(m, "marginRight"), 108 * kPxPerPt, 0.5);
    // The header at the top margin, above the text; the footer at the foot margin.
    EXPECT_NEAR(Px(m, "headerTop"), 96, 0.5);
    EXPECT_EQ(m.at("headerAbove"), "true");
    EXPECT_NEAR(Px(m, "footerFoot"), 96, 0.5);
    // The footnote at the foot of its page, above the footer; the endnote after the text of the
    // last page.
    EXPECT_EQ(m.at("pages"), "2");
    EXPECT_EQ(m.at("footnotesOnPage1"), "1");
    EXPECT_EQ(m.at("notesBetween"), "true");
    EXPECT_EQ(m.at("endnotesAfterText"), "true");
    // Stops at 360 and 432 pt from the paper stand 216 and 288 pt from the 144 pt margin.
    ASSERT_EQ(m.at("segments"), "3");
    EXPECT_NEAR(Px(m, "point"), 216 * kPxPerPt, 3.0);
    EXPECT_NEAR(Px(m, "rightEnd"), 288 * kPxPerPt, 1.0);
    // Margins of 3 in and 1 in from the second page's first paragraph on; the right stop still
    // stands 6 in from the paper.
    EXPECT_NEAR(Px(m, "laterLeft"), 216 * kPxPerPt, 0.5);
    EXPECT_NEAR(Px(m, "laterRight"), 72 * kPxPerPt, 0.5);
    EXPECT_NEAR(Px(m, "laterStop"), 432 * kPxPerPt, 1.0);
}

// The page printed to PDF by headless Chromium, read back by pdftotext (-layout); empty when
// either cannot run, with `why` saying so.
std::string PrintedText(const std::string &html, std::string *why) {
    const std::string chromium = FindProgram({"chromium", "chromium-browser"});
    const std::string pdftotext = FindProgram({"pdftotext"});
    if (chromium.empty() || pdftotext.empty()) {
        *why = "chromium or pdftotext is not installed: scripts/install-deps.sh installs them "
               "(listed in scripts/packages-test.txt)";
        return "";
    }
    const mwp1::test::ScratchFolder scratch("print");
    const fs::path dir = scratch.path();
    std::ofstream(dir / "page.html") << html;
    int status = 0;
    RunCommand("timeout 30 '" + chromium +
                   "' --headless --disable-gpu --no-first-run "
                   "--disable-background-networking --disable-component-update --disable-sync "
                   "--user-data-dir='" +
                   (dir / "profile").string() + "' " + (geteuid() == 0 ? "--no-sandbox " : "") +
                   "--no-pdf-header-footer --print-to-pdf='" + (dir / "page.pdf").string() +
                   "' 'file://" + (dir / "page.html").string() + "' 2>/dev/null",
               &status);
    const std::string text = RunCommand("'" + pdftotext + "' -layout '" +
                                            (dir / "page.pdf").string() + "' - 2>/dev/null",
                                        &status);
    if (text.empty())
        *why = "chromium could not print the page (status " + std::to_string(status) + ")";
    return text;
}

// Printed, each sheet is a page: the letter prints on two, each with its running header at the
// top and its footer at the foot, and the first page's footnotes just above its footer.
TEST(HtmlInChromium, PrintedPagesCarryTheirHeadersFootnotesAndFooters) {
    std::string why;
    const std::string text = PrintedText(Html(Sample("letter.wp"), "letter.wp"), &why);
    if (text.empty()) GTEST_SKIP() << why;

    // The pages (pdftotext ends each with a form feed), each as its lines with text.
    std::vector<std::vector<std::string>> pages;
    std::istringstream byPage(text);
    for (std::string page; std::getline(byPage, page, '\f');) {
        pages.emplace_back();
        std::istringstream byLine(page);
        for (std::string line; std::getline(byLine, line);) {
            if (line.find_first_not_of(' ') != std::string::npos) pages.back().push_back(line);
        }
    }
    while (!pages.empty() && pages.back().empty()) pages.pop_back();
    ASSERT_EQ(pages.size(), 2u) << text;
    for (const std::vector<std::string> &page : pages) {
        ASSERT_GE(page.size(), 3u);
        EXPECT_NE(page.front().find("Ann Lee \xE2\x80\xA2 12 Harbour Road"), std::string::npos)
            << page.front();
        EXPECT_NE(page.back().find("Page footer \xE2\x80\x94 confidential"), std::string::npos)
            << page.back();
    }
    const std::vector<std::string> &first = pages[0];
    EXPECT_NE(first[first.size() - 3].find("The 1987 price list, page 4."), std::string::npos);
    EXPECT_NE(first[first.size() - 2].find("Quoted from the Harbour Gazette"), std::string::npos);
    EXPECT_NE(pages[1][1].find("Ann Lee"), std::string::npos);  // the second page's text
}

// A text before a tab longer than the line wraps on the sheet, and the text after the tab
// follows it: printed, every word of the paragraph is on the page, in order.
TEST(HtmlInChromium, ALongTextBeforeATabWrapsOnTheSheet) {
    std::string sentence;
    for (int i = 1; i <= 30; ++i) sentence += "word" + std::to_string(i) + " ";
    const Bytes doc =
        DocumentBuilder().Text(sentence).Tab().Text("TheEnd").Paragraph().Text("x").Build();
    std::string why;
    const std::string text = PrintedText(Html(doc), &why);
    if (text.empty()) GTEST_SKIP() << why;
    std::istringstream words(text);
    std::vector<std::string> seen;
    for (std::string w; words >> w;) seen.push_back(w);
    std::vector<std::string> expected;
    for (int i = 1; i <= 30; ++i) expected.push_back("word" + std::to_string(i));
    expected.push_back("TheEnd");
    expected.push_back("x");
    EXPECT_EQ(seen, expected) << text;
}

}  // namespace
}  // namespace mwp1::test
