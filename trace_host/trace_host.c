/*
 * mwp1_trace_host: a small conversion host in plain C that loads the filter library at run time
 * (LoadLibrary and GetProcAddress on Windows, dlopen and dlsym elsewhere), fetches the routine
 * table with VwGetRtns and drives documents end to end through the table alone, printing one
 * line per call the filter makes on it.
 *
 *   mwp1_trace_host [--filter LIBRARY] [--buffer-kb N] DOCUMENT...
 *
 * It proves two things: that a C host can use include/mwp1/filter_abi.h as it stands, and that
 * the filter behaves the same on every target. The trace holds no address and no build date, so
 * the output of a Windows build run under wine, of the 32-bit Linux build and of the 64-bit
 * Linux build can be compared byte for byte.
 *
 * Each document is read twice:
 *   - "pass whole": one instance; the break routine never asks to stop; the file answers the
 *     filter's query with "use the 32-bit seek and tell".
 *   - "pass stopped": the break routine asks to stop at every paragraph break; after each stop
 *     the host takes a checkpoint (VwStreamTell, VwGetData), releases the instance, and resumes
 *     in a fresh one (VwSetData, VwStreamSeek); the file answers "use the 64-bit seek and tell",
 *     so positions cross the interface split into two 32-bit halves.
 * Lines are "<call> <arguments>", numbers in decimal, names quoted with C escapes; calls on the
 * host file are prefixed "file.".
 *
 * Checks that end the run with status 1: user words that differ from those the host set, table
 * entries that differ from the exported names, a 16-bit argument (version, information code,
 * selector) whose slot's upper half the filter reads, a checkpoint block of another size than
 * VwGetInfo(1), an instance or input the filter could not allocate, and a document that does not
 * end within a bound on the number of reads.
 *
 * Leaves out: rendering (the reference host does that), files larger than 4 GB, threads.
 */
#include <errno.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "mwp1/filter_abi.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#define MWP1_DEFAULT_FILTER "mwp1filter.dll"
#else
#include <dlfcn.h>
#define MWP1_DEFAULT_FILTER "libmwp1filter.so"
#endif

/* A document whose reads do not end after this many VwStreamRead calls is a runaway. */
#define MAX_READS 1000000L
/* The checkpoint block must fit, with a byte to spare that shows VwGetData keeps to its size. */
#define MAX_BLOCK 4096

/* ---- Output and failures --------------------------------------------------------------------- */

static int g_failed;

static void Line(const char *format, ...) {
    va_list args;
    va_start(args, format);
    vprintf(format, args);
    va_end(args);
    putchar('\n');
}

static void Fail(const char *format, ...) {
    va_list args;
    fputs("mwp1_trace_host: ", stderr);
    va_start(args, format);
    vfprintf(stderr, format, args);
    va_end(args);
    fputc('\n', stderr);
    g_failed = 1;
}

static void PrintQuoted(const char *text) {
    const unsigned char *p = (const unsigned char *)text;
    putchar('"');
    for (; *p != 0; ++p) {
        if (*p == '"' || *p == '\\') {
            printf("\\%c", *p);
        } else if (*p < 0x20 || *p >= 0x7F) {
            printf("\\x%02X", *p);
        } else {
            putchar(*p);
        }
    }
    putchar('"');
}

/* ---- The library --------------------------------------------------------------------------- */

typedef int32_t(MWP1_CDECL *SetOptionFn)(uint32_t option, uint32_t kilobytes);

#if defined(_WIN32)
typedef HMODULE Library;

static Library OpenLibrary(const char *path) {
    /* A path with a directory: the DLLs it imports (mwp1hostutil.dll) are looked for next to it,
     * as a host that keeps its filters in their own folder needs. */
    const int hasDirectory = strchr(path, '\\') != NULL || strchr(path, '/') != NULL;
    return LoadLibraryExA(path, NULL, hasDirectory ? LOAD_WITH_ALTERED_SEARCH_PATH : 0);
}
static VwProc FindExport(Library library, const char *name) {
    return (VwProc)GetProcAddress(library, name);
}
static SetOptionFn FindOptionSetter(Library library) {
    HMODULE utility = GetModuleHandleA("mwp1hostutil.dll");
    (void)library;
    return utility != NULL ? (SetOptionFn)GetProcAddress(utility, "UTSetGlobalOption") : NULL;
}
static void CloseLibrary(Library library) { FreeLibrary(library); }
#else
typedef void *Library;

static Library OpenLibrary(const char *path) { return dlopen(path, RTLD_NOW | RTLD_LOCAL); }
/* dlsym yields a data pointer; POSIX guarantees the conversion to a function pointer. */
static VwProc FindExport(Library library, const char *name) {
    VwProc proc;
    void *symbol = dlsym(library, name);
    memcpy(&proc, &symbol, sizeof proc);
    return proc;
}
static SetOptionFn FindOptionSetter(Library library) {
    /* The filter's own dependency; dlsym on the filter's handle searches it too. */
    SetOptionFn setter;
    void *symbol = dlsym(library, "UTSetGlobalOption");
    memcpy(&setter, &symbol, sizeof setter);
    return setter;
}
static void CloseLibrary(Library library) { dlclose(library); }
#endif

/* The entries that take a 16-bit argument, seen as taking the whole 32-bit slot. A host built
 * by another compiler may leave anything in the slot's upper half; the filter must read only the
 * low half. These views let the host put a pattern there. */
typedef void(MWP1_CDECL *GetRtnsWideFn)(VwProc *table, uint32_t version);
typedef int16_t(MWP1_CDECL *GetInfoWideFn)(void *area, uint32_t code);
typedef void(MWP1_CDECL *SetSoRtnWideFn)(uint32_t selector, VwProc routine, FilterProc *instance);
#define UPPER_HALF_PATTERN 0xA5A50000u

/* The routine table and the entries this host calls, cast to their exact types. */
typedef struct Filter {
    VwProc table[VW_RTN_COUNT];
    VwAllocProcFn allocProc;
    VwFreeProcFn freeProc;
    VwSetUserFn setUser;
    SetSoRtnWideFn setSoRtn; /* always called with the pattern in the upper half */
    VwGetInfoFn getInfo;
    VwGetDataFn getData;
    VwSetDataFn setData;
    VwLocalUpFn localUp;
    VwLocalDownFn localDown;
    VwStreamOpenFn streamOpen;
    VwStreamFn streamSection;
    VwStreamFn streamRead;
    VwStreamFn streamTell;
    VwStreamFn streamSeek;
    uint16_t blockSize;
} Filter;

/* Positions 1..19 and the name each must equal; 16 and 17 are null. */
/* clang-format off */
static const char *const kTableNames[19] = {
    "VwStreamOpen", "VwStreamSection", "VwStreamRead", "VwStreamTell",  "VwStreamSeek",
    "VwGetInfo",    "VwGetData",       "VwSetData",    "VwLocalUp",     "VwLocalDown",
    "VwAllocProc",  "VwFreeProc",      "VwSetUser",    "VwSetSoRtn",    "VwStreamClose",
    NULL,           NULL,              "VwStreamReadRecord", "VwDoSpecial",
};
/* clang-format on */

static int BindFilter(Library library, Filter *f) {
    VwGetRtnsFn getRtns = (VwGetRtnsFn)FindExport(library, "VwGetRtns");
    int position;
    if (getRtns == NULL) {
        Fail("the library exports no VwGetRtns");
        return 0;
    }
    /* Fill with a mark first, to see which positions the filter writes. */
    for (position = 0; position < VW_RTN_COUNT; ++position) {
        f->table[position] = (VwProc)(uintptr_t)0x5A5A5A5Au;
    }
    getRtns(f->table, VW_RTNS_VERSION_FULL);

    printf("table");
    for (position = 0; position < VW_RTN_COUNT; ++position) {
        const VwProc entry = f->table[position];
        printf(" %c", entry == (VwProc)(uintptr_t)0x5A5A5A5Au ? '?' : entry == NULL ? '0' : 'E');
        if (position < 19) {
            const char *name = kTableNames[position];
            const VwProc exported = name != NULL ? FindExport(library, name) : NULL;
            if (entry != exported) {
                Fail("table position %d is not the export %s", position + 1,
                     name != NULL ? name : "(null)");
            }
        }
    }
    putchar('\n');
    {
        static const char *const kUnlisted[] = {"VwGetSectionDataFunc", "VwSetSectionDataFunc"};
        int i;
        for (i = 0; i < 2; ++i) {
            if (FindExport(library, kUnlisted[i]) == NULL) Fail("%s is not exported", kUnlisted[i]);
        }
    }

    {
        /* The basic version with the pattern above it: position 19 stays as it was. */
        VwProc probe[VW_RTN_COUNT];
        for (position = 0; position < VW_RTN_COUNT; ++position) probe[position] = NULL;
        ((GetRtnsWideFn)(VwProc)getRtns)(probe, UPPER_HALF_PATTERN | VW_RTNS_VERSION_BASIC);
        if (probe[VW_RTN_DOSPECIAL - 1] != NULL || probe[VW_RTN_STREAMOPEN - 1] == NULL) {
            Fail("VwGetRtns read the upper half of its version's slot");
        }
    }

    f->streamOpen = (VwStreamOpenFn)f->table[VW_RTN_STREAMOPEN - 1];
    f->streamSection = (VwStreamFn)f->table[VW_RTN_STREAMSECTION - 1];
    f->streamRead = (VwStreamFn)f->table[VW_RTN_STREAMREAD - 1];
    f->streamTell = (VwStreamFn)f->table[VW_RTN_STREAMTELL - 1];
    f->streamSeek = (VwStreamFn)f->table[VW_RTN_STREAMSEEK - 1];
    f->getInfo = (VwGetInfoFn)f->table[VW_RTN_GETINFO - 1];
    f->getData = (VwGetDataFn)f->table[VW_RTN_GETDATA - 1];
    f->setData = (VwSetDataFn)f->table[VW_RTN_SETDATA - 1];
    f->localUp = (VwLocalUpFn)f->table[VW_RTN_LOCALUP - 1];
    f->localDown = (VwLocalDownFn)f->table[VW_RTN_LOCALDOWN - 1];
    f->allocProc = (VwAllocProcFn)f->table[VW_RTN_ALLOCPROC - 1];
    f->freeProc = (VwFreeProcFn)f->table[VW_RTN_FREEPROC - 1];
    f->setUser = (VwSetUserFn)f->table[VW_RTN_SETUSER - 1];
    f->setSoRtn = (SetSoRtnWideFn)f->table[VW_RTN_SETSORTN - 1];
    return !g_failed;
}

static void PrintInfo(Filter *f) {
    /* The numeric codes; 8 and 9 (build date and time) differ between builds, so only their
     * shape is printed. */
    static const uint16_t kCodes[] = {0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14};
    unsigned char area[16];
    size_t i;
    for (i = 0; i < sizeof kCodes / sizeof kCodes[0]; ++i) {
        const uint16_t code = kCodes[i];
        int16_t known;
        uint32_t value = 0;
        memset(area, 0xAB, sizeof area); /* unknown codes leave it */
        known = f->getInfo(area, code);
        memcpy(&value, area, code >= 12 ? 4 : 2);
        Line("info %u -> %d %lu", (unsigned)code, (int)known, (unsigned long)value);
    }
    for (i = 8; i <= 9; ++i) {
        memset(area, 0x7F, sizeof area);
        f->getInfo(area, (uint16_t)i);
        Line("info %u -> text of %u characters", (unsigned)i, (unsigned)strnlen((char *)area, 16));
    }
    f->getInfo(&f->blockSize, VW_INFO_STATE_SIZE);
    {
        uint16_t size = 0;
        uint32_t untouched = 0x12121212u;
        if (((GetInfoWideFn)(VwProc)f->getInfo)(&size, UPPER_HALF_PATTERN | VW_INFO_STATE_SIZE) !=
                1 ||
            size != f->blockSize ||
            ((GetInfoWideFn)(VwProc)f->getInfo)(&untouched, UPPER_HALF_PATTERN | 0u) != 0 ||
            untouched != 0x12121212u) {
            Fail("VwGetInfo read the upper half of its code's slot");
        }
    }
    if (f->blockSize == 0 || f->blockSize >= MAX_BLOCK) {
        Fail("checkpoint block of %u bytes", (unsigned)f->blockSize);
    }
}

/* ---- The host file: a stdio stream behind the nine entries -------------------------------- */

typedef struct TraceFile {
    HostFile ops; /* first: the filter's HostFile* is this object */
    FILE *stream;
    int use64; /* how the file answers the query */
} TraceFile;

static TraceFile *AsTraceFile(HostFile *self) { return (TraceFile *)self; }

static int32_t MWP1_CDECL FileUnused(HostFile *self) {
    (void)self;
    Line("file.reserved");
    Fail("the filter called a HostFile entry it never calls");
    return -1;
}

static int32_t MWP1_CDECL FileRead(HostFile *self, void *buffer, uint32_t count,
                                   uint32_t *delivered) {
    TraceFile *file = AsTraceFile(self);
    const size_t got = fread(buffer, 1, count, file->stream);
    *delivered = (uint32_t)got;
    Line("file.read %lu -> %lu", (unsigned long)count, (unsigned long)got);
    return ferror(file->stream) ? 1 : 0;
}

static int32_t SeekTo(TraceFile *file, uint64_t position) {
    if (position > 0x7FFFFFFFu) return -1;
    return fseek(file->stream, (long)position, SEEK_SET) == 0 ? 0 : -1;
}

static int32_t MWP1_CDECL FileSeek(HostFile *self, uint32_t origin, uint32_t position) {
    Line("file.seek %lu %lu", (unsigned long)origin, (unsigned long)position);
    return origin == 0 ? SeekTo(AsTraceFile(self), position) : -1;
}

static int32_t MWP1_CDECL FileTell(HostFile *self, uint32_t *position) {
    const long at = ftell(AsTraceFile(self)->stream);
    *position = at < 0 ? 0 : (uint32_t)at;
    Line("file.tell -> %lu", (unsigned long)*position);
    return at < 0 ? -1 : 0;
}

static int32_t MWP1_CDECL FileQuery(HostFile *self, uint32_t code, uint32_t argument) {
    const int32_t answer = AsTraceFile(self)->use64 ? 0 : 1;
    Line("file.query %lu %lu -> %ld", (unsigned long)code, (unsigned long)argument, (long)answer);
    return answer;
}

static int32_t MWP1_CDECL FileSeek64(HostFile *self, uint32_t origin, uint32_t low, uint32_t high) {
    Line("file.seek64 %lu %lu %lu", (unsigned long)origin, (unsigned long)low, (unsigned long)high);
    return origin == 0 ? SeekTo(AsTraceFile(self), ((uint64_t)high << 32) | low) : -1;
}

static int32_t MWP1_CDECL FileTell64(HostFile *self, uint64_t *position) {
    const long at = ftell(AsTraceFile(self)->stream);
    *position = at < 0 ? 0 : (uint64_t)at;
    Line("file.tell64 -> %lu", (unsigned long)*position);
    return at < 0 ? -1 : 0;
}

static void InitFile(TraceFile *file, FILE *stream, int use64) {
    file->ops.reserved1 = FileUnused;
    file->ops.read = FileRead;
    file->ops.reserved3 = FileUnused;
    file->ops.seek = FileSeek;
    file->ops.tell = FileTell;
    file->ops.query = FileQuery;
    file->ops.reserved7 = FileUnused;
    file->ops.seek64 = FileSeek64;
    file->ops.tell64 = FileTell64;
    file->stream = stream;
    file->use64 = use64;
}

/* ---- The output routines ------------------------------------------------------------------- */

typedef struct Host {
    int stopAtBreaks; /* answer every paragraph break with "stop" */
} Host;

static Host g_host;
static long g_outputCalls; /* output-routine calls in the current pass */
/* User word 2: 0x55 in every byte of the word, on every target. */
#define USER_WORD_2 ((VwUser)-1 / 3)

static Host *Check(VwUser user1, VwUser user2) {
    ++g_outputCalls;
    if (user1 != (VwUser)&g_host || user2 != USER_WORD_2) {
        Line("BadUserWords");
        Fail("an output routine received other user words than the host set");
    }
    return &g_host;
}

static void MWP1_CDECL OnChar(uint32_t c, VwUser u1, VwUser u2) {
    Check(u1, u2);
    Line("OutChar %lu", (unsigned long)c);
}
static void MWP1_CDECL OnSpecial(uint32_t code, VwUser u1, VwUser u2) {
    Check(u1, u2);
    Line("OutSpecial %lu", (unsigned long)code);
}
static void MWP1_CDECL OnCharHeight(uint32_t halfPoints, VwUser u1, VwUser u2) {
    Check(u1, u2);
    Line("OutCharHeight %lu", (unsigned long)halfPoints);
}
static void MWP1_CDECL OnTabStop(const TabStopInfo *stop, VwUser u1, VwUser u2) {
    Check(u1, u2);
    Line("OutTabStop %ld %ld %ld %ld", (long)stop->type, (long)stop->alignChar,
         (long)stop->leaderChar, (long)stop->position);
}
static int16_t MWP1_CDECL OnBreak(uint32_t type, uint32_t zero, VwUser u1, VwUser u2) {
    const Host *host = Check(u1, u2);
    const int16_t status =
        (int16_t)(host->stopAtBreaks && type == VW_BREAK_PARAGRAPH ? VW_BREAK_STATUS_STOP : 0);
    Line("OutBreak %lu %lu -> %d", (unsigned long)type, (unsigned long)zero, (int)status);
    return status;
}
static void MWP1_CDECL OnSectionInfo(uint32_t a, uint32_t b, uint32_t c, VwUser u1, VwUser u2) {
    Check(u1, u2);
    Line("OutSectionInfo %lu %lu %lu", (unsigned long)a, (unsigned long)b, (unsigned long)c);
}
static void MWP1_CDECL OnAbort(uint32_t code, VwUser u1, VwUser u2) {
    Check(u1, u2);
    Line("OutAbort %lu", (unsigned long)code);
}
static void MWP1_CDECL OnFont(uint32_t number, VwUser u1, VwUser u2) {
    Check(u1, u2);
    Line("OutFont %lu", (unsigned long)number);
}
static void MWP1_CDECL OnLineSpacing(uint32_t mode, uint32_t pitch, uint32_t z1, uint32_t z2,
                                     VwUser u1, VwUser u2) {
    Check(u1, u2);
    /* The mode is a 16-bit value in a 32-bit slot: only its low half is defined. */
    Line("OutLineSpacing %lu %lu %lu %lu", (unsigned long)(mode & 0xFFFFu), (unsigned long)pitch,
         (unsigned long)z1, (unsigned long)z2);
}
static void MWP1_CDECL OnFontListBegin(VwUser u1, VwUser u2) {
    Check(u1, u2);
    Line("OutFontListBegin");
}
static void MWP1_CDECL OnFontListEntry(uint32_t number, uint32_t family, const char *name,
                                       VwUser u1, VwUser u2) {
    Check(u1, u2);
    if (name == NULL) {
        Line("OutFontListEntry %lu %lu NULL", (unsigned long)number, (unsigned long)family);
        Fail("a font list entry without a name");
        return;
    }
    printf("OutFontListEntry %lu %lu ", (unsigned long)number, (unsigned long)family);
    PrintQuoted(name);
    putchar('\n');
}
static void MWP1_CDECL OnFontListEnd(VwUser u1, VwUser u2) {
    Check(u1, u2);
    Line("OutFontListEnd");
}
static void MWP1_CDECL OnSubdocBegin(uint32_t tag, uint32_t position, uint32_t zero, VwUser u1,
                                     VwUser u2) {
    Check(u1, u2);
    Line("OutSubdocBegin 0x%08lX %lu %lu", (unsigned long)tag, (unsigned long)position,
         (unsigned long)zero);
}
static void MWP1_CDECL OnSubdocEnd(uint32_t tag, int32_t minusOne, VwUser u1, VwUser u2) {
    Check(u1, u2);
    Line("OutSubdocEnd 0x%08lX %ld", (unsigned long)tag, (long)minusOne);
}
static void MWP1_CDECL OnFormat(uint32_t subCode, int32_t a, int32_t b, int32_t c, VwUser u1,
                                VwUser u2) {
    Check(u1, u2);
    Line("OutFormat %lu %ld %ld %ld", (unsigned long)subCode, (long)a, (long)b, (long)c);
}

/* Every selector goes with the pattern in its slot's upper half: were the filter to read it,
 * no routine would be registered, and a pass would reach none (see EndPass). */
static void Register(const Filter *f, FilterProc *instance) {
    f->setUser((VwUser)&g_host, USER_WORD_2, instance);
    f->setSoRtn(UPPER_HALF_PATTERN | VW_SO_CHAR, (VwProc)OnChar, instance);
    f->setSoRtn(UPPER_HALF_PATTERN | VW_SO_SPECIAL, (VwProc)OnSpecial, instance);
    f->setSoRtn(UPPER_HALF_PATTERN | VW_SO_CHARHEIGHT, (VwProc)OnCharHeight, instance);
    f->setSoRtn(UPPER_HALF_PATTERN | VW_SO_TABSTOP_ALIAS, (VwProc)OnTabStop,
                instance); /* reaches selector 4 too */
    f->setSoRtn(UPPER_HALF_PATTERN | VW_SO_BREAK, (VwProc)OnBreak, instance);
    f->setSoRtn(UPPER_HALF_PATTERN | VW_SO_SECTIONINFO, (VwProc)OnSectionInfo, instance);
    f->setSoRtn(UPPER_HALF_PATTERN | VW_SO_ABORT, (VwProc)OnAbort, instance);
    f->setSoRtn(UPPER_HALF_PATTERN | VW_SO_FONT, (VwProc)OnFont, instance);
    f->setSoRtn(UPPER_HALF_PATTERN | VW_SO_LINESPACING, (VwProc)OnLineSpacing, instance);
    f->setSoRtn(UPPER_HALF_PATTERN | VW_SO_FONTLISTBEGIN, (VwProc)OnFontListBegin, instance);
    f->setSoRtn(UPPER_HALF_PATTERN | VW_SO_FONTLISTENTRY, (VwProc)OnFontListEntry, instance);
    f->setSoRtn(UPPER_HALF_PATTERN | VW_SO_FONTLISTEND, (VwProc)OnFontListEnd, instance);
    f->setSoRtn(UPPER_HALF_PATTERN | VW_SO_SUBDOCBEGIN, (VwProc)OnSubdocBegin, instance);
    f->setSoRtn(UPPER_HALF_PATTERN | VW_SO_SUBDOCEND, (VwProc)OnSubdocEnd, instance);
    f->setSoRtn(UPPER_HALF_PATTERN | VW_SO_FORMAT, (VwProc)OnFormat, instance);
}

/* ---- One document -------------------------------------------------------------------------- */

typedef struct Binding {
    FilterProc *instance;
    BufferedInput *input;
} Binding;

static int Bind(const Filter *f, TraceFile *file, Binding *b) {
    b->instance = f->allocProc();
    b->input = NULL;
    if (b->instance == NULL) {
        Fail("VwAllocProc gave no instance");
        return 0;
    }
    f->localUp(&file->ops, &b->input, b->instance);
    if (b->input == NULL) {
        Fail("VwLocalUp gave no input");
        f->freeProc(b->instance);
        return 0;
    }
    Register(f, b->instance);
    return 1;
}

static void Unbind(const Filter *f, TraceFile *file, Binding *b) {
    HostFile *back = NULL;
    f->localDown(b->input, &back, b->instance);
    if (back != &file->ops) Fail("VwLocalDown handed back another file object");
    f->freeProc(b->instance);
}

static void Open(const Filter *f, Binding *b) {
    HostFileInfo info;
    int16_t status;
    memset(&info, 0xEE, sizeof info);
    status = f->streamOpen(b->input, 0, 0, &info, b->instance);
    printf("VwStreamOpen -> %d type %lu flags 0x%lX reserved 0x%08lX name ", (int)status,
           (unsigned long)info.typeCode, (unsigned long)info.flags, (unsigned long)info.reserved);
    info.formatName[sizeof info.formatName - 1] = 0;
    PrintQuoted(info.formatName);
    putchar('\n');
    Line("VwStreamSection -> %d", (int)f->streamSection(b->input, b->instance));
}

/* FNV-1a over the checkpoint block: equal on every target when the layout is. */
static uint32_t Fingerprint(const unsigned char *bytes, size_t size) {
    uint32_t hash = 2166136261u;
    size_t i;
    for (i = 0; i < size; ++i) {
        hash = (hash ^ bytes[i]) * 16777619u;
    }
    return hash;
}

/* Every document reaches the host at least through VwStreamSection's section and font list. */
static void EndPass(const char *pass) {
    if (g_outputCalls == 0) {
        Fail("the %s pass reached no output routine: the registrations were lost", pass);
    }
    g_outputCalls = 0;
}

static void ReadWhole(const Filter *f, FILE *stream) {
    TraceFile file;
    Binding b;
    long reads;
    Line("pass whole");
    InitFile(&file, stream, 0);
    g_host.stopAtBreaks = 0;
    if (!Bind(f, &file, &b)) return;
    Open(f, &b);
    for (reads = 0; reads < MAX_READS; ++reads) {
        const int16_t status = f->streamRead(b.input, b.instance);
        Line("VwStreamRead -> %d", (int)status);
        if (status == -1) break;
    }
    if (reads == MAX_READS) Fail("the document did not end after %ld reads", reads);
    Unbind(f, &file, &b);
    EndPass("whole");
}

static void ReadStopped(const Filter *f, FILE *stream) {
    TraceFile file;
    Binding b;
    unsigned char block[MAX_BLOCK];
    long reads;
    Line("pass stopped");
    InitFile(&file, stream, 1);
    g_host.stopAtBreaks = 1;
    if (!Bind(f, &file, &b)) return;
    Open(f, &b);
    for (reads = 0; reads < MAX_READS; ++reads) {
        int16_t status = f->streamRead(b.input, b.instance);
        uint32_t position;
        Line("VwStreamRead -> %d", (int)status);
        if (status == -1) break;

        /* Checkpoint, release everything, resume in a fresh instance. The block's bytes past
         * its size must stay untouched. */
        memset(block, 0xC5, sizeof block);
        Line("VwStreamTell -> %d", (int)f->streamTell(b.input, b.instance));
        f->getData(block, b.instance);
        if (block[f->blockSize] != 0xC5) Fail("VwGetData wrote past the block's size");
        memcpy(&position, block, sizeof position);
        Line("checkpoint at %lu fingerprint %08lX", (unsigned long)position,
             (unsigned long)Fingerprint(block, f->blockSize));
        Unbind(f, &file, &b);
        if (!Bind(f, &file, &b)) return;
        f->setData(block, b.instance);
        status = f->streamSeek(b.input, b.instance);
        Line("VwStreamSeek -> %d", (int)status);
        if (status != 0) {
            Fail("resuming at %lu was refused", (unsigned long)position);
            break;
        }
    }
    if (reads == MAX_READS) Fail("the document did not end after %ld reads", reads);
    Unbind(f, &file, &b);
    EndPass("stopped");
}

static const char *BaseName(const char *path) {
    const char *base = path;
    const char *p;
    for (p = path; *p != 0; ++p) {
        if (*p == '/' || *p == '\\') base = p + 1;
    }
    return base;
}

static void Convert(const Filter *f, const char *path) {
    FILE *stream = fopen(path, "rb");
    printf("document ");
    PrintQuoted(BaseName(path));
    putchar('\n');
    if (stream == NULL) {
        Fail("cannot open %s: %s", path, strerror(errno));
        return;
    }
    ReadWhole(f, stream);
    rewind(stream);
    ReadStopped(f, stream);
    fclose(stream);
}

/* ---- Command line -------------------------------------------------------------------------- */

static int Usage(void) {
    fputs("usage: mwp1_trace_host [--filter LIBRARY] [--buffer-kb N] DOCUMENT...\n", stderr);
    return 2;
}

int main(int argc, char **argv) {
    const char *libraryPath = MWP1_DEFAULT_FILTER;
    long bufferKb = -1;
    int first = 1;
    Library library;
    Filter filter;

#if defined(_WIN32)
    /* The trace is compared byte for byte with other targets': no CR before each LF. */
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    while (first < argc && strncmp(argv[first], "--", 2) == 0) {
        if (strcmp(argv[first], "--filter") == 0 && first + 1 < argc) {
            libraryPath = argv[first + 1];
        } else if (strcmp(argv[first], "--buffer-kb") == 0 && first + 1 < argc) {
            char *end;
            bufferKb = strtol(argv[first + 1], &end, 10);
            if (*end != 0 || bufferKb < 0) return Usage();
        } else {
            return Usage();
        }
        first += 2;
    }
    if (first == argc) return Usage();

    library = OpenLibrary(libraryPath);
    if (library == NULL) {
        fprintf(stderr, "mwp1_trace_host: cannot load %s\n", libraryPath);
        return 1;
    }
    memset(&filter, 0, sizeof filter);
    if (BindFilter(library, &filter)) {
        if (bufferKb >= 0) {
            SetOptionFn setOption = FindOptionSetter(library);
            if (setOption == NULL) {
                Fail("the host utility library exports no UTSetGlobalOption");
            } else {
                Line("UTSetGlobalOption 111 %ld -> %ld", bufferKb,
                     (long)setOption(111, (uint32_t)bufferKb));
            }
        }
        PrintInfo(&filter);
        for (; first < argc && !g_failed; ++first) {
            Convert(&filter, argv[first]);
        }
    }
    fflush(stdout);
    CloseLibrary(library);
    return g_failed ? 1 : 0;
}
