#include "host/text/xml_escape.h"

#include "host/text/utf8.h"

namespace mwp1::host {
namespace {

// The length of the character at `p` when it is one that XML may hold (`left` bytes available),
// 0 otherwise: ill-formed UTF-8, the control characters but tab, line feed and carriage return,
// and the non-characters U+FFFE and U+FFFF.
size_t XmlCharacterLength(const uint8_t *p, size_t left) {
    const size_t length = Utf8SequenceLength(p, left);
    if (length == 0) return 0;
    const char32_t cp = DecodeUtf8(p, length);
    const bool control = cp < 0x20 && cp != '\t' && cp != '\n' && cp != '\r';
    return control || cp == 0xFFFE || cp == 0xFFFF ? 0 : length;
}

}  // namespace

void AppendXmlEscaped(std::string &out, std::string_view text) {
    const auto *bytes = reinterpret_cast<const uint8_t *>(text.data());
    for (size_t i = 0; i < text.size();) {
        const std::string_view entity = XmlEntity(bytes[i], XmlQuotes::kBoth);
        if (!entity.empty()) {
            out += entity;
            ++i;
            continue;
        }
        const size_t length = XmlCharacterLength(bytes + i, text.size() - i);
        if (length == 0) {
            AppendUtf8(out, 0xFFFD);
            ++i;
            continue;
        }
        out.append(text.data() + i, length);
        i += length;
    }
}

}  // namespace mwp1::host
