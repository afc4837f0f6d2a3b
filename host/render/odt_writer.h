// OpenDocument text (.odt): a document to edit again, written as a zip package with libzip:
// "mimetype" first and stored uncompressed (so that readers can recognise the package by its
// first bytes), then content.xml, styles.xml, meta.xml and META-INF/manifest.xml.
//
// What maps to what:
//   paragraph            <text:p> with an automatic paragraph style: fo:text-align,
//                        fo:margin-left/-right, fo:text-indent, fo:line-height (exact) or
//                        style:line-height-at-least, style:tab-stops (left, center, right,
//                        char with its alignment character, dotted leaders), and
//                        fo:break-before="page" after a hard page
//   characters           <text:span> with an automatic text style: style:font-name (a face of
//                        office:font-face-decls with its generic family), fo:font-size,
//                        fo:font-weight, fo:font-style, underline style/type/mode (single,
//                        double, words only), line-through, style:text-position (super/sub),
//                        outline, shadow; tabs <text:tab/>, runs of spaces <text:s/>, hard space
//                        U+00A0, soft hyphen U+00AD
//   header, footer       <style:header>/<style:footer> of the master page, <style:header-left>
//                        for left pages; a later definition starts a master page at the next
//                        hard page
//   footnote, endnote    <text:note text:note-class="footnote|endnote"> where it stands
//   page                 US Letter with the document's margins
// Tab positions are written relative to the paragraph's left indent, as OpenDocument readers
// take them by default. The body waits in a spool (memory, then a temporary file) until the
// styles it uses are known; the package is made in a temporary file and copied to the output.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "host/convert/document_events.h"
#include "host/source/progress.h"

namespace mwp1::host {

// The deflate levels of `mwp1 odt --compression fast|default|best`: the table of level
// against time and size in docs/PERFORMANCE.md shows why the default is what it is.
constexpr int kOdtDeflateFast = 1;
constexpr int kOdtDeflateDefault = 6;
constexpr int kOdtDeflateBest = 9;

struct OdtOptions {
    std::string title;  // dc:title of meta.xml, UTF-8; none when empty
    // meta:user-defined fields of meta.xml (name, value; UTF-8, escaped when written): the Mac
    // file information of a wrapped document.
    std::vector<std::pair<std::string, std::string>> meta;
    int deflateLevel = kOdtDeflateDefault;  // zlib's level for the package's parts, 1 to 9
};

// The output stream receives the package when the document ends; a failure to make it sets the
// stream's failbit and, when `failure` is given, puts there what could not be made and why
// (a temporary file and its folder, with the system's reason); it stays empty when only writing
// to the stream failed. `progress` is asked while the package is made (stage kWriting): stop
// abandons it, as such a failure.
std::unique_ptr<DocumentSink> MakeOdtWriter(std::ostream &out, const OdtOptions &options,
                                            std::string *failure = nullptr,
                                            const ProgressHook &progress = {});

}  // namespace mwp1::host
