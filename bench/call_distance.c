/* mwp1_call_distance: the same call loop (one indirect call per byte, the byte and two user
 * words, to a routine that does nothing) from the program and from a shared library, to a
 * routine in the program and to one in the library. Prints ns per call, best of five, three
 * rounds. Not a test: the figures are the machine's (README, Performance). */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include "bench/call_distance.h"

static void ProgramRoutine(uint32_t c, uintptr_t user1, uintptr_t user2) {
    __asm__ volatile("" ::"r"(c), "r"(user1), "r"(user2));
}
static CallRoutine volatile programRoutine = ProgramRoutine;

__attribute__((noinline)) static uint64_t ProgramCallLoop(const uint8_t *bytes, uint64_t count,
                                                          CallRoutine volatile *routine) {
    const CallRoutine call = *routine;
    for (uint64_t i = 0; i < count; ++i) call(bytes[i], 1, 2);
    return count;
}

static double Now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

int main(void) {
    enum { kBytes = 1 << 24 };
    uint8_t *bytes = malloc(kBytes);
    if (bytes == NULL) return 1;
    for (uint32_t i = 0; i < kBytes; ++i) bytes[i] = (uint8_t)(i * 7);
    const struct {
        const char *name;
        uint64_t (*loop)(const uint8_t *, uint64_t, CallRoutine volatile *);
        CallRoutine volatile *routine;
    } cases[] = {
        {"program -> program", ProgramCallLoop, &programRoutine},
        {"library -> program", Mwp1LibraryCallLoop, &programRoutine},
        {"library -> library", Mwp1LibraryCallLoop, &mwp1LibraryRoutine},
        {"program -> library", ProgramCallLoop, &mwp1LibraryRoutine},
    };
    printf("One indirect call per byte, loop -> routine, ns per call (best of 5), three rounds;\n"
           "the program's routine at 0x%llx, the library's at 0x%llx\n\n",
           (unsigned long long)(uintptr_t)ProgramRoutine,
           (unsigned long long)(uintptr_t)mwp1LibraryRoutine);
    for (int round = 0; round < 3; ++round) {
        for (size_t k = 0; k < sizeof cases / sizeof cases[0]; ++k) {
            double best = 1e9;
            for (int i = 0; i < 5; ++i) {
                const double start = Now();
                cases[k].loop(bytes, kBytes, cases[k].routine);
                const double t = Now() - start;
                if (t < best) best = t;
            }
            printf("  %-20s %6.3f\n", cases[k].name, best * 1e9 / kBytes);
        }
        printf("\n");
    }
    free(bytes);
    return 0;
}
