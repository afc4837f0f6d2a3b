// Columns. The host learns of columns only through the indents: entering a column clears the
// left indent, switching columns off clears both; the next indent report carries the values.
// No column code calls an output routine itself.
#include "reader/columns.h"

namespace mwp1 {

namespace {
constexpr uint32_t kColumnDefinitionLength = 196;
}

void NextColumn(ParseState &state) { state.leftIndent = 0; }

Outcome PassOverColumnDefinition(Decoder &d) {
    // The column table is not reported; the closing byte is passed over, not compared.
    InputSeek(d.input, InputTell(d.input) + (kColumnDefinitionLength - 1));
    d.steps = kColumnDefinitionLength;
    return Outcome::kContinue;
}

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
