// The numbers the reader sends the host, each named once: the OutSpecial codes, the alignment
// values of OutFormat sub-code 12, the line-spacing modes, the tab-stop types and leaders, and the
// character attributes with their bits in ParseState::attributeBits and the numbers OutFormat
// sub-code 8 carries. The names are what the reference host reads them as (host/meanings.h,
// where the evidence for each is given); the filter defines only the numbers.
#pragma once

#include <cstdint>

#include "instance/parse_state.h"

namespace mwp1 {

// OutSpecial codes, by the codes that send them.
constexpr uint32_t kSpecialTab = 1;                // 0x09, 0x89; 0xC4 not before 0x0A
constexpr uint32_t kSpecialSoftHyphen = 3;         // 0xAC, 0xAD, 0xAE
constexpr uint32_t kSpecialHardPage = 4;           // 0x0C
constexpr uint32_t kSpecialHardSpace = 6;          // 0xA0
constexpr uint32_t kSpecialHyphen = 7;             // 0x2D, the hyphen code
constexpr uint32_t kSpecialCancelHyphenation = 8;  // 0x8F
constexpr uint32_t kSpecialFieldMarkA = 9;         // 0xEB, a body byte 0xE1..0xE6
constexpr uint32_t kSpecialFieldMarkB = 10;        // 0xEB, a body byte 0xE0, 0xE7..0xE9

// OutFormat sub-code 12: ParseState::paragraphAlignment and the one-paragraph codes.
constexpr uint8_t kAlignLeft = 1;
constexpr uint8_t kAlignRight = 2;
constexpr uint8_t kAlignCentre = 3;
constexpr uint8_t kAlignJustified = 4;

// OutLineSpacing modes: ParseState::lineSpacingMode.
constexpr uint8_t kSpacingAutomatic = 2;       // the line height follows the text
constexpr uint8_t kSpacingFixed = 3;           // the document fixes the line height
constexpr int32_t kAutomaticLineHeight = 240;  // twips: the pitch of 12 pt text, single spaced

// TabStopInfo.type and leaderChar.
constexpr int32_t kTabLeft = 1;
constexpr int32_t kTabRight = 2;
constexpr int32_t kTabCentre = 3;
constexpr int32_t kTabAligned = 4;  // on the alignment character
constexpr int32_t kLeaderNone = 0x20;
constexpr int32_t kLeaderDot = 0x2E;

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
    /* kBold */ {0x01, 2},    /* kItalic */ {0x04, 3},     /* kStrikeOut */ {0x08, 12},
    /* kShadow */ {0x10, 8},  /* kOutline */ {0x20, 7},    /* kUnderline */ {0x02, 0},
    /* kSubscript */ {0x40, 10}, /* kSuperscript */ {0x80, 11},
};
// clang-format on

// Underline attribute number by underline style (single 13, word 5, double 4); only the style's
// two low bits count.
constexpr uint8_t kUnderlineNumber[4] = {13, 5, 4, 5};

inline uint8_t UnderlineNumber(uint8_t style) { return kUnderlineNumber[style & 3]; }

// The number OutFormat sub-code 8 carries for an attribute in the given state.
inline uint8_t AttributeNumber(const ParseState &state, Attribute attribute) {
    if (attribute == kUnderline) {
        return UnderlineNumber(state.underlineStyle);
    }
    return kAttributes[attribute].number;
}

}  // namespace mwp1
