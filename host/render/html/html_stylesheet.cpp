/*
 * Builds the CSS text of the page from one fixed block and a few rules that depend on the
 * document. AppendStylesheet writes the fixed block first, then the rules made from the margins,
 * then the font rules its caller hands in as one string. That order carries meaning, because the
 * later rules override earlier ones of equal weight. FontRule makes one such font rule and leaves
 * the family list to CssFontStack, which filters the name and picks fallbacks by the look of the
 * font. Nothing is kept between calls.
 */
#include "host/render/html/html_stylesheet.h"

#include "host/render/font_looks.h"
#include "host/render/html/css_lengths.h"

namespace mwp1::host {
namespace html {
namespace {

// The same for every page: the sheet on screen and in print, the running elements, the
// attribute classes, the tab boxes, the notes and the damage note.
constexpr const char *kStyle = R"(html{background:#e9e9e6}
body{margin:0;padding:24px 0}
.page{box-sizing:border-box;width:8.5in;min-height:11in;margin:0 auto 24px;background:#fff;color:#111;box-shadow:0 1px 4px rgba(0,0,0,.35);font-family:"New York","Times New Roman",Times,serif;font-size:12pt;display:flex;flex-direction:column}
.page-text{flex:1 0 auto}
.page p{margin:0;white-space:pre-wrap;overflow-wrap:break-word}
.page-header{margin:0 0 12pt;position:running(page-header)}
.page-footer{margin:12pt 0 0;position:running(page-footer)}
.running+.running{margin-top:4pt}
.at-least *{line-height:normal}
.page sup,.page sub,.page sup *,.page sub *{line-height:0}
u.double{text-decoration-style:double}
.outline{color:#fff;-webkit-text-stroke:.05em #111}
.shadow{text-shadow:.08em .08em 0 #9a9a9a}
.outline .shadow,.shadow .outline{text-shadow:.08em .08em 0 #9a9a9a}
.tab-box{display:inline-flex;align-items:baseline;white-space:pre;text-indent:0}
.tab-box>.tab-text{flex:none}
.tab-box>.lead{flex:1 1 0;min-width:0;height:1em}
.tab-gap{display:inline-block;height:1em;text-indent:0}
.dots{background-image:radial-gradient(circle,currentColor .05em,transparent .07em);background-size:.4em .3em;background-repeat:repeat-x;background-position:left bottom}
hr.page-break{border:0;border-top:1px dashed #888;margin:12pt 0;height:0}
sup.note-ref+sup.note-ref::before{content:","}
sup.note-ref a{text-decoration:none;color:#1a4fa0;font-weight:normal;font-style:normal}
aside.footnotes{margin-top:12pt;padding-top:4pt;border-top:1px solid #999}
section.endnotes{margin-top:24pt;border-top:1px solid #999;padding-top:6pt}
section.endnotes h2{font:bold 10pt sans-serif;margin:0 0 6pt;color:#444}
.note{display:flex;gap:8pt;margin:0 0 4pt}
.note-mark{flex:none;min-width:16pt;font:10pt sans-serif;padding-top:2pt}
.note-mark a{color:#1a4fa0;text-decoration:none}
.note-body{flex:1}
.damaged{margin-top:12pt!important;padding:4pt 8pt;border-left:3px solid #b33;background:#fbeeee;font:10pt sans-serif;white-space:normal!important}
@media print{html{background:none}body{padding:0}.page{width:auto;margin:0;padding:0!important;box-shadow:none;break-after:page}.page:last-child{break-after:auto}}
)";

}  // namespace

// The class name goes in as it is, so it must already be a valid CSS identifier; only the font
// name is filtered, by CssFontStack.
std::string FontRule(const std::string &cls, const std::string &name, uint32_t family) {
    return "." + cls + "{font-family:" + CssFontStack(name, family) + "}\n";
}

// The document's own margins: the sheet's padding on screen, the page's when printed, where a
// sheet that fits one page fills it so that its footer stands at the foot.
void AppendStylesheet(std::string &out, const PageMargins &margins, const std::string &fontRules) {
    out += kStyle;
    // CSS reads four lengths as top, right, bottom, left. Margins of 1440 twips at top and bottom
    // and 1800 at the sides come to 72pt 90pt 72pt 90pt.
    const std::string padding = TwipsPt(margins.topTwips) + " " + TwipsPt(margins.rightTwips) +
                                " " + TwipsPt(margins.bottomTwips) + " " +
                                TwipsPt(margins.leftTwips);
    // This follows the print block of kStyle with equal weight, so only the !important there keeps
    // the padding at 0 in print; without it the margins would count twice, here and in @page.
    out += ".page{padding:" + padding + "}\n";
    out +=
        "@page{size:8.5in 11in;margin:" + padding +
        ";@top-center{content:element(page-header)}@bottom-center{content:element(page-footer)}}\n";
    // Must come after kStyle, whose min-height of 11in it replaces in print. With 72pt margins at
    // top and bottom, 792pt less 144pt leaves 648pt of page, and the sheet asks for 646pt, just
    // under one page.
    out += "@media print{.page{min-height:calc(11in - " + TwipsPt(margins.topTwips) + " - " +
           TwipsPt(margins.bottomTwips) + " - 2pt)}}\n";
    out += fontRules;
}

}  // namespace html

std::string CssFontStack(const std::string &name, uint32_t family) {
    std::string quoted = "\"";
    for (char c : name) {
        // Dropped, not escaped: a quote would end the string, a backslash would start an escape,
        // and an angle bracket could close the style element. A name such as A;B is written as AB.
        if (c == '"' || c == '\\' || c == '<' || c == '>' || c == '{' || c == '}' || c == ';')
            continue;
        quoted.push_back(c);
    }
    quoted += "\"";
    std::string stack = quoted;
    // The look and the comparisons below use the name as given, not the filtered one. A look
    // without a case would leave the quoted name alone, with no generic family.
    switch (LookOfFont(name, family)) {
    case FontLook::kSerif:
        if (name != "Times New Roman") stack += ",\"Times New Roman\"";
        stack += ",Times,serif";
        break;
    case FontLook::kSans:
        // Keeps the font from being listed twice: a sans font named Geneva gets Helvetica, Arial
        // and sans-serif after it. The match is exact, including case.
        if (name != "Geneva") stack += ",Geneva";
        if (name != "Helvetica") stack += ",Helvetica";
        stack += ",Arial,sans-serif";
        break;
    case FontLook::kMono:
        if (name != "Courier New") stack += ",\"Courier New\"";
        stack += ",Courier,monospace";
        break;
    case FontLook::kScript: stack += ",\"Apple Chancery\",\"URW Chancery L\",cursive"; break;
    case FontLook::kSymbol:
        stack +=
            ",\"Noto Sans Symbols\",\"Noto Sans Symbols 2\",\"Segoe UI Symbol\",\"DejaVu Sans\",sans-serif";
        break;
    }
    return stack;
}

}  // namespace mwp1::host
