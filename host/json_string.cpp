#include "host/json_string.h"

#include <cstdint>

namespace mwp1::host {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void AppendEscape(std::string &out, const char *prefix, uint8_t byte) {
    out += prefix;
    out.push_back(kHex[byte >> 4]);
    out.push_back(kHex[byte & 15]);
}

// The length of the well-formed UTF-8 sequence of two or more bytes at `p` (at most `left`
// bytes available), or 0 when the lead byte at `p` starts none (RFC 3629's table of
// well-formed byte sequences).
size_t SequenceLength(const uint8_t *p, size_t left) {
    const uint8_t lead = p[0];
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

}  // namespace

void AppendJsonString(std::string &out, std::string_view bytes) {
    out.push_back('"');
    const auto *p = reinterpret_cast<const uint8_t *>(bytes.data());
    const size_t size = bytes.size();
    for (size_t i = 0; i < size;) {
        const uint8_t c = p[i];
        if (c >= 0x80) {
            const size_t length = SequenceLength(p + i, size - i);
            if (length == 0) {
                AppendEscape(out, "\\udc", c);
                ++i;
            } else {
                out.append(bytes.data() + i, length);
                i += length;
            }
            continue;
        }
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                AppendEscape(out, "\\u00", c);
            } else {
                out.push_back(static_cast<char>(c));
            }
        }
        ++i;
    }
    out.push_back('"');
}

std::string JsonString(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + 2);
    AppendJsonString(out, bytes);
    return out;
}

std::string ToValidUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    const auto *p = reinterpret_cast<const uint8_t *>(bytes.data());
    for (size_t i = 0; i < bytes.size();) {
        const size_t length = p[i] < 0x80 ? 1 : SequenceLength(p + i, bytes.size() - i);
        if (length == 0) {
            out += "\xEF\xBF\xBD";  // U+FFFD
            ++i;
        } else {
            out.append(bytes.data() + i, length);
            i += length;
        }
    }
    return out;
}

}  // namespace mwp1::host
