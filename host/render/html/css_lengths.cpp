/*
 * Prints points to two decimals, trims trailing zeros and adds the unit: 12.5 gives "12.5pt",
 * -0.001 gives "0pt".
 */
#include "host/render/html/css_lengths.h"

#include <cstdio>

namespace mwp1::host::html {

std::string Pt(double points) {
    char s[32];
    std::snprintf(s, sizeof s, "%.2f", points);
    std::string out = s;
    if (out.find('.') != std::string::npos) {
        while (out.back() == '0') out.pop_back();
        if (out.back() == '.') out.pop_back();
    }
    if (out == "-0") out = "0";
    return out + "pt";
}

}  // namespace mwp1::host::html
