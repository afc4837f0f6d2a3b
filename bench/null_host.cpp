/*
 * Serves a document held in memory through a table of file callbacks, and supplies two
 * interchangeable sets of output routines, one that does next to nothing and one that counts.
 * InitMemoryFile fills the callback table and rewinds; the working callbacks then cast their
 * HostFile pointer back to the MemoryFile and share its position. One table pairs each selector
 * with a routine from either set, so both registration functions hand over the same selectors. The
 * counting set reaches its CallCounts through the first user word, which must hold that pointer
 * before any counting routine runs.
 */
#include "bench/null_host.h"

#include <cstring>

namespace mwp1::bench {

// Nothing here resets the sum, so it runs on across documents and wraps modulo 2^64.
uint64_t charSum = 0;

namespace {

int32_t MWP1_CDECL FileRead(HostFile *self, void *buffer, uint32_t count, uint32_t *delivered) {
    auto *file = reinterpret_cast<MemoryFile *>(self);
    // A position at or past the end leaves 0; the unsigned subtraction alone would wrap to a huge
    // count. With size 5000 and position 4096, 904 bytes are left: a request for 2048 delivers
    // 904, the next one 0. The end shows only in that 0, as the status stays 0.
    const uint64_t left = file->position < file->size ? file->size - file->position : 0;
    const uint32_t n = left < count ? static_cast<uint32_t>(left) : count;
    std::memcpy(buffer, file->data + file->position, n);
    file->position += n;
    *delivered = n;
    return 0;
}
// The position is stored as an absolute offset and not compared with the size; beyond the end,
// FileRead finds nothing left.
int32_t MWP1_CDECL FileSeek(HostFile *self, uint32_t, uint32_t position) {
    reinterpret_cast<MemoryFile *>(self)->position = position;
    return 0;
}
int32_t MWP1_CDECL FileTell(HostFile *self, uint32_t *position) {
    *position = static_cast<uint32_t>(reinterpret_cast<MemoryFile *>(self)->position);
    return 0;
}
int32_t MWP1_CDECL FileQuery(HostFile *, uint32_t, uint32_t) { return 1; }  // 32-bit seek/tell
int32_t MWP1_CDECL FileSeek64(HostFile *self, uint32_t, uint32_t low, uint32_t high) {
    // Widened before the shift, since shifting a 32-bit value by 32 is undefined. High 1 and low
    // 16 give 4294967312.
    reinterpret_cast<MemoryFile *>(self)->position = (uint64_t{high} << 32) | low;
    return 0;
}
int32_t MWP1_CDECL FileTell64(HostFile *self, uint64_t *position) {
    *position = reinterpret_cast<MemoryFile *>(self)->position;
    return 0;
}
// Fills the reserved slots, so that a call through one gets -1 and not a jump through an unset
// pointer.
int32_t MWP1_CDECL FileNever(HostFile *) { return -1; }

// ---- Do-nothing output routines ----
// OutChar adds the byte to a sum, so that the byte is used as a host would use it.
void MWP1_CDECL NullChar(uint32_t byte, VwUser, VwUser) { charSum = charSum + byte; }
void MWP1_CDECL NullCode(uint32_t, VwUser, VwUser) {}
void MWP1_CDECL NullOne(uint32_t, VwUser, VwUser) {}
void MWP1_CDECL NullTabStop(const TabStopInfo *, VwUser, VwUser) {}
int16_t MWP1_CDECL NullBreak(uint32_t, uint32_t, VwUser, VwUser) { return 0; }
void MWP1_CDECL NullThree(uint32_t, uint32_t, uint32_t, VwUser, VwUser) {}
void MWP1_CDECL NullSpacing(uint32_t, uint32_t, uint32_t, uint32_t, VwUser, VwUser) {}
void MWP1_CDECL NullNone(VwUser, VwUser) {}
void MWP1_CDECL NullFontEntry(uint32_t, uint32_t, const char *, VwUser, VwUser) {}
void MWP1_CDECL NullSubdocEnd(uint32_t, int32_t, VwUser, VwUser) {}
void MWP1_CDECL NullFormat(uint32_t, int32_t, int32_t, int32_t, VwUser, VwUser) {}

// ---- Counting output routines ----
CallCounts &Counts(VwUser user1) { return *reinterpret_cast<CallCounts *>(user1); }
// Leaves charSum alone, unlike NullChar.
void MWP1_CDECL CountChar(uint32_t, VwUser u1, VwUser) { ++Counts(u1).chars; }
void MWP1_CDECL CountSpecial(uint32_t, VwUser u1, VwUser) { ++Counts(u1).specials; }
void MWP1_CDECL CountHeight(uint32_t, VwUser u1, VwUser) { ++Counts(u1).heights; }
void MWP1_CDECL CountFont(uint32_t, VwUser u1, VwUser) { ++Counts(u1).fonts; }
void MWP1_CDECL CountOther(uint32_t, VwUser u1, VwUser) { ++Counts(u1).others; }
void MWP1_CDECL CountTabStop(const TabStopInfo *, VwUser u1, VwUser) { ++Counts(u1).tabStops; }
// Returns the same 0 as NullBreak, so a counting run is told to go on just as a timed one is.
int16_t MWP1_CDECL CountBreak(uint32_t, uint32_t, VwUser u1, VwUser) {
    ++Counts(u1).breaks;
    return 0;
}
void MWP1_CDECL CountThree(uint32_t, uint32_t, uint32_t, VwUser u1, VwUser) { ++Counts(u1).others; }
void MWP1_CDECL CountSpacing(uint32_t, uint32_t, uint32_t, uint32_t, VwUser u1, VwUser) {
    ++Counts(u1).spacings;
}
void MWP1_CDECL CountNone(VwUser u1, VwUser) { ++Counts(u1).others; }
void MWP1_CDECL CountFontEntry(uint32_t, uint32_t, const char *, VwUser u1, VwUser) {
    ++Counts(u1).others;
}
// Has CountThree's parameters but its own counter. Ends go to `others`, so a begin and end pair
// adds one to `subdocs` and two to Total().
void MWP1_CDECL CountSubdocBegin(uint32_t, uint32_t, uint32_t, VwUser u1, VwUser) {
    ++Counts(u1).subdocs;
}
void MWP1_CDECL CountSubdocEnd(uint32_t, int32_t, VwUser u1, VwUser) { ++Counts(u1).others; }
void MWP1_CDECL CountFormat(uint32_t, int32_t, int32_t, int32_t, VwUser u1, VwUser) {
    ++Counts(u1).formats;
}

// Erases the signature so that unlike routines fit one table. The compiler can then no longer
// check a routine against its selector; each row has to be right by hand.
template <typename Fn>
VwProc P(Fn fn) {
    return reinterpret_cast<VwProc>(fn);
}

// Both routines of a row need the same signature, as the selector alone tells the caller how to
// call them.
struct Registration {
    int16_t selector;
    VwProc null;
    VwProc counting;
};

const Registration kRegistrations[] = {
    {VW_SO_CHAR, P(&NullChar), P(&CountChar)},
    {VW_SO_SPECIAL, P(&NullOne), P(&CountSpecial)},
    {VW_SO_CHARHEIGHT, P(&NullOne), P(&CountHeight)},
    {VW_SO_TABSTOP_ALIAS, P(&NullTabStop), P(&CountTabStop)},
    {VW_SO_BREAK, P(&NullBreak), P(&CountBreak)},
    {VW_SO_SECTIONINFO, P(&NullThree), P(&CountThree)},
    {VW_SO_ABORT, P(&NullOne), P(&CountOther)},
    {VW_SO_FONT, P(&NullOne), P(&CountFont)},
    {VW_SO_LINESPACING, P(&NullSpacing), P(&CountSpacing)},
    {VW_SO_FONTLISTBEGIN, P(&NullNone), P(&CountNone)},
    {VW_SO_FONTLISTENTRY, P(&NullFontEntry), P(&CountFontEntry)},
    {VW_SO_FONTLISTEND, P(&NullNone), P(&CountNone)},
    {VW_SO_SUBDOCBEGIN, P(&NullThree), P(&CountSubdocBegin)},
    {VW_SO_SUBDOCEND, P(&NullSubdocEnd), P(&CountSubdocEnd)},
    {VW_SO_FORMAT, P(&NullFormat), P(&CountFormat)},
};

}  // namespace

// The header's extern declarations give these constants external linkage; a namespace-scope const
// would otherwise be private to this file.
const VwOutCharFn kNullChar = &NullChar;
const VwOutCharFn kNullCode = &NullCode;

// Keeps the pointer without copying, so the bytes must outlive the file object.
void InitMemoryFile(MemoryFile *file, const uint8_t *data, uint64_t size) {
    file->ops.reserved1 = &FileNever;
    file->ops.read = &FileRead;
    file->ops.reserved3 = &FileNever;
    file->ops.seek = &FileSeek;
    file->ops.tell = &FileTell;
    file->ops.query = &FileQuery;
    file->ops.reserved7 = &FileNever;
    file->ops.seek64 = &FileSeek64;
    file->ops.tell64 = &FileTell64;
    file->data = data;
    file->size = size;
    file->position = 0;
}

void RegisterNullRoutines(VwSetSoRtnFn setSoRtn, FilterProc *instance) {
    for (const Registration &r : kRegistrations) setSoRtn(r.selector, r.null, instance);
}

void RegisterCountingRoutines(VwSetSoRtnFn setSoRtn, FilterProc *instance) {
    for (const Registration &r : kRegistrations) setSoRtn(r.selector, r.counting, instance);
}

}  // namespace mwp1::bench
