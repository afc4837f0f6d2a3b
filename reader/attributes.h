// Character attributes: one bit of attributeBits each, and the number OutFormat sub-code 8
// carries for it.
#pragma once

#include <cstdint>

#include "reader/parse_state.h"

namespace mwp1 {

constexpr uint8_t kUnderlineBit = 0x02;

struct AttributeBit {
    uint8_t bit;
    uint8_t number;  // 0 for underline, whose number follows underlineStyle
};

// The order in which the replay at the start of every read switches attributes back on.
constexpr AttributeBit kReplayOrder[] = {
    {0x01, 2}, {0x04, 3}, {0x08, 12}, {0x10, 8}, {0x20, 7}, {kUnderlineBit, 0}, {0x40, 10}, {0x80, 11},
};

// Underline attribute number by style; only the style's two low bits count.
constexpr uint8_t kUnderlineNumber[4] = {13, 5, 4, 5};

inline uint8_t UnderlineNumber(uint8_t style) { return kUnderlineNumber[style & 3]; }

inline uint8_t AttributeNumber(const ParseState &state, uint8_t bit) {
    if (bit == kUnderlineBit) {
        return UnderlineNumber(state.underlineStyle);
    }
    for (const AttributeBit &attribute : kReplayOrder) {
        if (attribute.bit == bit) {
            return attribute.number;
        }
    }
    return 0;
}

}  // namespace mwp1
