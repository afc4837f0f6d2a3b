// The reference host's reading of the numbers the filter passes. The numbers and their names
// are the public header's (VW_SPECIAL_*, VW_ATTR_*, VW_ALIGN_*, VW_SPACING_*, VW_TAB_*,
// VW_FONT_FAMILY_*), which the filter takes them from too; what they stand for is the host's
// own reading, used by every renderer and listed in docs/MANUAL.md, with its evidence in
// docs/FORMAT-NOTES.md.
#pragma once

#include <cstdint>
#include <string>

#include "host/convert/document_events.h"
#include "mwp1/filter_abi.h"

namespace mwp1::host {

// The renderers' short names for the header's values, typed as the routines carry them.
// OutSpecial codes.
constexpr uint32_t kSpecialTab = VW_SPECIAL_TAB;
constexpr uint32_t kSpecialSoftHyphen = VW_SPECIAL_SOFT_HYPHEN;  // visible only at a line break
constexpr uint32_t kSpecialHardPage = VW_SPECIAL_HARD_PAGE;      // text: form feed; HTML: a break
constexpr uint32_t kSpecialHardSpace = VW_SPECIAL_HARD_SPACE;    // U+00A0
constexpr uint32_t kSpecialHyphen = VW_SPECIAL_HYPHEN;           // "-"
constexpr uint32_t kSpecialHyphenCancel = VW_SPECIAL_HYPHENATION_CANCEL;  // no output
constexpr uint32_t kSpecialFieldMarkA = VW_SPECIAL_FIELD_MARK_A;  // no output, seen in traces
constexpr uint32_t kSpecialFieldMarkB = VW_SPECIAL_FIELD_MARK_B;

// OutFormat sub-code 8 attribute numbers.
constexpr uint32_t kAttrBold = VW_ATTR_BOLD;
constexpr uint32_t kAttrItalic = VW_ATTR_ITALIC;
constexpr uint32_t kAttrDoubleUnderline = VW_ATTR_DOUBLE_UNDERLINE;
constexpr uint32_t kAttrWordUnderline = VW_ATTR_WORD_UNDERLINE;  // spaces not underlined
constexpr uint32_t kAttrOutline = VW_ATTR_OUTLINE;               // 0xB6 / 0xB7
constexpr uint32_t kAttrShadow = VW_ATTR_SHADOW;                 // 0xB4 / 0xB5
constexpr uint32_t kAttrSubscript = VW_ATTR_SUBSCRIPT;           // 0xBD / 0xB8
constexpr uint32_t kAttrSuperscript = VW_ATTR_SUPERSCRIPT;       // 0xBC / 0xB9
constexpr uint32_t kAttrStrikeOut = VW_ATTR_STRIKEOUT;
constexpr uint32_t kAttrUnderline = VW_ATTR_UNDERLINE;  // single underline

// OutFormat sub-code 12 alignment values: 0xFB's byte 0, 2, 1, 3 and the one-paragraph codes
// 0xC4 (right) and 0xC3 (centre) arrive as 1, 2, 3, 4 (docs/MANUAL.md, "The host's meanings").
constexpr uint32_t kAlignLeft = VW_ALIGN_LEFT;
constexpr uint32_t kAlignRight = VW_ALIGN_RIGHT;
constexpr uint32_t kAlignCentre = VW_ALIGN_CENTRE;
constexpr uint32_t kAlignJustified = VW_ALIGN_JUSTIFIED;

// TabStopInfo.type and leaderChar. Positions are twips from the left margin.
// The tab set's type bytes 0 left, 2 right, 1 centre, 3 decimal arrive as 1, 2, 3, 4.
constexpr int32_t kTabLeft = VW_TAB_LEFT;
constexpr int32_t kTabRight = VW_TAB_RIGHT;
constexpr int32_t kTabCentre = VW_TAB_CENTRE;
constexpr int32_t kTabAligned = VW_TAB_ALIGNED;  // on alignChar (a decimal tab)
constexpr int32_t kLeaderNone = VW_TAB_LEADER_NONE;
constexpr int32_t kLeaderDot = VW_TAB_LEADER_DOT;

// OutLineSpacing modes; the pitch is the line pitch in twips (240 = single spacing of 12 pt).
constexpr uint32_t kSpacingAtLeast = VW_SPACING_AT_LEAST;  // automatic: at least the pitch
constexpr uint32_t kSpacingExact = VW_SPACING_EXACT;

// OutFontListEntry families. Font number 0, in force before any font code, is the document's
// default face.
constexpr uint32_t kFontFamilyDecorative = VW_FONT_FAMILY_DECORATIVE;  // decorative or symbol
constexpr uint32_t kFontFamilyText = VW_FONT_FAMILY_TEXT;              // ordinary text face

// OutCharHeight is in half points; distances are twips.
constexpr int kTwipsPerPoint = 20;

// Sub-documents, as the host reads their codes (host/convert/code_walk.h): 0xD1 a header or footer,
// whose type byte (offset 5) has the footer bit, the second-letter bit and three bits of pages
// (kPages* in document_events.h); 0xE2 a footnote, an endnote when its byte at offset 5 has
// kNoteEndnoteBit.
constexpr uint8_t kHeaderFooterCode = 0xD1;
constexpr uint8_t kNoteCode = 0xE2;
constexpr uint8_t kHeaderFooterSecondBit = 0x01;  // header B, footer B
constexpr uint8_t kHeaderFooterFooterBit = 0x02;
constexpr int kHeaderFooterPagesShift = 2;
constexpr uint8_t kNoteEndnoteBit = 0x02;

// Short names, for traces, messages and the manual.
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
