// The document's characters as HTML text: each byte, read in its face's encoding, as the UTF-8
// or the entity that stands for it, from a table made once per encoding, so that a run of
// characters is appended with the same result as character by character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "host/render/html/html_buffer.h"
#include "host/text/symbol_faces.h"

namespace mwp1::host::html {

// What one byte appends: at most a four-byte UTF-8 sequence or an entity of five.
struct HtmlText {
    uint8_t length;
    char text[7];
};

// The texts of the 256 bytes in `encoding` (the document's ordinary face, Mac Roman, or one of
// the symbol faces).
const HtmlText *HtmlTextTable(FaceEncoding encoding);

// Appends the texts of `n` bytes from `table`. Most characters are themselves: one byte stored;
// the others are copied whole, a fixed-size copy, and the end moves by their length.
inline void AppendHtmlText(HtmlBuffer &out, const uint8_t *bytes, size_t n, const HtmlText *table) {
    char *start = out.Room(n * sizeof(HtmlText::text));
    char *end = start;
    for (size_t i = 0; i < n; ++i) {
        const HtmlText &t = table[bytes[i]];
        if (t.length == 1) {
            *end++ = t.text[0];
        } else {
            std::memcpy(end, t.text, sizeof t.text);
            end += t.length;
        }
    }
    out.Commit(static_cast<size_t>(end - start));
}

}  // namespace mwp1::host::html
