// XML and HTML text: the characters that markup cannot hold as themselves, written as entity
// references, for every writer of markup in the host (the HTML page, the OpenDocument parts,
// the SVG of pictures). HTML5 and XML share the five entities used here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mwp1::host {

// Which quotes are escaped besides & < and >: none in element text, the double quote in
// attribute values delimited by it, both where a value may be delimited by either.
enum class XmlQuotes : uint8_t { kNone, kDouble, kBoth };

// The entity reference that stands for `c`, or an empty view when `c` may stand as itself.
// > is escaped in every mode, so that text never holds "]]>", which XML forbids there.
constexpr std::string_view XmlEntity(char32_t c, XmlQuotes quotes) {
    switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return quotes != XmlQuotes::kNone ? "&quot;" : std::string_view();
    case '\'': return quotes == XmlQuotes::kBoth ? "&apos;" : std::string_view();
    default: return {};
    }
}

// Appends `bytes` to `out` (a std::string or a buffer with the same +=) with the characters that
// need it escaped and every other byte as it is: for text the host made or checked itself.
template <class Out>
void AppendXmlText(Out &out, std::string_view bytes, XmlQuotes quotes) {
    for (const char c : bytes) {
        const std::string_view entity = XmlEntity(static_cast<uint8_t>(c), quotes);
        if (entity.empty()) {
            out += c;
        } else {
            out += entity;
        }
    }
}

// Appends `text` (UTF-8 as far as it is) with & < > " and ' escaped, for element text and
// attribute values alike. Only well-formed UTF-8 of characters that XML allows is copied;
// anything else (control bytes, stray bytes of a file name in another encoding) becomes U+FFFD,
// so that the part stays well-formed whatever the text.
void AppendXmlEscaped(std::string &out, std::string_view text);

}  // namespace mwp1::host
