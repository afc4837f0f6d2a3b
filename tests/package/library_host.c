/*
 * A program built against the installed conversion library alone (mwp1.h, libmwp1.so.1), for
 * the package test. Usage: library_host INPUT OUTDIR [PASSWORD]
 * Writes OUTDIR/out.txt, out.html, out.rtf, out.odt and out.trace, each by another of the
 * library's ways (path or memory in; path, memory or callback out), and checks on the way that
 * the three ways out give the same bytes. Prints the verdict; exits non-zero on any fault.
 */
#include <mwp1/mwp1.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

struct collected {
    char *data;
    size_t size;
};

static int collect(const void *data, size_t size, void *user) {
    struct collected *c = user;
    char *grown = realloc(c->data, c->size + size + 1);
    if (!grown) return 0;
    memcpy(grown + c->size, data, size);
    c->data = grown;
    c->size += size;
    return 1;
}

static int save(const char *path, const void *data, size_t size) {
    FILE *f = fopen(path, "wb");
    if (!f) return 0;
    const int ok = fwrite(data, 1, size, f) == size;
    return fclose(f) == 0 && ok;
}

static char *slurp(const char *path, size_t *size) {
    FILE *f = fopen(path, "rb");
    if (!f) return NULL;
    char *data = NULL;
    size_t n = 0, got;
    char block[4096];
    while ((got = fread(block, 1, sizeof block, f)) > 0) {
        char *grown = realloc(data, n + got);
        if (!grown) break;
        data = grown;
        memcpy(data + n, block, got);
        n += got;
    }
    fclose(f);
    *size = n;
    return data ? data : malloc(1);
}

static int fail(const char *what, int status, const mwp1_result *r) {
    fprintf(stderr, "%s: %s: %s\n", what, mwp1_strerror(status), r->message);
    return 1;
}

int main(int argc, char **argv) {
    if (argc < 3) return 2;
    const char *input = argv[1];
    char path[4096];
    mwp1_options options;
    mwp1_options_init(&options);
    options.password = argc > 3 ? argv[3] : NULL;
    const char *base = strrchr(input, '/') ? strrchr(input, '/') + 1 : input;
    mwp1_result r;
    if (mwp1_version() / 10000 != MWP1_VERSION_MAJOR) return 3;

    mwp1_identification id;
    int status = mwp1_identify_path(input, options.password, &id);
    if (status != MWP1_OK) return fail("identify", status, &r);
    printf("%s (%d)\n", id.verdict, id.score);

    /* Text: to a path, to memory and to a callback, all the same bytes. */
    snprintf(path, sizeof path, "%s/out.txt", argv[2]);
    status = mwp1_convert_path_to_path(input, MWP1_FORMAT_TEXT, path, &options, &r);
    if (status != MWP1_OK) return fail("text to a path", status, &r);
    void *memory = NULL;
    size_t memorySize = 0;
    status =
        mwp1_convert_path_to_memory(input, MWP1_FORMAT_TEXT, &memory, &memorySize, &options, &r);
    if (status != MWP1_OK) return fail("text to memory", status, &r);
    struct collected called = {NULL, 0};
    status = mwp1_convert_path_to_callback(input, MWP1_FORMAT_TEXT, collect, &called, &options, &r);
    if (status != MWP1_OK) return fail("text to a callback", status, &r);
    size_t fileSize;
    char *file = slurp(path, &fileSize);
    if (!file || fileSize != memorySize || called.size != memorySize ||
        memcmp(file, memory, memorySize) != 0 || memcmp(called.data, memory, memorySize) != 0) {
        fprintf(stderr, "the three ways out differ\n");
        return 1;
    }
    free(file);
    mwp1_free(memory);
    free(called.data);

    /* The others from memory (with the input's name as the title, as the command gives it). */
    size_t inputSize;
    char *bytes = slurp(input, &inputSize);
    if (!bytes) return 1;
    options.title = base;
    static const struct {
        int format;
        const char *name;
    } kinds[] = {{MWP1_FORMAT_HTML, "html"},
                 {MWP1_FORMAT_RTF, "rtf"},
                 {MWP1_FORMAT_ODT, "odt"},
                 {MWP1_FORMAT_TRACE, "trace"}};
    for (size_t i = 0; i < sizeof kinds / sizeof kinds[0]; ++i) {
        if (!mwp1_has_format(kinds[i].format)) continue;
        snprintf(path, sizeof path, "%s/out.%s", argv[2], kinds[i].name);
        if (i % 2 == 0) {
            status =
                mwp1_convert_memory_to_path(bytes, inputSize, kinds[i].format, path, &options, &r);
        } else {
            memory = NULL;
            status = mwp1_convert_memory_to_memory(bytes, inputSize, kinds[i].format, &memory,
                                                   &memorySize, &options, &r);
            if (status == MWP1_OK && !save(path, memory, memorySize)) return 1;
            mwp1_free(memory);
        }
        if (status != MWP1_OK) return fail(kinds[i].name, status, &r);
    }
    free(bytes);
    return 0;
}
