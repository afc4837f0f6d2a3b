// The trace: JSON Lines, one output-routine call a line, in call order, with its arguments as
// numbers ("args"), the tab-stop record and the font name expanded, and the host's reading of
// the numbers ("meaning", from host/meanings.h). OutBreak carries the host's answer
// ("result"). This is the golden-test format and the integrator's view of the conversation.
// A damaged document's trace ends with one record that is not a call: {"damaged":{...}}.
#pragma once

#include <memory>
#include <ostream>

#include "host/dispatcher.h"

namespace mwp1::host {

std::unique_ptr<CallObserver> MakeTraceWriter(std::ostream &out);

// One call as one JSON object (no newline).
std::string TraceLine(const RawCall &call);

// The host's finding that the document is damaged, after the last call (no newline):
// {"damaged":{"offset":275,"reason":"the data ends inside ..."}}
std::string DamageLine(const Damage &damage);

}  // namespace mwp1::host
