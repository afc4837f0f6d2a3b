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
#include "cli/signals.h"
#include "host/text/json_string.h"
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

}  // namespace

int RunBatch(const host::FilterLibrary &filter, BatchSettings s) {
    for (const std::string &list : s.lists) {
        std::string error;
        if (!ReadPathList(list, s.nulSeparated, &s.walk.paths, &error)) {
            Complain(error);
            return kExitUsage;
        }
    }
    OutputFolder folder;
    std::string why;
    if (!folder.Open(s.output, &why)) {
        Complain(why);
        return kExitBadDocument;
    }
    struct stat st;
    if (fstat(folder.fd(), &st) != 0) {
        Complain(s.output + ": cannot open the output folder: " + std::strerror(errno));
        return kExitBadDocument;
    }
    // The walk passes over the output folder and the report, should they lie inside a tree.
    s.walk.excluded.emplace_back(st.st_dev, st.st_ino);

    UniqueFd reportFd;
    std::unique_ptr<OutputBuffer> reportBuffer;
    std::unique_ptr<std::ostream> reportFile;
    std::ostream *report = nullptr;
    const bool reportFileGiven = !s.report.empty() && s.report != "-";
    // A report file that exists already is opened once the inputs are known: it may be one.
    struct stat before;
    const bool reportExisted = reportFileGiven && stat(s.report.c_str(), &before) == 0;
    // The report is written record by record as inputs are done, so it is written in place.
    const auto openReport = [&]() {
        reportFd = UniqueFd(open(s.report.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
        if (!reportFd.valid()) {
            Complain(s.report + ": cannot write the report: " + std::strerror(errno));
            return false;
        }
        reportBuffer = std::make_unique<OutputBuffer>(reportFd.get(), s.report);
        reportFile = std::make_unique<std::ostream>(reportBuffer.get());
        report = reportFile.get();
        return true;
    };
    if (s.report == "-") {
        report = &std::cout;
    } else if (reportFileGiven && !reportExisted) {
        if (!openReport()) return kExitBadDocument;
        if (stat(s.report.c_str(), &st) == 0) s.walk.excluded.emplace_back(st.st_dev, st.st_ino);
    }

    std::vector<BatchItem> items;
    std::string error;
    if (!CollectBatch(s.walk, &items, &error)) {
        Complain(error);
        return kExitUsage;
    }
    std::map<FileId, std::string> kept = InputFiles(items);
    // Outputs of the run that wrote the report before: a rerun may replace them.
    std::map<std::string, std::string> earlier;
    if (reportExisted) {
        const bool isReport = LooksLikeReport(s.report);
        if (const std::string *input = FileAmong(kept, s.report, true)) {
            if (!isReport) {
                Complain("--report " + s.report + ": it would be written over the input " + *input +
                         "; give the report another path");
                return kExitUsage;
            }
            // An earlier run's report in a walked folder is passed over, as a new one is.
            const std::map<FileId, std::string> reportOnly = {
                {FileId{before.st_dev, before.st_ino}, ""}};
            items.erase(std::remove_if(items.begin(), items.end(),
                                       [&](const BatchItem &item) {
                                           return FileAmong(reportOnly, item.open, true) != nullptr;
                                       }),
                        items.end());
            kept = InputFiles(items);
        } else if (!isReport && S_ISREG(before.st_mode) && !s.policy.overwrite) {
            Complain("--report " + s.report +
                     ": is there already and is no report of mwp1; --overwrite replaces it");
            return kExitUsage;
        }
        if (isReport) earlier = EarlierOutputs(s.report);
        if (!openReport()) return kExitBadDocument;
    }
    s.policy.earlier = &earlier;
    if (reportFileGiven && stat(s.report.c_str(), &st) == 0) {
        kept.emplace(FileId{st.st_dev, st.st_ino}, "the report " + s.report);
    }
    KeepInputsFromOutputs(items, s.output, kept);

    std::vector<Work> work(items.size());
    auto job = [&](size_t i) {
        const BatchItem &item = items[i];
        Work &w = work[i];
        ReportRecord &r = w.record;
        r.path = item.path;
        // Once a stop is asked for, nothing more is begun.
        if (StopSignal() != 0) {
            w.unfinished = true;
            return;
        }
        const auto start = std::chrono::steady_clock::now();
        if (!item.skip.empty()) {
            r.details.status = item.skipFailed ? DocumentStatus::kFailed : DocumentStatus::kRefused;
            r.details.why = item.skip;
            w.message = item.path + ": " + (item.skipFailed ? "" : "not converted: ") + item.skip;
        } else {
            const std::string target = s.output + "/" + item.output;
            OutputFile output(folder, item.output, target, s.policy);
            JobOutcome outcome;
            if (!output.opened()) {
                r.details.status = DocumentStatus::kFailed;
                r.details.why = output.error();
            } else {
                JobOptions options = s.job;
                options.noFollow = item.walked;
                outcome = ConvertOne(filter, item.open, output.stream(), options, &r.details);
            }
            if (outcome.interrupted) {
                output.Commit(false);
                w.unfinished = true;
                return;
            }
            if (output.Commit(outcome.converted)) {
                r.output = target;
                r.outputSha256 = output.digest();
            } else if (!output.error().empty()) {
                if (r.details.status == DocumentStatus::kConverted) {
                    r.details.status = DocumentStatus::kFailed;
                    r.details.why = output.error();
                } else if (r.details.status == DocumentStatus::kDamaged) {
                    r.details.why += "; " + output.error();
                }
            }
            if (r.details.status != DocumentStatus::kConverted) {
                w.message =
                    item.path + ": " +
                    (r.details.status == DocumentStatus::kRefused ? "not converted: " : "") +
                    r.details.why;
            }
        }
        r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };

    size_t counts[4] = {};
    size_t finished = 0;
    Progress progress(items.size(), true);
    auto done = [&](size_t i) {
        Work &w = work[i];
        if (w.unfinished) {
            w = Work{};
            return;
        }
        ++finished;
        if (report) {
            const StopSignalsHeld whole;  // a record is written whole, or not begun
            *report << ReportLine(w.record) << '\n';
            report->flush();
        }
        if (!w.message.empty()) progress.Say(w.message);
        ++counts[static_cast<int>(w.record.details.status)];
        progress.Step(i + 1, w.record.path);
        w = Work{};  // a finished record is not kept
    };
    RunJobs(items.size(), s.jobs, job, done);
    progress.Clear();

    const size_t converted = counts[int(DocumentStatus::kConverted)],
                 damaged = counts[int(DocumentStatus::kDamaged)],
                 refused = counts[int(DocumentStatus::kRefused)],
                 failed = counts[int(DocumentStatus::kFailed)];
    // Stopped by a signal: the inputs that finished, of all there were.
    const int signal = StopSignal();
    const std::string finishedOf = signal != 0 ? std::to_string(finished) + " of " : std::string();
    const StopSignalsHeld whole;
    std::fprintf(stderr, "mwp1: %s%zu %s: %zu converted, %zu damaged, %zu refused, %zu failed\n",
                 finishedOf.c_str(), items.size(), items.size() == 1 ? "file" : "files", converted,
                 damaged, refused, failed);
    if (report) report->flush();
    if (reportBuffer && (reportBuffer->failed() || !reportFd.Reset())) {
        Complain(reportBuffer->failed() ? reportBuffer->failure()
                                        : s.report + ": cannot write: " + std::strerror(errno));
        return kExitBadDocument;
    }
    return damaged + failed > 0 ? kExitBadDocument : kExitOk;
}

}  // namespace mwp1::cli
