// A HostFile over bytes in memory that can misbehave on request, and logs every call the filter
// makes on it.
//
// Leaves out: files larger than memory, and the three entries the filter never calls (they
// record a call, which tests treat as a fault). Assumes one thread.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "mwp1/filter_abi.h"

namespace mwp1::test {

struct HostFileDouble {
    HostFile ops;  // first, so the filter's HostFile* is this object

    std::vector<uint8_t> data;
    uint64_t position = 0;

    // Misbehaviour, all off by default.
    bool use64 = false;                        // query answers 0: the filter uses seek64 / tell64
    uint32_t maxDelivery = UINT32_MAX;         // short reads: never deliver more than this at once
    std::set<int> failingReads;                // 0-based indexes of read calls that fail
    bool refuseSeeks = false;                  // seek / seek64 answer non-zero and do not move
    uint64_t moveBetweenReadsTo = UINT64_MAX;  // after every read, move the position here

    // What the filter did.
    std::vector<std::string> log;
    int reads = 0;
    bool logging = true;

    explicit HostFileDouble(std::vector<uint8_t> bytes = {});
    HostFileDouble(const HostFileDouble &) = delete;
    HostFileDouble &operator=(const HostFileDouble &) = delete;

    HostFile *file() { return &ops; }
    void ClearLog() { log.clear(); }
};

}  // namespace mwp1::test
