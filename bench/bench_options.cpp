/*
 * Splits option lists, parses sizes and takes the median of timings, with no state kept between
 * calls.
 */
#include "bench/bench_options.h"

#include <algorithm>
#include <cstdlib>

namespace mwp1::bench {

bool ParseSize(const std::string &text, size_t *bytes) {
    char *end = nullptr;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    // With no digits to read, as in "K", strtoull leaves `end` at the start.
    if (end == text.c_str() || value == 0) return false;
    size_t scale = 1;
    if (*end == 'K' || *end == 'k') scale = size_t{1} << 10, ++end;
    else if (*end == 'M' || *end == 'm') scale = size_t{1} << 20, ++end;
    // `end` is past the suffix by now, so "64K" passes and "64KB" fails.
    if (*end != '\0') return false;
    *bytes = static_cast<size_t>(value) * scale;
    return true;
}

std::vector<std::string> Split(const std::string &list) {
    std::vector<std::string> items;
    size_t start = 0;
    while (start <= list.size()) {
        // After the last comma, npos becomes the list's size, so `start` ends beyond it and the
        // loop stops.
        const size_t comma = std::min(list.find(',', start), list.size());
        if (comma > start) items.push_back(list.substr(start, comma - start));
        start = comma + 1;
    }
    return items;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    // An even count averages the middle two: 1, 2, 4, 9 gives 3.
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace mwp1::bench
