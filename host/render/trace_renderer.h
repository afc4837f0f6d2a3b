// The trace: JSON Lines, one output-routine call a line, in call order, with its arguments as
// numbers ("args"), the tab-stop record and the font name expanded, and the host's reading of
// the numbers ("meaning", from host/convert/meanings.h). OutBreak carries the host's answer
// ("result"). This is the golden-test format and the integrator's view of the conversation.
// A damaged document's trace ends with one record that is not a call: {"damaged":{...}}. Each
// picture is a record that is not a call either, where the host's walk passed it.
#pragma once

#include <map>
#include <memory>
#include <ostream>
#include <string>

#include "host/convert/dispatcher.h"

namespace mwp1::host {

std::unique_ptr<CallObserver> MakeTraceWriter(std::ostream &out);

// The font table as declared before the text: number -> name (UTF-8).
using FontNames = std::map<uint32_t, std::string>;

// One call as one JSON object (no newline). With the font table, an OutFont call's meaning is
// the face's name, "default face" for 0 (in force before any font code), or "not in the font
// table" for a number the table does not hold: nothing is guessed for it.
std::string TraceLine(const RawCall &call, const FontNames *fonts = nullptr);

// The host's finding that the document is damaged, after the last call (no newline):
// {"damaged":{"offset":275,"reason":"the data ends inside ..."}}
std::string DamageLine(const Damage &damage);

// A picture's code (no newline): {"picture":{"number":1,"offset":40,"length":120,"width":200,
// "height":100,"dataOffset":59,"dataLength":96}}
std::string PictureTraceLine(const PictureInfo &picture);

}  // namespace mwp1::host
