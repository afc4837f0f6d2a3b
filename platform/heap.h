// The process heap, behind one small interface.
//
// On Windows the filter's storage comes from the process heap (HeapAlloc / HeapFree on
// GetProcessHeap()); elsewhere from malloc / free. Tests can make the heap refuse allocations to
// show that every failure path releases what it took and reports the documented null.
#pragma once

#include <cstddef>

namespace mwp1 {

void *HeapAllocate(std::size_t size);  // nullptr when the heap refuses
void HeapRelease(void *block);         // nullptr is accepted and ignored

// Test hook: the next `allowed` allocations succeed, every later one fails, until the hook is
// reset with a negative value (the default: never refuse).
void HeapRefuseAfter(long allowed);

}  // namespace mwp1
