// Separate instances on separate threads: each reads its document as it would alone. The filter
// keeps no writable data outside its instances and inputs, so threads that read at the same time,
// stopping at every break and resuming from checkpoints in fresh instances, see exactly the calls
// of a read on one thread.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "testkit/recording_host.h"
#include "testkit/varied_documents.h"

namespace mwp1::test {
namespace {

TEST(Threads, SeparateInstancesReadAsTheyWouldAlone) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 4;
    // Fewer documents than threads, so that some threads read the same bytes at the same time.
    std::vector<Bytes> documents;
    std::vector<StopResumeComparison> alone;
    for (uint64_t seed = 1; seed <= kThreads / 2; ++seed) {
        documents.push_back(VariedDocument(seed, 20000));
        alone.push_back(ReadOneShotAndResumed(documents.back()));
        ASSERT_GT(alone.back().stops, 10) << seed;
    }

    std::vector<StopResumeComparison> seen(kThreads * kRounds);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                seen[t * kRounds + round] = ReadOneShotAndResumed(documents[t % documents.size()]);
            }
        });
    }
    for (std::thread &thread : threads) thread.join();

    for (int t = 0; t < kThreads; ++t) {
        const StopResumeComparison &expected = alone[t % documents.size()];
        for (int round = 0; round < kRounds; ++round) {
            SCOPED_TRACE(testing::Message() << "thread " << t << ", round " << round);
            const StopResumeComparison &got = seen[t * kRounds + round];
            EXPECT_EQ(got.stops, expected.stops);
            EXPECT_EQ(got.oneShot, expected.oneShot);
            EXPECT_EQ(got.resumed, expected.resumed);
        }
    }
}

}  // namespace
}  // namespace mwp1::test
