// Process heap stand-in; see heap.h.
#include "platform/heap.h"

#include <atomic>

#if defined(_WIN32)
#include <windows.h>
#else
#include <cstdlib>
#endif

namespace mwp1 {
namespace {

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

void HeapRefuseAfter(long allowed) { g_allocationsAllowed.store(allowed); }

}  // namespace mwp1
