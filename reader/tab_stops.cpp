// Tab stops: the tab set code 0xC9 (old list dropped, new list stored up to 40 stops, a 4-byte
// number, the closing byte) and ReportTabStops, sent after every good tab set and at the start
// of every read. The host always receives the whole set, never a change to it.
#include "reader/tab_stops.h"

namespace mwp1 {
namespace {

constexpr uint8_t kListEnd = 0xFF;  // the end marker's low 8 bits are 0xFF too

struct TabTypeRow {
    int32_t type;
    bool usesAlignChar;
    int32_t leaderChar;
};

// Document type byte -> host record. The document's low two bits are 0 left, 1 centre, 2 right,
// 3 decimal, and 4 adds a dot leader; the host reads type 2 as right and 3 as centre. Byte 5, a
// centred stop with dots, reaches the host as a plain left stop; bytes 8 to 254 read as byte 0.
constexpr TabTypeRow kTabTypes[8] = {
    /* 0 */ {1, false, 0x20}, /* 1 */ {3, false, 0x20}, /* 2 */ {2, false, 0x20},
    /* 3 */ {4, true, 0x20},  /* 4 */ {1, false, 0x2E}, /* 5 */ {1, false, 0x20},
    /* 6 */ {2, false, 0x2E}, /* 7 */ {4, true, 0x2E},
};

int StoredTabCount(const ParseState &state) {
    return state.tabCount < kMaxTabStops ? state.tabCount : kMaxTabStops;
}

}  // namespace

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

Outcome SetTabStops(Decoder &d) {
    const uint32_t length = InputGetLong(d.input);
    d.steps = length + 10;  // from the length field, whatever the lists occupy

    while ((InputGetByte(d.input) & 0xFF) != kListEnd) {
        InputGetTwips(d.input);  // the old list is read and dropped
    }

    ParseState &s = d.state;
    s.tabCount = 0;  // the stops in force until now are gone from here on
    for (;;) {
        const uint16_t type = InputGetByte(d.input);
        if ((type & 0xFF) == kListEnd) {
            break;
        }
        const auto position = static_cast<uint16_t>(InputGetTwips(d.input));
        if (s.tabCount < kMaxTabStops) {
            s.tabTypes[s.tabCount] = static_cast<uint8_t>(type);
            s.tabPositions[s.tabCount] = position;
            ++s.tabCount;
        }
    }
    InputGetLong(d.input);  // read and not used
    if (CheckClosingByte(d) != Outcome::kContinue) {
        return Outcome::kAbandon;
    }
    ReportTabStops(d);
    return Outcome::kContinue;
}

}  // namespace mwp1
