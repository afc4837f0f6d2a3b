// libFuzzer entry point: every input is one run of the harness (see harness.h).
#include <cstddef>
#include <cstdint>

#include "fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    mwp1::fuzz::RunOneInput(data, size);
    return 0;
}
