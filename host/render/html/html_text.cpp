#include "host/render/html/html_text.h"

#include <string>

#include "host/text/utf8.h"
#include "host/text/xml_escape.h"

namespace mwp1::host::html {
namespace {

constexpr size_t kFaceEncodings = 3;
static_assert(static_cast<size_t>(FaceEncoding::kDingbats) + 1 == kFaceEncodings);

// One character of the document as HTML text. Control bytes (reachable through the character
// code) are not allowed in HTML text; they are shown as their Control Pictures instead of lost.
void AppendCharacter(std::string &out, uint8_t c, FaceEncoding encoding) {
    const char32_t cp = FaceToUnicode(c, encoding);
    const std::string_view entity = XmlEntity(cp, XmlQuotes::kNone);
    if (!entity.empty()) {
        out += entity;
    } else if (cp < 0x20) {
        AppendUtf8(out, 0x2400 + cp);
    } else if (cp == 0x7F) {
        AppendUtf8(out, 0x2421);
    } else {
        AppendUtf8(out, cp);
    }
}

struct HtmlTexts {
    HtmlText text[kFaceEncodings][256];
};

HtmlTexts MakeHtmlTexts() {
    HtmlTexts t{};
    for (size_t e = 0; e < kFaceEncodings; ++e) {
        for (int b = 0; b < 256; ++b) {
            std::string text;
            AppendCharacter(text, static_cast<uint8_t>(b), static_cast<FaceEncoding>(e));
            t.text[e][b].length = static_cast<uint8_t>(text.size());
            text.copy(t.text[e][b].text, sizeof t.text[e][b].text);
        }
    }
    return t;
}

}  // namespace

const HtmlText *HtmlTextTable(FaceEncoding encoding) {
    static const HtmlTexts tables = MakeHtmlTexts();
    return tables.text[static_cast<size_t>(encoding) % kFaceEncodings];
}

}  // namespace mwp1::host::html
