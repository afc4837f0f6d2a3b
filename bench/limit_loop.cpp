#include "bench/limit_loop.h"

#include <cstdlib>

namespace mwp1::bench {

VwOutCharFn volatile strictRoutine = nullptr;

void FillLimitTable(LimitTable *table, VwOutCharFn text, VwOutCharFn code) {
    for (int byte = 0; byte < 256; ++byte) {
        const bool isText = byte >= 0x20 && byte <= 0x7F && byte != 0x2D;
        table->routine[byte] = isText ? text : code;
    }
    table->user1 = 0;
    table->user2 = 0;
}

}  // namespace mwp1::bench

extern "C" uint64_t Mwp1LimitRead(HostFile *file, uint32_t bufferSize,
                                  const mwp1::bench::LimitTable *table) {
    // The buffer is allocated per document, as the filter allocates its own in VwLocalUp.
    auto *buffer = static_cast<uint8_t *>(std::malloc(bufferSize));
    if (buffer == nullptr) return 0;
    // The user words are kept in registers, as the cheapest host-visible decode would; the table
    // itself is only known at run time, so every call stays an indirect call through it.
    const VwUser user1 = table->user1;
    const VwUser user2 = table->user2;
    const VwOutCharFn *routine = table->routine;
    uint64_t total = 0;
    for (;;) {
        uint32_t delivered = 0;
        if (file->read(file, buffer, bufferSize, &delivered) != 0 || delivered == 0) break;
        if (delivered > bufferSize) delivered = bufferSize;
        for (const uint8_t *p = buffer, *end = buffer + delivered; p != end; ++p) {
            routine[*p](*p, user1, user2);
        }
        total += delivered;
    }
    std::free(buffer);
    return total;
}

extern "C" uint64_t Mwp1StrictLimitRead(HostFile *file, uint32_t bufferSize) {
    return mwp1::bench::StrictLoop(file, bufferSize);
}
