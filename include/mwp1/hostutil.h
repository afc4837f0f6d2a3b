/*
 * Stand-in for the conversion host's utility library: global options.
 *
 * The filter asks one option, 111 (the read-buffer size in kilobytes), once per bound document.
 * A real host's utility library takes this library's place; hosts that embed this stand-in set
 * the option with UTSetGlobalOption. The stand-in keeps no option but 111, is safe to read from
 * several threads at once, and reads no file or environment variable.
 */
#ifndef MWP1_HOSTUTIL_H
#define MWP1_HOSTUTIL_H

#include <stdint.h>

#include "mwp1/filter_abi.h" /* MWP1_CDECL */

#ifdef __cplusplus
extern "C" {
#endif

#if defined(MWP1_BUILDING_HOSTUTIL)
#if defined(_WIN32)
#define MWP1_HOSTUTIL_API __declspec(dllexport)
#else
#define MWP1_HOSTUTIL_API __attribute__((visibility("default")))
#endif
#else
#define MWP1_HOSTUTIL_API
#endif

#define UT_OPTION_READ_BUFFER_KB 111u

/* Copy the value of `option` into `area` (at most `size` bytes) and return 0; return non-zero
 * when the option has no value (never set, or not option 111) or `area` cannot hold 4 bytes.
 * Option 111's value is one 32-bit kilobyte count. */
MWP1_HOSTUTIL_API int32_t MWP1_CDECL UTGetGlobalOption(uint32_t option, void *area, uint32_t size);

/* Set option 111 to `kilobytes`; returns 0, or non-zero for any other option. */
MWP1_HOSTUTIL_API int32_t MWP1_CDECL UTSetGlobalOption(uint32_t option, uint32_t kilobytes);

/* Forget option 111's value, so that UTGetGlobalOption answers "no value" again. */
MWP1_HOSTUTIL_API void MWP1_CDECL UTClearGlobalOption(uint32_t option);

#ifdef __cplusplus
}
#endif

#endif /* MWP1_HOSTUTIL_H */
