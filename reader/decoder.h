// The state of one VwStreamRead call, shared by the handlers of every code family.
//
// A handler is entered with the input just past the code byte, `current` holding the code byte
// and `steps` at 1. It leaves `steps` at the number of bytes the code occupies (what the
// end-of-code accounting adds inside a sub-document) and says how the loop goes on.
#pragma once

#include <array>
#include <cstdint>

#include "filter/filter_proc.h"
#include "filter/output_routines.h"
#include "input/buffered_input.h"
#include "reader/parse_state.h"

namespace mwp1 {

enum class Outcome : uint8_t {
    kContinue,  // the end-of-code accounting follows, then the next code
    kStop,      // the host asked to stop after a paragraph break in the main text: return 0
    kAbandon,   // a damaged function code: OutAbort(1), return 0
};

struct Decoder {
    FilterProc *proc;
    ParseState &state;
    BufferedInput *input;
    uint16_t current;  // the code byte being decoded, or the end marker
    uint32_t steps;    // bytes the current code occupies
};

using Handler = Outcome (*)(Decoder &);

// Text bytes are 0x20..0x7F except the hyphen code 0x2D: one range test, then one compare that
// is almost never true in prose.
constexpr bool IsText(uint16_t byte) { return static_cast<uint16_t>(byte - 0x20u) < 0x60u && byte != 0x2D; }

// The same class as a table of the 256 byte values, for the run of buffered text bytes, where
// one load and one test per byte beat the two compares (see SendBufferedText).
struct TextClass {
    bool isText[256];
};
constexpr TextClass MakeTextClass() {
    TextClass t{};
    for (int b = 0; b < 256; ++b) t.isText[b] = IsText(static_cast<uint16_t>(b));
    return t;
}
inline constexpr TextClass kTextClass = MakeTextClass();

// Positions handled by the input layer; a reposition that would reach this or beyond is refused.
constexpr uint64_t kPositionLimit = uint64_t{1} << 31;

// Wrapping 32-bit arithmetic for indents, which documents and checkpoints can push anywhere.
inline int32_t WrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t WrapSub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// ---- Shared operations (defined in the file of the family that owns them) ----

// read_loop.cpp
void ResendCharacterFormat(const Decoder &d);
void ResetParagraphFormat(Decoder &d);
void ReportIndents(const Decoder &d);
void ReportLineSpacing(const Decoder &d);
Outcome CheckClosingByte(Decoder &d);
// tab_stops.cpp
void ReportTabStops(const Decoder &d);
// columns.cpp
void NextColumn(ParseState &state);
// subdocuments.cpp
void LeaveSubdoc(Decoder &d);

// The handler of each byte value that is not text and not the end marker (dispatch.cpp). The
// table is visible here so that the byte loop's lookup is one load, not a call.
extern const std::array<Handler, 256> kHandlers;
inline Handler HandlerFor(uint8_t code) { return kHandlers[code]; }

}  // namespace mwp1
