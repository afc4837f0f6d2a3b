// ParseState defaults and normalisation.
#include "reader/parse_state.h"

namespace mwp1 {

// VwStreamOpen calls this before it looks for a MacBinary header, because the data end found there
// must overwrite the zero set here.
void SetOpenDefaults(ParseState &state) {
    state.leftIndent = 0;
    state.rightIndent = 0;
    state.firstLineIndent = 0;
    state.lineSpacingMode = 2;
    state.lineHeight = 240;
    // Counted in half lines: ReportLineSpacing sends (2 * 240) >> 1 = 240, one full line height.
    state.lineSpacingHalves = 2;
    state.tabCount = 0;
    state.subdocLength = 0;
    state.subdocConsumed = 0;
    state.columnsOn = 0;
    state.subdocKind = 0;
    state.alignChar = 0x2E;
    state.paragraphAlignment = 1;
    state.underlineStyle = 0;
    state.temporaryAlignment = 0;
    state.fontNumber = 0;
    state.charHeight = 24;
    state.attributeBits = 0;
    state.dataEnd = 0;
}

// LeaveSubdoc runs this on the restored backup before decoding goes on.
void NormalizeParseState(ParseState &state) {
    if (state.paragraphAlignment < 1 || state.paragraphAlignment > 4) {
        state.paragraphAlignment = 1;
    }
    if (state.lineSpacingMode != 2 && state.lineSpacingMode != 3) {
        state.lineSpacingMode = 2;
    }
    // Masked, not reset to the default: 5 becomes 1.
    state.underlineStyle &= 3;
    // Keeps later walks over the stored stops inside their arrays.
    if (state.tabCount > kMaxTabStops) {
        state.tabCount = kMaxTabStops;
    }
    state.columnsOn = state.columnsOn != 0 ? 1 : 0;
    state.temporaryAlignment = state.temporaryAlignment != 0 ? 1 : 0;
}

}  // namespace mwp1
