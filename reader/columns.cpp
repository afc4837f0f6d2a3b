// Columns. The host learns of columns only through the indents: entering a column clears the
// left indent, switching columns off clears both; the next indent report carries the values.
// No column code calls an output routine itself.
#include "reader/columns.h"

namespace mwp1 {

void NextColumn(ParseState &state) { state.leftIndent = 0; }

Outcome ColumnsOn(Decoder &d) {
    d.state.columnsOn = 1;
    NextColumn(d.state);
    return Outcome::kContinue;
}

Outcome ColumnsOff(Decoder &d) {
    d.state.columnsOn = 0;
    d.state.leftIndent = 0;
    d.state.rightIndent = 0;
    return Outcome::kContinue;
}

}  // namespace mwp1
