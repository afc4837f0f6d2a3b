#include "host/source/stop_request.h"

#include <atomic>

namespace mwp1::host {
namespace {

// -1: no request; otherwise the signal number of the first (0 for none). A lock-free atomic, so
// that a signal handler may store into it.
std::atomic<int> requested{-1};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler sets the stop request");

}  // namespace

void RequestStop(int signalNumber) {
    int none = -1;
    requested.compare_exchange_strong(none, signalNumber < 0 ? 0 : signalNumber);
}

bool StopRequested() { return requested.load(std::memory_order_relaxed) >= 0; }

int StopSignal() {
    const int signal = requested.load();
    return signal < 0 ? 0 : signal;
}

}  // namespace mwp1::host
