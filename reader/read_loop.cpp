// VwStreamRead: the state replay, the byte loop, the end-of-code accounting and the three exits
// (stopped at a break, abandoned, end of data). Code handlers live in the family files.
#include "mwp1/filter_abi.h"
#include "reader/decoder.h"
#include "reader/reports.h"
#include "reader/single_byte_codes.h"
#include "reader/subdocuments.h"

namespace mwp1 {

namespace {

int16_t EndOfData(const Decoder &d) {
    if (d.state.subdocKind != 0) {
        OutSubdocEnd(d.proc);  // the saved state is not restored: the data ended inside it
    }
    OutBreak(d.proc, VW_BREAK_DOCUMENT);
    return -1;
}

int16_t Abandon(const Decoder &d) {
    OutAbort(d.proc);
    return 0;
}

// Inside a sub-document, every code's length counts toward the declared length; exact equality
// ends it.
inline void AccountForCode(Decoder &d) {
    ParseState &s = d.state;
    if (s.subdocKind != 0) {
        s.subdocConsumed += d.steps;
        if (s.subdocConsumed == s.subdocLength) {
            LeaveSubdoc(d);
        }
    }
}

// A single-byte code inside the run: what its handler in the byte loop does (the table is
// derived from those handlers in dispatch.cpp). False for every other code: the run ends.
inline bool SendRunCode(Decoder &d, const RunCode code) {
    switch (code.kind) {
    case RunCode::kSpecial: OutSpecial(d.proc, code.argument); return true;
    case RunCode::kAttributeOn:
    case RunCode::kAttributeOff: {
        const uint8_t number =
            code.argument != 0 ? code.argument : UnderlineNumber(d.state.underlineStyle);
        SwitchAttribute(d, code.bit, number, code.kind == RunCode::kAttributeOn);
        return true;
    }
    case RunCode::kNone: break;
    }
    return false;
}

// The run itself, from `next` up to the first byte that is neither a character nor a run code,
// or `end`. Out of line, so that its loop has the registers to itself: the buffer position, its
// end, the routine and the instance; the user words are loaded from the instance at each call
// (two loads beside the call cost nothing measurable, and holding them too would leave the loop
// without registers). The build starts this file's loops and jump targets on 64-byte boundaries
// (CMakeLists.txt), so that the character loop of about 40 bytes never straddles one and costs a
// second instruction fetch per character.
__attribute__((noinline)) const uint8_t *SendRun(const uint8_t *next, const uint8_t *const end,
                                                 Decoder &d) {
    const FilterProc *const proc = d.proc;
    const VwOutCharFn outChar = Routine<VwOutCharFn>(proc, VW_SO_CHAR);
    for (; next != end; ++next) {
        const uint32_t character = kRunCharacters.character[*next];
        if (__builtin_expect(character != 0, 1)) {
            outChar(character, proc->userWord1, proc->userWord2);
            continue;
        }
        if (!SendRunCode(d, kRunCodes[*next])) {
            break;
        }
    }
    return next;
}

// The text fast path: decodes the run of buffered bytes that stands next, as long as each byte
// is a character (kRunCharacters: text, the soft return's space, the hyphen characters) or a
// single-byte special or attribute switch (kRunCodes), and writes the position back once at
// the run's end. The characters go out from SendRun's loop: per character one load, one table
// load, one test and the call; a run code is decoded in the same loop, so formatted text does
// not leave it (and pay its exit and a call) at every attribute switch. The run stops at the first other byte, at the end of the
// buffered bytes (the byte loop's InputGetByte then refills), and, inside a sub-document, at
// the byte that meets its declared length, so that the accounting, done here for the whole run
// at once (every byte of the run is a one-byte code), sees the equality exactly where the
// byte-by-byte count would. The host sees the same calls, in the same order, as from the byte
// loop.
//
// The run's end is found while sending, not looked for first: the calls, not the tests, set the
// pace, and a second loop would add an exit per run that branch prediction misses.
//
// Holding these across the calls relies on the host's side of the contract: an instance serves
// one call at a time, so no output routine re-enters the filter (to register a routine, change
// the user words or reposition) while VwStreamRead runs; hosts register between calls.
inline void SendBufferedText(Decoder &d) {
    BufferedInput *const input = d.input;
    const uint32_t buffered = InputBufferedCount(input);
    if (buffered == 0) {
        return;
    }
    ParseState &s = d.state;
    uint32_t room = buffered;
    if (s.subdocKind != 0) {
        // Unsigned distance to the declared end; 0 means it was passed (only a wrap of the
        // 32-bit count meets it again), which no buffer reaches.
        const uint32_t toEnd = s.subdocLength - s.subdocConsumed;
        if (toEnd != 0 && toEnd < room) {
            room = toEnd;
        }
    }
    const uint8_t *const start = InputBufferedBytes(input);
    const uint8_t *const end = start + room;
    const uint8_t *next = start;
    next = SendRun(next, end, d);
    const auto sent = static_cast<uint32_t>(next - start);
    InputEndRun(input, start, buffered, next);
    if (s.subdocKind != 0 && sent != 0) {
        s.subdocConsumed += sent;
        if (s.subdocConsumed == s.subdocLength) {
            LeaveSubdoc(d);
        }
    }
}

int16_t DecodeUntilExit(Decoder &d) {
    for (;;) {
        SendBufferedText(d);
        // One byte at a time from here: a code, the end marker, or the first byte of a refill.
        const uint16_t byte = InputGetByte(d.input);
        d.steps = 1;
        if (IsText(byte)) {
            OutChar(d.proc, byte);
        } else if (byte == kEndMarker) {
            return EndOfData(d);
        } else {
            d.current = byte;
            const Outcome outcome = HandlerFor(static_cast<uint8_t>(byte))(d);
            if (outcome != Outcome::kContinue) {
                return outcome == Outcome::kStop ? 0 : Abandon(d);
            }
        }
        AccountForCode(d);
    }
}

}  // namespace
}  // namespace mwp1

extern "C" MWP1_FILTER_API int16_t MWP1_CDECL VwStreamRead(BufferedInput *input,
                                                           FilterProc *instance) {
    if (input == nullptr || instance == nullptr) {
        return -1;  // VwLocalUp could not create the input: there is nothing to read
    }
    mwp1::Decoder d{instance, instance->parseState, input, 0, 1};
    mwp1::ReplayState(d);
    return mwp1::DecodeUntilExit(d);
}
