// VwStreamRead: the state replay, the byte loop, the end-of-code accounting and the three exits
// (stopped at a break, abandoned, end of data). Code handlers live in the family files.
#include "mwp1/filter_abi.h"
#include "reader/attributes.h"
#include "reader/decoder.h"

namespace mwp1 {

void ReportIndents(const Decoder &d) {
    OutFormat(d.proc, VW_FORMAT_INDENTS, d.state.leftIndent, d.state.rightIndent,
              d.state.firstLineIndent);
}

void ReportLineSpacing(const Decoder &d) {
    // An unsigned 32-bit product shifted right: defined for every field value.
    const uint32_t pitch =
        (static_cast<uint32_t>(d.state.lineSpacingHalves) * static_cast<uint32_t>(d.state.lineHeight)) >> 1;
    OutLineSpacing(d.proc, d.state.lineSpacingMode, pitch);
}

void ResendCharacterFormat(const Decoder &d) {
    for (const AttributeBit &attribute : kReplayOrder) {
        if ((d.state.attributeBits & attribute.bit) != 0) {
            OutFormat(d.proc, VW_FORMAT_ATTRIBUTE, AttributeNumber(d.state, attribute.bit), 1, 0);
        }
    }
    OutFont(d.proc, d.state.fontNumber);
    OutCharHeight(d.proc, d.state.charHeight);
}

void ResetParagraphFormat(Decoder &d) {
    ParseState &s = d.state;
    if (s.leftIndent != 0 || s.rightIndent != 0 || s.firstLineIndent != 0) {
        s.leftIndent = s.rightIndent = s.firstLineIndent = 0;
        OutFormat(d.proc, VW_FORMAT_INDENTS, 0, 0, 0);
    }
    if (s.temporaryAlignment != 0) {
        s.temporaryAlignment = 0;
        OutFormat(d.proc, VW_FORMAT_ALIGNMENT, s.paragraphAlignment, 0, 0);
    }
}

Outcome CheckClosingByte(Decoder &d) {
    // The end marker never equals a code byte, so data that ends inside the code fails here too.
    return InputGetByte(d.input) == d.current ? Outcome::kContinue : Outcome::kAbandon;
}

namespace {

void ReplayState(const Decoder &d) {
    OutFormat(d.proc, VW_FORMAT_ALIGNMENT, d.state.paragraphAlignment, 0, 0);
    ReportIndents(d);
    ReportLineSpacing(d);
    ReportTabStops(d);
    ResendCharacterFormat(d);
}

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

// The text fast path: sends the run of text bytes that stands next in the buffer straight to
// OutChar, in one loop that holds the buffer position, the routine and the user words in
// registers, and writes the position back once at the run's end. Each byte costs one load of its
// class from the 256-entry table kTextClass, one call and a pointer step. (The two compares of
// IsText here, the range and the hyphen code, measured about 9% slower on prose and 10% on
// formatting-heavy documents; finding the run first, eight bytes at a time, and then calling in a
// loop that tests nothing ran fewer instructions but measured slower still.) The run stops at the first byte that is not
// text, at the end of the buffered bytes (the byte loop's InputGetByte then refills), and,
// inside a sub-document, at the byte that meets its declared length, so that the accounting,
// done here for the whole run at once, sees the equality exactly where the byte-by-byte count
// would. The host sees the same calls, in the same order, as from the byte loop.
//
// Holding these across the calls relies on the host's side of the contract: an instance serves
// one call at a time, so no output routine re-enters the filter (to register a routine, change
// the user words or reposition) while VwStreamRead runs; hosts register between calls.
inline void SendBufferedText(Decoder &d) {
    BufferedInput *input = d.input;
    const int32_t buffered = input->bytesLeft;
    if (buffered <= 0) {
        return;
    }
    ParseState &s = d.state;
    uint32_t room = static_cast<uint32_t>(buffered);
    if (s.subdocKind != 0) {
        // Unsigned distance to the declared end; 0 means it was passed (only a wrap of the
        // 32-bit count meets it again), which no buffer reaches.
        const uint32_t toEnd = s.subdocLength - s.subdocConsumed;
        if (toEnd != 0 && toEnd < room) {
            room = toEnd;
        }
    }
    const VwOutCharFn outChar = Routine<VwOutCharFn>(d.proc, VW_SO_CHAR);
    const VwUser user1 = d.proc->userWord1;
    const VwUser user2 = d.proc->userWord2;
    const uint8_t *const start = input->nextByte;
    const uint8_t *const end = start + room;
    const uint8_t *next = start;
    while (next != end && kTextClass.isText[*next]) {
        outChar(*next, user1, user2);
        ++next;
    }
    const auto sent = static_cast<uint32_t>(next - start);
    input->nextByte = next;
    input->bytesLeft = buffered - static_cast<int32_t>(sent);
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
