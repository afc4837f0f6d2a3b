// The filter's side of the values it sends the host. The values themselves are the public
// header's (VW_SPECIAL_*, VW_ATTR_*, VW_ALIGN_*, VW_SPACING_*, VW_TAB_*, VW_FONT_FAMILY_*); what
// is here is the reader's own: which attribute bit of ParseState::attributeBits carries which
// attribute number, the underline numbers by style, and the pitch of automatic spacing.
#pragma once

#include <cstdint>

#include "instance/parse_state.h"
#include "mwp1/filter_abi.h"

namespace mwp1 {

constexpr int32_t kAutomaticLineHeight = 240;  // twips: the pitch of 12 pt text, single spaced

// Character attributes, in the order in which the replay at the start of every read switches
// them back on.
enum Attribute : uint8_t {
    kBold,
    kItalic,
    kStrikeOut,
    kShadow,
    kOutline,
    kUnderline,
    kSubscript,
    kSuperscript,
    kAttributeCount,
};

struct AttributeRow {
    uint8_t bit;     // in ParseState::attributeBits
    uint8_t number;  // what OutFormat sub-code 8 carries; 0 for underline (kUnderlineNumber)
};

// The attribute table: both the switches (single_byte_codes.h) and the replay take their bits
// and numbers from here.
// clang-format off
constexpr AttributeRow kAttributes[kAttributeCount] = {
    /* kBold */      {0x01, VW_ATTR_BOLD},      /* kItalic */      {0x04, VW_ATTR_ITALIC},
    /* kStrikeOut */ {0x08, VW_ATTR_STRIKEOUT}, /* kShadow */      {0x10, VW_ATTR_SHADOW},
    /* kOutline */   {0x20, VW_ATTR_OUTLINE},   /* kUnderline */   {0x02, 0},
    /* kSubscript */ {0x40, VW_ATTR_SUBSCRIPT}, /* kSuperscript */ {0x80, VW_ATTR_SUPERSCRIPT},
};
// clang-format on

// Underline attribute number by the document's underline style (0 single, 1 word, 2 double, 3
// word again); only the style's two low bits count.
constexpr uint8_t kUnderlineNumber[4] = {VW_ATTR_UNDERLINE, VW_ATTR_WORD_UNDERLINE,
                                         VW_ATTR_DOUBLE_UNDERLINE, VW_ATTR_WORD_UNDERLINE};

inline uint8_t UnderlineNumber(uint8_t style) { return kUnderlineNumber[style & 3]; }

// The number OutFormat sub-code 8 carries for an attribute in the given state.
inline uint8_t AttributeNumber(const ParseState &state, Attribute attribute) {
    if (attribute == kUnderline) {
        return UnderlineNumber(state.underlineStyle);
    }
    return kAttributes[attribute].number;
}

}  // namespace mwp1
