// HTML: one self-contained HTML5 page per document, UTF-8, that looks like the document.
//
// What maps to what:
//   paragraph            <p> with its alignment, indents (twips -> pt; the first-line indent as
//                        text-indent) and line spacing (exact: line-height; automatic: a
//                        line-height that larger text may exceed)
//   characters           runs of <span> with the font of the font table (a CSS stack with
//                        fallbacks) and the height (half points -> pt), and one element per
//                        attribute: <b> <i> <u> <s> <sup> <sub>, double and word underline as
//                        classes of <u>, outline and shadow as classed <span>s
//   tab stops            the text between tabs in boxes placed from the stop list (left, centre,
//                        right and aligned stops; dot leaders); widths of text are estimated
//   hard page            <hr class="page-break">: a page break when printed, a rule on screen
//   soft hyphen          &shy;        hard space: &nbsp;
//   header/footer/footnote  a numbered marker where it stands, linked to its text in
//                        <section class="notes">, which links back
// The body is written as it is read; only the notes wait for the end of the document.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "host/document_events.h"

namespace mwp1::host {

struct HtmlOptions {
    std::string title = "Document";  // the page title (escaped when written)
    // <meta name= content=> pairs for the head (both escaped when written): the Mac file
    // information of a wrapped document.
    std::vector<std::pair<std::string, std::string>> meta;
};

std::unique_ptr<DocumentSink> MakeHtmlRenderer(std::ostream &out, const HtmlOptions &options);

// The CSS font-family list for a font of the font table: the font's own name first, then faces
// that look alike and a generic family. Exposed for tests and the README.
std::string CssFontStack(const std::string &name, uint32_t family);

}  // namespace mwp1::host
