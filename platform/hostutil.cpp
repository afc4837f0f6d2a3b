// Stand-in for the host's utility library (see include/mwp1/hostutil.h).
//
// Leaves out every option but 111 and every area layout but "one 32-bit word". The value is an
// atomic so that a host converting several documents on several threads reads it safely.
#include "mwp1/hostutil.h"

#include <atomic>
#include <cstring>

namespace {

// The high bit marks "set"; a kilobyte count is any 32-bit value, so keep it in 64 bits.
constexpr uint64_t kSetMark = uint64_t{1} << 32;
std::atomic<uint64_t> g_readBufferOption{0};

}  // namespace

extern "C" int32_t MWP1_CDECL UTGetGlobalOption(uint32_t option, void *area, uint32_t size) {
    if (option != UT_OPTION_READ_BUFFER_KB || area == nullptr || size < sizeof(uint32_t)) {
        return 1;
    }
    const uint64_t value = g_readBufferOption.load(std::memory_order_relaxed);
    if ((value & kSetMark) == 0) {
        return 1;
    }
    const auto kilobytes = static_cast<uint32_t>(value);
    std::memcpy(area, &kilobytes, sizeof kilobytes);
    return 0;
}

extern "C" int32_t MWP1_CDECL UTSetGlobalOption(uint32_t option, uint32_t kilobytes) {
    if (option != UT_OPTION_READ_BUFFER_KB) {
        return 1;
    }
    g_readBufferOption.store(kSetMark | kilobytes, std::memory_order_relaxed);
    return 0;
}

extern "C" void MWP1_CDECL UTClearGlobalOption(uint32_t option) {
    if (option == UT_OPTION_READ_BUFFER_KB) {
        g_readBufferOption.store(0, std::memory_order_relaxed);
    }
}
