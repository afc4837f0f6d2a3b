// The dispatcher: registers the filter's fifteen output routines on each instance, drives the
// conversation, and turns the calls into DocumentSink events (host/document_events.h).
//
// A CallObserver, when given, sees every output-routine call first, exactly as made: the trace
// renderer is one. The sink sees the document: formatting changes once each (the replay at the
// start of every read is folded away), tab stops as one list, the font table at once,
// sub-documents numbered, and the formatting around a sub-document restored when it ends
// (the filter restores its own state silently).
#pragma once

#include <cstdint>

#include "host/document_events.h"
#include "mwp1/filter_abi.h"

namespace mwp1::host {

// One output-routine call, as the filter made it.
struct RawCall {
    int selector = 0;          // VW_SO_*
    const char *name = "";     // "OutChar", "OutFormat", ...
    uint32_t args[4] = {};     // the routine's own numbers, in order (signed ones as bits)
    int argCount = 0;
    const TabStopInfo *tabStop = nullptr;  // OutTabStop
    const char *fontName = nullptr;        // OutFontListEntry
    int16_t result = 0;                    // OutBreak: what the host answered
    int32_t leftMarginTwips = 0;           // OutTabStop: the page's left margin, which the
                                           // stop's position (from the paper's edge) is past
};

class CallObserver {
public:
    virtual ~CallObserver() = default;
    virtual void OnCall(const RawCall &call) = 0;
    // The host's own finding, not a call: the document is damaged (after the last call).
    virtual void OnDamage(const Damage & /*damage*/) {}
};

// The routine names by selector, for messages and traces; "" for other selectors.
const char *RoutineName(int selector);

}  // namespace mwp1::host
