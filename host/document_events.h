// The reference host's renderer interface: what a document says, as events in reading order.
//
// The dispatcher (host/dispatcher.h) registers the filter's fifteen output routines and turns
// their calls into calls on a DocumentSink. The numbers keep the filter's values; what they mean
// is defined once in host/meanings.h.
//
// Formatting events are states, not toggles. Every VwStreamRead begins by re-sending the
// formatting in force; the dispatcher drops anything that does not change the state it has
// already reported, so a sink sees each change once, whether the document was read in one go or
// stopped and resumed at every break.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mwp1::host {

// One entry of the font table declared before the text (OutFontListEntry).
struct FontEntry {
    uint32_t number = 0;  // the number OutFont uses
    uint32_t family = 0;  // meanings.h: kFontFamilyDecorative / kFontFamilyText
    std::string name;     // as the filter gives it (ASCII)
};

// One tab stop (TabStopInfo, copied); meanings.h names the types and leaders.
struct TabStop {
    int32_t type = 0;
    int32_t alignChar = 0;
    int32_t leaderChar = 0;
    int32_t position = 0;  // twips from the left margin
};

inline bool operator==(const TabStop &a, const TabStop &b) {
    return a.type == b.type && a.alignChar == b.alignChar && a.leaderChar == b.leaderChar &&
           a.position == b.position;
}
inline bool operator!=(const TabStop &a, const TabStop &b) { return !(a == b); }

// What a sub-document is, as far as the host can tell from the file (see meanings.h).
enum class SubdocKind {
    kUnknown,         // the host had no way to look (e.g. the byte is outside the file)
    kHeaderOrFooter,  // the code byte 24 bytes before the text is 0xD1
    kFootnote,        // anything else
};

struct SubdocInfo {
    int number = 0;        // 1, 2, ... in order of appearance
    uint32_t position = 0; // file position of the sub-document's first text byte
    SubdocKind kind = SubdocKind::kUnknown;
};

// Receives a document. Every method has an empty default, so a sink overrides what it renders.
// Calls arrive in document order; between OnSubdocBegin and OnSubdocEnd they belong to the
// sub-document (sub-documents do not nest). OnDocumentEnd is the last call, exactly once, whatever
// the outcome (also after OnAbort or a failed read), so a sink can close its output there.
class DocumentSink {
public:
    virtual ~DocumentSink() = default;

    // Before the text.
    virtual void OnFontTable(const std::vector<FontEntry> & /*fonts*/) {}  // all 17 at once

    // Text.
    virtual void OnChar(uint8_t /*macRoman*/) {}          // a Mac Roman byte, 1..255
    virtual void OnSpecial(uint32_t /*code*/) {}          // meanings.h: kSpecial*
    virtual void OnParagraphBreak() {}

    // Character formatting.
    virtual void OnCharHeight(uint32_t /*halfPoints*/) {}
    virtual void OnFont(uint32_t /*fontNumber*/) {}       // a number of the font table
    virtual void OnAttribute(uint32_t /*attribute*/, bool /*on*/) {}  // meanings.h: kAttr*

    // Paragraph formatting.
    virtual void OnLineSpacing(uint32_t /*mode*/, uint32_t /*pitchTwips*/) {}
    virtual void OnAlignment(uint32_t /*value*/) {}       // meanings.h: kAlign*
    virtual void OnIndents(int32_t /*leftTwips*/, int32_t /*rightTwips*/,
                           int32_t /*firstLineTwips*/) {}
    virtual void OnTabStops(const std::vector<TabStop> & /*stops*/) {}  // the complete list

    // Headers, footers, footnotes.
    virtual void OnSubdocBegin(const SubdocInfo & /*info*/) {}
    virtual void OnSubdocEnd() {}

    // OutFormat sub-codes the host does not know (none today; kept so that nothing is lost).
    virtual void OnOtherFormat(uint32_t /*subCode*/, int32_t, int32_t, int32_t) {}

    // The filter found a damaged code (OutAbort) and stopped there; the text before it is
    // complete. OnDocumentEnd follows.
    virtual void OnAbort(uint32_t /*errorCode*/) {}

    virtual void OnDocumentEnd() {}
};

// ---- Converting one document -------------------------------------------------------------

class FilterLibrary;  // host/filter_library.h: the loaded filter and its routine table
class HostFileObject; // host/host_file.h: a HostFile over a real file or over memory
class CallObserver;   // host/dispatcher.h: sees every output-routine call raw (the trace)

struct ConvertOptions {
    bool stopAtBreaks = false;  // answer "stop" at every paragraph break and resume from a
                                // checkpoint in a fresh filter instance
    uint32_t bufferKb = 0;      // option 111 (process-wide); 0 leaves it as it is
    CallObserver *observer = nullptr;
};

enum class ConvertStatus {
    kComplete,  // read to the end of the document
    kDamaged,   // the filter stopped at a damaged code; what came before was delivered
    kFailed,    // the host could not run the conversion (no instance, refused seek, ...)
};

struct ConvertResult {
    ConvertStatus status = ConvertStatus::kFailed;
    std::string message;  // empty when complete; otherwise one line, without the file name
    int reads = 0;        // VwStreamRead calls
    int stops = 0;        // breaks answered with "stop"
    bool ok() const { return status == ConvertStatus::kComplete; }
};

// Drives one document through the filter's routine table, in the order of the conversation,
// and delivers it to `sink`. Never throws for anything the document holds.
ConvertResult ConvertDocument(const FilterLibrary &filter, HostFileObject &file, DocumentSink &sink,
                              const ConvertOptions &options = {});

}  // namespace mwp1::host
