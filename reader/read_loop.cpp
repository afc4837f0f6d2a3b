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

int16_t DecodeUntilExit(Decoder &d) {
    for (;;) {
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
