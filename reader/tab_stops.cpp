// The tab set code 0xC9: the old list dropped, the new list stored up to 40 stops, a 4-byte
// number, the closing byte; then the whole new list is reported (reports.h).
#include "reader/tab_stops.h"

#include "format/code_lengths.h"
#include "reader/reports.h"

namespace mwp1 {
namespace {

constexpr uint8_t kListEnd = 0xFF;  // the end marker's low 8 bits are 0xFF too

}  // namespace

Outcome SetTabStops(Decoder &d) {
    const uint32_t length = InputGetLong(d.input);
    d.steps = length + format::kLengthFrameBytes;  // from the length, whatever the lists occupy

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
