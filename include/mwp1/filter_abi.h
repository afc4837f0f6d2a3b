/*
 * mwp1 filter ABI: everything a conversion host needs to drive the Mac WordPerfect 1.0 filter.
 *
 * Usable from C and C++. The filter is a dynamic library (libmwp1filter.so, mwp1filter.dll) that
 * exports the Vw family below. A host fetches the routine table with VwGetRtns and may then call
 * the entries through the table or by their exported names.
 *
 * Calling convention: cdecl everywhere (the caller removes the arguments). On 32-bit x86 every
 * argument is one 32-bit slot, routine-table entries and user words are 32 bits. On 64-bit
 * targets table entries, HostFile entries, addresses and both user words are pointer-sized;
 * every number keeps its width.
 *
 * The conversation for one document, in order:
 *   1. VwGetRtns(table, VW_RTNS_VERSION_FULL)    learn the entry points
 *   2. inst = VwAllocProc(); VwSetUser(u1, u2, inst)
 *   3. VwLocalUp(file, &input, inst)             bind the HostFile; every output slot -> no-op
 *      VwSetSoRtn(selector, routine, inst)       register output routines (after VwLocalUp!)
 *   4. VwStreamOpen(input, 0, 0, &info, inst); VwStreamSection(input, inst)
 *      VwStreamRead(input, inst) until it returns -1
 *        checkpoint: VwStreamTell(input, inst); VwGetData(block, inst)
 *        resume:     VwSetData(block, inst);    VwStreamSeek(input, inst)
 *   5. VwLocalDown(input, &file, inst); VwFreeProc(inst)
 *
 * Ownership: the host owns its HostFile, its output routines, its HostFileInfo and the checkpoint
 * buffers. The filter owns the instance (VwAllocProc to VwFreeProc) and the BufferedInput
 * (VwLocalUp to VwLocalDown). No entry throws, allocates while reading, or keeps global state.
 *
 * An instance serves one call at a time: an output routine must not call the filter back for the
 * same instance (no VwSetSoRtn, VwSetUser, VwStreamTell, ... from inside VwStreamRead). The read
 * loop holds the OutChar routine, the user words and the input position in registers across a run
 * of text; registrations and checkpoints belong between reads.
 *
 * Threads: separate instances may run on separate threads at the same time, each with its own
 * HostFile; they share no writable data. The one setting they share is process-wide: the
 * read-buffer size, the host's global option 111 (mwp1/hostutil.h), which VwLocalUp reads once.
 */
#ifndef MWP1_FILTER_ABI_H
#define MWP1_FILTER_ABI_H

#include <stddef.h>
#include <stdint.h>

/* ---- Version ------------------------------------------------------------------------------- */

/* The version of the filter this header describes, and the same as one number for
 * preprocessor tests: major * 10000 + minor * 100 + patch (1.2.3 is 10203), so minor and patch
 * stay below 100. Hosts compare the number: #if MWP1_FILTER_VERSION_NUMBER >= 10100. A change
 * of the ABI (the routine table, HostFile, a signature) also changes the library's soname
 * (libmwp1filter.so.1); a new version alone keeps it. */
#define MWP1_FILTER_VERSION "1.1.0"
#define MWP1_FILTER_VERSION_NUMBER 10100

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Calling convention and export marks -------------------------------------------------- */

#if defined(__i386__) || defined(_M_IX86)
#if defined(_MSC_VER)
#define MWP1_CDECL __cdecl
#else
#define MWP1_CDECL __attribute__((cdecl))
#endif
#else
#define MWP1_CDECL
#endif

#if defined(MWP1_BUILDING_FILTER)
#if defined(_WIN32)
#define MWP1_FILTER_API __declspec(dllexport)
#else
#define MWP1_FILTER_API __attribute__((visibility("default")))
#endif
#else
#define MWP1_FILTER_API
#endif

/* ---- Basic types --------------------------------------------------------------------------- */

/* A user word: passed back, unchanged, after the own arguments of every output-routine call.
 * Pointer-sized, so a host may pass an object's address. */
typedef uintptr_t VwUser;

/* A generic entry of the routine table and of the output-routine table. Cast it to the exact
 * signature below before calling. */
typedef void(MWP1_CDECL *VwProc)(void);

/* Opaque records owned by the filter. */
typedef struct FilterProc FilterProc;       /* one per document */
typedef struct BufferedInput BufferedInput; /* the read buffer over the host's file */

/* ---- The host's file object ---------------------------------------------------------------- */

/* A HostFile begins with nine routine entries; an implementation embeds this struct first and
 * may keep its own data after it. The filter calls each entry with the object itself first.
 * Every entry returns a 32-bit result; for reads and seeks 0 means success.
 *
 *  read    deliver up to `count` bytes into `buffer`, write the number delivered to *delivered;
 *          0 delivered means the end of the file; a non-zero result means failure.
 *  seek    set the position; the filter always passes origin 0 (from the start of the file).
 *  tell    write the current position (the filter zeroes *position first; result not examined).
 *  query   the filter asks only code 24 with argument 0, before every fill: 0 means "use the
 *          64-bit seek64/tell64", anything else "use the 32-bit seek/tell".
 *  seek64, tell64  64-bit counterparts; results are not examined.
 *  reserved1, reserved3, reserved7 are never called by the filter. */
typedef struct HostFile HostFile;
struct HostFile {
    int32_t(MWP1_CDECL *reserved1)(HostFile *self);
    int32_t(MWP1_CDECL *read)(HostFile *self, void *buffer, uint32_t count, uint32_t *delivered);
    int32_t(MWP1_CDECL *reserved3)(HostFile *self);
    int32_t(MWP1_CDECL *seek)(HostFile *self, uint32_t origin, uint32_t position);
    int32_t(MWP1_CDECL *tell)(HostFile *self, uint32_t *position);
    int32_t(MWP1_CDECL *query)(HostFile *self, uint32_t code, uint32_t argument);
    int32_t(MWP1_CDECL *reserved7)(HostFile *self);
    int32_t(MWP1_CDECL *seek64)(HostFile *self, uint32_t origin, uint32_t low, uint32_t high);
    int32_t(MWP1_CDECL *tell64)(HostFile *self, uint64_t *position);
};

#define VW_HOSTFILE_QUERY_USE64 24u /* the only query code the filter asks (argument 0) */

/* ---- File information record ---------------------------------------------------------------- */

/* Written by VwStreamOpen; nothing past offset 31 is written, `reserved` (offset 8) is untouched.
 * The meaning of the two numbers is the host's. */
typedef struct HostFileInfo {
    uint32_t typeCode;   /* offset 0:  120 */
    uint32_t flags;      /* offset 4:  0x20100 */
    uint32_t reserved;   /* offset 8:  not written */
    char formatName[20]; /* offset 12: "Mac WordPerfect 1.0" and a NUL */
} HostFileInfo;

#define VW_FILEINFO_TYPE_CODE 120u
#define VW_FILEINFO_FLAGS 0x20100u
#define VW_FORMAT_NAME "Mac WordPerfect 1.0"

/* ---- Tab-stop record ------------------------------------------------------------------------ */

/* The record whose address OutTabStop receives; valid during that call only. */
typedef struct TabStopInfo {
    int32_t type;       /* VW_TAB_LEFT, _RIGHT, _CENTRE or _ALIGNED (1 to 4) */
    int32_t alignChar;  /* the alignment character for VW_TAB_ALIGNED, else 0 */
    int32_t leaderChar; /* VW_TAB_LEADER_NONE (0x20) or VW_TAB_LEADER_DOT (0x2E) */
    int32_t position;   /* twips, 0 to 65535 */
} TabStopInfo;

/* ---- Output routines, by selector ---------------------------------------------------------- */

/* The filter calls these fifteen selectors and no others. Every call passes the routine's own
 * arguments, then user word 1 and user word 2. Only OutBreak's result is examined. */
#define VW_SO_CHAR 1            /* OutChar(charCode 1..255) */
#define VW_SO_SPECIAL 2         /* OutSpecial(VW_SPECIAL_* code) */
#define VW_SO_CHARHEIGHT 3      /* OutCharHeight(half points) */
#define VW_SO_TABSTOP 4         /* OutTabStop(const TabStopInfo *) */
#define VW_SO_BREAK 5           /* OutBreak(type 1 paragraph / 2 end of document, 0) -> status */
#define VW_SO_SECTIONINFO 18    /* OutSectionInfo(0, 0, 0) */
#define VW_SO_ABORT 20          /* OutAbort(1) */
#define VW_SO_FONT 31           /* OutFont(document font number) */
#define VW_SO_LINESPACING 33    /* OutLineSpacing(VW_SPACING_* mode, pitch in twips, 0, 0) */
#define VW_SO_FONTLISTBEGIN 34  /* OutFontListBegin() */
#define VW_SO_FONTLISTENTRY 35  /* OutFontListEntry(font number, VW_FONT_FAMILY_*, name) */
#define VW_SO_FONTLISTEND 36    /* OutFontListEnd() */
#define VW_SO_SUBDOCBEGIN 49    /* OutSubdocBegin(VW_SUBDOC_TAG, position of first text byte, 0) */
#define VW_SO_SUBDOCEND 50      /* OutSubdocEnd(VW_SUBDOC_TAG, -1) */
#define VW_SO_FORMAT 99         /* OutFormat(sub-code, a, b, c) */
#define VW_SO_TABSTOP_ALIAS 121 /* registers at its own position and at that of selector 4 */

#define VW_SO_FIRST 1 /* VwSetSoRtn ignores selectors outside FIRST..LAST */
#define VW_SO_LAST 123

/* The constant that opens the arguments of both sub-document routines. */
#define VW_SUBDOC_TAG 0xA00A0000u

/* OutBreak: break types and the one status the filter acts on. */
#define VW_BREAK_PARAGRAPH 1
#define VW_BREAK_DOCUMENT 2
#define VW_BREAK_STATUS_STOP 1

/* OutFormat sub-codes. */
#define VW_FORMAT_ATTRIBUTE 8   /* VW_ATTR_* number; 1 on / 0 off; 0 */
#define VW_FORMAT_ALIGNMENT 12  /* VW_ALIGN_* value; 0; 0 */
#define VW_FORMAT_INDENTS 13    /* left; right; first-line indent, twips */
#define VW_FORMAT_TABS_BEGIN 21 /* 0; 0; 0 -- a list of tab stops follows */
#define VW_FORMAT_TABS_END 23   /* 0; 0; 0 -- the list is complete */

/* ---- The values the routines receive --------------------------------------------------------- */

/* The numbers the filter passes are the whole of what it says. Each value it can send is named
 * here, once, and the filter itself takes them from here; the names give the reference host's
 * reading (with the evidence for each in docs/FORMAT-NOTES.md), which a host is
 * free to make its own. No routine receives a value of its kind that is not listed. */

/* OutSpecial: the special-character code. */
#define VW_SPECIAL_TAB 1                /* a tab */
#define VW_SPECIAL_SOFT_HYPHEN 3        /* a discretionary hyphen, shown only at a line break */
#define VW_SPECIAL_HARD_PAGE 4          /* a hard page break */
#define VW_SPECIAL_HARD_SPACE 6         /* a non-breaking space */
#define VW_SPECIAL_HYPHEN 7             /* the document's ordinary hyphen, "-" */
#define VW_SPECIAL_HYPHENATION_CANCEL 8 /* no hyphenation here; nothing to show */
#define VW_SPECIAL_FIELD_MARK_A 9       /* field-code markers; nothing to show */
#define VW_SPECIAL_FIELD_MARK_B 10

/* OutFormat VW_FORMAT_ATTRIBUTE: the attribute number (operand 1); operand 2 is 1 on, 0 off.
 * Three numbers are underlines: a document has one underline style in force, and switching
 * underline on sends the number of that style. */
#define VW_ATTR_BOLD 2
#define VW_ATTR_ITALIC 3
#define VW_ATTR_DOUBLE_UNDERLINE 4
#define VW_ATTR_WORD_UNDERLINE 5 /* spaces not underlined */
#define VW_ATTR_OUTLINE 7
#define VW_ATTR_SHADOW 8
#define VW_ATTR_SUBSCRIPT 10
#define VW_ATTR_SUPERSCRIPT 11
#define VW_ATTR_STRIKEOUT 12
#define VW_ATTR_UNDERLINE 13 /* single underline */

/* OutFormat VW_FORMAT_ALIGNMENT: the paragraph alignment (operand 1). */
#define VW_ALIGN_LEFT 1
#define VW_ALIGN_RIGHT 2
#define VW_ALIGN_CENTRE 3
#define VW_ALIGN_JUSTIFIED 4

/* OutLineSpacing: the mode; the pitch that follows is in twips (240: single spacing of 12 pt). */
#define VW_SPACING_AT_LEAST 2 /* the document's automatic spacing: at least the pitch */
#define VW_SPACING_EXACT 3    /* the document fixes the line pitch */

/* TabStopInfo.type and TabStopInfo.leaderChar. */
#define VW_TAB_LEFT 1
#define VW_TAB_RIGHT 2
#define VW_TAB_CENTRE 3
#define VW_TAB_ALIGNED 4        /* aligned on alignChar (a decimal tab) */
#define VW_TAB_LEADER_NONE 0x20 /* a space */
#define VW_TAB_LEADER_DOT 0x2E  /* a full stop: a dot leader */

/* OutFontListEntry: the family value. */
#define VW_FONT_FAMILY_DECORATIVE 1 /* a decorative or symbol face */
#define VW_FONT_FAMILY_TEXT 2       /* an ordinary text face */

/* Exact signatures of the routines the filter calls. A host registers them with VwSetSoRtn,
 * cast to VwProc. Numbers are 32-bit slots; where a value is 16-bit (the spacing mode) the filter
 * passes it zero-extended. */
typedef void(MWP1_CDECL *VwOutCharFn)(uint32_t charCode, VwUser user1, VwUser user2);
typedef void(MWP1_CDECL *VwOutSpecialFn)(uint32_t specialCode, VwUser user1, VwUser user2);
typedef void(MWP1_CDECL *VwOutCharHeightFn)(uint32_t halfPoints, VwUser user1, VwUser user2);
typedef void(MWP1_CDECL *VwOutTabStopFn)(const TabStopInfo *stop, VwUser user1, VwUser user2);
typedef int16_t(MWP1_CDECL *VwOutBreakFn)(uint32_t breakType, uint32_t zero, VwUser user1,
                                          VwUser user2);
typedef void(MWP1_CDECL *VwOutSectionInfoFn)(uint32_t zero1, uint32_t zero2, uint32_t zero3,
                                             VwUser user1, VwUser user2);
typedef void(MWP1_CDECL *VwOutAbortFn)(uint32_t errorCode, VwUser user1, VwUser user2);
typedef void(MWP1_CDECL *VwOutFontFn)(uint32_t fontNumber, VwUser user1, VwUser user2);
typedef void(MWP1_CDECL *VwOutLineSpacingFn)(uint32_t mode, uint32_t pitch, uint32_t zero1,
                                             uint32_t zero2, VwUser user1, VwUser user2);
typedef void(MWP1_CDECL *VwOutFontListBeginFn)(VwUser user1, VwUser user2);
/* OutFontListEntry's name is NUL-terminated ASCII in the filter's constant data: the same
 * address and bytes for every instance, valid after the call and after VwFreeProc, for as long
 * as the library stays loaded. A host that keeps names past unloading it copies them. */
typedef void(MWP1_CDECL *VwOutFontListEntryFn)(uint32_t fontNumber, uint32_t family,
                                               const char *name, VwUser user1, VwUser user2);
typedef void(MWP1_CDECL *VwOutFontListEndFn)(VwUser user1, VwUser user2);
typedef void(MWP1_CDECL *VwOutSubdocBeginFn)(uint32_t tag, uint32_t position, uint32_t zero,
                                             VwUser user1, VwUser user2);
typedef void(MWP1_CDECL *VwOutSubdocEndFn)(uint32_t tag, int32_t minusOne, VwUser user1,
                                           VwUser user2);
typedef void(MWP1_CDECL *VwOutFormatFn)(uint32_t subCode, int32_t operand1, int32_t operand2,
                                        int32_t operand3, VwUser user1, VwUser user2);

/* ---- The routine table filled by VwGetRtns -------------------------------------------------- */

/* Versions of the routine table, the `version` argument of VwGetRtns. Each one writes the
 * positions of the one before it and those named here; a version between two of them writes
 * what the lower one writes. Positions a version does not write are left as they were. */
#define VW_RTNS_VERSION_BASIC 18     /* positions 1..18 (16 and 17 null) */
#define VW_RTNS_VERSION_DOSPECIAL 19 /* and 19, VwDoSpecial */
#define VW_RTNS_VERSION_TO_23 23     /* and 20..23, null */
#define VW_RTNS_VERSION_FULL 30      /* and 24..34, null: the table holds VW_RTN_COUNT entries */

/* Positions (1-based) of the host's routine table; table[position - 1] holds the entry. */
#define VW_RTN_STREAMOPEN 1
#define VW_RTN_STREAMSECTION 2
#define VW_RTN_STREAMREAD 3
#define VW_RTN_STREAMTELL 4
#define VW_RTN_STREAMSEEK 5
#define VW_RTN_GETINFO 6
#define VW_RTN_GETDATA 7
#define VW_RTN_SETDATA 8
#define VW_RTN_LOCALUP 9
#define VW_RTN_LOCALDOWN 10
#define VW_RTN_ALLOCPROC 11
#define VW_RTN_FREEPROC 12
#define VW_RTN_SETUSER 13
#define VW_RTN_SETSORTN 14
#define VW_RTN_STREAMCLOSE 15
#define VW_RTN_STREAMREADRECORD 18
#define VW_RTN_DOSPECIAL 19
#define VW_RTN_COUNT 34 /* a table for VW_RTNS_VERSION_FULL or more must hold this many */

/* ---- VwGetInfo codes ------------------------------------------------------------------------ */

/* Every code the filter answers, with the value and the width it writes:
 *    1  16-bit  the size of the checkpoint block (VwGetData / VwSetData), 172
 *    2  16-bit  400         3  16-bit  0          4  16-bit  400        5  16-bit  440
 *    6  16-bit  1           7  16-bit  1035
 *    8  12 bytes  the build date, "Mmm dd yyyy" and a NUL (a space before a one-digit day)
 *    9   9 bytes  the build time, "hh:mm:ss" (24-hour clock) and a NUL
 *   10  16-bit  0          11  16-bit  0
 *   12  32-bit  0x12345678
 *   13  32-bit  0
 * Every other code (0 included) writes nothing and returns 0. Only code 1 matters to the
 * conversation: a host sizes its checkpoint buffers from it. The others describe the build and
 * a host may ignore them. */
#define VW_INFO_STATE_SIZE 1
#define VW_INFO_BUILD_DATE 8
#define VW_INFO_BUILD_TIME 9
#define VW_INFO_MAGIC 12
#define VW_INFO_MAGIC_VALUE 0x12345678u

/* ---- Entry points ---------------------------------------------------------------------------- */

/* Every entry that takes an instance expects one made by VwAllocProc and not yet freed; only
 * those that say so accept NULL. The stream entries accept the NULL input that a VwLocalUp
 * refused by the heap leaves: they then call no output routine and no host file entry. */

/* Fill the host's table in place (see the versions and positions above). `version` is 16-bit.
 * Returns nothing. */
MWP1_FILTER_API void MWP1_CDECL VwGetRtns(VwProc *table, uint16_t version);

/* A new zero-filled instance from the process heap, or NULL when the heap refuses. */
MWP1_FILTER_API FilterProc *MWP1_CDECL VwAllocProc(void);
/* Release an instance made by VwAllocProc; NULL does nothing. */
MWP1_FILTER_API void MWP1_CDECL VwFreeProc(FilterProc *instance);
/* Store the two words passed after the arguments of every output-routine call (0 and 0 until
 * then). */
MWP1_FILTER_API void MWP1_CDECL VwSetUser(VwUser user1, VwUser user2, FilterProc *instance);
/* Register an output routine by selector (16-bit, signed). NULL registers the filter's no-op.
 * Selector 121 also fills selector 4's position; 119, 120 and selectors outside 1..123 are
 * ignored. Registrations made before VwLocalUp are lost. Returns nothing. */
MWP1_FILTER_API void MWP1_CDECL VwSetSoRtn(int16_t selector, VwProc routine, FilterProc *instance);
/* Write the value of an information code (1..13, see above) to `area` and return 1; for any
 * other code write nothing and return 0. */
MWP1_FILTER_API int16_t MWP1_CDECL VwGetInfo(void *area, uint16_t code);
/* Copy the checkpoint block (VwGetInfo code 1 gives its size) out of the instance. */
MWP1_FILTER_API void MWP1_CDECL VwGetData(void *destination, FilterProc *instance);
/* Copy a checkpoint block into the instance. Any bytes are accepted: every field that selects
 * something is brought into its range, so no block makes the filter send values outside those
 * listed here. */
MWP1_FILTER_API void MWP1_CDECL VwSetData(const void *source, FilterProc *instance);
/* Bind the host file: store a new BufferedInput at *input, or NULL when the heap refuses, and
 * reset every output routine to the filter's no-op (in both cases). */
MWP1_FILTER_API void MWP1_CDECL VwLocalUp(HostFile *file, BufferedInput **input,
                                          FilterProc *instance);
/* Release the input and store the HostFile it was made over at *file (NULL input: nothing is
 * touched and NULL is stored; NULL `file`: nothing is stored). The file is not closed. */
MWP1_FILTER_API void MWP1_CDECL VwLocalDown(BufferedInput *input, HostFile **file,
                                            FilterProc *instance);

/* Fill `info` (when not NULL), set the reading defaults and skip a MacBinary header. Returns 0,
 * also for a NULL input or instance, which leave everything but `info` as it was. */
MWP1_FILTER_API int16_t MWP1_CDECL VwStreamOpen(BufferedInput *input, uintptr_t unused2,
                                                uintptr_t unused3, HostFileInfo *info,
                                                FilterProc *instance);
/* Declare the section and the seventeen fonts (OutSectionInfo, OutFontListBegin, seventeen
 * OutFontListEntry, OutFontListEnd). The input is not used and may be NULL. Returns 0, also for
 * a NULL instance, which calls nothing. */
MWP1_FILTER_API int16_t MWP1_CDECL VwStreamSection(BufferedInput *input, FilterProc *instance);
/* First re-send the formatting in force (OutFormat alignment, indents, OutLineSpacing, the tab
 * stops between OutFormat 21 and 23, each attribute that is on, OutFont, OutCharHeight), then
 * decode until one of:
 *   a paragraph break of the main text answered with VW_BREAK_STATUS_STOP: returns 0, the next
 *     call goes on after the break;
 *   a damaged function code: OutAbort(1), returns 0;
 *   the end of the document's data: OutSubdocEnd first if a sub-document was open, then
 *     OutBreak(VW_BREAK_DOCUMENT, 0); returns -1.
 * A NULL input or instance: returns -1 and calls nothing. */
MWP1_FILTER_API int16_t MWP1_CDECL VwStreamRead(BufferedInput *input, FilterProc *instance);
/* Record the position of the next byte in the checkpoint block. Returns 0; -1 for a NULL input
 * or instance, which records nothing. */
MWP1_FILTER_API int16_t MWP1_CDECL VwStreamTell(BufferedInput *input, FilterProc *instance);
/* Return to the position recorded in the checkpoint block. Returns 0; -1 when the host's seek
 * refused (a position within the buffered bytes needs no seek), and -1 for a NULL input or
 * instance, which moves nothing. */
MWP1_FILTER_API int16_t MWP1_CDECL VwStreamSeek(BufferedInput *input, FilterProc *instance);

/* Entries that do nothing and return nothing; arguments, if any, are ignored. */
MWP1_FILTER_API void MWP1_CDECL VwStreamClose(void);
MWP1_FILTER_API void MWP1_CDECL VwStreamReadRecord(void);
MWP1_FILTER_API void MWP1_CDECL VwDoSpecial(void);
MWP1_FILTER_API void MWP1_CDECL VwGetSectionDataFunc(void);
MWP1_FILTER_API void MWP1_CDECL VwSetSectionDataFunc(void);

/* The type of VwGetRtns, for hosts that find it with dlsym / GetProcAddress. */
typedef void(MWP1_CDECL *VwGetRtnsFn)(VwProc *table, uint16_t version);

/* Typed views of the routine-table entries a host calls. */
typedef FilterProc *(MWP1_CDECL *VwAllocProcFn)(void);
typedef void(MWP1_CDECL *VwFreeProcFn)(FilterProc *);
typedef void(MWP1_CDECL *VwSetUserFn)(VwUser, VwUser, FilterProc *);
typedef void(MWP1_CDECL *VwSetSoRtnFn)(int16_t, VwProc, FilterProc *);
typedef int16_t(MWP1_CDECL *VwGetInfoFn)(void *, uint16_t);
typedef void(MWP1_CDECL *VwGetDataFn)(void *, FilterProc *);
typedef void(MWP1_CDECL *VwSetDataFn)(const void *, FilterProc *);
typedef void(MWP1_CDECL *VwLocalUpFn)(HostFile *, BufferedInput **, FilterProc *);
typedef void(MWP1_CDECL *VwLocalDownFn)(BufferedInput *, HostFile **, FilterProc *);
typedef int16_t(MWP1_CDECL *VwStreamOpenFn)(BufferedInput *, uintptr_t, uintptr_t, HostFileInfo *,
                                            FilterProc *);
typedef int16_t(MWP1_CDECL *VwStreamFn)(BufferedInput *, FilterProc *); /* Section/Read/Tell/Seek */

#ifdef __cplusplus
}
#endif

#endif /* MWP1_FILTER_ABI_H */
