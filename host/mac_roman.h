// Mac Roman to Unicode, for the characters the filter reports (OutChar gives Mac Roman bytes).
#pragma once

#include <cstdint>
#include <string>

namespace mwp1::host {

// The Unicode code point of a Mac Roman byte. 0x00-0x7F are ASCII.
char32_t MacRomanToUnicode(uint8_t byte);

// Appends the UTF-8 encoding of `cp` to `out`.
void AppendUtf8(std::string &out, char32_t cp);

// Appends the UTF-8 encoding of a Mac Roman byte to `out`.
inline void AppendMacRoman(std::string &out, uint8_t byte) {
    if (byte < 0x80) {
        out.push_back(static_cast<char>(byte));
    } else {
        AppendUtf8(out, MacRomanToUnicode(byte));
    }
}

}  // namespace mwp1::host
