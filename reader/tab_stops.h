// The tab set code 0xC9 and the report of the tab stops held in ParseState.
#pragma once

#include "reader/decoder.h"

namespace mwp1 {

Outcome SetTabStops(Decoder &d);  // 0xC9

// The host's record for one stored stop; the alignment character is taken now, at report time.
TabStopInfo TranslateTabStop(const ParseState &state, int index);

}  // namespace mwp1
