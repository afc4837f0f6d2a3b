// Mac Roman to Unicode, for the characters the filter reports (OutChar gives Mac Roman bytes).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "host/text/utf8.h"

namespace mwp1::host {

// The Unicode code point of a Mac Roman byte. 0x00-0x7F are ASCII.
char32_t MacRomanToUnicode(uint8_t byte);

// The UTF-8 encoding of every byte of a face's encoding (1 to 3 bytes: the faces stay in the
// BMP), for appending runs of characters without a branch per byte on the encoding.
struct Utf8Bytes {
    uint8_t length;
    char bytes[3];
};
using Utf8Table = std::array<Utf8Bytes, 256>;
extern const Utf8Table kMacRomanUtf8;

// Appends the UTF-8 encoding of `count` bytes to `out` from `table`, a chunk at a time through
// a buffer on the stack (nothing is zero-filled first): three bytes are copied for every byte
// whatever its length, so there is no branch per byte on the encoding. With `asciiIsItself`
// (Mac Roman) eight bytes below 0x80, most text, are copied as they are.
inline void AppendUtf8Run(std::string &out, const uint8_t *bytes, size_t count,
                          const Utf8Table &table, bool asciiIsItself) {
    constexpr size_t kChunk = 1024;
    char buffer[3 * kChunk];
    while (count > 0) {
        const size_t n = count < kChunk ? count : kChunk;
        char *p = buffer;
        size_t i = 0;
        while (i < n) {
            uint64_t eight = 0;
            if (asciiIsItself && n - i >= 8 &&
                (std::memcpy(&eight, bytes + i, 8), (eight & 0x8080808080808080u) == 0)) {
                std::memcpy(p, bytes + i, 8);
                p += 8;
                i += 8;
                continue;
            }
            const Utf8Bytes &u = table[bytes[i++]];
            p[0] = u.bytes[0];
            p[1] = u.bytes[1];
            p[2] = u.bytes[2];
            p += u.length;
        }
        out.append(buffer, static_cast<size_t>(p - buffer));
        bytes += n;
        count -= n;
    }
}

// The same for Mac Roman bytes.
inline void AppendMacRomanRun(std::string &out, const uint8_t *bytes, size_t count) {
    AppendUtf8Run(out, bytes, count, kMacRomanUtf8, true);
}

// Appends the UTF-8 encoding of a Mac Roman byte to `out`.
inline void AppendMacRoman(std::string &out, uint8_t byte) {
    if (byte < 0x80) {
        out.push_back(static_cast<char>(byte));
    } else {
        AppendUtf8(out, MacRomanToUnicode(byte));
    }
}

}  // namespace mwp1::host
