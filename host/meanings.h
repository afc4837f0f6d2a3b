// The reference host's reading of the numbers the filter passes. The filter defines only the
// numbers; these meanings are the host's own, used by every renderer and listed in the README.
#pragma once

#include <cstdint>
#include <string>

#include "host/document_events.h"

namespace mwp1::host {

// OutSpecial codes.
constexpr uint32_t kSpecialTab = 1;
constexpr uint32_t kSpecialSoftHyphen = 3;    // discretionary: visible only at a line break
constexpr uint32_t kSpecialHardPage = 4;      // text: form feed; HTML: a page break
constexpr uint32_t kSpecialHardSpace = 6;     // U+00A0
constexpr uint32_t kSpecialHyphen = 7;        // the document's ordinary hyphen, "-"
constexpr uint32_t kSpecialHyphenCancel = 8;  // no output
constexpr uint32_t kSpecialFieldMarkA = 9;    // field-code markers: no output, seen in traces
constexpr uint32_t kSpecialFieldMarkB = 10;

// OutFormat sub-code 8 attribute numbers.
constexpr uint32_t kAttrBold = 2;
constexpr uint32_t kAttrItalic = 3;
constexpr uint32_t kAttrDoubleUnderline = 4;
constexpr uint32_t kAttrWordUnderline = 5;  // spaces not underlined
constexpr uint32_t kAttrOutline = 7;        // 0xB6 / 0xB7
constexpr uint32_t kAttrShadow = 8;         // 0xB4 / 0xB5
constexpr uint32_t kAttrSubscript = 10;     // 0xBD / 0xB8
constexpr uint32_t kAttrSuperscript = 11;   // 0xBC / 0xB9
constexpr uint32_t kAttrStrikeOut = 12;
constexpr uint32_t kAttrUnderline = 13;  // single underline

// OutFormat sub-code 12 alignment values: 0xFB's byte 0, 2, 1, 3 and the one-paragraph codes
// 0xC4 (right) and 0xC3 (centre) arrive as 1, 2, 3, 4 (README, "The host's meanings").
constexpr uint32_t kAlignLeft = 1;
constexpr uint32_t kAlignRight = 2;
constexpr uint32_t kAlignCentre = 3;
constexpr uint32_t kAlignJustified = 4;

// TabStopInfo.type and leaderChar. Positions are twips from the left margin.
// The tab set's type bytes 0 left, 2 right, 1 centre, 3 decimal arrive as 1, 2, 3, 4.
constexpr int32_t kTabLeft = 1;
constexpr int32_t kTabRight = 2;
constexpr int32_t kTabCentre = 3;
constexpr int32_t kTabAligned = 4;  // on alignChar (a decimal tab)
constexpr int32_t kLeaderNone = 0x20;
constexpr int32_t kLeaderDot = 0x2E;

// OutLineSpacing modes; the pitch is the line pitch in twips (240 = single spacing of 12 pt).
constexpr uint32_t kSpacingAtLeast = 2;  // automatic: at least the pitch
constexpr uint32_t kSpacingExact = 3;

// OutFontListEntry families. Font number 0, in force before any font code, is the document's
// default face.
constexpr uint32_t kFontFamilyDecorative = 1;  // decorative or symbol face
constexpr uint32_t kFontFamilyText = 2;        // ordinary text face

// OutCharHeight is in half points; distances are twips.
constexpr int kTwipsPerPoint = 20;

// Sub-documents, as the host reads their codes (host/code_walk.h): 0xD1 a header or footer,
// whose type byte (offset 5) has the footer bit, the second-letter bit and three bits of pages
// (kPages* in document_events.h); 0xE2 a footnote, an endnote when its byte at offset 5 has
// kNoteEndnoteBit.
constexpr uint8_t kHeaderFooterCode = 0xD1;
constexpr uint8_t kNoteCode = 0xE2;
constexpr uint8_t kHeaderFooterSecondBit = 0x01;  // header B, footer B
constexpr uint8_t kHeaderFooterFooterBit = 0x02;
constexpr int kHeaderFooterPagesShift = 2;
constexpr uint8_t kNoteEndnoteBit = 0x02;

// Short names, for traces, messages and the README.
const char *SpecialName(uint32_t code);      // "tab", "soft-hyphen", ... or nullptr
const char *AttributeName(uint32_t attr);    // "bold", ... or nullptr
const char *AlignmentName(uint32_t value);   // "left", ... or nullptr
const char *TabTypeName(int32_t type);       // "left", ... or nullptr
const char *SpacingModeName(uint32_t mode);  // "at-least", "exact" or nullptr

// How a sub-document is labelled in text and HTML: "Header A, every page", "Footer B, odd
// pages", "Header A, discontinued", "Footnote 3", "Endnote 1", "Note".
std::string SubdocLabel(const SubdocInfo &info);
// The pages of a header or footer: "every page", "odd pages", "even pages", "discontinued".
const char *PagesName(uint8_t pages);

}  // namespace mwp1::host
