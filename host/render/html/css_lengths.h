// Lengths in the page's CSS: points, written the way "%.2f" prints them less trailing zeros
// ("12pt", "12.5pt", "-36pt"). Indents, spacing, stops and sizes are whole twips or half points,
// which are written digit by digit without the formatted print (the paragraph's style is written
// for every paragraph); only estimated widths go through it.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/convert/meanings.h"

namespace mwp1::host::html {

// "12pt", "12.5pt", "-36pt": a number of points with at most two decimals.
std::string Pt(double points);

// Appends a number in decimal, as std::to_string writes it, without a string of its own.
template <class Out>
void AppendUnsigned(Out &out, unsigned long long value) {
    char digits[20];
    char *end = digits + sizeof digits;
    char *p = end;
    do {
        *--p = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    out += std::string_view(p, static_cast<size_t>(end - p));
}

// Pt(halfPoints / 2.0): a whole or half point count.
template <class Out>
void AppendHalfPointsPt(Out &out, uint32_t halfPoints) {
    AppendUnsigned(out, halfPoints / 2);
    out += halfPoints % 2 != 0 ? std::string_view(".5pt") : std::string_view("pt");
}

// Pt(twips / 20): a whole number of twips is an exact number of hundredths of a point, which
// "%.2f" prints exactly; anything else (an estimated width) goes through Pt.
template <class Out>
void AppendTwipsPt(Out &out, double twips) {
    if (twips != std::floor(twips) || std::fabs(twips) >= 1e12) {
        out += Pt(twips / kTwipsPerPoint);
        return;
    }
    const long long hundredths = static_cast<long long>(twips) * 100 / kTwipsPerPoint;
    const unsigned long long magnitude =
        static_cast<unsigned long long>(hundredths < 0 ? -hundredths : hundredths);
    if (hundredths < 0) out += '-';
    AppendUnsigned(out, magnitude / 100);
    const unsigned fraction = static_cast<unsigned>(magnitude % 100);
    if (fraction != 0) {
        out += '.';
        out += static_cast<char>('0' + fraction / 10);
        if (fraction % 10 != 0) out += static_cast<char>('0' + fraction % 10);
    }
    out += std::string_view("pt");
}

inline std::string TwipsPt(double twips) {
    std::string out;
    AppendTwipsPt(out, twips);
    return out;
}

}  // namespace mwp1::host::html
