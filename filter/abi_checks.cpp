// Compile-time checks of the binary interface that hosts rely on. Nothing here runs: the file
// holds only static_asserts, and a build for a target whose layout differs fails here rather
// than in a host process.
//
// On 32-bit x86 (the filter's home, on Windows and Linux alike) the layout is fixed: routine
// table entries and user words are 4 bytes, every argument of an entry or an output routine is
// one 32-bit slot, HostFile's nine entries sit at 4-byte steps, TabStopInfo is 16 bytes,
// HostFileInfo has its fields at 0, 4 and 12. On 64-bit targets entries, addresses and user
// words are pointer-sized and every number keeps its width.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "mwp1/filter_abi.h"
#include "mwp1/hostutil.h"
#include "instance/parse_state.h"

namespace {

constexpr bool kIs32BitX86 =
#if defined(__i386__) || defined(_M_IX86)
    true;
#else
    false;
#endif

// ---- Pointer-sized things ------------------------------------------------------------------

static_assert(sizeof(VwProc) == sizeof(void *), "a routine-table entry holds an address");
static_assert(sizeof(VwUser) == sizeof(void *), "a host may pass an address as a user word");
static_assert(std::is_unsigned_v<VwUser>);
static_assert(!kIs32BitX86 || (sizeof(VwProc) == 4 && sizeof(VwUser) == 4),
              "32-bit x86: table entries and user words are 32 bits");

// ---- Records the host shares ----------------------------------------------------------------

static_assert(sizeof(TabStopInfo) == 16 && alignof(TabStopInfo) == 4);
static_assert(offsetof(TabStopInfo, type) == 0 && offsetof(TabStopInfo, alignChar) == 4 &&
              offsetof(TabStopInfo, leaderChar) == 8 && offsetof(TabStopInfo, position) == 12);

static_assert(offsetof(HostFileInfo, typeCode) == 0);
static_assert(offsetof(HostFileInfo, flags) == 4);
static_assert(offsetof(HostFileInfo, reserved) == 8);
static_assert(offsetof(HostFileInfo, formatName) == 12);
static_assert(sizeof(HostFileInfo) == 32, "the filter writes offsets 0 to 31");
static_assert(sizeof(VW_FORMAT_NAME) <= sizeof(HostFileInfo{}.formatName));

// HostFile: nine entries in this order, one address each, nothing between them.
constexpr size_t kEntry = sizeof(void *);
static_assert(offsetof(HostFile, reserved1) == 0 * kEntry);
static_assert(offsetof(HostFile, read) == 1 * kEntry);
static_assert(offsetof(HostFile, reserved3) == 2 * kEntry);
static_assert(offsetof(HostFile, seek) == 3 * kEntry);
static_assert(offsetof(HostFile, tell) == 4 * kEntry);
static_assert(offsetof(HostFile, query) == 5 * kEntry);
static_assert(offsetof(HostFile, reserved7) == 6 * kEntry);
static_assert(offsetof(HostFile, seek64) == 7 * kEntry);
static_assert(offsetof(HostFile, tell64) == 8 * kEntry);
static_assert(sizeof(HostFile) == 9 * kEntry);
static_assert(!kIs32BitX86 || (offsetof(HostFile, tell64) == 32 && sizeof(HostFile) == 36));

// The checkpoint block: flat, no addresses, the same bytes on every target. VwGetInfo(1)
// reports sizeof(ParseState); a host sizes its checkpoint buffers from that answer.
static_assert(std::is_trivially_copyable_v<mwp1::ParseState>);
static_assert(sizeof(mwp1::ParseState) == 172);
static_assert(sizeof(mwp1::ParseState) <= UINT16_MAX, "VwGetInfo(1) answers in 16 bits");

// ---- Signatures ---------------------------------------------------------------------------------

// The exported entries have exactly the types a host casts the routine table's entries to.
static_assert(std::is_same_v<decltype(&VwGetRtns), VwGetRtnsFn>);
static_assert(std::is_same_v<decltype(&VwAllocProc), VwAllocProcFn>);
static_assert(std::is_same_v<decltype(&VwFreeProc), VwFreeProcFn>);
static_assert(std::is_same_v<decltype(&VwSetUser), VwSetUserFn>);
static_assert(std::is_same_v<decltype(&VwSetSoRtn), VwSetSoRtnFn>);
static_assert(std::is_same_v<decltype(&VwGetInfo), VwGetInfoFn>);
static_assert(std::is_same_v<decltype(&VwGetData), VwGetDataFn>);
static_assert(std::is_same_v<decltype(&VwSetData), VwSetDataFn>);
static_assert(std::is_same_v<decltype(&VwLocalUp), VwLocalUpFn>);
static_assert(std::is_same_v<decltype(&VwLocalDown), VwLocalDownFn>);
static_assert(std::is_same_v<decltype(&VwStreamOpen), VwStreamOpenFn>);
static_assert(std::is_same_v<decltype(&VwStreamSection), VwStreamFn>);
static_assert(std::is_same_v<decltype(&VwStreamRead), VwStreamFn>);
static_assert(std::is_same_v<decltype(&VwStreamTell), VwStreamFn>);
static_assert(std::is_same_v<decltype(&VwStreamSeek), VwStreamFn>);

// Every argument is a number or an address no wider than an address, so that on 32-bit x86
// each one takes exactly one 32-bit stack slot (a 16-bit version or selector is widened into its
// slot by the caller) and every result fits the result register. A 64-bit number anywhere in
// the interface fails here on the 32-bit build.
template <typename T>
constexpr bool OneSlot() {
    if constexpr (std::is_integral_v<T> || std::is_pointer_v<T>) {
        return sizeof(T) <= sizeof(void *);
    } else {
        return false;
    }
}

template <typename Fn>
struct OneSlotPerArgument;
template <typename R, typename... Args>
struct OneSlotPerArgument<R(MWP1_CDECL *)(Args...)> {
    static constexpr bool value = (std::is_void_v<R> || OneSlot<R>()) && (OneSlot<Args>() && ...);
};

template <typename... Fns>
constexpr bool kAllOneSlot = (OneSlotPerArgument<Fns>::value && ...);

static_assert(kAllOneSlot<VwGetRtnsFn, VwAllocProcFn, VwFreeProcFn, VwSetUserFn, VwSetSoRtnFn,
                          VwGetInfoFn, VwGetDataFn, VwSetDataFn, VwLocalUpFn, VwLocalDownFn,
                          VwStreamOpenFn, VwStreamFn>,
              "entries: one slot per argument");
static_assert(kAllOneSlot<VwOutCharFn, VwOutSpecialFn, VwOutCharHeightFn, VwOutTabStopFn,
                          VwOutBreakFn, VwOutSectionInfoFn, VwOutAbortFn, VwOutFontFn,
                          VwOutLineSpacingFn, VwOutFontListBeginFn, VwOutFontListEntryFn,
                          VwOutFontListEndFn, VwOutSubdocBeginFn, VwOutSubdocEndFn, VwOutFormatFn>,
              "output routines: one slot per argument");
static_assert(kAllOneSlot<decltype(HostFile::reserved1), decltype(HostFile::read),
                          decltype(HostFile::seek), decltype(HostFile::tell),
                          decltype(HostFile::query), decltype(HostFile::seek64),
                          decltype(HostFile::tell64)>,
              "host file entries: one slot per argument (seek64 splits its position)");
static_assert(kAllOneSlot<decltype(&UTGetGlobalOption), decltype(&UTSetGlobalOption),
                          decltype(&UTClearGlobalOption)>,
              "host utility library: one slot per argument");

// Results are 16-bit where the host reads them as 16-bit.
static_assert(std::is_same_v<std::invoke_result_t<VwStreamFn, BufferedInput *, FilterProc *>,
                             int16_t>);
static_assert(std::is_same_v<std::invoke_result_t<VwOutBreakFn, uint32_t, uint32_t, VwUser, VwUser>,
                             int16_t>);

}  // namespace
