/*
 * mwp1: the conversion library. Identifies Mac WordPerfect 1.0 documents (in a Mac wrapper or
 * not, locked or not) and converts them to plain text, HTML, RTF, OpenDocument text or a trace
 * of the filter's calls, from a path or from memory, to a path, to memory or to a callback.
 *
 * The library loads the filter module (libmwp1filter.so.1, mwp1filter.dll) the way the mwp1
 * command does: the path in the environment value MWP1_FILTER when it is set, otherwise the
 * folder of this library, its parent folder and the library folder of the installed tree. The
 * module is loaded once, on the first call that needs it, and kept.
 *
 * Threads: every function may be called from any thread. Separate conversions and
 * identifications may run on separate threads at once; the first load of the filter is
 * serialized inside the library. A callback runs on the thread of the call that was given it.
 *
 * Errors: every function returns an mwp1_status; mwp1_strerror names it. Where a result
 * structure is given, its `message` holds one line about this call (the file's name is not in
 * it). No C++ exception leaves the library.
 */
#ifndef MWP1_MWP1_H
#define MWP1_MWP1_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(MWP1_BUILDING_LIBRARY)
#if defined(_WIN32)
#define MWP1_API __declspec(dllexport)
#else
#define MWP1_API __attribute__((visibility("default")))
#endif
#else
#define MWP1_API
#endif

/* The version of this header; mwp1_version() gives the library's. A library of the same major
 * version serves any program built with this header. */
#define MWP1_VERSION_MAJOR 1
#define MWP1_VERSION_MINOR 1
#define MWP1_VERSION_PATCH 0
#define MWP1_VERSION_NUMBER \
    (MWP1_VERSION_MAJOR * 10000 + MWP1_VERSION_MINOR * 100 + MWP1_VERSION_PATCH)

/* The library's version number (as MWP1_VERSION_NUMBER) and its text ("1.0.0"). */
MWP1_API int mwp1_version(void);
MWP1_API const char *mwp1_version_string(void);

typedef enum mwp1_status {
    MWP1_OK = 0,
    MWP1_ERROR_ARGUMENT = 1,     /* a null pointer, an unknown format, a bad size */
    MWP1_ERROR_NO_FILTER = 2,    /* the filter module cannot be found or loaded */
    MWP1_ERROR_OPEN = 3,         /* the input cannot be opened or read */
    MWP1_ERROR_NOT_DOCUMENT = 4, /* not a Mac WordPerfect 1.0 document (convert with force) */
    MWP1_ERROR_REFUSED = 5,      /* nothing to convert: an empty file, an AppleDouble header */
    MWP1_ERROR_LOCKED = 6,       /* locked with a password, and none was given */
    MWP1_ERROR_PASSWORD = 7,     /* the password given does not open the document */
    MWP1_DAMAGED = 8,            /* damaged: what came before the damage was written */
    MWP1_ERROR_OUTPUT = 9,       /* the output cannot be written */
    MWP1_ERROR_UNSUPPORTED = 10, /* this build cannot write the format (OpenDocument) */
    MWP1_CANCELLED = 11,         /* the progress callback cancelled it; the output is unfinished */
    MWP1_ERROR_MEMORY = 12,      /* out of memory */
    MWP1_ERROR_FAILED = 13       /* the conversion could not be run */
} mwp1_status;

/* One line naming `status` ("damaged document"); never null, static. */
MWP1_API const char *mwp1_strerror(int status);

typedef enum mwp1_format {
    MWP1_FORMAT_TEXT = 0,
    MWP1_FORMAT_HTML = 1,
    MWP1_FORMAT_RTF = 2,
    MWP1_FORMAT_ODT = 3,
    MWP1_FORMAT_TRACE = 4
} mwp1_format;

/* Non-zero when this build writes `format` (OpenDocument needs the zip writer). */
MWP1_API int mwp1_has_format(int format);

typedef enum mwp1_wrapper {
    MWP1_WRAPPER_NONE = 0,
    MWP1_WRAPPER_MACBINARY = 1,
    MWP1_WRAPPER_BINHEX = 2,
    MWP1_WRAPPER_APPLESINGLE = 3,
    MWP1_WRAPPER_APPLEDOUBLE = 4
} mwp1_wrapper;

/* ---- Results ----------------------------------------------------------------------------- */

/* Up to this many reasons are kept in an identification (the bid gives fewer). */
#define MWP1_MAX_REASONS 16

typedef struct mwp1_mac_info {
    int present;    /* the wrapper or an AppleDouble header file gave Mac information */
    char name[256]; /* the Mac file name, in UTF-8 */
    char type[16];  /* the four-character type and creator, in UTF-8 */
    char creator[16];
    char created[32]; /* "YYYY-MM-DDTHH:MM:SS", or "" */
    char modified[32];
} mwp1_mac_info;

typedef struct mwp1_identification {
    int is_document;   /* judged a Mac WordPerfect 1.0 document */
    int score;         /* 0..100 */
    char verdict[256]; /* one line, as `mwp1 identify` gives it */
    int reason_count;
    char reasons[MWP1_MAX_REASONS][256];
    int wrapper;          /* mwp1_wrapper */
    int locked;           /* locked with a password */
    char unlocked_by[64]; /* locked: "the password given", "a recovered password", or "" */
    mwp1_mac_info mac;
} mwp1_identification;

typedef struct mwp1_result {
    int status;            /* mwp1_status, as returned */
    char message[512];     /* "" when complete; otherwise one line, without the file's name */
    char damage_in[32];    /* MWP1_DAMAGED: "document" or the wrapper's name */
    int64_t damage_offset; /* MWP1_DAMAGED: offset in the input, or -1 when not known */
} mwp1_result;

/* ---- Options ----------------------------------------------------------------------------- */

/* Called often while a conversion runs, on its thread; keep it cheap. `bytes_read` of `size`
 * bytes of the document have been read (both are the size while the output is made after the
 * reading, as an OpenDocument package is). Return non-zero to go on, 0 to cancel
 * (MWP1_CANCELLED). */
typedef int (*mwp1_progress_fn)(uint64_t bytes_read, uint64_t size, void *user);

/* Receives the output in pieces, in order. Return non-zero when written, 0 on failure
 * (the conversion ends with MWP1_ERROR_OUTPUT). */
typedef int (*mwp1_write_fn)(const void *data, size_t size, void *user);

typedef struct mwp1_options {
    size_t struct_size;   /* sizeof(mwp1_options): set by mwp1_options_init */
    int force;            /* convert what the bid judges not this format, and empty files */
    const char *password; /* of a locked document, in UTF-8; null when none */
    int stop_at_breaks;   /* resume at every paragraph break from a checkpoint */
    int compression;      /* OpenDocument's deflate level: -1 the library's own (6), or
                               zlib's 1 (fastest) to 9 (smallest); else MWP1_ERROR_ARGUMENT */
    const char *title;    /* the document's title (HTML, RTF, ODT); null: from the input's
                               path, "Document" (HTML) or none for memory */
    mwp1_progress_fn progress;
    void *progress_user;
} mwp1_options;

/* Fills `options` with the defaults: nothing forced, no password, compression -1. */
MWP1_API void mwp1_options_init(mwp1_options *options);

/* ---- Identifying ------------------------------------------------------------------------- */

/* Identifies the file at `path` (or the `size` bytes at `data`). `password` (may be null)
 * judges a locked document by its unlocked bytes. MWP1_OK when `result` was filled in, whatever
 * the verdict; MWP1_ERROR_OPEN when the file cannot be read. */
MWP1_API int mwp1_identify_path(const char *path, const char *password,
                                mwp1_identification *result);
MWP1_API int mwp1_identify_memory(const void *data, size_t size, const char *password,
                                  mwp1_identification *result);

/* ---- Converting -------------------------------------------------------------------------- */

/* Converts the file at `input_path` (or the `input_size` bytes at `input`) to `format` and
 * writes it: to the file `output_path` (replaced only when the conversion wrote something), to
 * `write` (called with pieces of the output), or into a buffer that the library allocates
 * (*output and *output_size; release it with mwp1_free, also on failure). `options` may be null
 * for the defaults; `result` may be null. Whatever was converted before a damaged code is
 * written, and MWP1_DAMAGED is returned with the damage's place in `result`. */
MWP1_API int mwp1_convert_path_to_path(const char *input_path, int format, const char *output_path,
                                       const mwp1_options *options, mwp1_result *result);
MWP1_API int mwp1_convert_path_to_memory(const char *input_path, int format, void **output,
                                         size_t *output_size, const mwp1_options *options,
                                         mwp1_result *result);
MWP1_API int mwp1_convert_path_to_callback(const char *input_path, int format, mwp1_write_fn write,
                                           void *write_user, const mwp1_options *options,
                                           mwp1_result *result);
MWP1_API int mwp1_convert_memory_to_path(const void *input, size_t input_size, int format,
                                         const char *output_path, const mwp1_options *options,
                                         mwp1_result *result);
MWP1_API int mwp1_convert_memory_to_memory(const void *input, size_t input_size, int format,
                                           void **output, size_t *output_size,
                                           const mwp1_options *options, mwp1_result *result);
MWP1_API int mwp1_convert_memory_to_callback(const void *input, size_t input_size, int format,
                                             mwp1_write_fn write, void *write_user,
                                             const mwp1_options *options, mwp1_result *result);

/* Releases a buffer from mwp1_convert_*_to_memory; null is allowed. */
MWP1_API void mwp1_free(void *buffer);

#ifdef __cplusplus
}
#endif

#endif /* MWP1_MWP1_H */
