// format: header-only facts of the file format, shared by the filter, the host and the tests.
//
// Big-endian reads: every 16- and 32-bit number of the format, of the MacBinary header and of
// the Macintosh wrappers is stored high byte first. These read bytes already in memory; the
// filter reads its numbers through its byte read, which has its own rule for the end of the
// data (input/buffered_input.h).
#pragma once

#include <cstdint>

namespace mwp1::format {

constexpr uint16_t Be16(uint8_t high, uint8_t low) {
    return static_cast<uint16_t>(uint16_t{high} << 8 | low);
}

constexpr uint16_t Be16(const uint8_t *p) { return Be16(p[0], p[1]); }

constexpr uint32_t Be32(const uint8_t *p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// Stores `value` high byte first in p[0..3].
constexpr void PutBe32(uint8_t *p, uint32_t value) {
    for (int k = 0; k < 4; ++k) p[k] = static_cast<uint8_t>(value >> (24 - 8 * k));
}

constexpr void PutBe16(uint8_t *p, uint16_t value) {
    p[0] = static_cast<uint8_t>(value >> 8);
    p[1] = static_cast<uint8_t>(value);
}

}  // namespace mwp1::format
