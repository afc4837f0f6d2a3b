/* mwp1_call_distance: what one indirect call costs by where its loop and its routine are, the
 * program or a shared library. A filter's calls to a host's routines go from its library to the
 * program; the strict limit of mwp1_bench is built as a library for that reason. */
#pragma once

#include <stdint.h>

#define MWP1_CALL_API __attribute__((visibility("default")))

typedef void (*CallRoutine)(uint32_t c, uintptr_t user1, uintptr_t user2);

#ifdef __cplusplus
extern "C" {
#endif
/* Calls `*routine` once per byte, passing it and two user words, as OutChar is called. */
MWP1_CALL_API uint64_t Mwp1LibraryCallLoop(const uint8_t *bytes, uint64_t count,
                                           CallRoutine volatile *routine);
/* A do-nothing routine inside the library. */
MWP1_CALL_API extern CallRoutine volatile mwp1LibraryRoutine;
#ifdef __cplusplus
}
#endif
