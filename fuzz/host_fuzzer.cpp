// libFuzzer entry point of one host target (host_targets.h), named at build time: one program
// per target, so that each keeps its own corpus and its own coverage.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/host_targets.h"

#ifndef MWP1_HOST_TARGET
#error "MWP1_HOST_TARGET names the target this program fuzzes"
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const mwp1::fuzz::HostTarget *const target = [] {
        const mwp1::fuzz::HostTarget *t = mwp1::fuzz::FindHostTarget(MWP1_HOST_TARGET);
        if (t == nullptr) {
            std::fprintf(stderr, "no host target %s\n", MWP1_HOST_TARGET);
            std::abort();
        }
        return t;
    }();
    target->run(data, size);
    return 0;
}
