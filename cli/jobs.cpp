#include "cli/jobs.h"

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>

#include "host/document_events.h"
#include "host/host_file.h"
#include "host/html_renderer.h"
#include "host/identify.h"
#include "host/text_renderer.h"
#include "host/trace_renderer.h"

namespace mwp1::cli {
namespace {

// The trace needs no rendering: every call reaches the trace writer before the sink.
class NoSink : public host::DocumentSink {};

}  // namespace

namespace {

// A stream that cannot seek (standard input, a pipe, a terminal), read whole into memory: the
// filter seeks.
std::unique_ptr<host::HostFileObject> ReadWhole(std::FILE *stream, std::string *error) {
    std::vector<uint8_t> bytes;
    uint8_t chunk[1 << 16];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, stream)) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + n);
        if (bytes.size() > host::kMaxDocumentBytes) {
            *error = host::SizeRefusal(bytes.size());
            return nullptr;
        }
    }
    if (std::ferror(stream)) {
        *error = std::string("cannot read: ") + std::strerror(errno);
        return nullptr;
    }
    return std::make_unique<host::MemoryHostFile>(std::move(bytes));
}

bool IsStream(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode));
}

}  // namespace

std::unique_ptr<host::HostFileObject> OpenInput(const std::string &path, std::string *error) {
    if (path == "-") return ReadWhole(stdin, error);
    if (IsStream(path)) {
        std::FILE *stream = std::fopen(path.c_str(), "rb");
        if (!stream) {
            *error = std::strerror(errno);
            return nullptr;
        }
        std::unique_ptr<host::HostFileObject> file = ReadWhole(stream, error);
        std::fclose(stream);
        return file;
    }
    return host::DiskHostFile::Open(path, error);
}

std::string DisplayName(const std::string &path) { return path == "-" ? "<stdin>" : path; }

JobOutcome ConvertOne(const host::FilterLibrary &filter, const std::string &path,
                      std::ostream &out, const JobOptions &options) {
    JobOutcome outcome;
    const std::string name = DisplayName(path);
    std::string error;
    std::unique_ptr<host::HostFileObject> file = OpenInput(path, &error);
    if (!file) {
        return {kExitBadDocument, name + ": " + error};
    }
    file->use64 = !options.use32BitFile;
    if (file->size() == 0 && !options.force) {
        return {kExitBadDocument, name + ": file is empty (use --force to convert it anyway)"};
    }
    if (options.mode != Mode::kTrace && !options.force) {
        const std::vector<uint8_t> head = file->Head(kBidBytes);
        const host::Bid bid = host::IdentifyBytes(head.data(), head.size());
        if (!bid.isMacWordPerfect1) {
            return {kExitBadDocument,
                    name + ": not a Mac WordPerfect 1.0 document: " + bid.verdict +
                        " (use --force to convert it anyway)"};
        }
    }

    host::ConvertOptions convert;
    convert.stopAtBreaks = options.stopAtBreaks;
    std::unique_ptr<host::DocumentSink> sink;
    std::unique_ptr<host::CallObserver> observer;
    switch (options.mode) {
    case Mode::kText:
        sink = host::MakeTextRenderer(out);
        break;
    case Mode::kTrace:
        observer = host::MakeTraceWriter(out);
        convert.observer = observer.get();
        sink = std::make_unique<NoSink>();
        break;
    case Mode::kHtml: {
        host::HtmlOptions html;
        html.title = path == "-" ? "Document" : path.substr(path.find_last_of('/') + 1);
        sink = host::MakeHtmlRenderer(out, html);
        break;
    }
    }
    const host::ConvertResult result = host::ConvertDocument(filter, *file, *sink, convert);
    out.flush();
    outcome.converted = result.status != host::ConvertStatus::kFailed;
    if (!result.ok()) {
        outcome.exitCode = kExitBadDocument;
        outcome.message = name + ": " + result.message;
    } else if (!out) {
        outcome.exitCode = kExitBadDocument;
        outcome.message = name + ": cannot write the output";
    }
    return outcome;
}

void RunJobs(size_t count, unsigned threads, const std::function<void(size_t)> &job,
             const std::function<void(size_t)> &done) {
    if (threads <= 1 || count <= 1) {
        for (size_t i = 0; i < count; ++i) {
            job(i);
            done(i);
        }
        return;
    }
    std::atomic<size_t> next{0};
    std::mutex mutex;
    std::condition_variable finishedOne;
    std::vector<char> finished(count, 0);
    std::vector<std::thread> pool;
    const unsigned n = threads < count ? threads : static_cast<unsigned>(count);
    for (unsigned t = 0; t < n; ++t) {
        pool.emplace_back([&] {
            for (size_t i; (i = next.fetch_add(1)) < count;) {
                job(i);
                std::lock_guard<std::mutex> lock(mutex);
                finished[i] = 1;
                finishedOne.notify_one();
            }
        });
    }
    for (size_t i = 0; i < count; ++i) {
        std::unique_lock<std::mutex> lock(mutex);
        finishedOne.wait(lock, [&] { return finished[i] != 0; });
        lock.unlock();
        done(i);
    }
    for (std::thread &t : pool) t.join();
}

}  // namespace mwp1::cli
