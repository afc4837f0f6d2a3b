// Process heap stand-in; see heap.h.
#include "platform/heap.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <cstdlib>
#endif

#if defined(MWP1_HEAP_TEST_HOOK)
#include <atomic>
#endif

namespace mwp1 {
namespace {

#if defined(MWP1_HEAP_TEST_HOOK)
// Allocations left before the heap refuses; negative means never refuse. Only tests set it.
std::atomic<long> g_allocationsAllowed{-1};

bool HeapRefuses() {
    long allowed = g_allocationsAllowed.load(std::memory_order_relaxed);
    while (allowed >= 0) {
        if (allowed == 0) {
            return true;
        }
        if (g_allocationsAllowed.compare_exchange_weak(allowed, allowed - 1)) {
            return false;
        }
    }
    return false;
}
#else
// The shipped library: only the heap itself refuses.
constexpr bool HeapRefuses() { return false; }
#endif

}  // namespace

void *HeapAllocate(std::size_t size) {
    if (HeapRefuses()) {
        return nullptr;
    }
#if defined(_WIN32)
    return ::HeapAlloc(::GetProcessHeap(), 0, size);
#else
    return std::malloc(size);
#endif
}

void HeapRelease(void *block) {
    if (block == nullptr) {
        return;
    }
#if defined(_WIN32)
    ::HeapFree(::GetProcessHeap(), 0, block);
#else
    std::free(block);
#endif
}

#if defined(MWP1_HEAP_TEST_HOOK)
void HeapRefuseAfter(long allowed) { g_allocationsAllowed.store(allowed); }
#endif

}  // namespace mwp1
