// What the benchmark knows about its own process's memory (Linux; elsewhere every figure is
// reported as unknown).
//
// Allocation counting replaces malloc, calloc and realloc in the benchmark program with
// counting wrappers around the C library's own allocator (glibc only), so the filter's calls
// to the process heap are counted too; builds with sanitizers, which bring their own allocator,
// leave it out.
#pragma once

#include <cstdint>

namespace mwp1::bench {

constexpr int64_t kUnknown = -1;

int64_t PeakResidentKiB();  // the high-water mark of the resident set (VmHWM)
int64_t ResidentKiB();      // the resident set now (VmRSS)
bool ResetPeakResident();   // start a new high-water mark from the resident set now
int64_t AllocationCount();  // allocation calls so far, or kUnknown when not counted

}  // namespace mwp1::bench
