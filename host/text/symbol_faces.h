// The two faces of the font table whose bytes are not Mac Roman: Symbol (Greek letters and
// mathematical signs) and Zapf Dingbats. Text in them is mapped to Unicode by their own tables,
// written out from Apple's published mappings, so that "abg" in Symbol reads as αβγ.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace mwp1::host {

enum class FaceEncoding : uint8_t {
    kMacRoman,  // every ordinary text face
    kSymbol,    // the face named "Symbol"
    kDingbats,  // the face named "Zapf Dingbats"
};

// The encoding of a face of the font table, by the name the filter gives it.
FaceEncoding EncodingOfFace(std::string_view name);

// The Unicode code point of a byte in `encoding`. Bytes below 0x20 are the same in every
// encoding (control bytes, reachable through the character code); a byte the face's table leaves
// undefined is U+FFFD, so that nothing is passed off as a letter the face never drew.
char32_t FaceToUnicode(uint8_t byte, FaceEncoding encoding);

// Appends the UTF-8 encoding of a byte in `encoding` to `out`.
void AppendInFace(std::string &out, uint8_t byte, FaceEncoding encoding);

// Appends the UTF-8 encoding of `count` bytes in `encoding` to `out`, as AppendInFace does for
// each, at once from the face's table.
void AppendRunInFace(std::string &out, const uint8_t *bytes, size_t count, FaceEncoding encoding);

}  // namespace mwp1::host
