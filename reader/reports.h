// The reports that handlers of several families share, and the read's replay: indents, line
// spacing, the character format, the paragraph reset at every break, the tab stops, and the
// closing-byte check of the codes that end with their own code byte.
#pragma once

#include "reader/decoder.h"

namespace mwp1 {

void ReportIndents(const Decoder &d);
void ReportLineSpacing(const Decoder &d);
// Every attribute that is on, in the attribute table's order, then the font and the size.
void ResendCharacterFormat(const Decoder &d);
// The whole list of stops between OutFormat sub-codes 21 and 23: the host never receives a
// change to it, only the new list.
void ReportTabStops(const Decoder &d);
// The host's record for one stored stop; the alignment character is taken now, at report time.
TabStopInfo TranslateTabStop(const ParseState &state, int index);

// At the start of every read, the whole format in force: alignment, indents, line spacing, tab
// stops, the character format.
void ReplayState(const Decoder &d);

// Zeroes the three indents, and reports it when one of them was set.
void ClearIndents(Decoder &d);
// After every paragraph break: the indents cleared, a one-paragraph alignment ended.
void ResetParagraphFormat(Decoder &d);

// The byte after a code's body must repeat the code byte; anything else abandons the code.
Outcome CheckClosingByte(Decoder &d);

}  // namespace mwp1
