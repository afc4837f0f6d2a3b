// The benchmark's host: a HostFile over bytes in memory and output routines that do nothing.
//
// Leaves out: everything a real host does with what it is told. The routines live in their own
// file so that the compiler, seeing only their addresses, cannot inline or drop the calls that
// the filter and the limit loop make through their tables. The file object never logs and
// never misbehaves; reads are one memcpy.
#pragma once

#include <cstdint>

#include "mwp1/filter_abi.h"

namespace mwp1::bench {

struct MemoryFile {
    HostFile ops;  // first, so that the filter's HostFile* is this object
    const uint8_t *data;
    uint64_t size;
    uint64_t position;
};

void InitMemoryFile(MemoryFile *file, const uint8_t *data, uint64_t size);

// The do-nothing routine every text byte reaches (OutChar in the filter, the text entries of the
// limit loop's table, every byte of the strict limit) and the one every other byte of the limit
// loop reaches. OutChar adds its byte to charSum and does nothing else.
extern uint64_t charSum;
extern const VwOutCharFn kNullChar;
extern const VwOutCharFn kNullCode;

// Registers a do-nothing routine with the right signature for every selector the filter calls;
// OutBreak answers 0 (go on), so one VwStreamRead reads a whole document.
void RegisterNullRoutines(VwSetSoRtnFn setSoRtn, FilterProc *instance);

// The same routines, counting the calls that reach them, for the untimed check that a document
// exercises the paths it is meant to.
struct CallCounts {
    uint64_t chars, specials, formats, tabStops, breaks, fonts, heights, spacings, subdocs, others;
    uint64_t Total() const {
        return chars + specials + formats + tabStops + breaks + fonts + heights + spacings +
               subdocs + others;
    }
};
void RegisterCountingRoutines(VwSetSoRtnFn setSoRtn, FilterProc *instance);  // user word 1:
                                                                             // a CallCounts*

}  // namespace mwp1::bench
