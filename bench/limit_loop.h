// The limit loop: the cheapest decode a host could see.
//
// It reads the same bytes from the same kind of HostFile, through a buffer of the same size,
// and makes one indirect call per byte through a 256-entry table of routines indexed by the byte
// value, passing the byte and both user words as OutChar receives them. Text bytes reach the
// same do-nothing routine as the filter's OutChar, every other byte value a second one, so the
// branch predictor sees text/code alternation as it does in the filter. It models a decoder
// that does no work at all beyond handing every byte to the host: no state, no code lengths,
// no repositioning, and only the read of each fill (the filter also asks its query and tell,
// two calls per 2 KB). The filter does less than this where it passes codes over unread, and
// more everywhere else.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "mwp1/filter_abi.h"

// Exported from the mwp1limit library (built with hidden visibility, as the filter is).
#define MWP1_LIMIT_API __attribute__((visibility("default")))

namespace mwp1::bench {

struct LimitTable {
    VwOutCharFn routine[256];
    VwUser user1;
    VwUser user2;
};

// Text bytes (0x20..0x7F but 0x2D) to `text`, the others to `code`.
MWP1_LIMIT_API void FillLimitTable(LimitTable *table, VwOutCharFn text, VwOutCharFn code);

}  // namespace mwp1::bench

// Reads `file` to its end `bufferSize` bytes at a time, one call per byte; returns the bytes
// read. Out of line and with C linkage, so that callgrind can count it alone
// (--toggle-collect=Mwp1LimitRead).
extern "C" MWP1_LIMIT_API uint64_t Mwp1LimitRead(HostFile *file, uint32_t bufferSize,
                                                 const mwp1::bench::LimitTable *table);

// The strict limit: the cheapest decode any filter could reach. Each fill is copied into the
// buffer (one HostFile read), then every byte goes to one routine in a loop that does nothing
// else: one indirect call per byte, passing the byte and both user words. The routine is read
// from a volatile variable once per fill, so that the compiler can neither inline nor
// devirtualise the call; it is the same do-nothing OutChar the filter side reaches. Against
// this, the filter's only extra work is telling text from codes and decoding the codes.
namespace mwp1::bench {
MWP1_LIMIT_API extern VwOutCharFn volatile strictRoutine;

// The strict loop itself. Static, so that the library and the program that includes this each
// compile their own copy of it: the benchmark runs it from both (below).
static inline uint64_t StrictLoop(HostFile *file, uint32_t bufferSize) {
    auto *buffer = static_cast<uint8_t *>(std::malloc(bufferSize));
    if (buffer == nullptr) return 0;
    uint64_t total = 0;
    for (;;) {
        uint32_t delivered = 0;
        if (file->read(file, buffer, bufferSize, &delivered) != 0 || delivered == 0) break;
        if (delivered > bufferSize) delivered = bufferSize;
        const VwOutCharFn routine = strictRoutine;
        for (const uint8_t *p = buffer, *end = buffer + delivered; p != end; ++p) {
            routine(*p, 0, 0);
        }
        total += delivered;
    }
    std::free(buffer);
    return total;
}
}  // namespace mwp1::bench
extern "C" MWP1_LIMIT_API uint64_t Mwp1StrictLimitRead(HostFile *file, uint32_t bufferSize);

// The same strict loop compiled into the benchmark program, which holds the do-nothing OutChar:
// its calls do not leave the program, where a filter's calls come from its shared library. On
// some machines a call that far costs more (see bench/CMakeLists.txt); the benchmark prints
// the filter's ratio to this loop too, so that both are seen in one run.
uint64_t StrictLimitReadInProgram(HostFile *file, uint32_t bufferSize);
