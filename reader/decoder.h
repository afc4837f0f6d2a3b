// The state of one VwStreamRead call, shared by the handlers of every code family.
//
// A handler is entered with the input just past the code byte, `current` holding the code byte
// and `steps` at 1. It leaves `steps` at the number of bytes the code occupies (what the
// end-of-code accounting adds inside a sub-document) and says how the loop goes on.
#pragma once

#include <array>
#include <cstdint>

#include "instance/filter_proc.h"
#include "instance/output_routines.h"
#include "input/buffered_input.h"
#include "instance/parse_state.h"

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
constexpr bool IsText(uint16_t byte) {
    return static_cast<uint16_t>(byte - 0x20u) < 0x60u && byte != 0x2D;
}

// The bytes the text fast path sends to OutChar, as a table of the 256 byte values: the
// character OutChar receives, or 0 for a byte the byte loop decodes. Text bytes stand for
// themselves; the codes whose handler sends one character and does nothing else (the soft
// return 0x0D, a space where a line ended, and the hyphen characters 0xA9 and 0xAA) occupy one
// byte each, so they go in the same run (see SendBufferedText). Derived in dispatch.cpp from the
// handlers, like kRunCodes below.
struct RunCharacters {
    uint8_t character[256];
};
extern const RunCharacters kRunCharacters;

// The single-byte codes that make at most one host call and change nothing but the attribute
// bits (specials and attribute switches): the text fast path decodes them in its run, so that
// formatted text does not leave the run at every attribute code. Derived in dispatch.cpp from
// the handler the byte loop dispatches each code to, so the two cannot disagree.
struct RunCode {
    enum Kind : uint8_t { kNone, kSpecial, kAttributeOn, kAttributeOff };
    Kind kind;
    uint8_t argument;  // the OutSpecial code, or the attribute number (0: the underline's)
    uint8_t bit;       // the attribute's bit in attributeBits
};
extern const std::array<RunCode, 256> kRunCodes;

// Positions handled by the input layer; a reposition that would reach this or beyond is refused.
constexpr uint64_t kPositionLimit = uint64_t{1} << 31;

// Wrapping 32-bit arithmetic for indents, which documents and checkpoints can push anywhere.
inline int32_t WrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t WrapSub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// The handler of each byte value that is not text and not the end marker (dispatch.cpp). The
// table is visible here so that the byte loop's lookup is one load, not a call.
extern const std::array<Handler, 256> kHandlers;
inline Handler HandlerFor(uint8_t code) { return kHandlers[code]; }

}  // namespace mwp1
