// Stopping a run: the dispatcher's progress hook, which cancels a conversion between two filter
// calls, and the mwp1 command under SIGINT, SIGTERM and SIGHUP, each signal sent at several
// moments of a large `odt`, of a batch and of a read of standard input. Moments are found by
// watching the running command (its handlers, its open files, its folders, its report), not by
// timing, so each run is sent its signal where the row says.
//
// What must hold after a signal: the command exits (it is not killed) with 128 + the signal's
// number and says so; no output is left unfinished in the output folder and TMPDIR is empty; a
// batch's report holds whole JSON lines, one for each finished input, whose outputs are on disk
// with the digest the record gives, and its summary counts them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/convert/dispatcher.h"
#include "host/convert/filter_library.h"
#include "host/source/host_file.h"
#include "host/source/sha256.h"
#include "host/render/text_renderer.h"
#include "testkit/document_builder.h"
#include "testkit/documents.h"
#include "testkit/files.h"
#include "testkit/loaded_filter.h"
#include "testkit/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using mwp1::host::ConvertDocument;
using mwp1::host::ConvertOptions;
using mwp1::host::ConvertProgress;
using mwp1::host::ConvertStatus;
using mwp1::host::MemoryHostFile;
using mwp1::test::Bytes;
using mwp1::test::DocumentBuilder;
using mwp1::test::ReadFile;
using mwp1::test::WriteFile;

// `count` paragraphs of kParagraphBytes each, bold words in every one.
constexpr size_t kParagraphBytes = 42;
Bytes Paragraphs(int count, int seed = 0) {
    DocumentBuilder b;
    for (int i = 0; i < count; ++i) {
        char words[64];
        std::snprintf(words, sizeof words, "%09d of %09d: some ", i * 7919 + seed, seed);
        b.Text(words).Byte(0x9D).Text("bold").Byte(0x9C).Text(" words").Paragraph();
    }
    return b.Build();
}

// ---- The progress hook of a conversion ----

const mwp1::host::FilterLibrary &Filter() { return mwp1::test::LoadedFilter(); }

class CountingSink : public mwp1::host::DocumentSink {
public:
    size_t chars = 0;
    bool ended = false;
    void OnChars(const uint8_t *, size_t count) override { chars += count; }
    void OnChar(uint8_t) override { ++chars; }
    void OnDocumentEnd() override { ended = true; }
};

// Answers stop once the filter has read `stopAt` bytes, and notes how many characters the sink
// had by then.
struct StopOnceRead {
    uint64_t stopAt = 0;
    const CountingSink *sink = nullptr;
    long charsAtStop = -1;
    static bool Ask(const ConvertProgress &progress, void *user) {
        auto *self = static_cast<StopOnceRead *>(user);
        if (progress.bytesRead < self->stopAt) return true;
        if (self->charsAtStop < 0) self->charsAtStop = static_cast<long>(self->sink->chars);
        return false;
    }
};

TEST(ProgressHook, StopEndsTheConversionWithinAReadBufferOrAtTheNextBreak) {
    const Bytes paragraphs = Paragraphs(4000);
    ASSERT_EQ(paragraphs.size(), 4000 * kParagraphBytes);
    const Bytes oneParagraph = DocumentBuilder().Text(std::string(160000, 'x')).Build();
    // The dispatcher hands characters over in runs of up to 4096.
    constexpr long kRun = 4096;
    struct Case {
        const char *name;
        const Bytes &doc;
        bool stopAtBreaks;
        uint32_t bufferKb;
        uint64_t stopAt;
        long charsAfterStop;  // at most, once the hook has said stop
    };
    const Case cases[] = {
        // No break to answer: the failed read ends it within the next kilobyte.
        {"one long paragraph, 1 KiB reads", oneParagraph, false, 1, 80000, 1024 + kRun},
        // The whole document in the first buffer: only the break answered "stop" can end it.
        {"one buffer for all", paragraphs, false, 1024, 1, kParagraphBytes + kRun},
        {"a fresh instance at every break", paragraphs, true, 1, paragraphs.size() / 2,
         kParagraphBytes + kRun},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MemoryHostFile file(c.doc);
        CountingSink sink;
        StopOnceRead stop{c.stopAt, &sink};
        ConvertOptions options;
        options.stopAtBreaks = c.stopAtBreaks;
        options.bufferKb = c.bufferKb;
        options.progress = {&StopOnceRead::Ask, &stop};
        const mwp1::host::ConvertResult result = ConvertDocument(Filter(), file, sink, options);
        EXPECT_EQ(result.status, ConvertStatus::kInterrupted) << result.message;
        EXPECT_FALSE(sink.ended) << "an abandoned output hears no end of the document";
        ASSERT_GE(stop.charsAtStop, 0);
        EXPECT_LE(static_cast<long>(sink.chars), stop.charsAtStop + c.charsAfterStop);
        EXPECT_LT(sink.chars, c.doc.size() * 3 / 4) << "it read on well past the stop";
    }
}

TEST(ProgressHook, OneThatNeverStopsChangesNothingAndSeesTheWholeFile) {
    DocumentBuilder b;
    b.Raw(mwp1::test::ShortLetter()).Raw(Paragraphs(300));
    const Bytes doc = b.Build();
    for (const bool stopAtBreaks : {false, true}) {
        SCOPED_TRACE(stopAtBreaks ? "stop at breaks" : "one read");
        const auto convert = [&](bool watched, ConvertProgress *last) {
            MemoryHostFile file(doc);
            std::ostringstream out;
            auto sink = mwp1::host::MakeTextRenderer(out);
            ConvertOptions options;
            options.stopAtBreaks = stopAtBreaks;
            options.bufferKb = 1;
            if (watched) {
                options.progress = {[](const ConvertProgress &p, void *user) {
                                        *static_cast<ConvertProgress *>(user) = p;
                                        return true;
                                    },
                                    last};
            }
            EXPECT_EQ(ConvertDocument(Filter(), file, *sink, options).status,
                      ConvertStatus::kComplete);
            return out.str();
        };
        ConvertProgress last;
        EXPECT_EQ(convert(true, &last), convert(false, nullptr));
        EXPECT_EQ(last.size, doc.size());
        // Resumed reads take the bytes after each checkpoint again.
        if (stopAtBreaks) EXPECT_GE(last.bytesRead, doc.size());
        else EXPECT_EQ(last.bytesRead, doc.size());
    }
}

// ---- The command under a signal ----

const std::string kMwp1 = MWP1_EXE;

// A scratch folder under TMPDIR (else /tmp), removed with what it holds; the test fails when it
// cannot be made.
class Scratch : public mwp1::test::ScratchFolder {
public:
    Scratch() : ScratchFolder("signals") {}
};

// The command, running: started with its own TMPDIR, standard output and error into files.
class RunningCommand {
public:
    RunningCommand(const std::vector<std::string> &args, const std::string &tmpdir,
                   const std::string &logs, int input = -1)
        : out_(logs + ".out"), err_(logs + ".err") {
        pid_ = fork();
        if (pid_ != 0) return;
        setenv("TMPDIR", tmpdir.c_str(), 1);
        // A signal ignored by whoever started the tests would stay ignored in the command.
        for (int s : {SIGINT, SIGTERM, SIGHUP}) signal(s, SIG_DFL);
        const int in = input >= 0 ? input : open("/dev/null", O_RDONLY);
        dup2(in, 0);
        dup2(open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
        dup2(open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
        std::vector<char *> argv{const_cast<char *>(kMwp1.c_str())};
        for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(kMwp1.c_str(), argv.data());
        _exit(127);
    }
    ~RunningCommand() {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            Wait();
        }
    }
    pid_t pid() const { return pid_; }

    // Polls until `seen` holds; false when the command ended first, or after 30 s.
    bool Await(const std::function<bool()> &seen) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            if (seen()) return true;
            if (waitpid(pid_, &status_, WNOHANG) == pid_) {
                ended_ = true;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return false;
    }
    // The raw wait status; `watch` is called every 200 µs until the command has ended.
    int Wait(const std::function<void()> &watch) {
        while (!ended_ && waitpid(pid_, &status_, WNOHANG) != pid_) {
            watch();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ended_ = true;
        return status_;
    }
    int Wait() {
        if (!ended_) waitpid(pid_, &status_, 0);
        ended_ = true;
        return status_;
    }
    std::string Out() const { return ReadFile(out_); }
    std::string Err() const { return ReadFile(err_); }

private:
    std::string out_, err_;
    pid_t pid_ = -1;
    int status_ = 0;
    bool ended_ = false;
};

// What /proc says of a running process.
std::string ProcFile(pid_t pid, const std::string &name) {
    return ReadFile("/proc/" + std::to_string(pid) + "/" + name);
}

// Its handlers for the three signals are in place.
bool CatchesStopSignals(pid_t pid) {
    const std::string status = ProcFile(pid, "status");
    const size_t at = status.find("SigCgt:");
    if (at == std::string::npos) return false;
    const unsigned long long caught = std::strtoull(status.c_str() + at + 7, nullptr, 16);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) {
        if (!(caught >> (s - 1) & 1)) return false;
    }
    return true;
}

// It holds a file of `folder` that has no name there (a spool).
bool HoldsNamelessFileIn(pid_t pid, const std::string &folder) {
    std::error_code e;
    for (const auto &fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", e)) {
        const std::string target = fs::read_symlink(fd.path(), e).string();
        if (target.rfind(folder + "/", 0) == 0 && target.find(" (deleted)") != std::string::npos)
            return true;
    }
    return false;
}

bool BlockedReadingAPipe(pid_t pid) {
    return ProcFile(pid, "wchan").find("pipe") != std::string::npos;
}

bool HasEntries(const std::string &folder) {
    std::error_code e;
    return fs::directory_iterator(folder, e) != fs::directory_iterator();
}

std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The files below `folder`, as paths relative to it; folders left out.
std::set<std::string> FilesBelow(const std::string &folder) {
    std::set<std::string> files;
    std::error_code e;
    for (const auto &entry : fs::recursive_directory_iterator(folder, e)) {
        if (!entry.is_directory()) files.insert(fs::relative(entry.path(), folder).string());
    }
    return files;
}

// One whole JSON object: braces and brackets balance outside strings, and close at its end.
bool IsWholeJsonObject(const std::string &line) {
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        else if (c == '{' || c == '[') ++depth;
        else if (c == '}' || c == ']') --depth;
        if (depth == 0 && i + 1 != line.size()) return false;
        if (depth < 0) return false;
    }
    return !line.empty() && line.front() == '{' && depth == 0 && !inString;
}

// A string field of a report record (the fixture's paths need no escapes); "" when absent.
std::string Field(const std::string &line, const std::string &key) {
    const std::string open = "\"" + key + "\":\"";
    const size_t at = line.find(open);
    if (at == std::string::npos) return "";
    const size_t start = at + open.size();
    return line.substr(start, line.find('"', start) - start);
}

std::string Sha256OfFile(const std::string &path) {
    const std::string bytes = ReadFile(path);
    mwp1::host::Sha256 digest;
    digest.Update(bytes.data(), bytes.size());
    return digest.Hex();
}

const char *SignalName(int s) {
    return s == SIGINT ? "SIGINT" : s == SIGTERM ? "SIGTERM" : "SIGHUP";
}

enum class Subject { kOdt, kBatch, kStandardInput };

struct Moment {
    const char *name;
    Subject subject;
    const char *jobs;  // a batch's -j
    // Nothing is to be made in TMPDIR from the signal on: a conversion stopped before its
    // package never makes one (the package is the only file of a run with a name there).
    bool nothingMadeAfter;
    // The moment, seen from outside: the run, its TMPDIR, its output folder and its report.
    std::function<bool(pid_t, const std::string &, const std::string &, const std::string &)> seen;
};

const std::vector<Moment> &Moments() {
    static const std::vector<Moment> moments = {
        {"odt, as it starts", Subject::kOdt, "1", true,
         [](pid_t pid, const std::string &, const std::string &, const std::string &) {
             return CatchesStopSignals(pid);
         }},
        {"odt, while the body spools", Subject::kOdt, "1", true,
         [](pid_t pid, const std::string &tmp, const std::string &, const std::string &) {
             return HoldsNamelessFileIn(pid, tmp);
         }},
        // The package is the only file of the run that has a name in TMPDIR.
        {"odt, while the package is made", Subject::kOdt, "1", false,
         [](pid_t, const std::string &tmp, const std::string &, const std::string &) {
             return HasEntries(tmp);
         }},
        {"batch, before its first record", Subject::kBatch, "4", true,
         [](pid_t pid, const std::string &, const std::string &, const std::string &) {
             return CatchesStopSignals(pid);
         }},
        {"batch, after ten records", Subject::kBatch, "1", true,
         [](pid_t, const std::string &, const std::string &, const std::string &report) {
             return Lines(ReadFile(report)).size() >= 10;
         }},
        {"parallel batch, after ten records", Subject::kBatch, "4", true,
         [](pid_t, const std::string &, const std::string &, const std::string &report) {
             return Lines(ReadFile(report)).size() >= 10;
         }},
        {"waiting for standard input", Subject::kStandardInput, "1", true,
         [](pid_t pid, const std::string &, const std::string &, const std::string &) {
             return CatchesStopSignals(pid) && BlockedReadingAPipe(pid);
         }},
    };
    return moments;
}

constexpr int kBatchFiles = 200;

void MakeBatchInputs(const std::string &root) {
    for (int n = 0; n < kBatchFiles; ++n) {
        const std::string folder = root + "/disk" + std::to_string(n % 5);
        fs::create_directories(folder);
        WriteFile(folder + "/doc" + std::to_string(n), Paragraphs(200, n));
    }
}

class Signals : public ::testing::TestWithParam<std::tuple<size_t, int>> {};

TEST_P(Signals, EndTheRunCleanly) {
    const Moment &moment = Moments()[std::get<0>(GetParam())];
    const int signal = std::get<1>(GetParam());
    if (moment.subject == Subject::kOdt && !MWP1_ODT_BUILT) {
        GTEST_SKIP() << "this build writes no OpenDocument (no libzip for its target)";
    }
    Scratch s;
    const std::string tmp = s / "tmp", out = s / "out", report = s / "report.jsonl";
    fs::create_directories(tmp);
    fs::create_directories(out);
    std::vector<std::string> args;
    int pipeEnds[2] = {-1, -1};
    switch (moment.subject) {
    case Subject::kOdt:
        // About 5 MB of text that deflates poorly enough to take a while.
        WriteFile(s / "big.wp", Paragraphs(120000, 1));
        args = {"odt", s / "big.wp", "-o", out + "/big.odt"};
        break;
    case Subject::kBatch:
        MakeBatchInputs(s / "in");
        args = {"html", "-r", s / "in", "-o", out, "--report", report, "-j", moment.jobs};
        break;
    case Subject::kStandardInput:
        ASSERT_EQ(pipe(pipeEnds), 0);
        args = {"text", "-", "-o", out + "/from-stdin.txt"};
        break;
    }
    RunningCommand run(args, tmp, s / "log", pipeEnds[0]);
    if (pipeEnds[0] >= 0) close(pipeEnds[0]);  // the write end stays open: the read blocks
    ASSERT_TRUE(run.Await([&] { return moment.seen(run.pid(), tmp, out, report); }))
        << "the run ended before the moment: " << run.Err();
    ASSERT_EQ(kill(run.pid(), signal), 0);
    bool madeAfter = false;
    const int status = run.Wait([&] { madeAfter = madeAfter || HasEntries(tmp); });
    if (moment.nothingMadeAfter) {
        EXPECT_FALSE(madeAfter) << "the work went on after the signal";
    }
    if (pipeEnds[1] >= 0) close(pipeEnds[1]);
    const std::string err = run.Err();

    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status) << ": " << err;
    EXPECT_EQ(WEXITSTATUS(status), 128 + signal) << err;
    EXPECT_NE(err.find(std::string("mwp1: interrupted by ") + SignalName(signal)),
              std::string::npos)
        << err;
    EXPECT_EQ(FilesBelow(tmp), std::set<std::string>{}) << "TMPDIR must be left empty";

    if (moment.subject != Subject::kBatch) {
        EXPECT_EQ(FilesBelow(out), std::set<std::string>{}) << "an unfinished output stays";
        EXPECT_EQ(run.Out(), "");
        return;
    }
    // Every record whole, each finished output on disk as its record says, and nothing else.
    const std::vector<std::string> records = Lines(ReadFile(report));
    EXPECT_LT(records.size(), static_cast<size_t>(kBatchFiles)) << "the signal came too late";
    std::set<std::string> outputs;
    for (const std::string &record : records) {
        ASSERT_TRUE(IsWholeJsonObject(record)) << record;
        const std::string output = Field(record, "output");
        if (output.empty()) continue;
        EXPECT_EQ(Sha256OfFile(output), Field(record, "outputSha256")) << output;
        outputs.insert(fs::relative(output, out).string());
    }
    EXPECT_EQ(FilesBelow(out), outputs) << "only outputs that have their record";
    const std::string summary = "mwp1: " + std::to_string(records.size()) + " of " +
                                std::to_string(kBatchFiles) + " files: ";
    EXPECT_NE(err.find(summary), std::string::npos) << "no \"" << summary << "\" in: " << err;
}

INSTANTIATE_TEST_SUITE_P(EachSignalAtEachMoment, Signals,
                         ::testing::Combine(::testing::Range<size_t>(0, Moments().size()),
                                            ::testing::Values(SIGINT, SIGTERM, SIGHUP)),
                         [](const ::testing::TestParamInfo<std::tuple<size_t, int>> &row) {
                             std::string name = SignalName(std::get<1>(row.param));
                             name += "_";
                             for (const char *p = Moments()[std::get<0>(row.param)].name; *p; ++p) {
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             }
                             return name;
                         });

}  // namespace
