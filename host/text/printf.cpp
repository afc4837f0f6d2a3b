#include "host/text/printf.h"

#include <cstdio>

namespace mwp1::host {

std::string VPrintf(const char *format, va_list args) {
    // One line is the common case: formatted on the stack, and again at its size when longer.
    char line[256];
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(line, sizeof line, format, args);
    std::string out;
    if (n >= 0 && static_cast<size_t>(n) < sizeof line) {
        out.assign(line, static_cast<size_t>(n));
    } else if (n > 0) {
        out.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(&out[0], out.size(), format, again);
        out.resize(static_cast<size_t>(n));
    }
    va_end(again);
    return out;
}

std::string Printf(const char *format, ...) {
    va_list args;
    va_start(args, format);
    std::string out = VPrintf(format, args);
    va_end(args);
    return out;
}

}  // namespace mwp1::host
