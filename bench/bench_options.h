// What both benchmark programs read from their options and make of their timings.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace mwp1::bench {

// A size as the options write it: "64K", "1M", "4096"; false for anything else or 0.
bool ParseSize(const std::string &text, size_t *bytes);

// The items of a comma-separated list, empty ones left out.
std::vector<std::string> Split(const std::string &list);

// The median of `values` (not empty).
double Median(std::vector<double> values);

}  // namespace mwp1::bench
