// One document from a path (or standard input) to one output stream, and the work list that
// runs many of them, in parallel when asked, one filter instance per document.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "host/convert/document_events.h"
#include "host/convert/filter_library.h"
#include "host/source/host_file.h"
#include "host/bid/identify.h"
#include "host/source/mac_wrappers.h"
#include "host/render/odt_writer.h"
#include "host/pipeline.h"

namespace mwp1::cli {

// What a conversion makes: a row of the output kinds (host/render/registry.h).
using Mode = host::OutputKind;

struct JobOptions {
    Mode mode = Mode::kText;
    bool stopAtBreaks = false;
    uint32_t bufferKb = 0;  // the filter's read buffer (option 111); 0 leaves it as it is
    bool force = false;     // convert even what the bid judges not this format
    int deflateLevel = host::kOdtDeflateDefault;  // odt: zlib's level for the package
    bool use32BitFile = false;  // answer the filter's query 24 with "use the 32-bit entries"
    bool allowSpecial = false;  // a pipe, socket or device named as FILE is read, not refused
    bool noFollow = false;      // a walk's entry: a symbolic link is refused (the walk resolved
                                // the links it follows)
    // The password of locked documents, normalized (host::PasswordFromCommandLine); documents
    // that are not locked do not need it.
    bool hasPassword = false;
    std::string password;
    // The largest output (--max-output): -1 the default for the input's size (OutputLimit), 0
    // none. It holds where the output is written through an OutputBuffer.
    int64_t maxOutput = -1;
    // kPictures: the sink that hears of each picture (cli/pictures.h); the output stream gets
    // nothing.
    host::DocumentSink *pictureSink = nullptr;
};

enum ExitCode { kExitOk = 0, kExitBadDocument = 1, kExitUsage = 2 };

struct JobOutcome {
    int exitCode = kExitOk;
    std::string message;     // "" or one line naming the file
    bool converted = false;  // the document was read (to its end or to a damaged code)
    // A signal stopped it (cli/signals.h): unfinished, its output abandoned, not reported.
    bool interrupted = false;
};


// Converts `path` ("-" is standard input) to `out`. Whatever was converted before a damaged
// code is written; the outcome says what went wrong. A Mac wrapper is unwrapped first. With
// `details`, the input is also hashed and everything the batch report needs is filled in.
JobOutcome ConvertOne(const host::FilterLibrary &filter, const std::string &path, std::ostream &out,
                      const JobOptions &options, host::Outcome *details = nullptr);

// The bid looks at this much of a file at most (host/pipeline.h).
constexpr size_t kBidBytes = host::kBidBytes;

// The name a file is given by: its path, or "<stdin>".
std::string DisplayName(const std::string &path);

// DisplayName as shown in messages and progress lines on a terminal: control characters and
// bytes that are not UTF-8 escaped as the report escapes them (host::TerminalText).
std::string ShownName(const std::string &path);

// Both paths name the same file (never for "-").
bool SameFile(const std::string &a, const std::string &b);

// Runs `count` jobs on up to `threads` threads; job(i) runs once for each i. `done(i)` is called
// on the calling thread in order of i, as soon as jobs 0..i have all finished.
void RunJobs(size_t count, unsigned threads, const std::function<void(size_t)> &job,
             const std::function<void(size_t)> &done);

}  // namespace mwp1::cli
