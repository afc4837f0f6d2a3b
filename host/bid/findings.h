// host/bid: the findings of the bid as data: one row per kind of evidence, in the order the
// reasons list them (strongest first), each with when it is told and the line that tells it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "host/bid/stream_walk.h"
#include "host/bid/utf8_stats.h"

namespace mwp1::host::bid {

// What the findings are told from.
struct Evidence {
    const Counts &counts;
    size_t streamBytes;  // the bytes judged
    bool macPresent;     // the stream follows a MacBinary header
    const Utf8Stats &utf8;
    bool allUtf8;   // the whole stream is valid UTF-8 with multi-byte sequences
    bool balanced;  // BalancedAttributes(counts)
};

// Appends the reasons the evidence gives, one finding a line.
void ListFindings(const Evidence &e, std::vector<std::string> &reasons);

}  // namespace mwp1::host::bid
