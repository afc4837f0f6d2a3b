// host/text: the host's text: UTF-8, Mac Roman and the symbol faces, JSON, XML escaping,
// printf-style messages.
//
// UTF-8 for the whole host: the well-formed sequences of RFC 3629 (no overlong forms, no
// encoded surrogates, nothing past U+10FFFF), read wherever the host checks or decodes text it
// did not write (file names, typed passwords, a file's bytes judged as text), and the encoding
// of a code point.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace mwp1::host {

// The length of the well-formed UTF-8 sequence at `p` (`left` bytes available, at least one):
// 1 for an ASCII byte, 2 to 4 for a multi-byte sequence, 0 when none starts there (a stray
// continuation byte, a lead byte without its continuations, an overlong form, a surrogate,
// anything past U+10FFFF).
inline size_t Utf8SequenceLength(const uint8_t *p, size_t left) {
    const uint8_t lead = p[0];
    if (lead < 0x80) return 1;
    size_t length;
    uint8_t low = 0x80, high = 0xBF;  // the allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;   // no overlong forms
        if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
    } else {
        return 0;
    }
    if (left < length || p[1] < low || p[1] > high) return 0;
    for (size_t i = 2; i < length; ++i) {
        if (p[i] < 0x80 || p[i] > 0xBF) return 0;
    }
    return length;
}

// The code point of the well-formed sequence of `length` bytes at `p` (Utf8SequenceLength's).
inline char32_t DecodeUtf8(const uint8_t *p, size_t length) {
    if (length == 1) return p[0];
    char32_t cp = p[0] & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) cp = cp << 6 | (p[k] & 0x3F);
    return cp;
}

// Appends the UTF-8 encoding of `cp` to `out`.
void AppendUtf8(std::string &out, char32_t cp);

}  // namespace mwp1::host
