// One document from a path (or standard input) to one output stream, and the work list that
// runs many of them, in parallel when asked, one filter instance per document.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "host/filter_library.h"
#include "host/host_file.h"

namespace mwp1::cli {

enum class Mode { kText, kHtml, kTrace };

struct JobOptions {
    Mode mode = Mode::kText;
    bool stopAtBreaks = false;
    bool force = false;        // convert even what the bid judges not this format
    bool use32BitFile = false; // answer the filter's query 24 with "use the 32-bit entries"
};

enum ExitCode { kExitOk = 0, kExitBadDocument = 1, kExitUsage = 2 };

struct JobOutcome {
    int exitCode = kExitOk;
    std::string message;    // "" or one line naming the file
    bool converted = false; // the document was read (to its end or to a damaged code)
};

// Converts `path` ("-" is standard input) to `out`. Whatever was converted before a damaged
// code is written; the outcome says what went wrong.
JobOutcome ConvertOne(const host::FilterLibrary &filter, const std::string &path,
                      std::ostream &out, const JobOptions &options);

// The bid looks at this much of a file at most, so memory stays bounded for any file.
constexpr size_t kBidBytes = 64u << 20;

// A file object over `path`, or over standard input (read whole) for "-"; null with *error set
// (one line, without the name) when it cannot be read.
std::unique_ptr<host::HostFileObject> OpenInput(const std::string &path, std::string *error);

// The name a file is shown by in messages.
std::string DisplayName(const std::string &path);

// Runs `count` jobs on up to `threads` threads; job(i) runs once for each i. `done(i)` is called
// on the calling thread in order of i, as soon as jobs 0..i have all finished.
void RunJobs(size_t count, unsigned threads, const std::function<void(size_t)> &job,
             const std::function<void(size_t)> &done);

}  // namespace mwp1::cli
