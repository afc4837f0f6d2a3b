// The output kinds, one row each: the name a caller asks for it by, the extension of a file of
// it, whether it is binary (never written to a terminal), and the factory of the sink that
// writes it. The pipeline makes its sink from here, and the mwp1 command takes its subcommands'
// names and its outputs' extensions from here: a new output kind is a row here (and its renderer).
#pragma once

#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "host/convert/dispatcher.h"
#include "host/render/odt_writer.h"
#include "host/source/progress.h"

namespace mwp1::host {

// kPictures: no document at all, only its pictures, to SinkRequest::pictureSink.
enum class OutputKind { kText, kHtml, kTrace, kRtf, kOdt, kPictures };

// What a sink is made for: the stream it writes and what the document says of itself.
struct SinkRequest {
    std::ostream *out = nullptr;
    std::string title;  // the title the output carries (HTML, RTF, OpenDocument)
    // Where the document came from (a Mac wrapper's file information), as name and value pairs
    // for the HTML head and OpenDocument's meta.xml.
    std::vector<std::pair<std::string, std::string>> meta;
    int deflateLevel = kOdtDeflateDefault;  // OpenDocument: zlib's level for its parts
    ProgressHook progress;                  // OpenDocument: asked while the package is written
    DocumentSink *pictureSink = nullptr;    // kPictures: hears of each picture; not owned
};

// A sink made: the document's events go to `sink`; `observer`, when there is one (the trace),
// sees every call of the filter before it.
struct Renderer {
    std::unique_ptr<DocumentSink> sink;
    std::unique_ptr<CallObserver> observer;
    std::string failure;  // what the sink could not make beside the output, and why; or ""
};

struct OutputKindRow {
    OutputKind kind;
    const char *name;       // "text", "html", ...: the subcommand
    const char *extension;  // of an output file: ".txt", ...; "" for the pictures' folder
    bool binary;            // never written to a terminal
    const char *untitled;   // the title of a document from standard input or memory ("" none)
    // Makes the sink into `renderer`; false when this build cannot write the kind.
    bool (*make)(const SinkRequest &request, Renderer &renderer);
};

// Every kind, in the order of OutputKind.
const OutputKindRow *OutputKinds(size_t *count);

// The row of `kind`.
const OutputKindRow &OutputKindOf(OutputKind kind);

// The row named `name`, or null.
const OutputKindRow *FindOutputKind(const std::string &name);

}  // namespace mwp1::host
