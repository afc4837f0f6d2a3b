// Handlers of the single-byte codes below 0xC0: specials, breaks, attribute switches.
#pragma once

#include "instance/host_values.h"
#include "reader/decoder.h"

namespace mwp1 {

Outcome IgnoreByte(Decoder &d);
Outcome EndParagraph(Decoder &d);            // 0x0A
Outcome ColumnSpace(Decoder &d);             // 0x0B
Outcome HardPage(Decoder &d);                // 0x0C
Outcome EndParagraphNextColumn(Decoder &d);  // 0x8C
Outcome HyphenCharNextColumn(Decoder &d);    // 0xAB
Outcome SoftHyphenNextColumn(Decoder &d);    // 0xAE
Outcome EndColumnsAndParagraph(Decoder &d);  // 0xB0

// The codes that send one character and do nothing else: the soft return 0x0D (a space where a
// line ended), the hyphen characters 0xA9 and 0xAA. The text run sends them within its run.
template <uint8_t Character>
Outcome SendCharacter(Decoder &d) {
    OutChar(d.proc, Character);
    return Outcome::kContinue;
}

// The codes that send one special and do nothing else (0x09, 0x2D, 0x89, 0x8F, 0xA0, 0xAC,
// 0xAD); the text run sends them within its run.
template <uint32_t Special>
Outcome SendSpecial(Decoder &d) {
    OutSpecial(d.proc, Special);
    return Outcome::kContinue;
}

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

// The attribute switches; bit and number come from the attribute table (instance/host_values.h).
template <Attribute A>
Outcome AttributeOn(Decoder &d) {
    SwitchAttribute(d, kAttributes[A].bit, AttributeNumber(d.state, A), true);
    return Outcome::kContinue;
}

template <Attribute A>
Outcome AttributeOff(Decoder &d) {
    SwitchAttribute(d, kAttributes[A].bit, AttributeNumber(d.state, A), false);
    return Outcome::kContinue;
}

}  // namespace mwp1
