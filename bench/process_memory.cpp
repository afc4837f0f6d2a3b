/*
 * Answers each question about the process's memory afresh from text files under /proc/self,
 * keeping no state; only the allocation count comes from a separately linked C function.
 */
#include "bench/process_memory.h"

#include <cstdio>
#include <cstring>

extern "C" int64_t Mwp1BenchAllocationCount(void);  // alloc_counter.c, or -1 without it

namespace mwp1::bench {
namespace {

int64_t StatusFieldKiB(const char *field) {
    std::FILE *status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) return kUnknown;
    char line[256];
    int64_t value = kUnknown;
    const size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status) != nullptr) {
        // The colon makes the whole name match, not just a prefix: "VmRSS" takes 1234 from "VmRSS:
        // 1234 kB".
        if (std::strncmp(line, field, length) == 0 && line[length] == ':') {
            long long kib = 0;
            if (std::sscanf(line + length + 1, "%lld", &kib) == 1) value = kib;
            break;
        }
    }
    std::fclose(status);
    return value;
}

}  // namespace

int64_t PeakResidentKiB() { return StatusFieldKiB("VmHWM"); }
int64_t ResidentKiB() { return StatusFieldKiB("VmRSS"); }

bool ResetPeakResident() {
    // Writing 5 to clear_refs resets the high-water mark to the present resident set.
    std::FILE *refs = std::fopen("/proc/self/clear_refs", "w");
    if (refs == nullptr) return false;
    const bool written = std::fputs("5", refs) >= 0;
    // Closing comes first so that it happens even after a failed write; the buffered text may
    // reach the kernel only here, so its error can surface here too.
    return std::fclose(refs) == 0 && written;
}

int64_t AllocationCount() { return Mwp1BenchAllocationCount(); }

}  // namespace mwp1::bench
