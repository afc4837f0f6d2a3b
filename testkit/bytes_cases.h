// A table row of "these bytes give these calls", and the check of a whole table.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testkit/recording_host.h"

namespace mwp1::test {

struct BytesCase {
    const char *what;
    std::vector<uint8_t> bytes;
    std::vector<std::string> calls;  // what CallsFor(bytes) must give
};

inline void ExpectCases(const std::vector<BytesCase> &cases) {
    for (const BytesCase &c : cases) EXPECT_EQ(CallsFor(c.bytes), c.calls) << c.what;
}

}  // namespace mwp1::test
