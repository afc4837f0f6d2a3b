// Columns: columns on 0x87, columns off 0x88 and 0xAF, and the column advance that the
// single-byte codes 0x0B, 0x0C, 0x8C, 0xAB and 0xAE make while columns are on. The column
// definition 0xF3 is passed over whole, like the other long fixed codes (dispatch.cpp).
#pragma once

#include "reader/decoder.h"

namespace mwp1 {

Outcome ColumnsOn(Decoder &d);   // 0x87
Outcome ColumnsOff(Decoder &d);  // 0x88, 0xAF

// Entering the next column: the left indent starts again at the column's edge.
void NextColumn(ParseState &state);

}  // namespace mwp1
