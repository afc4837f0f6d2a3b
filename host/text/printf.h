// printf-style formatting into a std::string, for the host's messages and reasons.
#pragma once

#include <cstdarg>
#include <string>

namespace mwp1::host {

// `format` with its arguments, whatever the length.
std::string Printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string VPrintf(const char *format, va_list args) __attribute__((format(printf, 1, 0)));

}  // namespace mwp1::host
