// ParseState defaults and normalisation.
#include "instance/parse_state.h"

#include "instance/host_values.h"

namespace mwp1 {

// resumePosition, the tab arrays and the padding keep their old bytes; tabCount 0 is what makes
// the old tab entries invalid.
void SetOpenDefaults(ParseState &state) {
    state.leftIndent = 0;
    state.rightIndent = 0;
    state.firstLineIndent = 0;
    state.lineSpacingMode = VW_SPACING_AT_LEAST;
    state.lineHeight = kAutomaticLineHeight;
    state.lineSpacingHalves = 2;
    state.tabCount = 0;
    state.subdocLength = 0;
    state.subdocConsumed = 0;
    state.columnsOn = 0;
    state.subdocKind = 0;
    state.alignChar = 0x2E;
    state.paragraphAlignment = VW_ALIGN_LEFT;
    state.underlineStyle = 0;
    state.temporaryAlignment = 0;
    state.fontNumber = 0;
    // Half points, so 24 is 12 pt, the text size that kAutomaticLineHeight is meant for.
    state.charHeight = 24;
    state.attributeBits = 0;
    state.dataEnd = 0;
}

// Indents, heights, positions and lengths pass through unchecked.
void NormalizeParseState(ParseState &state) {
    if (state.paragraphAlignment < VW_ALIGN_LEFT || state.paragraphAlignment > VW_ALIGN_JUSTIFIED) {
        state.paragraphAlignment = VW_ALIGN_LEFT;
    }
    if (state.lineSpacingMode != VW_SPACING_AT_LEAST && state.lineSpacingMode != VW_SPACING_EXACT) {
        state.lineSpacingMode = VW_SPACING_AT_LEAST;
    }
    // Masked rather than reset, as UnderlineNumber does: 7 becomes 3.
    state.underlineStyle &= 3;
    // Keeps loops over the tab arrays inside their 40 entries.
    if (state.tabCount > kMaxTabStops) {
        state.tabCount = kMaxTabStops;
    }
    state.columnsOn = state.columnsOn != 0 ? 1 : 0;
    state.temporaryAlignment = state.temporaryAlignment != 0 ? 1 : 0;
}

}  // namespace mwp1
