// The fuzz harness: a small host of its own that drives the filter through its routine table,
// a host file object that misbehaves on request, and the checks. See harness.h for the input
// layout.
//
// Leaves out: rendering, and any meaning of the values reported. Assumes one thread. The host
// keeps no state between inputs except option 111, which it sets before every instance.
#include "fuzz/harness.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "mwp1/filter_abi.h"
#include "mwp1/hostutil.h"
#include "platform/heap.h"

namespace mwp1::fuzz {
namespace {

[[noreturn]] void Fail(const char *format, ...) {
    std::va_list args;
    va_start(args, format);
    std::fputs("mwp1 fuzz harness: invariant violated: ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    va_end(args);
    std::abort();
}

#define MWP1_CHECK(condition, ...)           \
    do {                                     \
        if (!(condition)) Fail(__VA_ARGS__); \
    } while (0)

// ---- The decoded input ----------------------------------------------------------------------

struct Control {
    uint8_t mode;
    uint8_t bufferKb;
    uint8_t faults;
    uint8_t shortReadCap;
    uint8_t failedRead;
    uint8_t movedTo;
    uint16_t stopMask;
    uint8_t freshMask;
    uint8_t sameMask;
    uint8_t freshBufferSeed;
    uint8_t answers;

    int16_t GoOnAnswer() const {
        static constexpr int16_t kAnswers[] = {0, 2, -1};
        return kAnswers[answers % 3];
    }
    uint16_t TableVersion() const {
        return (answers & 0x80) != 0 ? VW_RTNS_VERSION_BASIC : VW_RTNS_VERSION_FULL;
    }
};

Control DecodeControl(const uint8_t *c) {
    Control k;
    k.mode = c[0];
    k.bufferKb = static_cast<uint8_t>(1 + c[1] % 64);
    k.faults = c[2];
    k.shortReadCap = c[3];
    k.failedRead = c[4];
    k.movedTo = c[5];
    k.stopMask = static_cast<uint16_t>(c[6] | (c[7] << 8));
    k.freshMask = c[8];
    k.sameMask = c[9];
    k.freshBufferSeed = c[10];
    k.answers = c[11];
    return k;
}

// ---- The host file object -------------------------------------------------------------------

// Bytes the host still delivers: bounds the work of one input when the faults can make the
// file endless (a refused seek with a moved position replays bytes forever) or hand the filter
// bytes it never wrote. Once spent, every read fails, which the filter takes as the end.
struct ReadBudget {
    bool enforced = false;
    uint64_t bytesLeft = 0;
};

struct FuzzFile {
    HostFile ops;  // first: the filter's HostFile* is this object
    const uint8_t *data = nullptr;
    uint64_t size = 0;
    uint64_t position = 0;
    const Control *control = nullptr;
    ReadBudget *budget = nullptr;
    int reads = 0;
    int queries = 0;
};

FuzzFile &Self(HostFile *f) { return *reinterpret_cast<FuzzFile *>(f); }
bool Has(const FuzzFile &f, uint8_t fault) { return (f.control->faults & fault) != 0; }

int32_t MWP1_CDECL NeverCalled(HostFile *) {
    Fail("the filter called a HostFile entry it never calls");
}

int32_t MWP1_CDECL FileRead(HostFile *f, void *buffer, uint32_t count, uint32_t *delivered) {
    FuzzFile &self = Self(f);
    MWP1_CHECK(buffer != nullptr && delivered != nullptr && count > 0, "read(%u) without room",
               count);
    const int index = self.reads++;
    if (self.budget->enforced && self.budget->bytesLeft == 0) {
        *delivered = 0x7FFF;  // garbage the filter must drop
        return 1;
    }
    if (Has(self, kFaultFailedReads)) {
        const uint8_t v = self.control->failedRead;
        const bool fails = (v & 0x80) != 0 ? index >= (v & 0x7F) : index == v;
        if (fails) {
            *delivered = count;  // garbage the filter must drop
            return 1;
        }
    }
    uint64_t n = self.position < self.size ? self.size - self.position : 0;
    if (n > count) n = count;
    if (self.budget->enforced && n > self.budget->bytesLeft) n = self.budget->bytesLeft;
    if (Has(self, kFaultShortReads) && n > self.control->shortReadCap + 1u) {
        n = self.control->shortReadCap + 1u;
    }
    // The last byte of the room asked for is written, so a buffer smaller than the count shows.
    static_cast<uint8_t *>(buffer)[count - 1] = 0xEE;
    if (n != 0) std::memcpy(buffer, self.data + self.position, static_cast<size_t>(n));
    self.position += n;
    *delivered = static_cast<uint32_t>(n);
    if (Has(self, kFaultOverReportedCount)) {
        *delivered = count + 16;  // more than asked: only what fits may be believed
    }
    if (self.budget->enforced) {
        const uint64_t charged = *delivered > count ? count : *delivered;
        self.budget->bytesLeft -=
            charged < self.budget->bytesLeft ? charged : self.budget->bytesLeft;
    }
    if (Has(self, kFaultMovedPosition)) {
        self.position = uint64_t{self.control->movedTo} * 8;
    }
    return 0;
}

int32_t MWP1_CDECL FileSeek(HostFile *f, uint32_t origin, uint32_t position) {
    FuzzFile &self = Self(f);
    MWP1_CHECK(origin == 0, "seek from origin %u", origin);
    if (Has(self, kFaultRefusedSeeks)) return 1;
    self.position = position;
    return 0;
}

int32_t MWP1_CDECL FileTell(HostFile *f, uint32_t *position) {
    FuzzFile &self = Self(f);
    MWP1_CHECK(position != nullptr && *position == 0, "tell without a zeroed position");
    *position = static_cast<uint32_t>(self.position) ^ (Has(self, kFaultWrongTell) ? 0x5Au : 0u);
    return 0;
}

int32_t MWP1_CDECL FileQuery(HostFile *f, uint32_t code, uint32_t argument) {
    FuzzFile &self = Self(f);
    MWP1_CHECK(code == VW_HOSTFILE_QUERY_USE64 && argument == 0, "query(%u,%u)", code, argument);
    bool use64 = Has(self, kFault64Bit);
    if (Has(self, kFaultAlternatingQuery) && (self.queries++ & 1) != 0) use64 = !use64;
    return use64 ? 0 : 1;
}

int32_t MWP1_CDECL FileSeek64(HostFile *f, uint32_t origin, uint32_t low, uint32_t high) {
    FuzzFile &self = Self(f);
    MWP1_CHECK(origin == 0, "seek64 from origin %u", origin);
    if (Has(self, kFaultRefusedSeeks)) return 1;
    self.position = (uint64_t{high} << 32) | low;
    return 0;
}

int32_t MWP1_CDECL FileTell64(HostFile *f, uint64_t *position) {
    FuzzFile &self = Self(f);
    MWP1_CHECK(position != nullptr && *position == 0, "tell64 without a zeroed position");
    *position = self.position ^ (Has(self, kFaultWrongTell) ? 0x5Au : 0u);
    return 0;
}

void InitFile(FuzzFile &file, const uint8_t *data, size_t size, const Control *control,
              ReadBudget *budget) {
    file.ops.reserved1 = NeverCalled;
    file.ops.read = FileRead;
    file.ops.reserved3 = NeverCalled;
    file.ops.seek = FileSeek;
    file.ops.tell = FileTell;
    file.ops.query = FileQuery;
    file.ops.reserved7 = NeverCalled;
    file.ops.seek64 = FileSeek64;
    file.ops.tell64 = FileTell64;
    file.data = data;
    file.size = size;
    file.control = control;
    file.budget = budget;
}

// ---- The output routines --------------------------------------------------------------------

enum Routine : uint8_t {
    kChar,
    kSpecial,
    kCharHeight,
    kTabStop,
    kBreak,
    kSectionInfo,
    kAbort,
    kFont,
    kLineSpacing,
    kFontListBegin,
    kFontListEntry,
    kFontListEnd,
    kSubdocBegin,
    kSubdocEnd,
    kFormat,
};

struct Call {
    Routine routine;
    int64_t a = 0, b = 0, c = 0, d = 0;
    bool operator==(const Call &o) const {
        return routine == o.routine && a == o.a && b == o.b && c == o.c && d == o.d;
    }
};

// The host side of one run: the calls of the entry in progress, and the break answers.
struct Host {
    const Control *control = nullptr;
    bool stopsAllowed = false;  // the one-shot reference never answers "stop"
    int breakIndex = 0;
    bool acceptingCalls = false;
    std::vector<Call> calls;        // of the entry in progress
    std::vector<bool> stopAnswers;  // per OutBreak(1) call in `calls`
};

constexpr VwUser kWord2 = 0x5EED5EEDu;

Host &HostOf(VwUser word1, VwUser word2) {
    MWP1_CHECK(word2 == kWord2, "user word 2 is 0x%llx", static_cast<unsigned long long>(word2));
    Host &host = *reinterpret_cast<Host *>(word1);
    MWP1_CHECK(host.acceptingCalls, "an output routine was called outside the section and reads");
    return host;
}

void Record(Host &host, Routine r, int64_t a = 0, int64_t b = 0, int64_t c = 0, int64_t d = 0) {
    host.calls.push_back(Call{r, a, b, c, d});
    // No input yields more calls than this; a filter that keeps calling is looping.
    MWP1_CHECK(host.calls.size() < (size_t{1} << 22), "one entry made over 4 million calls");
}

bool IsAttributeNumber(int64_t n) {
    switch (n) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 7:
    case 8:
    case 10:
    case 11:
    case 12:
    case 13: return true;
    default: return false;
    }
}

void MWP1_CDECL OnChar(uint32_t c, VwUser u1, VwUser u2) {
    MWP1_CHECK(c >= 1 && c <= 255, "OutChar(%u)", c);
    Record(HostOf(u1, u2), kChar, c);
}
void MWP1_CDECL OnSpecial(uint32_t c, VwUser u1, VwUser u2) {
    MWP1_CHECK(c == 1 || c == 3 || c == 4 || (c >= 6 && c <= 10), "OutSpecial(%u)", c);
    Record(HostOf(u1, u2), kSpecial, c);
}
void MWP1_CDECL OnCharHeight(uint32_t h, VwUser u1, VwUser u2) {
    MWP1_CHECK(h <= 0xFFFF, "OutCharHeight(%u)", h);
    Record(HostOf(u1, u2), kCharHeight, h);
}
void MWP1_CDECL OnTabStop(const TabStopInfo *s, VwUser u1, VwUser u2) {
    MWP1_CHECK(s != nullptr, "OutTabStop(null)");
    MWP1_CHECK(s->type >= 1 && s->type <= 4, "tab type %d", s->type);
    MWP1_CHECK(s->type == 4 ? (s->alignChar >= 0 && s->alignChar <= 255) : s->alignChar == 0,
               "tab type %d with alignment character %d", s->type, s->alignChar);
    MWP1_CHECK(s->leaderChar == 0x20 || s->leaderChar == 0x2E, "tab leader %d", s->leaderChar);
    MWP1_CHECK(s->position >= 0 && s->position <= 65535, "tab position %d", s->position);
    Record(HostOf(u1, u2), kTabStop, s->type, s->alignChar, s->leaderChar, s->position);
}
int16_t MWP1_CDECL OnBreak(uint32_t type, uint32_t zero, VwUser u1, VwUser u2) {
    MWP1_CHECK((type == VW_BREAK_PARAGRAPH || type == VW_BREAK_DOCUMENT) && zero == 0,
               "OutBreak(%u,%u)", type, zero);
    Host &host = HostOf(u1, u2);
    Record(host, kBreak, type);
    if (type != VW_BREAK_PARAGRAPH) return host.control->GoOnAnswer();
    const int n = host.breakIndex++;
    const bool stop = host.stopsAllowed && ((host.control->stopMask >> (n % 16)) & 1) != 0;
    host.stopAnswers.resize(host.calls.size());
    host.stopAnswers.back() = stop;
    return stop ? int16_t{VW_BREAK_STATUS_STOP} : host.control->GoOnAnswer();
}
void MWP1_CDECL OnSectionInfo(uint32_t a, uint32_t b, uint32_t c, VwUser u1, VwUser u2) {
    MWP1_CHECK(a == 0 && b == 0 && c == 0, "OutSectionInfo(%u,%u,%u)", a, b, c);
    Record(HostOf(u1, u2), kSectionInfo);
}
void MWP1_CDECL OnAbort(uint32_t code, VwUser u1, VwUser u2) {
    MWP1_CHECK(code == 1, "OutAbort(%u)", code);
    Record(HostOf(u1, u2), kAbort);
}
void MWP1_CDECL OnFont(uint32_t n, VwUser u1, VwUser u2) {
    MWP1_CHECK(n <= 0xFFFF, "OutFont(%u)", n);
    Record(HostOf(u1, u2), kFont, n);
}
void MWP1_CDECL OnLineSpacing(uint32_t mode, uint32_t pitch, uint32_t z1, uint32_t z2, VwUser u1,
                              VwUser u2) {
    MWP1_CHECK((mode == 2 || mode == 3) && z1 == 0 && z2 == 0, "OutLineSpacing(%u,%u,%u,%u)", mode,
               pitch, z1, z2);
    Record(HostOf(u1, u2), kLineSpacing, mode, pitch);
}
void MWP1_CDECL OnFontListBegin(VwUser u1, VwUser u2) { Record(HostOf(u1, u2), kFontListBegin); }
void MWP1_CDECL OnFontListEntry(uint32_t n, uint32_t family, const char *name, VwUser u1,
                                VwUser u2) {
    MWP1_CHECK(name != nullptr && std::strlen(name) > 0 && std::strlen(name) < 32,
               "font %u without a proper name", n);
    MWP1_CHECK(family == 1 || family == 2, "font %u of family %u", n, family);
    Record(HostOf(u1, u2), kFontListEntry, n, family);
}
void MWP1_CDECL OnFontListEnd(VwUser u1, VwUser u2) { Record(HostOf(u1, u2), kFontListEnd); }
void MWP1_CDECL OnSubdocBegin(uint32_t tag, uint32_t position, uint32_t zero, VwUser u1,
                              VwUser u2) {
    MWP1_CHECK(tag == VW_SUBDOC_TAG && zero == 0, "OutSubdocBegin(0x%X,%u,%u)", tag, position,
               zero);
    Record(HostOf(u1, u2), kSubdocBegin, position);
}
void MWP1_CDECL OnSubdocEnd(uint32_t tag, int32_t minusOne, VwUser u1, VwUser u2) {
    MWP1_CHECK(tag == VW_SUBDOC_TAG && minusOne == -1, "OutSubdocEnd(0x%X,%d)", tag, minusOne);
    Record(HostOf(u1, u2), kSubdocEnd);
}
void MWP1_CDECL OnFormat(uint32_t sub, int32_t a, int32_t b, int32_t c, VwUser u1, VwUser u2) {
    switch (sub) {
    case VW_FORMAT_ATTRIBUTE:
        MWP1_CHECK(IsAttributeNumber(a) && (b == 0 || b == 1) && c == 0, "OutFormat(8,%d,%d,%d)", a,
                   b, c);
        break;
    case VW_FORMAT_ALIGNMENT:
        MWP1_CHECK(a >= 1 && a <= 4 && b == 0 && c == 0, "OutFormat(12,%d,%d,%d)", a, b, c);
        break;
    case VW_FORMAT_INDENTS: break;  // any three twips values
    case VW_FORMAT_TABS_BEGIN:
    case VW_FORMAT_TABS_END:
        MWP1_CHECK(a == 0 && b == 0 && c == 0, "OutFormat(%u,%d,%d,%d)", sub, a, b, c);
        break;
    default: Fail("OutFormat with sub-code %u", sub);
    }
    Record(HostOf(u1, u2), kFormat, sub, a, b, c);
}

void MWP1_CDECL NeverCalledRoutine() { Fail("the filter called an output routine it never calls"); }

bool IsCalledSelector(int selector) {
    switch (selector) {
    case VW_SO_CHAR:
    case VW_SO_SPECIAL:
    case VW_SO_CHARHEIGHT:
    case VW_SO_TABSTOP:
    case VW_SO_BREAK:
    case VW_SO_SECTIONINFO:
    case VW_SO_ABORT:
    case VW_SO_FONT:
    case VW_SO_LINESPACING:
    case VW_SO_FONTLISTBEGIN:
    case VW_SO_FONTLISTENTRY:
    case VW_SO_FONTLISTEND:
    case VW_SO_SUBDOCBEGIN:
    case VW_SO_SUBDOCEND:
    case VW_SO_FORMAT: return true;
    default: return false;
    }
}

template <typename Fn>
VwProc P(Fn fn) {
    return reinterpret_cast<VwProc>(fn);
}

// ---- Reading the calls of one entry ----------------------------------------------------------

enum class Subdoc { kClosed, kOpen, kUnknown };

bool IsFormat(const Call &c, int64_t sub) { return c.routine == kFormat && c.a == sub; }

// The replay that opens every read: alignment, indents, line spacing, the tab list, the
// attributes that are on, font, height. Returns the index of the first call after it.
size_t CheckReplay(const std::vector<Call> &v) {
    size_t i = 0;
    auto expect = [&](bool ok, const char *what) {
        MWP1_CHECK(i < v.size() && ok, "the read does not open with the replay (%s at %zu)", what,
                   i);
        ++i;
    };
    expect(i < v.size() && IsFormat(v[i], VW_FORMAT_ALIGNMENT), "alignment");
    expect(i < v.size() && IsFormat(v[i], VW_FORMAT_INDENTS), "indents");
    expect(i < v.size() && v[i].routine == kLineSpacing, "line spacing");
    expect(i < v.size() && IsFormat(v[i], VW_FORMAT_TABS_BEGIN), "tab list");
    int stops = 0;
    while (i < v.size() && v[i].routine == kTabStop) ++i, ++stops;
    MWP1_CHECK(stops <= 40, "%d tab stops in one list", stops);
    expect(i < v.size() && IsFormat(v[i], VW_FORMAT_TABS_END), "tab list end");
    int attributes = 0;
    while (i < v.size() && IsFormat(v[i], VW_FORMAT_ATTRIBUTE)) {
        MWP1_CHECK(v[i].c == 1, "the replay switches an attribute off");
        ++i, ++attributes;
    }
    MWP1_CHECK(attributes <= 8, "%d attributes replayed", attributes);
    expect(i < v.size() && v[i].routine == kFont, "font");
    expect(i < v.size() && v[i].routine == kCharHeight, "character height");
    return i;
}

// Checks the calls of one VwStreamRead after its replay against its result and appends them to
// `content`. `subdoc` is the host's knowledge of whether a sub-document is open.
void CheckRead(const Host &host, int16_t result, Subdoc &subdoc, std::vector<Call> &content) {
    const std::vector<Call> &v = host.calls;
    const size_t first = CheckReplay(v);
    MWP1_CHECK(result == 0 || result == -1, "VwStreamRead returned %d", result);
    bool inTabList = false;
    int tabStops = 0;
    bool stopped = false;  // a break in the main text was answered "stop"
    for (size_t i = first; i < v.size(); ++i) {
        const Call &c = v[i];
        const bool last = i + 1 == v.size();
        if (stopped) {
            // Only the paragraph reset may follow the stop, then the read returns.
            MWP1_CHECK(IsFormat(c, VW_FORMAT_INDENTS) || IsFormat(c, VW_FORMAT_ALIGNMENT),
                       "calls go on after the host asked to stop");
        }
        if (inTabList) {
            if (c.routine == kTabStop) {
                MWP1_CHECK(++tabStops <= 40, "more than 40 tab stops in one list");
                continue;
            }
            MWP1_CHECK(IsFormat(c, VW_FORMAT_TABS_END), "the tab list is interrupted");
            inTabList = false;
            continue;
        }
        switch (c.routine) {
        case kTabStop: Fail("OutTabStop outside a tab list");
        case kSectionInfo:
        case kFontListBegin:
        case kFontListEntry:
        case kFontListEnd: Fail("section calls inside a read");
        case kSubdocBegin:
            MWP1_CHECK(subdoc != Subdoc::kOpen, "OutSubdocBegin inside a sub-document");
            subdoc = Subdoc::kOpen;
            break;
        case kSubdocEnd:
            MWP1_CHECK(subdoc != Subdoc::kClosed, "OutSubdocEnd without OutSubdocBegin");
            subdoc = Subdoc::kClosed;
            break;
        case kBreak:
            if (c.a == VW_BREAK_DOCUMENT) {
                MWP1_CHECK(last && result == -1, "OutBreak(2,0) is not the end of the read");
                MWP1_CHECK(subdoc != Subdoc::kOpen, "the document ends with a sub-document open");
            } else if (i < host.stopAnswers.size() && host.stopAnswers[i] &&
                       subdoc == Subdoc::kClosed) {
                stopped = true;
            }
            break;
        case kAbort:
            MWP1_CHECK(last && result == 0, "OutAbort(1) is not the end of the read");
            break;
        case kFormat:
            if (c.a == VW_FORMAT_TABS_BEGIN) {
                inTabList = true;
                tabStops = 0;
            }
            MWP1_CHECK(c.a != VW_FORMAT_TABS_END, "a tab list ends that never began");
            break;
        default: break;
        }
        if (c.routine == kBreak && i < host.stopAnswers.size() && host.stopAnswers[i] &&
            subdoc == Subdoc::kUnknown) {
            stopped = false;  // a stop inside a sub-document of a hostile block is not honoured
        }
    }
    MWP1_CHECK(!inTabList, "a tab list is never closed");
    if (result == -1) {
        MWP1_CHECK(v.size() > first && v.back().routine == kBreak &&
                       v.back().a == VW_BREAK_DOCUMENT,
                   "VwStreamRead returned -1 without OutBreak(2,0)");
    } else {
        const bool aborted = v.size() > first && v.back().routine == kAbort;
        MWP1_CHECK(aborted || stopped || subdoc == Subdoc::kUnknown,
                   "VwStreamRead returned 0 without a stop or an abort");
    }
    for (size_t i = first; i < v.size(); ++i) {
        Call c = v[i];
        content.push_back(c);
    }
}

void CheckSection(const std::vector<Call> &v) {
    MWP1_CHECK(v.size() == 20 && v[0].routine == kSectionInfo && v[1].routine == kFontListBegin &&
                   v[19].routine == kFontListEnd,
               "the section is not one OutSectionInfo and a font list of 17");
    for (size_t i = 2; i < 19; ++i)
        MWP1_CHECK(v[i].routine == kFontListEntry, "font list entry %zu", i);
}

// ---- One filter instance, bound the way a host binds it -------------------------------------

struct Table {
    VwProc entries[VW_RTN_COUNT] = {};
    template <typename Fn>
    Fn at(int position) const {
        return reinterpret_cast<Fn>(entries[position - 1]);
    }
};

class Instance {
public:
    Instance(const Table &table, Host &host, const uint8_t *data, size_t size,
             const Control &control, ReadBudget &budget, uint32_t bufferKb)
        : table_(table), host_(host) {
        InitFile(file_, data, size, &control, &budget);
        UTSetGlobalOption(UT_OPTION_READ_BUFFER_KB, bufferKb);
        proc_ = table.at<VwAllocProcFn>(VW_RTN_ALLOCPROC)();
        MWP1_CHECK(proc_ != nullptr, "VwAllocProc refused with a working heap");
        table.at<VwSetUserFn>(VW_RTN_SETUSER)(reinterpret_cast<VwUser>(&host), kWord2, proc_);
        table.at<VwLocalUpFn>(VW_RTN_LOCALUP)(&file_.ops, &input_, proc_);
        MWP1_CHECK(input_ != nullptr, "VwLocalUp made no input with a working heap");
        auto set = table.at<VwSetSoRtnFn>(VW_RTN_SETSORTN);
        // Every other selector gets a routine that must never run: the filter calls fifteen.
        for (int selector = -1; selector <= VW_SO_LAST + 1; ++selector) {
            if (!IsCalledSelector(selector))
                set(static_cast<int16_t>(selector), P(&NeverCalledRoutine), proc_);
        }
        set(VW_SO_CHAR, P(&OnChar), proc_);
        set(VW_SO_SPECIAL, P(&OnSpecial), proc_);
        set(VW_SO_CHARHEIGHT, P(&OnCharHeight), proc_);
        set((control.mode & kModeTabAlias) != 0 ? VW_SO_TABSTOP_ALIAS : VW_SO_TABSTOP,
            P(&OnTabStop), proc_);
        set(VW_SO_BREAK, P(&OnBreak), proc_);
        set(VW_SO_ABORT, P(&OnAbort), proc_);
        set(VW_SO_FONT, P(&OnFont), proc_);
        set(VW_SO_LINESPACING, P(&OnLineSpacing), proc_);
        set(VW_SO_SUBDOCBEGIN, P(&OnSubdocBegin), proc_);
        set(VW_SO_SUBDOCEND, P(&OnSubdocEnd), proc_);
        set(VW_SO_FORMAT, P(&OnFormat), proc_);
        // A host that does not care for the section registers nothing (or null) there, and the
        // filter's no-op routine takes those calls, whatever their arguments.
        const bool sectionRoutines = (control.mode & kModeNoSectionRoutines) == 0;
        sectionChecked_ = sectionRoutines;
        set(VW_SO_SECTIONINFO, sectionRoutines ? P(&OnSectionInfo) : nullptr, proc_);
        set(VW_SO_FONTLISTBEGIN, sectionRoutines ? P(&OnFontListBegin) : nullptr, proc_);
        set(VW_SO_FONTLISTENTRY, sectionRoutines ? P(&OnFontListEntry) : nullptr, proc_);
        set(VW_SO_FONTLISTEND, sectionRoutines ? P(&OnFontListEnd) : nullptr, proc_);
    }
    ~Instance() {
        HostFile *back = nullptr;
        table_.at<VwLocalDownFn>(VW_RTN_LOCALDOWN)(input_, &back, proc_);
        MWP1_CHECK(back == &file_.ops, "VwLocalDown handed back another file object");
        table_.at<VwFreeProcFn>(VW_RTN_FREEPROC)(proc_);
    }
    Instance(const Instance &) = delete;
    Instance &operator=(const Instance &) = delete;

    void Open() {
        HostFileInfo info;
        std::memset(&info, 0xA5, sizeof info);
        const int16_t r = table_.at<VwStreamOpenFn>(VW_RTN_STREAMOPEN)(input_, 0, 0, &info, proc_);
        MWP1_CHECK(r == 0, "VwStreamOpen returned %d", r);
        MWP1_CHECK(info.typeCode == VW_FILEINFO_TYPE_CODE && info.flags == VW_FILEINFO_FLAGS &&
                       info.reserved == 0xA5A5A5A5u &&
                       std::memcmp(info.formatName, VW_FORMAT_NAME, sizeof VW_FORMAT_NAME) == 0,
                   "VwStreamOpen filled the file information wrongly");
        host_.calls.clear();
        host_.acceptingCalls = true;
        table_.at<VwStreamFn>(VW_RTN_STREAMSECTION)(input_, proc_);
        host_.acceptingCalls = false;
        if (sectionChecked_) {
            CheckSection(host_.calls);
        } else {
            MWP1_CHECK(host_.calls.empty(), "section calls reached unregistered routines");
        }
    }

    int16_t Read() {
        host_.calls.clear();
        host_.stopAnswers.clear();
        host_.acceptingCalls = true;
        const int16_t r = table_.at<VwStreamFn>(VW_RTN_STREAMREAD)(input_, proc_);
        host_.acceptingCalls = false;
        return r;
    }

    std::vector<uint8_t> Checkpoint() {
        uint16_t size = 0;
        MWP1_CHECK(table_.at<VwGetInfoFn>(VW_RTN_GETINFO)(&size, VW_INFO_STATE_SIZE) == 1 &&
                       size == kStateBlockSize,
                   "checkpoint block of %u bytes", size);
        // One guard byte past the block shows a copy that writes too far.
        std::vector<uint8_t> block(size + 1u, 0xC3);
        MWP1_CHECK(table_.at<VwStreamFn>(VW_RTN_STREAMTELL)(input_, proc_) == 0,
                   "VwStreamTell failed");
        table_.at<VwGetDataFn>(VW_RTN_GETDATA)(block.data(), proc_);
        MWP1_CHECK(block[size] == 0xC3, "VwGetData wrote past the block");
        block.resize(size);
        return block;
    }

    int16_t Resume(const std::vector<uint8_t> &block) {
        table_.at<VwSetDataFn>(VW_RTN_SETDATA)(block.data(), proc_);
        const int16_t r = table_.at<VwStreamFn>(VW_RTN_STREAMSEEK)(input_, proc_);
        MWP1_CHECK(r == 0 || r == -1, "VwStreamSeek returned %d", r);
        return r;
    }

private:
    const Table &table_;
    Host &host_;
    FuzzFile file_{};
    FilterProc *proc_ = nullptr;
    BufferedInput *input_ = nullptr;
    bool sectionChecked_ = true;
};

// ---- The runs ---------------------------------------------------------------------------------

struct Input {
    Control control;
    const uint8_t *document;
    size_t documentSize;
    std::vector<uint8_t> hostileBlock;  // empty unless in hostile-checkpoint mode
};

uint32_t FreshBufferKb(const Control &k, int resumeIndex) {
    return 1 + static_cast<uint32_t>((k.freshBufferSeed + 13 * resumeIndex) % 64);
}

// A heap that refuses allocation n (0: the instance, 1: the input record, 2: its buffer): the
// host gets the documented null, every entry survives it, and nothing is left allocated (the
// sanitizers' leak check sees to that).
void RunRefusedAllocation(const Table &table, const Input &in, long refused) {
    ReadBudget budget;
    FuzzFile file{};
    InitFile(file, in.document, in.documentSize, &in.control, &budget);
    UTSetGlobalOption(UT_OPTION_READ_BUFFER_KB, in.control.bufferKb);
    HeapRefuseAfter(refused);
    FilterProc *proc = table.at<VwAllocProcFn>(VW_RTN_ALLOCPROC)();
    if (refused == 0) {
        HeapRefuseAfter(-1);
        MWP1_CHECK(proc == nullptr, "VwAllocProc did not report the refused allocation");
        return;
    }
    BufferedInput *input = reinterpret_cast<BufferedInput *>(uintptr_t{1});
    table.at<VwLocalUpFn>(VW_RTN_LOCALUP)(&file.ops, &input, proc);
    HeapRefuseAfter(-1);
    MWP1_CHECK(input == nullptr, "VwLocalUp did not report the refused allocation");
    Host host;
    host.control = &in.control;
    table.at<VwSetUserFn>(VW_RTN_SETUSER)(reinterpret_cast<VwUser>(&host), kWord2, proc);
    table.at<VwSetSoRtnFn>(VW_RTN_SETSORTN)(VW_SO_BREAK, P(&OnBreak), proc);
    // Without an input the stream entries call nothing (host.acceptingCalls stays false).
    HostFileInfo info{};
    MWP1_CHECK(table.at<VwStreamOpenFn>(VW_RTN_STREAMOPEN)(input, 0, 0, &info, proc) == 0,
               "VwStreamOpen without an input");
    MWP1_CHECK(table.at<VwStreamFn>(VW_RTN_STREAMREAD)(input, proc) == -1,
               "VwStreamRead without an input");
    MWP1_CHECK(table.at<VwStreamFn>(VW_RTN_STREAMSEEK)(input, proc) == -1,
               "VwStreamSeek without an input");
    HostFile *back = &file.ops;
    table.at<VwLocalDownFn>(VW_RTN_LOCALDOWN)(input, &back, proc);
    MWP1_CHECK(back == nullptr, "VwLocalDown without an input handed back a file");
    MWP1_CHECK(file.reads == 0, "the host file was read without an input");
    table.at<VwFreeProcFn>(VW_RTN_FREEPROC)(proc);
}

// Reads until the end. With `stops`, the host answers "stop" where the control says and then
// goes on in the same instance, checkpoints and restores in it, or resumes in a fresh one.
// Returns every call after each read's replay. `bounded`: the file may be endless or hostile,
// so the host spends a byte budget and gives up after a number of reads, as a host may.
std::vector<Call> RunConversation(const Table &table, const Input &in, bool stops, bool bounded) {
    const Control &k = in.control;
    // Every read that returns 0 has consumed at least one byte of a plain file; more reads than
    // bytes mean the reader is going round in circles.
    const size_t maxReads = 2 * in.documentSize + 64;
    ReadBudget budget;
    budget.enforced = bounded;
    budget.bytesLeft = 4 * uint64_t{in.documentSize} + 65536;

    Host host;
    host.control = &k;
    host.stopsAllowed = stops;
    std::vector<Call> content;
    Subdoc subdoc = Subdoc::kClosed;

    auto current = std::make_unique<Instance>(table, host, in.document, in.documentSize, k, budget,
                                              k.bufferKb);
    if (in.hostileBlock.empty()) {
        current->Open();
    } else {
        // A host hands back a block it did not get from the filter: the open may or may not
        // come first, and whether the block says "inside a sub-document" is unknown.
        if ((k.mode & kModeOpenBeforeResume) != 0) current->Open();
        current->Resume(in.hostileBlock);
        subdoc = Subdoc::kUnknown;
    }

    int stopIndex = 0;
    int resumes = 0;
    for (size_t reads = 0;; ++reads) {
        if (reads >= maxReads) {
            MWP1_CHECK(bounded, "%zu reads of a %zu-byte document without its end", reads,
                       in.documentSize);
            break;
        }
        const int16_t result = current->Read();
        CheckRead(host, result, subdoc, content);
        if (result == -1) break;
        if (!stops) continue;
        const int n = stopIndex++;
        // In the main text the checkpoint holds the whole state: a fresh instance over a fresh
        // file object, with another buffer size, must go on exactly the same. Inside a
        // sub-document the saved main-text state is not part of the block; where nothing is
        // compared the host resumes there in a fresh instance all the same.
        if (((k.freshMask >> (n % 8)) & 1) != 0 && (subdoc == Subdoc::kClosed || bounded)) {
            const std::vector<uint8_t> block = current->Checkpoint();
            current.reset();
            current = std::make_unique<Instance>(table, host, in.document, in.documentSize, k,
                                                 budget, FreshBufferKb(k, ++resumes));
            if ((k.mode & kModeOpenBeforeResume) != 0) current->Open();
            const int16_t r = current->Resume(block);
            MWP1_CHECK(r == 0 || (k.faults & kFaultRefusedSeeks) != 0, "VwStreamSeek refused");
        } else if (((k.sameMask >> (n % 8)) & 1) != 0) {
            const int16_t r = current->Resume(current->Checkpoint());
            MWP1_CHECK(r == 0 || (k.faults & kFaultRefusedSeeks) != 0, "VwStreamSeek refused");
        }
    }
    return content;
}

bool SameContent(const std::vector<Call> &a, const std::vector<Call> &b, size_t *at) {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        if (!(a[i] == b[i])) {
            *at = i;
            return false;
        }
    }
    *at = n;
    return a.size() == b.size();
}

}  // namespace

void RunOneInput(const uint8_t *data, size_t size) {
    uint8_t control[kControlSize] = {};
    std::memcpy(control, data, size < kControlSize ? size : kControlSize);
    size_t used = size < kControlSize ? size : kControlSize;

    Input in;
    in.control = DecodeControl(control);
    if ((in.control.mode & kModeHostileBlock) != 0) {
        in.hostileBlock.assign(kStateBlockSize, 0);
        const size_t n = size - used < kStateBlockSize ? size - used : kStateBlockSize;
        if (n != 0) std::memcpy(in.hostileBlock.data(), data + used, n);
        used += n;
    }
    in.document = data + used;
    in.documentSize = size - used;

    Table table;
    VwGetRtns(table.entries, in.control.TableVersion());

    if ((in.control.mode & kModeRefuseAllocation) != 0) {
        RunRefusedAllocation(table, in, (in.control.mode >> 3) % 3);
    }

    const bool dataChanges = (in.control.faults & kFaultsThatChangeTheData) != 0;
    const std::vector<Call> withStops =
        RunConversation(table, in, true, dataChanges || !in.hostileBlock.empty());
    if (!in.hostileBlock.empty() || dataChanges) {
        return;  // another document position or other bytes: nothing to compare with
    }
    // The differential check: a host that never stops, with a plain file and the first
    // instance's buffer, must see exactly the calls that the stops, checkpoints, resumes, buffer
    // sizes and harmless file faults above saw, replays aside.
    Control plain = in.control;
    plain.faults = 0;
    Input reference = in;
    reference.control = plain;
    const std::vector<Call> oneShot = RunConversation(table, reference, false, false);
    size_t at = 0;
    if (!SameContent(oneShot, withStops, &at)) {
        const auto show = [](const char *title, const std::vector<Call> &v, size_t i) {
            std::fprintf(stderr, "%s, content calls %zu.. of %zu:\n", title, i < 8 ? 0 : i - 8,
                         v.size());
            for (size_t j = i < 8 ? 0 : i - 8; j < v.size() && j <= i + 4; ++j) {
                std::fprintf(stderr, "  %c routine %d (%lld,%lld,%lld,%lld)\n", j == i ? '>' : ' ',
                             v[j].routine, static_cast<long long>(v[j].a),
                             static_cast<long long>(v[j].b), static_cast<long long>(v[j].c),
                             static_cast<long long>(v[j].d));
            }
        };
        show("one-shot", oneShot, at);
        show("with stops and resumes", withStops, at);
        Fail("one-shot and stopped/resumed reads differ at content call %zu", at);
    }
}

}  // namespace mwp1::fuzz
