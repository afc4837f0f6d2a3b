// The tab set code 0xC9. The report of the stops held in ParseState is in reports.h.
#pragma once

#include "reader/decoder.h"

namespace mwp1 {

Outcome SetTabStops(Decoder &d);  // 0xC9

}  // namespace mwp1
