// What a face of the document's font table looks like, for outputs that cannot count on the
// original Mac faces being installed: HTML lists look-alike faces after the name, RTF and
// OpenDocument name the face's family (roman, swiss, modern, ...) and a common look-alike.
#pragma once

#include <cstdint>
#include <string>

namespace mwp1::host {

enum class FontLook { kSerif, kSans, kMono, kScript, kSymbol };

// The look of a face, by its name (the Mac faces and their usual stand-ins); a face the table
// does not know looks like a symbol face when the font table says it is decorative, else serif.
FontLook LookOfFont(const std::string &name, uint32_t family);

// A common face of that look, installed on most systems ("Times New Roman", "Arial", ...).
const char *CommonFaceOf(FontLook look);

// The face that stands for font 0, in force before any font code: the document's default face.
constexpr const char *kDefaultFaceName = "New York";

}  // namespace mwp1::host
