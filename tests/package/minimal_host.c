/* The smallest host of the filter, for the package test: it includes only the installed
 * <mwp1/filter_abi.h>, links libmwp1filter (pkg-config --cflags --libs mwp1filter, or the CMake
 * target mwp1::filter), calls the exported Vw entries by name, and prints the format name and
 * the document's characters, a line per paragraph. Bytes above 0x7F are Mac Roman; this host
 * prints '?' for them where a real host maps them.
 *   minimal_host DOCUMENT */
#include <stdio.h>

#include <mwp1/filter_abi.h>

/* The installed header states its version for the preprocessor (0 here if it did not). */
#if MWP1_FILTER_VERSION_NUMBER < 10000
#error "this host needs the filter's header of version 1.0.0 or later"
#endif

typedef struct {
    HostFile base; /* first: the filter calls the entries with the object itself */
    FILE *stream;
} StdioFile;

static FILE *StreamOf(HostFile *self) { return ((StdioFile *)self)->stream; }

static int32_t MWP1_CDECL Unused(HostFile *self) {
    (void)self;
    return 0;
}
static int32_t MWP1_CDECL Read(HostFile *self, void *buffer, uint32_t count, uint32_t *delivered) {
    *delivered = (uint32_t)fread(buffer, 1, count, StreamOf(self));
    return ferror(StreamOf(self)) ? 1 : 0;
}
static int32_t MWP1_CDECL Seek(HostFile *self, uint32_t origin, uint32_t position) {
    (void)origin; /* always 0: from the start */
    return fseek(StreamOf(self), (long)position, SEEK_SET) == 0 ? 0 : 1;
}
static int32_t MWP1_CDECL Tell(HostFile *self, uint32_t *position) {
    const long at = ftell(StreamOf(self));
    *position = at < 0 ? 0 : (uint32_t)at;
    return 0;
}
static int32_t MWP1_CDECL Query(HostFile *self, uint32_t code, uint32_t argument) {
    (void)self, (void)code, (void)argument;
    return 1; /* use the 32-bit seek and tell */
}
static int32_t MWP1_CDECL Seek64(HostFile *self, uint32_t origin, uint32_t low, uint32_t high) {
    (void)high;
    return Seek(self, origin, low);
}
static int32_t MWP1_CDECL Tell64(HostFile *self, uint64_t *position) {
    uint32_t at = 0;
    Tell(self, &at);
    *position = at;
    return 0;
}

static void MWP1_CDECL OutChar(uint32_t code, VwUser user1, VwUser user2) {
    (void)user1, (void)user2;
    putchar(code < 0x80 ? (int)code : '?');
}
static void MWP1_CDECL OutSpecial(uint32_t code, VwUser user1, VwUser user2) {
    (void)user1, (void)user2;
    if (code == VW_SPECIAL_TAB) putchar('\t');
    if (code == VW_SPECIAL_HARD_SPACE) putchar(' ');
}
static int16_t MWP1_CDECL OutBreak(uint32_t type, uint32_t zero, VwUser user1, VwUser user2) {
    (void)zero, (void)user1, (void)user2;
    if (type == VW_BREAK_PARAGRAPH) putchar('\n');
    return 0; /* go on */
}

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: minimal_host DOCUMENT\n");
        return 2;
    }
    StdioFile file = {{Unused, Read, Unused, Seek, Tell, Query, Unused, Seek64, Tell64}, NULL};
    file.stream = fopen(argv[1], "rb");
    if (!file.stream) {
        perror(argv[1]);
        return 1;
    }
    FilterProc *instance = VwAllocProc();
    BufferedInput *input = NULL;
    HostFileInfo info = {0};
    VwSetUser(0, 0, instance);
    VwLocalUp(&file.base, &input, instance);
    VwSetSoRtn(VW_SO_CHAR, (VwProc)OutChar, instance);
    VwSetSoRtn(VW_SO_SPECIAL, (VwProc)OutSpecial, instance);
    VwSetSoRtn(VW_SO_BREAK, (VwProc)OutBreak, instance);
    VwStreamOpen(input, 0, 0, &info, instance);
    printf("%s\n", info.formatName);
    VwStreamSection(input, instance);
    while (VwStreamRead(input, instance) != -1) {}
    HostFile *released = NULL;
    VwLocalDown(input, &released, instance);
    VwFreeProc(instance);
    fclose(file.stream);
    return 0;
}
