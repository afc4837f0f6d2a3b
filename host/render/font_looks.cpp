/*
 * Sorts a font name into one of five looks and gives each look a face name to write in its place.
 * LookOfFont searches a fixed table first and consults the family code only when the name is not
 * there; CommonFaceOf turns a look into a face name. Neither changes any shared state, so they can
 * be called in any order.
 */
#include "host/render/font_looks.h"

#include "host/convert/meanings.h"

namespace mwp1::host {

FontLook LookOfFont(const std::string &name, uint32_t family) {
    struct Known {
        const char *name;
        FontLook look;
    };
    // clang-format off
    static const Known kKnown[] = {
        {"New York", FontLook::kSerif},       {"Times", FontLook::kSerif},
        {"Times New Roman", FontLook::kSerif}, {"Toronto", FontLook::kSerif},
        {"Athens", FontLook::kSerif},         {"London", FontLook::kSerif},
        {"Geneva", FontLook::kSans},          {"Helvetica", FontLook::kSans},
        {"Chicago", FontLook::kSans},         {"Applfont", FontLook::kSans},
        {"San Francisco", FontLook::kSans},   {"Arial", FontLook::kSans},
        {"Monaco", FontLook::kMono},          {"Courier", FontLook::kMono},
        {"Courier New", FontLook::kMono},
        {"Venice", FontLook::kScript},        {"Los Angeles", FontLook::kScript},
        {"Zapf Dingbats", FontLook::kSymbol}, {"Symbol", FontLook::kSymbol},
        {"Cairo", FontLook::kSymbol},         {"Mobile", FontLook::kSymbol},
    };
    // clang-format on
    for (const Known &k : kKnown) {
        // The match is exact, case included: "times" misses the table and is decided by its family
        // code.
        if (name == k.name) return k.look;
    }
    return family == kFontFamilyDecorative ? FontLook::kSymbol : FontLook::kSerif;
}

const char *CommonFaceOf(FontLook look) {
    switch (look) {
    case FontLook::kSerif: return "Times New Roman";
    case FontLook::kSans: return "Arial";
    case FontLook::kMono: return "Courier New";
    case FontLook::kScript: return "URW Chancery L";
    case FontLook::kSymbol: return "Symbol";
    }
    return "Times New Roman";
}

}  // namespace mwp1::host
