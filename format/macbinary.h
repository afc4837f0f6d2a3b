// format: header-only facts of the file format, shared by the filter, the host and the tests.
//
// The 128-byte MacBinary header that may stand before a document's byte codes. The filter
// recognises it by two bytes alone: offsets 0 and 74 both 0 (no document begins with two such
// bytes there that a header would not explain). Its data fork length then bounds the document's
// data: the padding to a multiple of 128 and the resource fork that follow are no document
// text. The host also judges whether the rest of the header looks like one (a file name of 1 to
// 63 printable bytes, a four-character type and creator), to tell a real header from chance.
#pragma once

#include <cstddef>
#include <cstdint>

#include "format/big_endian.h"

namespace mwp1::format {

inline constexpr uint32_t kMacBinaryHeaderBytes = 128;
// Offsets in the header.
inline constexpr uint32_t kMacBinaryNameLength = 1;  // one byte, then the name (Mac Roman)
inline constexpr uint32_t kMacBinaryName = 2;
inline constexpr uint32_t kMacBinaryType = 65;     // four bytes
inline constexpr uint32_t kMacBinaryCreator = 69;  // four bytes
inline constexpr uint32_t kMacBinarySecondZero = 74;
inline constexpr uint32_t kMacBinaryThirdZero = 82;
inline constexpr uint32_t kMacBinaryForkLength = 83;  // the data fork's, 32 bits
inline constexpr uint32_t kMacBinaryCreated = 91;     // seconds since 1904, 32 bits
inline constexpr uint32_t kMacBinaryModified = 95;
inline constexpr uint32_t kMacBinaryCrc = 124;  // MacBinary II: CRC of bytes 0 to 123, 16 bits
inline constexpr uint32_t kMacBinaryLongestName = 63;

// The filter never reads at or past 2^31, so a fork end there bounds nothing.
inline constexpr uint64_t kMacBinaryDataLimit = uint64_t{1} << 31;

// The two bytes by which the filter takes the first 128 bytes for a header.
constexpr bool MarksMacBinaryHeader(uint8_t first, uint8_t secondZero) {
    return first == 0 && secondZero == 0;
}

// The end of the data as the filter bounds it after a header whose data fork is `forkLength`
// bytes long; 0 when the file's end stays the data's end (a length of 0, or one reaching past
// every position the filter reads).
constexpr uint32_t MacBinaryDataEnd(uint32_t forkLength) {
    const uint64_t end = uint64_t{kMacBinaryHeaderBytes} + forkLength;
    return end == kMacBinaryHeaderBytes || end >= kMacBinaryDataLimit ? 0
                                                                      : static_cast<uint32_t>(end);
}

// Whether the rest of a header (all 128 bytes at `header`) looks like one, or what does not.
enum class MacBinaryLook {
    kPlausible,
    kNameLength,     // the name length is 0 or above 63
    kName,           // control bytes in the name, or byte 82 not 0
    kTypeOrCreator,  // the type or creator is not four printable characters
};

constexpr MacBinaryLook LookOfMacBinaryHeader(const uint8_t *header) {
    const uint8_t nameLength = header[kMacBinaryNameLength];
    if (nameLength < 1 || nameLength > kMacBinaryLongestName) return MacBinaryLook::kNameLength;
    if (header[kMacBinaryThirdZero] != 0) return MacBinaryLook::kName;
    for (size_t i = 0; i < nameLength; ++i) {
        const uint8_t b = header[kMacBinaryName + i];
        if (b < 0x20 || b == 0x7F) return MacBinaryLook::kName;
    }
    for (size_t i = kMacBinaryType; i < kMacBinaryCreator + 4; ++i) {
        if (header[i] < 0x20 || header[i] > 0x7E) return MacBinaryLook::kTypeOrCreator;
    }
    return MacBinaryLook::kPlausible;
}

// The CRC that MacBinary II keeps at offset 124 (CCITT polynomial, initial value 0).
constexpr uint16_t MacBinaryCrc(const uint8_t *bytes, size_t size) {
    uint16_t crc = 0;
    for (size_t i = 0; i < size; ++i) {
        crc = static_cast<uint16_t>(crc ^ bytes[i] << 8);
        for (int bit = 0; bit < 8; ++bit) {
            crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
        }
    }
    return crc;
}

}  // namespace mwp1::format
