// Throughput of the format bid on 64 MiB inputs of several kinds, as a ratio to a baseline loop
// measured in the same run over the same bytes (a byte histogram: the least work that looks at
// every byte once). Prints figures; passes or fails nothing. Run: build/tests/host/bid/mwp1_identify_bench
#include <chrono>
#include <cstdio>
#include <vector>

#include "host/bid/identify.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

volatile uint64_t sink;

double Baseline(const std::vector<uint8_t> &b) {
    const auto t0 = Clock::now();
    uint64_t histogram[256] = {};
    for (uint8_t x : b) ++histogram[x];
    uint64_t sum = 0;
    for (uint64_t h : histogram) sum = sum * 31 + h;
    sink = sum;
    return Seconds(t0);
}

void Row(const char *name, const std::vector<uint8_t> &b) {
    const double base = Baseline(b);
    const auto t0 = Clock::now();
    const mwp1::host::Bid bid = mwp1::host::IdentifyBytes(b.data(), b.size());
    const double s = Seconds(t0);
    std::printf("%-26s %7.1f MB/s  %6.1fx baseline  %s\n", name, double(b.size()) / 1e6 / s,
                s / base, bid.verdict.c_str());
}

}  // namespace

int main() {
    const size_t n = 64u << 20;
    std::vector<uint8_t> b(n);
    std::printf("%zu MiB each; baseline: a byte histogram over the same bytes\n", n >> 20);

    const char *line = "The quick brown fox jumps over the lazy dog.\n";
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(line[i % 45]);
    Row("ASCII text", b);

    // A document-like stream: text, a font code, a size code and attribute pairs.
    const uint8_t doc[] = {'H',  'e',  'l', 'l', 'o', ' ', 0x9D, 'w',  'o', 'r', 'l',  'd',
                           0x9C, 0xCB, 0,   0,   0,   2,   0xCB, 0xF4, 0,   12,  0xF4, 0x0A};
    for (size_t i = 0; i < n; ++i) b[i] = doc[i % sizeof doc];
    Row("codes and text", b);

    uint32_t state = 1;
    for (uint8_t &x : b) {
        state = state * 1664525u + 1013904223u;
        x = static_cast<uint8_t>(state >> 24);
    }
    Row("random bytes", b);

    // Tab set codes whose lists never end: each would read far without the bound.
    const uint8_t tabs[] = {0xC9, 0, 0, 3, 0};
    for (size_t i = 0; i < n; ++i) b[i] = tabs[i % sizeof tabs];
    Row("unending tab lists", b);

    // Headers whose lengths all reach to the end: each text would be walked to the end.
    for (size_t i = 0; i < n; ++i) b[i] = i % 1000 == 0 ? 0xD1 : 'a';
    for (size_t i = 0; i + 5 < n; i += 1000) {
        const uint32_t length = static_cast<uint32_t>(n - i - 20);
        for (int k = 0; k < 4; ++k) b[i + 1 + k] = static_cast<uint8_t>(length >> (24 - 8 * k));
    }
    Row("headers to the end", b);
    return 0;
}
