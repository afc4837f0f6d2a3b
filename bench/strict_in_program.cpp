// The strict limit loop as the benchmark program's own code (bench/limit_loop.h).
#include "bench/limit_loop.h"

uint64_t StrictLimitReadInProgram(HostFile *file, uint32_t bufferSize) {
    return mwp1::bench::StrictLoop(file, bufferSize);
}
