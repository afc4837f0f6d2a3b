// Mac Roman to Unicode, for the characters the filter reports (OutChar gives Mac Roman bytes).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace mwp1::host {

// The Unicode code point of a Mac Roman byte. 0x00-0x7F are ASCII.
char32_t MacRomanToUnicode(uint8_t byte);

// Appends the UTF-8 encoding of `cp` to `out`.
void AppendUtf8(std::string &out, char32_t cp);

// The UTF-8 encoding of every Mac Roman byte (1 to 3 bytes: the table stays in the BMP), for
// appending runs of characters without a branch per byte on the encoding.
struct Utf8Bytes {
    uint8_t length;
    char bytes[3];
};
extern const std::array<Utf8Bytes, 256> kMacRomanUtf8;

// Appends the UTF-8 encoding of `count` Mac Roman bytes to `out`: room for the longest
// encoding is made once, each byte's encoding is copied from the table, and the string is cut
// to what was written.
inline void AppendMacRomanRun(std::string &out, const uint8_t *bytes, size_t count) {
    const size_t start = out.size();
    out.resize(start + 3 * count);
    char *p = &out[start];
    for (size_t i = 0; i < count; ++i) {
        const Utf8Bytes &u = kMacRomanUtf8[bytes[i]];
        p[0] = u.bytes[0];  // three bytes copied whatever the length: no branch per byte
        p[1] = u.bytes[1];
        p[2] = u.bytes[2];
        p += u.length;
    }
    out.resize(static_cast<size_t>(p - out.data()));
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
