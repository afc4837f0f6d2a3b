#include "cli/batch.h"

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
#include "host/json_string.h"
#include "host/open_document.h"
#include "host/sha256.h"

namespace mwp1::cli {
namespace {

// One line on standard error, its names escaped as the report escapes them.
void Complain(const std::string &message) {
    std::cerr << "mwp1: " << host::TerminalText(message) << '\n';
}

// mkdir -p for the folders above `file` (relative to `base`, which exists).
bool MakeParents(const std::string &base, const std::string &file, std::string *error) {
    for (size_t slash = file.find('/'); slash != std::string::npos;
         slash = file.find('/', slash + 1)) {
        const std::string folder = base + "/" + file.substr(0, slash);
        if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
            *error = folder + ": cannot make the folder: " + std::strerror(errno);
            return false;
        }
        struct stat st;
        if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            *error = folder + ": is in the way of the output folder of the same name";
            return false;
        }
    }
    return true;
}

std::string DigestOfFile(const std::string &path) {
    std::string error;
    std::shared_ptr<host::ByteSource> source = host::OpenSource(path, {}, &error);
    return source ? host::Sha256Of(*source) : "";
}

// A progress line on standard error, only when it is a terminal.
class Progress {
public:
    explicit Progress(size_t total) : total_(total), on_(total > 1 && isatty(STDERR_FILENO)) {}
    void Step(size_t done, const std::string &name) {
        if (!on_) return;
        std::fprintf(stderr, "\r\033[K[%zu/%zu] %s", done, total_, name.c_str());
        std::fflush(stderr);
    }
    void Say(const std::string &message) {
        if (on_) std::fprintf(stderr, "\r\033[K");
        Complain(message);
    }
    void Clear() {
        if (on_) std::fprintf(stderr, "\r\033[K");
    }

private:
    size_t total_;
    bool on_;
};

struct Work {
    ReportRecord record;
    std::string message;  // for standard error, or ""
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

// An output takes the place of the file at its path (renamed over it) and is written first
// beside it (`.part`, through any link there): neither may be an input or the report. With the
// output folder the walked folder itself, `x` would otherwise be written over an input `x.txt`.
void KeepInputsFromOutputs(std::vector<BatchItem> &items, const std::string &outputFolder,
                           const std::map<FileId, std::string> &kept) {
    for (BatchItem &item : items) {
        if (item.output.empty() || !item.skip.empty()) continue;
        const std::string target = outputFolder + "/" + item.output;
        const std::string *taken = FileAmong(kept, target, false);
        if (!taken) taken = FileAmong(kept, target + ".part", true);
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
    struct stat st;
    if (stat(s.output.c_str(), &st) != 0 && mkdir(s.output.c_str(), 0777) != 0) {
        Complain(s.output + ": cannot make the output folder: " + std::strerror(errno));
        return kExitUsage;
    }
    if (stat(s.output.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        Complain(s.output + ": the output of a batch is a folder");
        return kExitUsage;
    }
    // The walk passes over the output folder and the report, should they lie inside a tree.
    s.walk.excluded.emplace_back(st.st_dev, st.st_ino);

    std::ofstream reportFile;
    std::ostream *report = nullptr;
    const bool reportFileGiven = !s.report.empty() && s.report != "-";
    // A report file that exists already is opened once the inputs are known: it may be one.
    struct stat before;
    const bool reportExisted = reportFileGiven && stat(s.report.c_str(), &before) == 0;
    const auto openReport = [&]() {
        reportFile.open(s.report, std::ios::binary | std::ios::trunc);
        if (!reportFile) {
            Complain(s.report + ": cannot write the report: " + std::strerror(errno));
            return false;
        }
        report = &reportFile;
        return true;
    };
    if (s.report == "-") {
        report = &std::cout;
    } else if (reportFileGiven && !reportExisted) {
        if (!openReport()) return kExitUsage;
        if (stat(s.report.c_str(), &st) == 0) s.walk.excluded.emplace_back(st.st_dev, st.st_ino);
    }

    std::vector<BatchItem> items;
    std::string error;
    if (!CollectBatch(s.walk, &items, &error)) {
        Complain(error);
        return kExitUsage;
    }
    std::map<FileId, std::string> kept = InputFiles(items);
    if (reportExisted) {
        if (const std::string *input = FileAmong(kept, s.report, true)) {
            if (!LooksLikeReport(s.report)) {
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
        }
        if (!openReport()) return kExitUsage;
    }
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
        const auto start = std::chrono::steady_clock::now();
        if (!item.skip.empty()) {
            r.details.status = item.skipFailed ? DocumentStatus::kFailed : DocumentStatus::kRefused;
            r.details.why = item.skip;
            w.message = item.path + ": " + (item.skipFailed ? "" : "not converted: ") + item.skip;
        } else {
            const std::string target = s.output + "/" + item.output;
            std::string why;
            if (!MakeParents(s.output, item.output, &why)) {
                r.details.status = DocumentStatus::kFailed;
                r.details.why = why;
                w.message = item.path + ": " + why;
            } else {
                // Outputs are files of the batch's own folder: always renamed into place.
                OutputFile output(target, false);
                JobOutcome outcome;
                if (!output.opened()) {
                    r.details.status = DocumentStatus::kFailed;
                    r.details.why = output.OpenError();
                    outcome = {kExitBadDocument, item.path + ": " + r.details.why};
                } else {
                    JobOptions options = s.job;
                    options.noFollow = item.walked;
                    outcome = ConvertOne(filter, item.open, output.stream(), options, &r.details);
                }
                if (output.Commit(outcome.converted)) {
                    r.output = target;
                    r.outputSha256 = DigestOfFile(target);
                } else {
                    if (r.details.status == DocumentStatus::kConverted) {
                        r.details.status = DocumentStatus::kFailed;
                        r.details.why = target + ": cannot write the output";
                    }
                }
                if (r.details.status != DocumentStatus::kConverted) {
                    w.message =
                        item.path + ": " +
                        (r.details.status == DocumentStatus::kRefused ? "not converted: " : "") +
                        r.details.why;
                }
            }
        }
        r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };

    size_t counts[4] = {};
    Progress progress(items.size());
    auto done = [&](size_t i) {
        Work &w = work[i];
        if (report) {
            *report << ReportLine(w.record) << '\n';
            report->flush();
        }
        if (!w.message.empty()) progress.Say(w.message);
        ++counts[static_cast<int>(w.record.details.status)];
        progress.Step(i + 1, host::TerminalText(w.record.path));
        w = Work{};  // a finished record is not kept
    };
    RunJobs(items.size(), s.jobs, job, done);
    progress.Clear();

    const size_t converted = counts[int(DocumentStatus::kConverted)],
                 damaged = counts[int(DocumentStatus::kDamaged)],
                 refused = counts[int(DocumentStatus::kRefused)],
                 failed = counts[int(DocumentStatus::kFailed)];
    std::fprintf(stderr, "mwp1: %zu %s: %zu converted, %zu damaged, %zu refused, %zu failed\n",
                 items.size(), items.size() == 1 ? "file" : "files", converted, damaged, refused,
                 failed);
    if (report && !*report) {
        Complain(s.report + ": cannot write the report");
        return kExitBadDocument;
    }
    return damaged + failed > 0 ? kExitBadDocument : kExitOk;
}

}  // namespace mwp1::cli
