// host/render/html: the HTML page: paragraphs, tab layout, notes, stylesheet, escaping.
//
// This file's renderer is the page and its notes; html_paragraph.h builds the paragraphs,
// tab_layout.h places the text between tabs, html_text.h turns characters into HTML text,
// html_stylesheet.h writes the stylesheet and html_buffer.h holds what waits to be written.
//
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
//   page                 a sheet <div class="page"> with the document's margins; a hard page
//                        starts the next (a page break when printed)
//   soft hyphen          &shy;        hard space: &nbsp;
//   header, footer       the ones in force at the top (<header>) and foot (<footer>) of every
//                        sheet whose pages they name; running elements of @page when printed
//   footnote, endnote    its number where it stands, linked to its text at the foot of its
//                        sheet (<aside class="footnotes">) or, for endnotes, on the last sheet
//                        (<section class="endnotes">), which links back
//   damage               a note at the end of the text that says where and what
// The body is written as it is read; the headers and footers in force, the footnotes of the
// sheet being written and the endnotes wait.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "host/convert/document_events.h"
#include "host/render/html/html_stylesheet.h"

namespace mwp1::host {

struct HtmlOptions {
    std::string title = "Document";  // the page title (escaped when written)
    // <meta name= content=> pairs for the head (both escaped when written): the Mac file
    // information of a wrapped document.
    std::vector<std::pair<std::string, std::string>> meta;
};

std::unique_ptr<DocumentSink> MakeHtmlRenderer(std::ostream &out, const HtmlOptions &options);

}  // namespace mwp1::host
