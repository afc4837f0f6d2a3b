// Handlers of the single-byte codes below 0xC0: specials, breaks, attribute switches.
#pragma once

#include "reader/attributes.h"
#include "reader/decoder.h"

namespace mwp1 {

Outcome IgnoreByte(Decoder &d);
Outcome Tab(Decoder &d);                       // 0x09, 0x89
Outcome EndParagraph(Decoder &d);              // 0x0A
Outcome ColumnSpace(Decoder &d);               // 0x0B
Outcome HardPage(Decoder &d);                  // 0x0C
Outcome SoftReturnSpace(Decoder &d);           // 0x0D
Outcome HyphenCode(Decoder &d);                // 0x2D
Outcome EndParagraphNextColumn(Decoder &d);    // 0x8C
Outcome SpecialEight(Decoder &d);              // 0x8F
Outcome HardSpace(Decoder &d);                 // 0xA0
Outcome HyphenChar(Decoder &d);                // 0xA9, 0xAA
Outcome HyphenCharNextColumn(Decoder &d);      // 0xAB
Outcome SoftHyphen(Decoder &d);                // 0xAC, 0xAD
Outcome SoftHyphenNextColumn(Decoder &d);      // 0xAE
Outcome EndColumnsAndParagraph(Decoder &d);    // 0xB0

// Inline, so that each attribute code's handler is one function: these are the most frequent
// codes of formatted text.
inline void SwitchAttribute(Decoder &d, uint8_t bit, uint8_t number, bool on) {
    const bool isOn = (d.state.attributeBits & bit) != 0;
    if (isOn == on) {
        return;
    }
    d.state.attributeBits = static_cast<uint8_t>(d.state.attributeBits ^ bit);
    OutFormat(d.proc, VW_FORMAT_ATTRIBUTE, number, on ? 1 : 0, 0);
}

template <uint8_t Bit, uint8_t Number>
Outcome AttributeOn(Decoder &d) {
    SwitchAttribute(d, Bit, Number, true);
    return Outcome::kContinue;
}

template <uint8_t Bit, uint8_t Number>
Outcome AttributeOff(Decoder &d) {
    SwitchAttribute(d, Bit, Number, false);
    return Outcome::kContinue;
}

Outcome UnderlineOn(Decoder &d);   // 0x94
Outcome UnderlineOff(Decoder &d);  // 0x95

}  // namespace mwp1
