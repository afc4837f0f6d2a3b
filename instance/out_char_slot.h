// The host's character routine in a slot of the library's own, reached by a direct call.
//
// The run loop makes one call per character. Through the instance's table that is an indirect
// call whose target the loop loads from the instance; here the loop calls DirectOutChar, a stub
// in this library (a load of the slot and a jump through it), so the call itself is a direct one.
//
// The slot is written once per load of the library: the first character routine any instance
// registers claims it, and it never changes after that, so an instance that saw its own routine
// in the slot reaches that same routine through the stub, whatever other threads register. An
// instance whose routine is another one (a second host in the same process) is called through
// its table as before; the host sees the same calls either way.
#pragma once

#include "mwp1/filter_abi.h"

// Hidden where the format has visibility, so that the stub loads the slot relative to itself
// rather than through the global offset table, and the loop's call to the stub is direct.
#if defined(__ELF__)
#define MWP1_LIBRARY_LOCAL __attribute__((visibility("hidden")))
#else
#define MWP1_LIBRARY_LOCAL
#endif

namespace mwp1 {

// Claims the slot for `routine` if no routine holds it yet.
void ClaimOutCharSlot(VwOutCharFn routine);

// True if the slot holds `routine`: DirectOutChar then calls it.
bool OutCharSlotHolds(VwOutCharFn routine);

}  // namespace mwp1

extern "C" MWP1_LIBRARY_LOCAL void MWP1_CDECL Mwp1DirectOutChar(uint32_t charCode, VwUser user1, VwUser user2);
