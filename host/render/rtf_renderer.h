// RTF 1.x: a document to edit again in a word processor, with the document's own pages,
// paragraphs, tab stops, fonts, running headers and footers, and notes.
//
// What maps to what:
//   font table           \fonttbl: each face with its family (\froman, \fswiss, \fmodern,
//                        \fscript, \ftech) and a common look-alike as \falt; font 0, the
//                        document's default face, is \deff0
//   paragraph            \pard with \ql \qc \qr \qj, \li \ri \fi (twips), \sl with \slmult0
//                        (negative: exact; positive: at least), tab stops (\tqc \tqr \tqdec,
//                        \tldot, \tx), \pagebb after a hard page
//   characters           \f \fs (half points) \b \i \ul \uldb \ulw \strike \outl \shad
//                        \super \sub; tabs \tab, hard space \~, soft hyphen \-; beyond ASCII
//                        \uN with the Windows-1252 byte or "?" for readers without Unicode
//   header, footer       {\header} {\footer}, or \headerl \headerr ... with \facingp where the
//                        document has left and right pages; a later definition starts a section
//                        at the next hard page
//   footnote, endnote    {\super\chftn}{\footnote ...}, endnotes with \ftnalt
//   page                 US Letter (\paperw12240\paperh15840) with the document's margins
// The body waits in a spool (memory, then a temporary file) until the end of the document, when
// the font table and the first page's headers and footers are known.
#pragma once

#include <memory>
#include <ostream>
#include <string>

#include "host/convert/document_events.h"

namespace mwp1::host {

struct RtfOptions {
    std::string title;  // \title of the information group, UTF-8; none when empty
};

std::unique_ptr<DocumentSink> MakeRtfRenderer(std::ostream &out, const RtfOptions &options);

// The Windows-1252 byte for a code point, or 0 when it has none: the fallback after \uN.
uint8_t Windows1252Of(char32_t cp);

}  // namespace mwp1::host
