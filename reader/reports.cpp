// The reports that handlers share; see reports.h.
#include "reader/reports.h"

#include "instance/host_values.h"

namespace mwp1 {
namespace {

struct TabTypeRow {
    int32_t type;
    bool usesAlignChar;
    int32_t leaderChar;
};

// Document type byte -> host record. The document's low two bits are 0 left, 1 centre, 2 right,
// 3 decimal, and 4 adds a dot leader. Byte 5, a centred stop with dots, reaches the host as a
// plain left stop; bytes 8 to 254 read as byte 0.
constexpr TabTypeRow kTabTypes[8] = {
    /* 0 */ {VW_TAB_LEFT, false, VW_TAB_LEADER_NONE},
    /* 1 */ {VW_TAB_CENTRE, false, VW_TAB_LEADER_NONE},
    /* 2 */ {VW_TAB_RIGHT, false, VW_TAB_LEADER_NONE},
    /* 3 */ {VW_TAB_ALIGNED, true, VW_TAB_LEADER_NONE},
    /* 4 */ {VW_TAB_LEFT, false, VW_TAB_LEADER_DOT},
    /* 5 */ {VW_TAB_LEFT, false, VW_TAB_LEADER_NONE},
    /* 6 */ {VW_TAB_RIGHT, false, VW_TAB_LEADER_DOT},
    /* 7 */ {VW_TAB_ALIGNED, true, VW_TAB_LEADER_DOT},
};

int StoredTabCount(const ParseState &state) {
    return state.tabCount < kMaxTabStops ? state.tabCount : kMaxTabStops;
}

}  // namespace

void ReportIndents(const Decoder &d) {
    OutFormat(d.proc, VW_FORMAT_INDENTS, d.state.leftIndent, d.state.rightIndent,
              d.state.firstLineIndent);
}

void ReportLineSpacing(const Decoder &d) {
    // An unsigned 32-bit product shifted right: defined for every field value.
    const uint32_t halves = d.state.lineSpacingHalves;
    const auto height = static_cast<uint32_t>(d.state.lineHeight);
    const uint32_t pitch = (halves * height) >> 1;
    OutLineSpacing(d.proc, d.state.lineSpacingMode, pitch);
}

void ResendCharacterFormat(const Decoder &d) {
    for (int a = 0; a < kAttributeCount; ++a) {
        const auto attribute = static_cast<Attribute>(a);
        if ((d.state.attributeBits & kAttributes[attribute].bit) != 0) {
            OutFormat(d.proc, VW_FORMAT_ATTRIBUTE, AttributeNumber(d.state, attribute), 1, 0);
        }
    }
    OutFont(d.proc, d.state.fontNumber);
    OutCharHeight(d.proc, d.state.charHeight);
}

TabStopInfo TranslateTabStop(const ParseState &state, int index) {
    const uint8_t typeByte = state.tabTypes[index];
    const TabTypeRow &row = kTabTypes[typeByte < 8 ? typeByte : 0];
    TabStopInfo stop;
    stop.type = row.type;
    stop.alignChar = row.usesAlignChar ? state.alignChar : 0;
    stop.leaderChar = row.leaderChar;
    stop.position = state.tabPositions[index];
    return stop;
}

void ReportTabStops(const Decoder &d) {
    OutFormat(d.proc, VW_FORMAT_TABS_BEGIN, 0, 0, 0);
    const int count = StoredTabCount(d.state);
    for (int i = 0; i < count; ++i) {
        const TabStopInfo stop = TranslateTabStop(d.state, i);
        OutTabStop(d.proc, &stop);
    }
    OutFormat(d.proc, VW_FORMAT_TABS_END, 0, 0, 0);
}

void ReplayState(const Decoder &d) {
    OutFormat(d.proc, VW_FORMAT_ALIGNMENT, d.state.paragraphAlignment, 0, 0);
    ReportIndents(d);
    ReportLineSpacing(d);
    ReportTabStops(d);
    ResendCharacterFormat(d);
}

void ClearIndents(Decoder &d) {
    ParseState &s = d.state;
    if (s.leftIndent != 0 || s.rightIndent != 0 || s.firstLineIndent != 0) {
        s.leftIndent = s.rightIndent = s.firstLineIndent = 0;
        OutFormat(d.proc, VW_FORMAT_INDENTS, 0, 0, 0);
    }
}

void ResetParagraphFormat(Decoder &d) {
    ClearIndents(d);
    if (d.state.temporaryAlignment != 0) {
        d.state.temporaryAlignment = 0;
        OutFormat(d.proc, VW_FORMAT_ALIGNMENT, d.state.paragraphAlignment, 0, 0);
    }
}

Outcome CheckClosingByte(Decoder &d) {
    // The end marker never equals a code byte, so data that ends inside the code fails here too.
    return InputGetByte(d.input) == d.current ? Outcome::kContinue : Outcome::kAbandon;
}

}  // namespace mwp1
