/*
 * Copies byte strings into text outputs, differing in what becomes of bytes that the output cannot
 * hold. Utf8SequenceLength decides for the non-ASCII ones, with 0 meaning that no well-formed
 * sequence starts at that byte. AppendJsonString and TerminalText share AppendNonAscii, which
 * escapes such a byte and otherwise leaves the sequence to their callback. ToValidUtf8 escapes
 * nothing and substitutes a replacement character.
 */
#include "host/text/json_string.h"

#include <cstdint>

#include "host/text/utf8.h"

namespace mwp1::host {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void AppendEscape(std::string &out, const char *prefix, uint8_t byte) {
    out += prefix;
    out.push_back(kHex[byte >> 4]);
    out.push_back(kHex[byte & 15]);
}

// Writes the non-ASCII text at `p` (`left` bytes remain) and returns how many bytes it took: a
// byte that starts no well-formed UTF-8 sequence becomes \udcXX, so that it survives as a lone
// surrogate; a sequence goes to `write` with its length.
template <typename WriteSequence>
size_t AppendNonAscii(std::string &out, const uint8_t *p, size_t left, WriteSequence write) {
    const size_t length = Utf8SequenceLength(p, left);
    if (length == 0) {
        AppendEscape(out, "\\udc", *p);
        return 1;
    }
    write(p, length);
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
            i += AppendNonAscii(out, p + i, size - i,
                                [&out](const uint8_t *sequence, size_t length) {
                                    out.append(reinterpret_cast<const char *>(sequence), length);
                                });
            // `i` is already past the sequence; the ++i at the end of the loop would skip a byte.
            continue;
        }
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        default:
            // JSON demands escapes only below 0x20, so DEL is written as it is here, unlike in
            // TerminalText.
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
    // Two more for the quotes; escapes can still make the string grow beyond this.
    out.reserve(bytes.size() + 2);
    AppendJsonString(out, bytes);
    return out;
}

std::string TerminalText(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    const auto *p = reinterpret_cast<const uint8_t *>(bytes.data());
    const size_t size = bytes.size();
    for (size_t i = 0; i < size;) {
        const uint8_t c = p[i];
        if (c >= 0x80) {
            // C1 controls (U+0080 to U+009F) are escaped as the C0 ones are.
            i +=
                AppendNonAscii(out, p + i, size - i,
                               [&out](const uint8_t *sequence, size_t length) {
                                   const char32_t cp = DecodeUtf8(sequence, length);
                                   if (cp <= 0x9F) {
                                       AppendEscape(out, "\\u00", static_cast<uint8_t>(cp));
                                   } else {
                                       out.append(reinterpret_cast<const char *>(sequence), length);
                                   }
                               });
            continue;
        }
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            AppendEscape(out, "\\u00", c);
        } else {
            out.push_back(static_cast<char>(c));
        }
        ++i;
    }
    return out;
}

std::string ToValidUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    const auto *p = reinterpret_cast<const uint8_t *>(bytes.data());
    for (size_t i = 0; i < bytes.size();) {
        const size_t length = Utf8SequenceLength(p + i, bytes.size() - i);
        // Each bad byte is replaced singly: E2 82 41, a sequence cut short, gives two replacement
        // characters and then "A".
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
