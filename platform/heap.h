// The process heap, behind one small interface.
//
// On Windows the filter's storage comes from the process heap (HeapAlloc / HeapFree on
// GetProcessHeap()); elsewhere from malloc / free. The filter's test build (MWP1_HEAP_TEST_HOOK,
// the static archive that the tests and fuzz targets link) can make the heap refuse allocations,
// to show that every failure path releases what it took and reports the documented null. The
// shipped library is built without that hook: it holds no counter that instances would share.
#pragma once

#include <cstddef>

namespace mwp1 {

void *HeapAllocate(std::size_t size);  // nullptr when the heap refuses
void HeapRelease(void *block);         // nullptr is accepted and ignored

#if defined(MWP1_HEAP_TEST_HOOK)
// Test hook: the next `allowed` allocations succeed, every later one fails, until the hook is
// reset with a negative value (the default: never refuse).
void HeapRefuseAfter(long allowed);
#endif

}  // namespace mwp1
