/* mwp1_call_distance: the same call loop (one indirect call per byte, the byte and two user
 * words, to a routine that does nothing) from the program and from a shared library, to a
 * routine in the program and to one in the library; then copies of the same loop and routine
 * at chosen distances from each other, which tells the distance apart from program against
 * library. Prints ns per call, best of five, three rounds. Not a test: the figures are the
 * machine's (docs/PERFORMANCE.md, the filter against the strict limit). */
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

typedef uint64_t (*CallLoop)(const uint8_t *, uint64_t, CallRoutine volatile *);

static double BestNsPerCall(CallLoop loop, const uint8_t *bytes, uint64_t count,
                            CallRoutine volatile *routine) {
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        const double start = Now();
        loop(bytes, count, routine);
        const double t = Now() - start;
        if (t < best) best = t;
    }
    return best * 1e9 / (double)count;
}

#if defined(__x86_64__) && defined(__linux__)
#include <string.h>
#include <sys/mman.h>

/* The same machine code at chosen distances: copies of the program's loop and of its routine
 * (neither refers to anything by its own address: the loop calls through the pointer it is
 * given) in anonymous pages of one reservation, the routine `distance` bytes after the loop.
 * So the distance is measured apart from where the code came from (program or library). */
enum { kCodeCopy = 512, kPage = 4096 };

/* Code and data addresses are the same kind on this target; memcpy keeps ISO C content. */
static const void *CodeAddress(const void *function, size_t size) {
    const void *p;
    memcpy(&p, function, size);
    return p;
}

static int PlaceCopy(uint8_t *at, const void *code, size_t size) {
    if (mprotect(at, kPage, PROT_READ | PROT_WRITE) != 0) return 0;
    memcpy(at, code, size);
    __builtin___clear_cache((char *)at, (char *)at + size);
    return mprotect(at, kPage, PROT_READ | PROT_EXEC) == 0;
}

static void Distances(const uint8_t *bytes, uint64_t count) {
    static const uint64_t kDistances[] = {
        (uint64_t)4 << 10,   (uint64_t)1 << 20,  (uint64_t)8 << 20,
        (uint64_t)12 << 20,  (uint64_t)16 << 20, (uint64_t)32 << 20,
        (uint64_t)256 << 20, (uint64_t)1 << 30,  (uint64_t)8 << 30,
    };
    const uint64_t span = kDistances[sizeof kDistances / sizeof kDistances[0] - 1] + 2 * kPage;
    uint8_t *base = mmap(NULL, span, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (base == MAP_FAILED) {
        printf("  (no reservation for the copies: %llu bytes)\n", (unsigned long long)span);
        return;
    }
    const uintptr_t a = (uintptr_t)mwp1LibraryRoutine, b = (uintptr_t)ProgramRoutine;
    printf(
        "The same loop and routine copied to chosen distances apart (routine after loop), ns per\n"
        "call (best of 5), three rounds; the program's routine and the library's are %.0f GB\n"
        "apart\n\n",
        (double)(a > b ? a - b : b - a) / (double)(1u << 30));
    const CallLoop original = ProgramCallLoop;
    const CallRoutine routine = ProgramRoutine;
    if (!PlaceCopy(base, CodeAddress(&original, sizeof original), kCodeCopy)) {
        printf("  (the copies cannot be made executable here)\n");
        munmap(base, span);
        return;
    }
    CallLoop loop;
    memcpy(&loop, &base, sizeof loop);
    printf("  %-14s", "distance");
    for (size_t d = 0; d < sizeof kDistances / sizeof kDistances[0]; ++d) {
        const uint64_t v = kDistances[d];
        char label[16];
        snprintf(label, sizeof label,
                 v >= (1u << 30)   ? "%llu GB"
                 : v >= (1u << 20) ? "%llu MB"
                                   : "%llu KB",
                 (unsigned long long)(v >= (1u << 30)   ? v >> 30
                                      : v >= (1u << 20) ? v >> 20
                                                        : v >> 10));
        printf(" %7s", label);
    }
    printf("\n");
    for (int round = 0; round < 3; ++round) {
        printf("  %-14s", "copy -> copy");
        for (size_t d = 0; d < sizeof kDistances / sizeof kDistances[0]; ++d) {
            uint8_t *at = base + kDistances[d];
            if (!PlaceCopy(at, CodeAddress(&routine, sizeof routine), 64)) {
                printf(" %7s", "-");
                continue;
            }
            static CallRoutine volatile copied;
            CallRoutine placed;
            memcpy(&placed, &at, sizeof placed);
            copied = placed;
            printf(" %7.3f", BestNsPerCall(loop, bytes, count, &copied));
            fflush(stdout);
            mprotect(at, kPage, PROT_NONE);
        }
        printf("\n");
    }
    printf("\n");
    munmap(base, span);
}
#else
static void Distances(const uint8_t *bytes, uint64_t count) {
    (void)bytes;
    (void)count;
    printf("(the copies at chosen distances are measured on x86-64 Linux only)\n");
}
#endif

int main(void) {
    enum { kBytes = 1 << 24 };
    uint8_t *bytes = malloc(kBytes);
    if (bytes == NULL) return 1;
    for (uint32_t i = 0; i < kBytes; ++i) bytes[i] = (uint8_t)(i * 7);
    const struct {
        const char *name;
        CallLoop loop;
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
            printf("  %-20s %6.3f\n", cases[k].name,
                   BestNsPerCall(cases[k].loop, bytes, kBytes, cases[k].routine));
        }
        printf("\n");
    }
    Distances(bytes, kBytes);
    free(bytes);
    return 0;
}
