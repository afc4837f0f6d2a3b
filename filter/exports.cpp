// The exported entry points: the routine table, the instance record, user words, output-routine
// registration, information values and checkpoint copies, and the binding of the host's file.
//
// The host's conversation, in order: VwGetRtns; VwAllocProc, VwSetUser; VwLocalUp, VwSetSoRtn
// per routine; VwStreamOpen, VwStreamSection, VwStreamRead until -1 (checkpoints with
// VwStreamTell + VwGetData, resumes with VwSetData + VwStreamSeek); VwLocalDown, VwFreeProc.
// The stream entries live in reader/.
#include <cstring>

#include "instance/filter_proc.h"
#include "filter/noop_routine.h"
#include "instance/selectors.h"
#include "input/buffered_input.h"
#include "mwp1/filter_abi.h"
#include "platform/heap.h"

namespace {

using mwp1::ParseState;

template <typename Fn>
VwProc AsProc(Fn fn) {
    return reinterpret_cast<VwProc>(fn);
}

VwProc NoOp() { return reinterpret_cast<VwProc>(&NoOpRoutine); }

// The positions VW_RTNS_VERSION_TO_23 adds end here; VW_RTNS_VERSION_FULL's, at VW_RTN_COUNT.
constexpr int kLastPositionOfVersion23 = 23;

// Positions first..last (1-based) made null.
void ClearPositions(VwProc *table, int first, int last) {
    for (int position = first; position <= last; ++position) table[position - 1] = nullptr;
}

// The 16-bit information values by code (the header lists them); 0 stands in at 0, 1 (the
// checkpoint block's size), 8 and 9 (the build date and time, "Mmm dd yyyy" and "hh:mm:ss").
constexpr uint16_t kInfoValues16[] = {0, 0, 400, 0, 400, 440, 1, 1035, 0, 0, 0, 0};
constexpr uint16_t kLastInfoCode16 = 11;
constexpr uint16_t kLastInfoCode = 13;  // 12 and 13 are 32-bit
constexpr char kBuildDate[12] = __DATE__;
constexpr char kBuildTime[9] = __TIME__;
static_assert(sizeof(__DATE__) == 12 && sizeof(__TIME__) == 9);

}  // namespace

extern "C" {

MWP1_FILTER_API void MWP1_CDECL VwGetRtns(VwProc *table, uint16_t version) {
    // clang-format off
    const VwProc basic[VW_RTN_STREAMREADRECORD] = {
        AsProc(&VwStreamOpen), AsProc(&VwStreamSection), AsProc(&VwStreamRead),
        AsProc(&VwStreamTell), AsProc(&VwStreamSeek),    AsProc(&VwGetInfo),
        AsProc(&VwGetData),    AsProc(&VwSetData),       AsProc(&VwLocalUp),
        AsProc(&VwLocalDown),  AsProc(&VwAllocProc),     AsProc(&VwFreeProc),
        AsProc(&VwSetUser),    AsProc(&VwSetSoRtn),      AsProc(&VwStreamClose),
        nullptr,               nullptr,                  AsProc(&VwStreamReadRecord),
    };
    // clang-format on
    for (int i = 0; i < VW_RTN_STREAMREADRECORD; ++i) {
        table[i] = basic[i];
    }
    if (version >= VW_RTNS_VERSION_DOSPECIAL) {
        table[VW_RTN_DOSPECIAL - 1] = AsProc(&VwDoSpecial);
    }
    if (version >= VW_RTNS_VERSION_TO_23) {
        ClearPositions(table, VW_RTN_DOSPECIAL + 1, kLastPositionOfVersion23);
    }
    if (version >= VW_RTNS_VERSION_FULL) {
        ClearPositions(table, kLastPositionOfVersion23 + 1, VW_RTN_COUNT);
    }
}

MWP1_FILTER_API FilterProc *MWP1_CDECL VwAllocProc(void) {
    auto *proc = static_cast<FilterProc *>(mwp1::HeapAllocate(sizeof(FilterProc)));
    if (proc == nullptr) {
        return nullptr;
    }
    std::memset(proc, 0, sizeof *proc);
    return proc;
}

MWP1_FILTER_API void MWP1_CDECL VwFreeProc(FilterProc *instance) {
    if (instance != nullptr) {
        mwp1::HeapRelease(instance);
    }
}

MWP1_FILTER_API void MWP1_CDECL VwSetUser(VwUser user1, VwUser user2, FilterProc *instance) {
    instance->userWord1 = user1;
    instance->userWord2 = user2;
}

MWP1_FILTER_API void MWP1_CDECL VwSetSoRtn(int16_t selector, VwProc routine, FilterProc *instance) {
    if (selector < VW_SO_FIRST || selector > VW_SO_LAST) {
        return;
    }
    const int position = mwp1::kSelectorPosition[selector];
    if (position == 0) {
        return;  // 119 and 120
    }
    const VwProc stored = routine != nullptr ? routine : NoOp();
    instance->outputRoutines[position - 1] = stored;
    if (selector == VW_SO_TABSTOP_ALIAS) {
        // The alias is how hosts register their tab-stop routine: OutTabStop calls selector 4.
        instance->outputRoutines[mwp1::SlotOf(VW_SO_TABSTOP)] = stored;
    }
}

MWP1_FILTER_API int16_t MWP1_CDECL VwGetInfo(void *area, uint16_t code) {
    switch (code) {
    case VW_INFO_STATE_SIZE: {
        const auto size = static_cast<uint16_t>(sizeof(ParseState));
        std::memcpy(area, &size, sizeof size);
        return 1;
    }
    case VW_INFO_BUILD_DATE: std::memcpy(area, kBuildDate, sizeof kBuildDate); return 1;
    case VW_INFO_BUILD_TIME: std::memcpy(area, kBuildTime, sizeof kBuildTime); return 1;
    case VW_INFO_MAGIC:
    case kLastInfoCode: {
        const uint32_t value = code == VW_INFO_MAGIC ? VW_INFO_MAGIC_VALUE : 0u;
        std::memcpy(area, &value, sizeof value);
        return 1;
    }
    default:
        if (code > VW_INFO_STATE_SIZE && code <= kLastInfoCode16) {
            std::memcpy(area, &kInfoValues16[code], sizeof(uint16_t));
            return 1;
        }
        return 0;
    }
}

MWP1_FILTER_API void MWP1_CDECL VwGetData(void *destination, FilterProc *instance) {
    std::memcpy(destination, &instance->parseState, sizeof(ParseState));
}

MWP1_FILTER_API void MWP1_CDECL VwSetData(const void *source, FilterProc *instance) {
    std::memcpy(&instance->parseState, source, sizeof(ParseState));
    // The block comes from outside; no value in it may select anything out of range.
    mwp1::NormalizeParseState(instance->parseState);
}

MWP1_FILTER_API void MWP1_CDECL VwLocalUp(HostFile *file, BufferedInput **input,
                                          FilterProc *instance) {
    *input = mwp1::InputCreate(file);
    for (int selector = VW_SO_FIRST; selector <= VW_SO_LAST; ++selector) {
        const int position = mwp1::kSelectorPosition[selector];
        if (position != 0) {
            instance->outputRoutines[position - 1] = NoOp();
        }
    }
}

MWP1_FILTER_API void MWP1_CDECL VwLocalDown(BufferedInput *input, HostFile **file,
                                            FilterProc * /*instance*/) {
    // After a failed VwLocalUp there is no input: touch nothing and hand back no file.
    HostFile *released = input != nullptr ? mwp1::InputDestroy(input) : nullptr;
    if (file != nullptr) {
        *file = released;
    }
}

MWP1_FILTER_API void MWP1_CDECL VwStreamClose(void) {}
MWP1_FILTER_API void MWP1_CDECL VwStreamReadRecord(void) {}
MWP1_FILTER_API void MWP1_CDECL VwDoSpecial(void) {}
MWP1_FILTER_API void MWP1_CDECL VwGetSectionDataFunc(void) {}
MWP1_FILTER_API void MWP1_CDECL VwSetSectionDataFunc(void) {}

}  // extern "C"
