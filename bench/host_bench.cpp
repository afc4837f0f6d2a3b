// mwp1_host_bench: the whole command, as users run it, against libwpd's converters on the same
// documents, measured in one run. Prints figures; passes or fails nothing.
//
//   mwp1_host_bench --mwp1 PATH [--dir DIR] [--rounds N] [--sizes 1M,16M,64M] [--jobs 1,2,4,8]
//                   [--output-sizes 1M,16M,64M,256M] [--only outputs]
//
// Writes the benchmark's documents (bench_documents.h, the same bytes as mwp1_bench reads) to
// DIR, then prints six tables:
//   1. elapsed time of `mwp1 text`, `wpd2text`, `mwp1 html` and `wpd2html` (Debian's
//      libwpd-tools) on the 16 MB documents, the four commands in alternation, best and median
//      of N rounds, and the ratios wpd2text / mwp1 text and wpd2html / mwp1 html;
//   2. the format check: `mwp1 identify` alone, and `mwp1 text` with and without --force, by
//      document size; its cost as a share of a text conversion;
//   3. peak resident memory (the child's ru_maxrss) of `mwp1 text` and `mwp1 html`, format
//      check on, by document size;
//   4. `mwp1 text -j N -o DIR` on 64 files of 1 MB: files per second by N, the speed-up over
//      N = 1, and whether every output equals the serial run's;
//   5. every subcommand (text, html, rtf, odt, trace, identify) on formatting-heavy, mixed
//      (notes) and prose documents: peak resident memory at 1, 16, 64 and 256 MB, and the time
//      per MB at 16 MB with its multiple of text's, from interleaved rounds;
//   6. `mwp1 odt` and `mwp1 rtf` against LibreOffice's own import of the same 1 MB documents
//      (`soffice --headless --convert-to odt`), when soffice is installed.
// `--only outputs` prints tables 5 and 6 alone (docs/PERFORMANCE.md's table).
// Every command runs through mwp1_spawn (spawn.c), which measures it; its standard output goes
// to /dev/null (tables 1 to 3) or to files (table 4). A command that fails is reported and its
// figures left out.
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_documents.h"
#include "bench/bench_options.h"

namespace {

using namespace mwp1::bench;
using Clock = std::chrono::steady_clock;

struct RunResult {
    bool ok = false;
    double seconds = 0;
    long peakKiB = 0;
    double cpuSeconds = 0;  // user and system time
};

std::string spawnProgram;  // mwp1_spawn, next to this program
std::string resultPath;    // where it writes its line

// Runs `argv` through mwp1_spawn with standard output to `outPath` (standard error to
// /dev/null): the elapsed time from its fork to the command's exit, and the command's peak
// resident size.
// `verdict`: the command's exit status 1 counts as done too (identify's "not this format").
RunResult Run(const std::vector<std::string> &argv, const char *outPath = "/dev/null",
              bool verdict = false) {
    RunResult r;
    std::vector<std::string> all = {spawnProgram, resultPath, outPath};
    all.insert(all.end(), argv.begin(), argv.end());
    std::vector<char *> args;
    for (const std::string &a : all) args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return r;
    if (pid == 0) {
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return r;
    }
    std::FILE *result = std::fopen(resultPath.c_str(), "r");
    if (result == nullptr) return r;
    int exitStatus = -1;
    const int fields =
        std::fscanf(result, "%lf %ld %d %lf", &r.seconds, &r.peakKiB, &exitStatus, &r.cpuSeconds);
    std::fclose(result);
    r.ok = fields == 4 && (exitStatus == 0 || (verdict && exitStatus == 1));
    return r;
}

bool OnPath(const char *program) {
    const char *path = std::getenv("PATH");
    if (path == nullptr) return false;
    std::string dirs = path;
    size_t start = 0;
    while (start <= dirs.size()) {
        const size_t colon = std::min(dirs.find(':', start), dirs.size());
        const std::string candidate = dirs.substr(start, colon - start) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) return true;
        start = colon + 1;
    }
    return false;
}

double Best(const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); }

std::string Label(size_t bytes) { return std::to_string(bytes >> 20) + " MB"; }

struct Options {
    std::string mwp1;
    std::string dir = "build-bench/host-bench";
    int rounds = 3;
    std::vector<size_t> sizes{size_t{1} << 20, size_t{16} << 20, size_t{64} << 20};
    std::vector<unsigned> jobs{1, 2, 4, 8};
    std::vector<size_t> outputSizes{size_t{1} << 20, size_t{16} << 20, size_t{64} << 20,
                                    size_t{256} << 20};
    std::string only;  // "" every table; "outputs": tables 5 and 6 alone
};

std::string AbsolutePath(const std::string &path) {
    if (!path.empty() && path[0] == '/') return path;
    char here[4096];
    return getcwd(here, sizeof here) ? std::string(here) + "/" + path : path;
}

bool WriteFile(const std::string &path, const std::vector<uint8_t> &bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// The document of `kind` and `bytes` in the work folder, written once.
std::string Document(const Options &o, DocumentKind kind, size_t bytes) {
    const std::string path =
        o.dir + "/" + KindName(kind) + "-" + std::to_string(bytes >> 20) + "M.wp";
    struct stat st;
    if (stat(path.c_str(), &st) != 0) WriteFile(path, MakeDocument(kind, bytes));
    return path;
}

// ---- 1. The whole command against libwpd ----

void AgainstLibwpd(const Options &o) {
    std::printf(
        "1. Whole process, the 16 MB formatting-heavy document: elapsed seconds, best and median of %d "
        "rounds,\n   the four commands in alternation; ratio = libwpd's time / mwp1's "
        "(best, median)\n\n",
        o.rounds);
    const bool haveWpd = OnPath("wpd2text") && OnPath("wpd2html");
    if (!haveWpd) {
        std::printf("   wpd2text / wpd2html not found (Debian: apt-get install libwpd-tools); "
                    "mwp1 alone:\n\n");
    }
    std::printf("   %-11s %-11s %9s %9s   %-9s %9s %9s   %8s %8s\n", "document", "mwp1", "best",
                "median", "libwpd", "best", "median", "ratio", "(median)");
    for (DocumentKind kind : {DocumentKind::kFormatting}) {
        const std::string doc = Document(o, kind, size_t{16} << 20);
        struct Side {
            std::string name;
            std::vector<std::string> argv;
            std::vector<double> times;
            bool failed = false;
        };
        std::vector<Side> sides = {
            {"text", {o.mwp1, "text", doc}, {}},
            {"wpd2text", {"wpd2text", doc}, {}},
            {"html", {o.mwp1, "html", doc}, {}},
            {"wpd2html", {"wpd2html", doc}, {}},
        };
        for (int round = 0; round < o.rounds; ++round) {
            for (Side &s : sides) {
                if (!haveWpd && s.name.rfind("wpd", 0) == 0) continue;
                const RunResult r = Run(s.argv);
                if (r.ok) s.times.push_back(r.seconds);
                else s.failed = true;
            }
        }
        for (size_t k = 0; k < 2; ++k) {
            const Side &ours = sides[2 * k];
            const Side &theirs = sides[2 * k + 1];
            if (ours.times.empty()) {
                std::printf("   %-11s mwp1 %s failed\n", KindName(kind), ours.name.c_str());
                continue;
            }
            std::printf("   %-11s %-11s %9.3f %9.3f", KindName(kind), ours.name.c_str(),
                        Best(ours.times), Median(ours.times));
            if (theirs.times.empty()) {
                std::printf("   %-9s %s\n", theirs.name.c_str(), haveWpd ? "failed" : "-");
                continue;
            }
            std::printf("   %-9s %9.3f %9.3f   %8.1f %8.1f\n", theirs.name.c_str(),
                        Best(theirs.times), Median(theirs.times),
                        Best(theirs.times) / Best(ours.times),
                        Median(theirs.times) / Median(ours.times));
        }
        std::fflush(stdout);
    }
}

// ---- 2. The format check, 3. memory ----

// Removes the files in `dir` (the outputs of a batch), not the folder.
void RemoveFilesIn(const std::string &dir) {
    DIR *d = opendir(dir.c_str());
    if (d == nullptr) return;
    while (const dirent *entry = readdir(d)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") unlink((dir + "/" + name).c_str());
    }
    closedir(d);
}

// The best elapsed time of the rounds; the highest peak, and the CPU time of the best round.
// `beforeEach`, when given, runs before every round, untimed.
double BestOf(const Options &o, const std::vector<std::string> &argv, long *peakKiB = nullptr,
              double *cpuSeconds = nullptr, const std::function<void()> &beforeEach = {}) {
    double best = -1, bestCpu = 0;
    long peak = 0;
    for (int round = 0; round < std::max(o.rounds, 5); ++round) {
        if (beforeEach) beforeEach();
        const RunResult r = Run(argv);
        if (!r.ok) return -1;
        if (best < 0 || r.seconds < best) best = r.seconds, bestCpu = r.cpuSeconds;
        peak = std::max(peak, r.peakKiB);
    }
    if (peakKiB != nullptr) *peakKiB = peak;
    if (cpuSeconds != nullptr) *cpuSeconds = bestCpu;
    return best;
}

void FormatCheck(const Options &o) {
    std::printf("\n2. The format check (formatting-heavy documents): elapsed seconds, best of "
                "%d runs;\n   share = (text - text --force) / text, and identify / text\n\n",
                std::max(o.rounds, 5));
    std::printf("   %-6s %10s %14s %10s %8s %10s\n", "size", "identify", "text --force", "text",
                "share", "id./text");
    for (size_t size : o.sizes) {
        const std::string doc = Document(o, DocumentKind::kFormatting, size);
        const double identify = BestOf(o, {o.mwp1, "identify", doc});
        const double forced = BestOf(o, {o.mwp1, "text", "--force", doc});
        const double text = BestOf(o, {o.mwp1, "text", doc});
        if (identify < 0 || forced < 0 || text < 0) {
            std::printf("   %-6s a command failed\n", Label(size).c_str());
            continue;
        }
        std::printf("   %-6s %10.4f %14.4f %10.4f %7.1f%% %9.1f%%\n", Label(size).c_str(), identify,
                    forced, text, 100 * (text - forced) / text, 100 * identify / text);
        std::fflush(stdout);
    }
}

void Memory(const Options &o) {
    std::printf("\n3. Peak resident memory, KiB (the child's ru_maxrss), format check on; "
                "formatting-heavy\n   documents; the last column is the rise from the first "
                "size\n\n");
    std::printf("   %-6s %10s %12s %10s %12s\n", "size", "text", "text rise", "html", "html rise");
    long firstText = -1, firstHtml = -1;
    for (size_t size : o.sizes) {
        const std::string doc = Document(o, DocumentKind::kFormatting, size);
        long text = 0, html = 0;
        if (BestOf(o, {o.mwp1, "text", doc}, &text) < 0 ||
            BestOf(o, {o.mwp1, "html", doc}, &html) < 0) {
            std::printf("   %-6s a command failed\n", Label(size).c_str());
            continue;
        }
        if (firstText < 0) firstText = text, firstHtml = html;
        std::printf("   %-6s %10ld %12ld %10ld %12ld\n", Label(size).c_str(), text,
                    text - firstText, html, html - firstHtml);
        std::fflush(stdout);
    }
}

// ---- 4. Parallel batches ----

std::string Slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Parallel(const Options &o) {
    constexpr int kFiles = 64;
    std::printf("\n4. mwp1 text -j N -o DIR on %d files of 1 MB (formatting-heavy), %u CPUs "
                "online;\n   best of %d runs; speed-up = files/s over N = 1's; CPU ms/file = user "
                "and system time\n   of that run per file (flat when the work does not grow "
                "with N); same = every output\n   equals the serial run's\n\n",
                kFiles, std::thread::hardware_concurrency(), std::max(o.rounds, 5));
    const std::string one = Document(o, DocumentKind::kFormatting, size_t{1} << 20);
    const std::vector<uint8_t> bytes = MakeDocument(DocumentKind::kFormatting, size_t{1} << 20);
    const std::string batch = o.dir + "/batch";
    mkdir(batch.c_str(), 0755);
    std::vector<std::string> inputs;
    for (int i = 0; i < kFiles; ++i) {
        const std::string path = batch + "/doc" + std::to_string(i) + ".wp";
        struct stat st;
        if (stat(path.c_str(), &st) != 0) WriteFile(path, bytes);
        inputs.push_back(path);
    }
    std::printf("   %4s %10s %10s %10s %12s %12s %6s\n", "N", "seconds", "files/s", "speed-up",
                "per thread", "CPU ms/file", "same");
    double serialRate = 0;
    std::vector<std::string> serialOutputs;
    for (unsigned n : o.jobs) {
        const std::string outDir = batch + "/out-" + std::to_string(n);
        mkdir(outDir.c_str(), 0755);
        std::vector<std::string> argv = {o.mwp1, "text", "-j", std::to_string(n), "-o", outDir};
        argv.insert(argv.end(), inputs.begin(), inputs.end());
        // Every run converts into an empty folder, as a first conversion of an archive does:
        // replacing 64 outputs of an earlier run costs the file system more than writing new
        // ones, and a folder's renames and creations take its lock one at a time.
        double cpu = 0;
        const double seconds = BestOf(o, argv, nullptr, &cpu, [&] { RemoveFilesIn(outDir); });
        if (seconds < 0) {
            std::printf("   %4u failed\n", n);
            continue;
        }
        bool same = true;
        for (int i = 0; i < kFiles; ++i) {
            const std::string output = Slurp(outDir + "/doc" + std::to_string(i) + ".txt");
            if (serialOutputs.size() < kFiles) serialOutputs.push_back(output);
            else same = same && output == serialOutputs[static_cast<size_t>(i)];
            same = same && !output.empty();
        }
        const double rate = kFiles / seconds;
        if (serialRate == 0) serialRate = rate;
        std::printf("   %4u %10.3f %10.1f %10.2f %12.2f %12.2f %6s\n", n, seconds, rate,
                    rate / serialRate, rate / serialRate / n, 1e3 * cpu / kFiles,
                    same ? "yes" : "NO");
        std::fflush(stdout);
    }
}

// ---- 5. Every output: memory by size and kind, time per MB; 6. LibreOffice's own import ----

// The three kinds the outputs are measured on, by what they hold.
struct OutputKind {
    DocumentKind kind;
    const char *label;
};
constexpr OutputKind kOutputKinds[] = {
    {DocumentKind::kFormatting, "formatting"},
    {DocumentKind::kSubdocs, "mixed"},  // a footnote after most sentences, one page
    {DocumentKind::kText, "prose"},
};
const char *const kSubcommands[] = {"text", "html", "rtf", "odt", "trace", "identify"};

// The prose documents are judged plain text by the format check (their codes are few): the
// conversions are forced, and identify's verdict is a result like any other.
std::vector<std::string> OutputCommand(const Options &o, const char *subcommand,
                                       const std::string &doc) {
    if (std::strcmp(subcommand, "identify") == 0) return {o.mwp1, subcommand, doc};
    return {o.mwp1, subcommand, "--force", doc};
}

RunResult RunOutput(const Options &o, const char *subcommand, const std::string &doc) {
    return Run(OutputCommand(o, subcommand, doc), "/dev/null",
               std::strcmp(subcommand, "identify") == 0);
}

void Outputs(const Options &o) {
    const size_t timed = size_t{16} << 20;
    std::printf(
        "\n5. Every subcommand on the three kinds (formatting-heavy; mixed: notes after most "
        "sentences,\n   one page; prose): peak resident memory in MiB (ru_maxrss, one run "
        "each) by document\n   size, its rise from the first size, and the time per MB on "
        "the %zu MB documents (median\n   of %d rounds, the subcommands in alternation) and "
        "as a multiple of text's in the same rounds\n\n",
        timed >> 20, o.rounds);
    std::printf("   %-11s %-9s", "kind", "command");
    for (size_t size : o.outputSizes) std::printf(" %8s", Label(size).c_str());
    std::printf(" %8s %8s %8s\n", "rise", "ms/MB", "x text");
    for (const OutputKind &k : kOutputKinds) {
        std::vector<std::vector<double>> times(std::size(kSubcommands));
        const std::string doc16 = Document(o, k.kind, timed);
        for (int round = 0; round < o.rounds; ++round) {
            for (size_t c = 0; c < std::size(kSubcommands); ++c) {
                const RunResult r = RunOutput(o, kSubcommands[c], doc16);
                if (r.ok) times[c].push_back(r.seconds);
            }
        }
        const double text = times[0].empty() ? 0 : Median(times[0]);
        for (size_t c = 0; c < std::size(kSubcommands); ++c) {
            std::printf("   %-11s %-9s", k.label, kSubcommands[c]);
            long first = -1, last = -1;
            for (size_t size : o.outputSizes) {
                const RunResult r = RunOutput(o, kSubcommands[c], Document(o, k.kind, size));
                if (!r.ok) {
                    std::printf(" %8s", "failed");
                    continue;
                }
                if (first < 0) first = r.peakKiB;
                last = r.peakKiB;
                std::printf(" %8.1f", r.peakKiB / 1024.0);
                std::fflush(stdout);
            }
            std::printf(" %8.1f", first < 0 ? 0.0 : (last - first) / 1024.0);
            if (times[c].empty() || text <= 0) {
                std::printf(" %8s %8s\n", "failed", "-");
                continue;
            }
            const double median = Median(times[c]);
            std::printf(" %8.2f %8.2f\n", 1e3 * median / (timed >> 20), median / text);
            std::fflush(stdout);
        }
    }
}

// LibreOffice's import of the same documents, saved as OpenDocument: what a user would wait for
// without mwp1. soffice is started for each conversion, as a user starts it; its profile is
// made by one untimed run first.
void AgainstLibreOffice(const Options &o) {
    const size_t size = size_t{1} << 20;
    std::printf("\n6. The %zu MB documents to OpenDocument: soffice --headless --convert-to odt "
                "(LibreOffice's own\n   import of the format), mwp1 odt and mwp1 rtf; elapsed "
                "seconds, median of %d rounds in\n   alternation; ratio = soffice's / mwp1's\n\n",
                size >> 20, o.rounds);
    if (!OnPath("soffice")) {
        std::printf("   soffice not found (Debian: apt-get install libreoffice-writer-nogui)\n");
        return;
    }
    const std::string profile = "file://" + AbsolutePath(o.dir) + "/soffice-profile";
    const std::string outDir = o.dir + "/soffice-out";
    mkdir(outDir.c_str(), 0755);
    const auto soffice = [&](const std::string &doc) {
        return std::vector<std::string>{"soffice",
                                        "--headless",
                                        "--norestore",
                                        "-env:UserInstallation=" + profile,
                                        "--convert-to",
                                        "odt",
                                        "--outdir",
                                        outDir,
                                        doc};
    };
    std::printf("   %-11s %10s %10s %8s %10s %8s\n", "kind", "soffice", "mwp1 odt", "ratio",
                "mwp1 rtf", "ratio");
    for (const OutputKind &k : kOutputKinds) {
        // LibreOffice recognises the format by its bytes; the usual extension helps it choose.
        const std::string wp = Document(o, k.kind, size);
        const std::string doc = o.dir + "/" + k.label + "-1M.wpd";
        struct stat st;
        if (stat(doc.c_str(), &st) != 0 && link(wp.c_str(), doc.c_str()) != 0) {
            std::printf("   %-11s cannot make %s\n", k.label, doc.c_str());
            continue;
        }
        const std::string saved = outDir + "/" + k.label + "-1M.odt";
        Run(soffice(doc));  // makes the profile; untimed
        std::vector<double> lo, odt, rtf;
        for (int round = 0; round < o.rounds; ++round) {
            unlink(saved.c_str());
            const RunResult l = Run(soffice(doc));
            if (l.ok && stat(saved.c_str(), &st) == 0 && st.st_size > 0) lo.push_back(l.seconds);
            const RunResult a = RunOutput(o, "odt", wp);
            if (a.ok) odt.push_back(a.seconds);
            const RunResult b = RunOutput(o, "rtf", wp);
            if (b.ok) rtf.push_back(b.seconds);
        }
        if (lo.empty() || odt.empty() || rtf.empty()) {
            std::printf("   %-11s %s\n", k.label,
                        lo.empty() ? "soffice saved nothing" : "mwp1 failed");
            continue;
        }
        std::printf("   %-11s %10.3f %10.4f %8.0f %10.4f %8.0f\n", k.label, Median(lo), Median(odt),
                    Median(lo) / Median(odt), Median(rtf), Median(lo) / Median(rtf));
        std::fflush(stdout);
    }
}

int Usage() {
    std::fprintf(stderr, "usage: mwp1_host_bench --mwp1 PATH [--dir DIR] [--rounds N] "
                         "[--sizes 1M,16M,64M] [--jobs 1,2,4,8] [--output-sizes 1M,16M,64M,256M] "
                         "[--only outputs]\n");
    return 2;
}

}  // namespace

int main(int argc, char **argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return Usage();
        const std::string value = argv[++i];
        if (arg == "--mwp1") {
            o.mwp1 = value;
        } else if (arg == "--dir") {
            o.dir = value;
        } else if (arg == "--rounds") {
            o.rounds = std::max(1, std::atoi(value.c_str()));
        } else if (arg == "--sizes") {
            o.sizes.clear();
            for (const std::string &item : Split(value)) {
                size_t bytes = 0;
                if (!ParseSize(item, &bytes)) return Usage();
                o.sizes.push_back(bytes);
            }
        } else if (arg == "--output-sizes") {
            o.outputSizes.clear();
            for (const std::string &item : Split(value)) {
                size_t bytes = 0;
                if (!ParseSize(item, &bytes)) return Usage();
                o.outputSizes.push_back(bytes);
            }
        } else if (arg == "--only") {
            if (value != "outputs") return Usage();
            o.only = value;
        } else if (arg == "--jobs") {
            o.jobs.clear();
            for (const std::string &item : Split(value)) {
                o.jobs.push_back(static_cast<unsigned>(std::max(1, std::atoi(item.c_str()))));
            }
        } else {
            return Usage();
        }
    }
    if (o.mwp1.empty() || o.sizes.empty() || o.jobs.empty() || o.outputSizes.empty())
        return Usage();
    mkdir(o.dir.c_str(), 0755);
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return 1;
    self[length] = '\0';
    const std::string here(self);
    spawnProgram = here.substr(0, here.find_last_of('/')) + "/mwp1_spawn";
    resultPath = o.dir + "/spawn-result.txt";
    if (o.only.empty()) {
        AgainstLibwpd(o);
        FormatCheck(o);
        Memory(o);
        Parallel(o);
    }
    Outputs(o);
    AgainstLibreOffice(o);
    return 0;
}
