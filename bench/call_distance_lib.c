/* The library side of mwp1_call_distance: a call loop and a do-nothing routine of its own, as a
 * filter library holds its read loop and a host library could hold its routines. */
#include <stdint.h>

#include "bench/call_distance.h"

static void LibraryRoutine(uint32_t c, uintptr_t user1, uintptr_t user2) {
    __asm__ volatile("" ::"r"(c), "r"(user1), "r"(user2));
}

MWP1_CALL_API CallRoutine volatile mwp1LibraryRoutine = LibraryRoutine;

MWP1_CALL_API uint64_t Mwp1LibraryCallLoop(const uint8_t *bytes, uint64_t count,
                                           CallRoutine volatile *routine) {
    const CallRoutine call = *routine;
    for (uint64_t i = 0; i < count; ++i) call(bytes[i], 1, 2);
    return count;
}
