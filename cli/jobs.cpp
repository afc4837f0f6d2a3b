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
#include "host/dispatcher.h"
#include "host/host_file.h"
#include "host/html_renderer.h"
#include "host/identify.h"
#include "host/json_string.h"
#include "host/odt_writer.h"
#include "host/rtf_renderer.h"
#include "host/locked_document.h"
#include "host/open_document.h"
#include "host/paths.h"
#include "host/sha256.h"
#include "host/text_renderer.h"
#include "host/trace_renderer.h"

namespace mwp1::cli {
namespace {

// The trace needs no rendering: every call reaches the trace writer before the sink.
class NoSink : public host::DocumentSink {};

// The pictures of a document, to a sink that the caller keeps.
class PicturesOnly : public host::DocumentSink {
public:
    explicit PicturesOnly(host::DocumentSink &to) : to_(to) {}
    void OnPicture(const host::PictureInfo &info, const uint8_t *data, size_t size) override {
        to_.OnPicture(info, data, size);
    }
    bool LaysOutFormatting() const override { return false; }

private:
    host::DocumentSink &to_;
};

// The title a document carries inside (RTF \\title, OpenDocument dc:title, the HTML page's
// title): the input's own file name, in UTF-8 as each format needs (a name in another encoding
// keeps its ASCII letters, each other byte becomes U+FFFD).
std::string DocumentTitle(const std::string &path) {
    return path == "-" ? "" : host::ToValidUtf8(host::FileName(path));
}

}  // namespace

std::string DisplayName(const std::string &path) { return path == "-" ? "<stdin>" : path; }

std::string ShownName(const std::string &path) { return host::TerminalText(DisplayName(path)); }

bool SameFile(const std::string &a, const std::string &b) {
    struct stat sa, sb;
    return a != "-" && stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

namespace {

// Where the document came from, when a Mac wrapper said so: name and value pairs for the HTML
// head and OpenDocument's meta.xml (each escapes them as it writes them).
std::vector<std::pair<std::string, std::string>> MacMetadata(const host::OpenedDocument &document) {
    std::vector<std::pair<std::string, std::string>> meta;
    const host::MacFileInfo &mac = document.mac;
    if (document.wrapper == host::Wrapper::kNone || !mac.present) return meta;
    meta.emplace_back("mac-wrapper", host::WrapperName(document.wrapper));
    if (!mac.name.empty()) meta.emplace_back("mac-name", host::MacTextToUtf8(mac.name));
    if (!mac.type.empty()) meta.emplace_back("mac-type", host::MacTextToUtf8(mac.type));
    if (!mac.creator.empty()) meta.emplace_back("mac-creator", host::MacTextToUtf8(mac.creator));
    if (!mac.created.empty()) meta.emplace_back("mac-created", mac.created);
    if (!mac.modified.empty()) meta.emplace_back("mac-modified", mac.modified);
    return meta;
}

JobOutcome Refuse(DocumentDetails &d, DocumentStatus status, const std::string &name,
                  const std::string &why) {
    d.status = status;
    d.why = why;
    return {kExitBadDocument, name + ": " + why};
}

JobOutcome ConvertDocumentAt(const host::FilterLibrary &filter, const std::string &path,
                             std::ostream &out, const JobOptions &options,
                             DocumentDetails *details) {
    DocumentDetails scratch;
    DocumentDetails &d = details ? *details : scratch;
    const std::string name = DisplayName(path);
    JobOutcome interrupted{kExitBadDocument, name + ": interrupted", false, true};
    if (StopSignal() != 0) return interrupted;
    std::string error;
    host::OpenOptions open;
    open.noFollow = options.noFollow;
    open.allowSpecial = options.allowSpecial;
    std::shared_ptr<host::ByteSource> source = host::OpenSource(path, open, &error);
    if (!source) {
        // A read that a stop signal broke off is no fault of the file.
        if (StopSignal() != 0) return interrupted;
        return Refuse(d, DocumentStatus::kFailed, name, error);
    }
    LimitOutput(out, OutputLimit(options.maxOutput, source->size()));
    if (details) {
        d.opened = true;
        d.size = source->size();
        d.sha256 = host::Sha256Of(*source);
        if (d.sha256.empty()) {
            return Refuse(d, DocumentStatus::kFailed, name,
                          std::string("cannot read: ") + std::strerror(errno));
        }
    }
    host::OpenedDocument document = host::OpenDocument(source, path, open);
    d.wrapper = document.wrapper;
    d.mac = document.mac;
    d.companion = document.companion;
    if (!document.refusal.empty())
        return Refuse(d, DocumentStatus::kRefused, name, document.refusal);
    if (!document.dataFork) {
        if (document.damage.empty())
            return Refuse(d, DocumentStatus::kFailed, name, document.error);
        d.damageIn = host::WrapperName(document.wrapper);
        d.damageOffset = static_cast<int64_t>(document.damageOffset);
        return Refuse(d, DocumentStatus::kDamaged, name,
                      document.damage + " (at offset " + std::to_string(document.damageOffset) +
                          "); nothing could be converted");
    }
    document.dataFork->use64 = !options.use32BitFile;
    if (document.dataFork->size() == 0 && !options.force) {
        return Refuse(d, DocumentStatus::kRefused, name,
                      std::string(document.wrapper == host::Wrapper::kNone ? "file"
                                                                           : "the data fork") +
                          " is empty (use --force to convert it anyway)");
    }
    // A locked document is read through a file object that unlocks it; the filter never sees
    // the lock. The check value is 16 bits: one password in 65,536 shares it (and every
    // candidate unlock lists does), so the bid on the unlocked bytes, which takes text without
    // codes for this format, is what says that the password opens the document.
    const host::DocumentLock lock = host::FindLock(*document.dataFork);
    if (lock.locked) {
        const std::string *password = options.hasPassword ? &options.password : nullptr;
        const bool judge = password && options.mode != Mode::kTrace && !options.force;
        if (details || judge) {
            d.bid = host::IdentifyDocument(document, kBidBytes, password);
            d.identified = true;
        }
        if (!password) return Refuse(d, DocumentStatus::kRefused, name, host::LockedRefusal(lock));
        document.dataFork = host::OpenLocked(std::move(document.dataFork), lock, *password, &error);
        // A password that does not open the document is an error, in a batch as alone.
        if (!document.dataFork) return Refuse(d, DocumentStatus::kFailed, name, error);
        if (judge && !d.bid.isMacWordPerfect1) {
            return Refuse(d, DocumentStatus::kFailed, name,
                          "the password matches the check value, but the bytes it unlocks are "
                          "no Mac WordPerfect 1.0 document (mwp1 identify --password says why): "
                          "another password with the same check value, or a damaged document "
                          "(use --force to convert them anyway)");
        }
        document.dataFork->use64 = !options.use32BitFile;
    } else if ((options.mode != Mode::kTrace && !options.force) || details) {
        d.bid = host::IdentifyDocument(document, kBidBytes);
        d.identified = true;
        if (!d.bid.isMacWordPerfect1 && options.mode != Mode::kTrace && !options.force) {
            return Refuse(d, DocumentStatus::kRefused, name,
                          "not a Mac WordPerfect 1.0 document: " + d.bid.verdict +
                              " (use --force to convert it anyway)");
        }
    }

    host::ConvertOptions convert;
    convert.stopAtBreaks = options.stopAtBreaks;
    convert.bufferKb = options.bufferKb;
    convert.progress = StopOnSignal();
    std::unique_ptr<host::DocumentSink> sink;
    std::string sinkFailure;  // what the sink could not make, beside the output, and why
    std::unique_ptr<host::CallObserver> observer;
    switch (options.mode) {
    case Mode::kText: sink = host::MakeTextRenderer(out); break;
    case Mode::kTrace:
        observer = host::MakeTraceWriter(out);
        convert.observer = observer.get();
        sink = std::make_unique<NoSink>();
        break;
    case Mode::kRtf: {
        host::RtfOptions rtf;
        rtf.title = DocumentTitle(path);
        sink = host::MakeRtfRenderer(out, rtf);
        break;
    }
    case Mode::kOdt: {
#if MWP1_HAVE_ODT
        host::OdtOptions odt;
        odt.title = DocumentTitle(path);
        odt.meta = MacMetadata(document);
        odt.deflateLevel = options.deflateLevel;
        sink = host::MakeOdtWriter(out, odt, &sinkFailure, convert.progress);
        break;
#else
        return Refuse(d, DocumentStatus::kFailed, name,
                      "this build of mwp1 cannot write OpenDocument");
#endif
    }
    case Mode::kPictures: sink = std::make_unique<PicturesOnly>(*options.pictureSink); break;
    case Mode::kHtml: {
        host::HtmlOptions html;
        // The title is the input's own name, never a name from inside a wrapper.
        html.title = path == "-" ? "Document" : DocumentTitle(path);
        html.meta = MacMetadata(document);
        sink = host::MakeHtmlRenderer(out, html);
        break;
    }
    }
    const host::ConvertResult result =
        host::ConvertDocument(filter, *document.dataFork, *sink, convert);
    // Stopped while it read or while the output was made: the output is abandoned.
    if (result.status == host::ConvertStatus::kInterrupted || StopSignal() != 0) return interrupted;
    out.flush();
    JobOutcome outcome;
    outcome.converted = result.status != host::ConvertStatus::kFailed && out.good();
    if (result.status != host::ConvertStatus::kFailed) d.pictures = result.pictures;
    if (!out) {
        // What could not be written, and why, comes first: none of the output stands.
        d.status = DocumentStatus::kFailed;
        const std::string failure = OutputFailure(out);
        d.why = !failure.empty()       ? failure
                : !sinkFailure.empty() ? sinkFailure
                                       : "cannot write the output";
        return {kExitBadDocument, name + ": " + d.why, false};
    }
    d.status = DocumentStatus::kConverted;
    if (!document.damage.empty()) {
        // A wrapper whose check failed still gave its data fork; the document was read from it.
        d.status = DocumentStatus::kDamaged;
        d.damageIn = host::WrapperName(document.wrapper);
        d.damageOffset = static_cast<int64_t>(document.damageOffset);
        d.why = document.damage + " (at offset " + std::to_string(document.damageOffset) + ")";
        outcome.exitCode = kExitBadDocument;
        outcome.message = name + ": " + d.why;
    }
    if (!result.ok()) {
        const bool damaged = result.status == host::ConvertStatus::kDamaged;
        if (d.status == DocumentStatus::kConverted || !damaged) {
            d.status = damaged ? DocumentStatus::kDamaged : DocumentStatus::kFailed;
            if (damaged) {
                d.damageIn = "document";
                // The offset in what the filter read: the file itself, or the data fork.
                d.damageOffset = result.damage ? static_cast<int64_t>(result.damage->offset) : -1;
            }
            d.why = result.message;
        } else {
            d.why += "; " + result.message;
        }
        outcome.exitCode = kExitBadDocument;
        outcome.message = name + ": " + d.why;
    }
    return outcome;
}

}  // namespace

// The conversion's boundary: running out of memory anywhere in it (the host's renderers and
// buffers; the filter's own allocations are checked and never throw) ends this document with a
// message, not the process.
JobOutcome ConvertOne(const host::FilterLibrary &filter, const std::string &path, std::ostream &out,
                      const JobOptions &options, DocumentDetails *details) {
    try {
        return ConvertDocumentAt(filter, path, out, options, details);
    } catch (const std::bad_alloc &) {
        const std::string why = "out of memory: the conversion was abandoned";
        if (details) {
            details->status = DocumentStatus::kFailed;
            details->why = why;
        }
        return {kExitBadDocument, DisplayName(path) + ": " + why};
    }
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
