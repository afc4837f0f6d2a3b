#include "cli/driver.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "cli/batch.h"
#include "cli/console.h"
#include "cli/convert_to_file.h"
#include "cli/output_file.h"
#include "cli/output_plan.h"
#include "host/source/paths.h"

namespace mwp1::cli {
namespace {

// A batch: walked folders, lists and file arguments into one output folder, at their own
// relative paths, with a report record for each input. False (said) for what a batch cannot
// take.
bool BatchIsUsable(const Settings &s) {
    if (s.output.empty()) {
        Complain("a batch (-r, --from-list, --report) writes into a folder: give -o FOLDER");
        return false;
    }
    if (std::count(s.files.begin(), s.files.end(), "-") > 0) {
        Complain("standard input (-) is no input of a batch; --from-list - reads the list from it");
        return false;
    }
    if (s.allowSpecial) {
        Complain("--allow-special is for single runs: a batch reads regular files only");
        return false;
    }
    return true;
}

int RunBatchConversion(const Conversion &kind, const Settings &s) {
    if (!BatchIsUsable(s)) return kExitUsage;
    std::unique_ptr<host::FilterLibrary> filter = LoadFilter(s);
    if (!filter) return kExitUsage;
    BatchSettings b;
    b.walk.roots = s.roots;
    b.walk.paths = s.files;
    b.walk.extension = kind.output().extension;
    b.walk.followLinks = s.followLinks;
    b.lists = s.lists;
    b.nulSeparated = s.nulSeparated;
    b.output = host::WithoutTrailingSlashes(s.output);
    b.report = s.report;
    b.jobs = s.jobs;
    b.job = JobOptionsFor(kind, s);
    b.policy = s.policy();
    return RunBatch(*filter, b);
}

// The inputs of a single run: at least one, standard input at most once. False, the fault
// said, otherwise.
bool InputsAreUsable(const Conversion &kind, const Settings &s) {
    if (s.files.empty()) {
        Complain(std::string(kind.output().name) +
                 ": FILE is required (or a batch: -r FOLDER, --from-list LIST)");
        return false;
    }
    if (std::count(s.files.begin(), s.files.end(), "-") > 1) {
        Complain("standard input (-) can be given once");
        return false;
    }
    return true;
}

// A binary output never goes to a terminal.
bool RefusesTerminal(const Conversion &kind, const Settings &s) {
    if (kind.output().binary && OutputArgument(s).empty() && isatty(STDOUT_FILENO)) {
        Complain(std::string("the ") + kind.output().name +
                 " output is binary and standard output is a terminal: give -o FILE, or "
                 "redirect the output to a file or a pipe");
        return true;
    }
    return false;
}

// The output folder of a single run, made when missing. A folder made meanwhile by another run
// (EEXIST) is as good as one made here.
bool MakeOutputFolder(const std::string &folder) {
    if (mkdir(folder.c_str(), 0777) == 0 || (errno == EEXIST && IsDirectory(folder))) return true;
    Complain(folder + ": cannot make the output folder: " + std::strerror(errno));
    return false;
}

// Every input of a single run to its target, `s.jobs` at a time. Documents for standard output
// are rendered into memory when they run in parallel, and printed in the order given; with one
// job they stream straight out.
class SingleRun {
public:
    SingleRun(const host::FilterLibrary &filter, const Settings &s, const OutputPlan &plan,
              const JobOptions &options)
        : filter_(filter), s_(s), targets_(plan.targets), options_(options), count_(s.files.size()),
          streaming_(s.jobs <= 1 || count_ <= 1), buffered_(count_), outcomes_(count_),
          // No progress line where the documents themselves go to the same terminal.
          progress_(count_, !(OutputArgument(s).empty() && isatty(STDOUT_FILENO))) {}

    // The worst exit status of them all.
    int Run() {
        RunJobs(
            count_, s_.jobs, [this](size_t i) { outcomes_[i] = Convert(i); },
            [this](size_t i) { Done(i); });
        progress_.Clear();
        std::cout.flush();
        return exitCode_;
    }

private:
    JobOutcome Convert(size_t i) {
        if (!targets_[i].empty()) return IntoFile(i);
        return streaming_ ? ToStandardOutput(i) : IntoMemory(i);
    }

    // Several documents on standard output are told apart by a line naming each.
    void Header(size_t i) {
        if (count_ > 1 && targets_[i].empty()) {
            std::cout << (i ? "\n" : "") << "==> " << ShownName(s_.files[i]) << " <==\n";
        }
    }

    JobOutcome ToStandardOutput(size_t i) {
        Header(i);
        std::cout.flush();
        OutputBuffer direct(STDOUT_FILENO, "standard output");
        std::ostream out(&direct);
        JobOutcome outcome = ConvertOne(filter_, s_.files[i], out, options_);
        // A reader that went away (head) ends the output quietly.
        if (direct.readerGone()) outcome.message.clear();
        return outcome;
    }

    JobOutcome IntoMemory(size_t i) {
        OutputBuffer memory;  // bounded by the output's limit, as a file is
        std::ostream out(&memory);
        JobOutcome outcome = ConvertOne(filter_, s_.files[i], out, options_);
        buffered_[i] = std::move(memory.Memory());
        return outcome;
    }

    // A damaged document keeps what was converted before the damage; an output that could not
    // be written is said after the document's own fault.
    JobOutcome IntoFile(size_t i) {
        OutputFile output(targets_[i], s_.policy());
        FileOutcome o = ConvertToFile(filter_, s_.files[i], output, options_);
        if (!o.opened) return {kExitBadDocument, o.failure};
        if (!o.kept && !o.failure.empty()) {
            JobOutcome &j = o.job;
            j.message = j.exitCode == kExitOk ? o.failure : j.message + "; " + o.failure;
            j.exitCode = kExitBadDocument;
        }
        return o.job;
    }

    void PrintBuffered(size_t i) {
        Header(i);
        std::cout << buffered_[i];
        std::cout.flush();
        buffered_[i].clear();
        buffered_[i].shrink_to_fit();
    }

    void Done(size_t i) {
        const JobOutcome &outcome = outcomes_[i];
        if (outcome.interrupted) return;  // nothing of it is shown; the run says it once
        if (!streaming_ && targets_[i].empty()) PrintBuffered(i);
        if (outcome.exitCode != kExitOk) {
            if (!outcome.message.empty()) progress_.Say(outcome.message);
            exitCode_ = std::max(exitCode_, outcome.exitCode);
        }
        progress_.Step(i + 1, ShownName(s_.files[i]));
    }

    const host::FilterLibrary &filter_;
    const Settings &s_;
    const std::vector<std::string> &targets_;
    const JobOptions &options_;
    const size_t count_;
    const bool streaming_;
    std::vector<std::string> buffered_;
    std::vector<JobOutcome> outcomes_;
    Progress progress_;
    int exitCode_ = kExitOk;
};

int RunSingle(const Conversion &kind, const Settings &s) {
    if (!InputsAreUsable(kind, s)) return kExitUsage;
    const std::optional<OutputPlan> plan = PlanOutputs(kind, s);
    if (!plan || RefusesTerminal(kind, s)) return kExitUsage;
    std::unique_ptr<host::FilterLibrary> filter = LoadFilter(s);
    if (!filter) return kExitUsage;
    if (plan->intoFolder && !MakeOutputFolder(plan->folder)) return kExitBadDocument;
    const JobOptions options = JobOptionsFor(kind, s);
    return SingleRun(*filter, s, *plan, options).Run();
}

}  // namespace

std::unique_ptr<host::FilterLibrary> LoadFilter(const Settings &s) {
    std::string error;
    std::unique_ptr<host::FilterLibrary> filter =
        host::FilterLibrary::Find(s.filterPath, host::ExecutableDir(), &error);
    if (!filter) Complain(error);
    return filter;
}

JobOptions JobOptionsFor(const Conversion &kind, const Settings &s) {
    JobOptions options;
    options.mode = kind.mode;
    options.stopAtBreaks = s.stopAtBreaks;
    options.bufferKb = s.bufferKb;
    options.force = s.force;
    options.use32BitFile = s.use32BitFile;
    options.allowSpecial = s.allowSpecial;
    options.deflateLevel = s.deflateLevel;
    options.hasPassword = s.password.given;
    options.password = s.password.password;
    if (!s.maxOutput.empty()) ParseSize(s.maxOutput, &options.maxOutput);  // checked by CLI11
    return options;
}

int RunConversion(const Conversion &kind, const Settings &s) {
#if !MWP1_HAVE_ODT
    if (kind.mode == Mode::kOdt) {
        Complain("this build of mwp1 cannot write OpenDocument: it was built without libzip");
        return kExitUsage;
    }
#endif
    return s.batch() ? RunBatchConversion(kind, s) : RunSingle(kind, s);
}

}  // namespace mwp1::cli
