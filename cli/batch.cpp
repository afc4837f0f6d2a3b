#include "cli/batch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <utility>

#include "cli/batch_report.h"
#include "cli/console.h"
#include "cli/convert_to_file.h"
#include "cli/signals.h"
#include "host/open_document.h"

namespace mwp1::cli {
namespace {

struct Work {
    ReportRecord record;
    std::string message;  // for standard error, or ""
    // Stopped by a signal, or never started: no record, no output.
    bool unfinished = false;
};

using FileId = std::pair<dev_t, ino_t>;

// The files the batch will read, by identity, each with the path it is reported under.
std::map<FileId, std::string> InputFiles(const std::vector<BatchItem> &items) {
    std::map<FileId, std::string> inputs;
    struct stat st;
    for (const BatchItem &item : items) {
        if (item.skip.empty() && stat(item.open.c_str(), &st) == 0) {
            inputs.emplace(FileId{st.st_dev, st.st_ino}, item.path);
        }
    }
    return inputs;
}

const std::string *FileAmong(const std::map<FileId, std::string> &files, const std::string &path,
                             bool followLink) {
    struct stat st;
    if ((followLink ? stat(path.c_str(), &st) : lstat(path.c_str(), &st)) != 0) return nullptr;
    const auto it = files.find(FileId{st.st_dev, st.st_ino});
    return it == files.end() ? nullptr : &it->second;
}

// An output takes the place of the file at its path (renamed over it, never written through a
// link there): that may be no input and not the report. With the output folder the walked
// folder itself, `x` would otherwise be written over an input `x.txt`.
void KeepInputsFromOutputs(std::vector<BatchItem> &items, const std::string &outputFolder,
                           const std::map<FileId, std::string> &kept) {
    for (BatchItem &item : items) {
        if (item.output.empty() || !item.skip.empty()) continue;
        const std::string target = outputFolder + "/" + item.output;
        const std::string *taken = FileAmong(kept, target, false);
        if (!taken) continue;
        item.skip = "its output " + target + " would be written over " + *taken;
        item.skipFailed = true;
        item.output.clear();
    }
}

// A report of an earlier run: empty, or JSON Lines records as this program writes them.
bool LooksLikeReport(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    char head[8] = {};  // {"path":
    in.read(head, sizeof head);
    return in.gcount() == 0 || std::string(head, static_cast<size_t>(in.gcount())) == "{\"path\":";
}

// The report: written record by record as inputs are done, so written in place, not through a
// temporary. A report file that exists already is opened once the inputs are known: it may be
// one of them, or an earlier run's report, whose outputs a rerun may replace.
class ReportFile {
public:
    explicit ReportFile(std::string path) : path_(std::move(path)) {
        fileGiven_ = !path_.empty() && path_ != "-";
        existed_ = fileGiven_ && stat(path_.c_str(), &before_) == 0;
        if (path_ == "-") stream_ = &std::cout;
    }
    const std::string &path() const { return path_; }
    bool fileGiven() const { return fileGiven_; }
    bool existed() const { return existed_; }
    const struct stat &before() const { return before_; }

    // Opens (truncates) the report file; false, said, when it cannot be written.
    bool Open() {
        fd_ = UniqueFd(open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
        if (!fd_.valid()) {
            Complain(path_ + ": cannot write the report: " + std::strerror(errno));
            return false;
        }
        buffer_ = std::make_unique<OutputBuffer>(fd_.get(), path_);
        file_ = std::make_unique<std::ostream>(buffer_.get());
        stream_ = file_.get();
        return true;
    }

    void Write(const ReportRecord &record) {
        if (!stream_) return;
        const StopSignalsHeld whole;  // a record is written whole, or not begun
        *stream_ << ReportLine(record) << '\n';
        stream_->flush();
    }

    // Everything written and the file closed; false, said, otherwise.
    bool Finish() {
        if (stream_) stream_->flush();
        if (buffer_ && (buffer_->failed() || !fd_.Reset())) {
            Complain(buffer_->failed() ? buffer_->failure()
                                       : path_ + ": cannot write: " + std::strerror(errno));
            return false;
        }
        return true;
    }

private:
    std::string path_;
    bool fileGiven_ = false;
    bool existed_ = false;
    struct stat before_ = {};
    UniqueFd fd_;
    std::unique_ptr<OutputBuffer> buffer_;
    std::unique_ptr<std::ostream> file_;
    std::ostream *stream_ = nullptr;
};

// One batch from its settings to its exit status: the inputs collected, the output folder and the
// report opened, every input converted (`jobs` at a time) and reported in order, a summary line.
class Batch {
public:
    Batch(const host::FilterLibrary &filter, BatchSettings s)
        : filter_(filter), s_(std::move(s)), report_(s_.report) {}

    int Run() {
        if (!ReadLists()) return kExitUsage;
        if (!OpenOutputFolder()) return kExitBadDocument;
        if (report_.fileGiven() && !report_.existed()) {
            if (!report_.Open()) return kExitBadDocument;
            Exclude(report_.path());
        }
        std::string error;
        if (!CollectBatch(s_.walk, &items_, &error)) {
            Complain(error);
            return kExitUsage;
        }
        kept_ = InputFiles(items_);
        if (report_.existed()) {
            const int status = TakeEarlierReport();
            if (status != kExitOk) return status;
        }
        s_.policy.earlier = &earlier_;
        struct stat st;
        if (report_.fileGiven() && stat(report_.path().c_str(), &st) == 0) {
            kept_.emplace(FileId{st.st_dev, st.st_ino}, "the report " + report_.path());
        }
        KeepInputsFromOutputs(items_, s_.output, kept_);
        return ConvertAll();
    }

private:
    bool ReadLists() {
        for (const std::string &list : s_.lists) {
            std::string error;
            if (!ReadPathList(list, s_.nulSeparated, &s_.walk.paths, &error)) {
                Complain(error);
                return false;
            }
        }
        return true;
    }

    // The walk passes over the output folder and the report, should they lie inside a tree.
    void Exclude(const std::string &path) {
        struct stat st;
        if (stat(path.c_str(), &st) == 0) s_.walk.excluded.emplace_back(st.st_dev, st.st_ino);
    }

    bool OpenOutputFolder() {
        std::string why;
        if (!folder_.Open(s_.output, &why)) {
            Complain(why);
            return false;
        }
        struct stat st;
        if (fstat(folder_.fd(), &st) != 0) {
            Complain(s_.output + ": cannot open the output folder: " + std::strerror(errno));
            return false;
        }
        s_.walk.excluded.emplace_back(st.st_dev, st.st_ino);
        return true;
    }

    // A report file already there: an earlier run's report (its outputs may be replaced, and
    // it is no input even inside a walked folder), or a file that must not be lost. kExitOk to
    // go on, with the report open.
    int TakeEarlierReport() {
        const std::string &path = report_.path();
        const bool isReport = LooksLikeReport(path);
        if (const std::string *input = FileAmong(kept_, path, true)) {
            if (!isReport) {
                Complain("--report " + path + ": it would be written over the input " + *input +
                         "; give the report another path");
                return kExitUsage;
            }
            DropEarlierReport();
        } else if (!isReport && S_ISREG(report_.before().st_mode) && !s_.policy.overwrite) {
            Complain("--report " + path +
                     ": is there already and is no report of mwp1; --overwrite replaces it");
            return kExitUsage;
        }
        if (isReport) earlier_ = EarlierOutputs(path);
        return report_.Open() ? kExitOk : kExitBadDocument;
    }

    // An earlier run's report in a walked folder is passed over, as a new one is.
    void DropEarlierReport() {
        const struct stat &before = report_.before();
        const std::map<FileId, std::string> reportOnly = {
            {FileId{before.st_dev, before.st_ino}, ""}};
        items_.erase(std::remove_if(items_.begin(), items_.end(),
                                    [&](const BatchItem &item) {
                                        return FileAmong(reportOnly, item.open, true) != nullptr;
                                    }),
                     items_.end());
        kept_ = InputFiles(items_);
    }

    int ConvertAll() {
        work_.resize(items_.size());
        progress_ = Progress(items_.size(), true);
        RunJobs(
            items_.size(), s_.jobs, [this](size_t i) { Convert(i); },
            [this](size_t i) { Done(i); });
        progress_.Clear();
        return Summarize();
    }

    // Once a stop is asked for, nothing more is begun.
    void Convert(size_t i) {
        const BatchItem &item = items_[i];
        Work &w = work_[i];
        w.record.path = item.path;
        if (StopSignal() != 0) {
            w.unfinished = true;
            return;
        }
        const auto start = std::chrono::steady_clock::now();
        if (!item.skip.empty()) {
            Skip(item, w);
        } else if (!ConvertItem(item, w)) {
            return;
        }
        w.record.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    static void Skip(const BatchItem &item, Work &w) {
        host::Outcome &d = w.record.details;
        d.status = item.skipFailed ? host::Status::kFailed : host::Status::kRefused;
        d.why = item.skip;
        w.message = item.path + ": " + (item.skipFailed ? "" : "not converted: ") + item.skip;
    }

    // False when a signal stopped it: no record, no output.
    bool ConvertItem(const BatchItem &item, Work &w) {
        ReportRecord &r = w.record;
        const std::string target = s_.output + "/" + item.output;
        OutputFile output(folder_, item.output, target, s_.policy);
        JobOptions options = s_.job;
        options.noFollow = item.walked;
        const FileOutcome o = ConvertToFile(filter_, item.open, output, options, &r.details);
        if (!o.opened) {
            r.details.status = host::Status::kFailed;
            r.details.why = o.failure;
        }
        if (o.job.interrupted) {
            w.unfinished = true;
            return false;
        }
        if (o.kept) {
            r.output = target;
            r.outputSha256 = output.digest();
        } else if (!o.failure.empty()) {
            AddOutputFailure(r.details, o.failure);
        }
        if (r.details.status != host::Status::kConverted) {
            w.message = item.path + ": " +
                        (r.details.status == host::Status::kRefused ? "not converted: " : "") +
                        r.details.why;
        }
        return true;
    }

    // An output that could not be written fails a converted document, and is added to a
    // damaged one's damage.
    static void AddOutputFailure(host::Outcome &d, const std::string &failure) {
        if (d.status == host::Status::kConverted) {
            d.status = host::Status::kFailed;
            d.why = failure;
        } else if (d.status == host::Status::kDamaged) {
            d.why += "; " + failure;
        }
    }

    void Done(size_t i) {
        Work &w = work_[i];
        if (w.unfinished) {
            w = Work{};
            return;
        }
        ++finished_;
        report_.Write(w.record);
        if (!w.message.empty()) progress_.Say(w.message);
        ++counts_[static_cast<int>(w.record.details.status)];
        progress_.Step(i + 1, w.record.path);
        w = Work{};  // a finished record is not kept
    }

    size_t Count(host::Status status) const { return counts_[static_cast<int>(status)]; }

    // The summary line; stopped by a signal, it says how many inputs finished, of all there were.
    int Summarize() {
        const size_t damaged = Count(host::Status::kDamaged),
                     failed = Count(host::Status::kFailed);
        const int signal = StopSignal();
        const std::string finishedOf =
            signal != 0 ? std::to_string(finished_) + " of " : std::string();
        const StopSignalsHeld whole;
        std::fprintf(stderr,
                     "mwp1: %s%zu %s: %zu converted, %zu damaged, %zu refused, %zu failed\n",
                     finishedOf.c_str(), items_.size(), items_.size() == 1 ? "file" : "files",
                     Count(host::Status::kConverted), damaged, Count(host::Status::kRefused),
                     failed);
        if (!report_.Finish()) return kExitBadDocument;
        return damaged + failed > 0 ? kExitBadDocument : kExitOk;
    }

    const host::FilterLibrary &filter_;
    BatchSettings s_;
    ReportFile report_;
    OutputFolder folder_;
    std::vector<BatchItem> items_;
    std::map<FileId, std::string> kept_;  // what no output may take the place of
    // Outputs of the run that wrote the report before: a rerun may replace them.
    std::map<std::string, std::string> earlier_;
    std::vector<Work> work_;
    size_t counts_[5] = {};  // by status
    size_t finished_ = 0;
    Progress progress_{0, false};
};

}  // namespace

int RunBatch(const host::FilterLibrary &filter, BatchSettings settings) {
    return Batch(filter, std::move(settings)).Run();
}

}  // namespace mwp1::cli
