/* Counting wrappers around the C library's allocator, so the benchmark can show how many
 * allocations a read makes (the filter's process heap is malloc here).
 *
 * Assumes glibc, which exports its allocator as __libc_malloc and friends; the program's own
 * malloc, calloc and realloc take precedence over the C library's for every module of the
 * process, the filter library included. Memory from the C library's other entries
 * (posix_memalign, ...) comes from the same allocator, so the free below releases it too.
 * Elsewhere, and in builds with sanitizers, nothing is replaced and the count is unknown. */
#include <stddef.h>
#include <stdint.h> /* defines __GLIBC__ on glibc */

#if defined(__GLIBC__) && !defined(MWP1_BENCH_NO_ALLOC_COUNT)

extern void *__libc_malloc(size_t size);
extern void *__libc_calloc(size_t count, size_t size);
extern void *__libc_realloc(void *block, size_t size);
extern void __libc_free(void *block);

static int64_t allocations;

/* Visible to the dynamic linker despite the build's hidden default: that is what makes the C
 * library and the filter library bind to them. */
#define MWP1_BENCH_EXPORT __attribute__((visibility("default")))

MWP1_BENCH_EXPORT void *malloc(size_t size) {
    ++allocations;
    return __libc_malloc(size);
}
MWP1_BENCH_EXPORT void *calloc(size_t count, size_t size) {
    ++allocations;
    return __libc_calloc(count, size);
}
MWP1_BENCH_EXPORT void *realloc(void *block, size_t size) {
    ++allocations;
    return __libc_realloc(block, size);
}
MWP1_BENCH_EXPORT void free(void *block) { __libc_free(block); }

int64_t Mwp1BenchAllocationCount(void) { return allocations; }

#else

int64_t Mwp1BenchAllocationCount(void) { return -1; }

#endif
