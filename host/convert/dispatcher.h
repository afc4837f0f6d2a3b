// host/convert: the filter loaded and driven: the conversation, the host's own walk, meanings.
//
// The dispatcher: ConvertDocument registers the filter's fifteen output routines on each
// instance, drives the conversation, and turns the calls into DocumentSink events
// (host/convert/document_events.h).
//
// A CallObserver, when given, sees every output-routine call first, exactly as made: the trace
// renderer is one. The sink sees the document: formatting changes once each (the replay at the
// start of every read is folded away), tab stops as one list, the font table at once,
// sub-documents numbered, and the formatting around a sub-document restored when it ends
// (the filter restores its own state silently).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/convert/document_events.h"
#include "host/source/progress.h"
#include "mwp1/filter_abi.h"

namespace mwp1::host {

// One output-routine call, as the filter made it.
struct RawCall {
    int selector = 0;       // VW_SO_*
    const char *name = "";  // "OutChar", "OutFormat", ...
    uint32_t args[4] = {};  // the routine's own numbers, in order (signed ones as bits)
    int argCount = 0;
    const TabStopInfo *tabStop = nullptr;  // OutTabStop
    const char *fontName = nullptr;        // OutFontListEntry
    uint32_t documentFont = 0;             // OutFont: the font code's whole 16-bit number, as
                                           // the host reads it (the filter passes its low byte)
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
    // The host's own finding, not a call: a picture's code, where the host's walk passed it.
    virtual void OnPicture(const PictureInfo & /*picture*/) {}
};

// The routine names by selector, for messages and traces; "" for other selectors.
const char *RoutineName(int selector);

// ---- Converting one document: the dispatcher's entry ----------------------------------------

class FilterLibrary;   // host/convert/filter_library.h: the loaded filter and its routine table
class HostFileObject;  // host/source/host_file.h: a HostFile over a real file or over memory

struct ConvertOptions {
    bool stopAtBreaks = false;  // answer "stop" at every paragraph break and resume from a
                                // checkpoint in a fresh filter instance
    uint32_t bufferKb = 0;      // option 111 (process-wide); 0 leaves it as it is
    CallObserver *observer = nullptr;
    // Asked before each read of the file and at each paragraph break of the main text; once it
    // answers stop, the filter's reads fail and a break is answered "stop", so the conversion
    // ends within a read buffer, as kInterrupted, and the sink never hears the document's end.
    ProgressHook progress;
};

enum class ConvertStatus {
    kComplete,  // read to the end of the document
    kDamaged,   // damaged (OnDamage says where); what came before was delivered
    kFailed,    // the host could not run the conversion (no instance, refused seek, ...)
    // Cancelled through ConvertOptions::progress; the output is unfinished.
    kInterrupted,
};

struct ConvertResult {
    ConvertStatus status = ConvertStatus::kFailed;
    std::string message;           // empty when complete; otherwise one line, without the file name
    std::optional<Damage> damage;  // kDamaged: where and what
    int reads = 0;                 // VwStreamRead calls
    int stops = 0;                 // breaks answered with "stop"
    int pictures = 0;              // pictures delivered (OnPicture)
    bool ok() const { return status == ConvertStatus::kComplete; }
};

// Drives one document through the filter's routine table, in the order of the conversation,
// and delivers it to `sink`. Never throws for anything the document holds.
ConvertResult ConvertDocument(const FilterLibrary &filter, HostFileObject &file, DocumentSink &sink,
                              const ConvertOptions &options = {});

}  // namespace mwp1::host
