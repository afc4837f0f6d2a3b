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
#include <new>
#include <thread>

#include "cli/output_file.h"
#include "cli/signals.h"
#include "host/text/json_string.h"
#include "host/source/paths.h"
#include "host/pipeline.h"

namespace mwp1::cli {
std::string DisplayName(const std::string &path) { return path == "-" ? "<stdin>" : path; }

std::string ShownName(const std::string &path) { return host::TerminalText(DisplayName(path)); }

bool SameFile(const std::string &a, const std::string &b) {
    struct stat sa, sb;
    return a != "-" && stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

namespace {

// The pipeline's options for the command's.
host::PipelineOptions PipelineOptionsOf(const JobOptions &options, bool details) {
    host::PipelineOptions pipeline;
    pipeline.kind = options.mode;
    pipeline.stopAtBreaks = options.stopAtBreaks;
    pipeline.bufferKb = options.bufferKb;
    pipeline.force = options.force;
    pipeline.use32BitFile = options.use32BitFile;
    pipeline.deflateLevel = options.deflateLevel;
    pipeline.pictureSink = options.pictureSink;
    pipeline.open.noFollow = options.noFollow;
    pipeline.open.allowSpecial = options.allowSpecial;
    pipeline.password = options.hasPassword ? &options.password : nullptr;
    pipeline.details = details;
    pipeline.progress = StopOnSignal();
    pipeline.stopRequested = [] { return StopSignal() != 0; };
    return pipeline;
}

}  // namespace

JobOutcome ConvertOne(const host::FilterLibrary &filter, const std::string &path, std::ostream &out,
                      const JobOptions &options, host::Outcome *details) {
    host::PipelineOptions pipeline = PipelineOptionsOf(options, details != nullptr);
    pipeline.opened = [&](uint64_t size) {
        LimitOutput(out, OutputLimit(options.maxOutput, size));
    };
    host::Outcome o = host::ConvertFile(filter, path, out, pipeline);
    if (o.fault == host::Fault::kOutput) {
        // What could not be written, and why, comes first: none of the output stands.
        const std::string failure = OutputFailure(out);
        if (!failure.empty()) o.why = failure;
    }
    const std::string name = DisplayName(path);
    const bool converted = o.converted;
    JobOutcome job{kExitOk, "", converted};
    if (o.status == host::Status::kInterrupted)
        job = {kExitBadDocument, name + ": interrupted", false, true};
    else if (!o.ok()) job = {kExitBadDocument, name + ": " + o.why, converted};
    if (details) *details = std::move(o);
    return job;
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
