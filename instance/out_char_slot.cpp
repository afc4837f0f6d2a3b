// See out_char_slot.h.
#include "instance/out_char_slot.h"

#include <atomic>

namespace {

// Null until the first registration; written once (compare-and-exchange from null), so a
// relaxed load sees either null or the one routine it will ever hold.
std::atomic<VwOutCharFn> outCharSlot{nullptr};

}  // namespace

namespace mwp1 {

void ClaimOutCharSlot(VwOutCharFn routine) {
    VwOutCharFn empty = nullptr;
    outCharSlot.compare_exchange_strong(empty, routine, std::memory_order_relaxed);
}

bool OutCharSlotHolds(VwOutCharFn routine) {
    return routine == outCharSlot.load(std::memory_order_relaxed);
}

}  // namespace mwp1

// The call is in tail position with the caller's own arguments, so the optimiser makes the stub
// a load of the slot and a jump through it; only callers that found their routine in the slot
// come here, so it is never null.
extern "C" MWP1_LIBRARY_LOCAL void MWP1_CDECL Mwp1DirectOutChar(uint32_t charCode, VwUser user1,
                                                                VwUser user2) {
    outCharSlot.load(std::memory_order_relaxed)(charCode, user1, user2);
}
