// mwp1_bench: the filter's throughput against the limit loop, measured in one run on the same
// in-memory documents; its scaling with document size; and its memory while reading.
//
//   mwp1_bench [--sizes 1M,8M,64M] [--kinds text,formatting,...] [--budget SECONDS]
//              [--buffer-kb N] [--no-memory]
//   mwp1_bench --smoke                 every kind at 64 KB, one round: the checks below, and
//                                      figures that nothing compares with a time
//   mwp1_bench once filter|limit|strict KIND SIZE   one read, for instruction counts under
//                                      callgrind (once count KIND SIZE: its text bytes)
//   mwp1_bench memory KIND SIZE        (internal) the memory figures of one document
//   mwp1_bench write KIND SIZE FILE    writes the document of KIND and SIZE to FILE
//
// The filter is driven through its routine table exactly as a host drives it, with output
// routines that do nothing; the figure to quote is the ratio filter / limit.
#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/bench_documents.h"
#include "bench/bench_options.h"
#include "bench/limit_loop.h"
#include "bench/null_host.h"
#include "bench/process_memory.h"
#include "mwp1/filter_abi.h"
#include "mwp1/hostutil.h"

namespace {

using namespace mwp1::bench;
using Clock = std::chrono::steady_clock;

// The limit loops are given this size too, so that both sides fill their buffers in equal steps.
constexpr uint32_t kDefaultBufferBytes = 2048;  // the filter's buffer when option 111 is unset

// LoadFilter fills this by position, so the order of the fields has to match the order of its
// initializers.
struct FilterEntries {
    VwAllocProcFn allocProc;
    VwFreeProcFn freeProc;
    VwSetUserFn setUser;
    VwSetSoRtnFn setSoRtn;
    VwLocalUpFn localUp;
    VwLocalDownFn localDown;
    VwStreamOpenFn streamOpen;
    VwStreamFn streamSection;
    VwStreamFn streamRead;
};

// VW_RTN_ positions count from 1 and the array from 0, hence the subtraction. The cast is
// unchecked: Fn has to be the signature of the routine at that position, or the call through it is
// undefined.
template <typename Fn>
Fn Entry(VwProc *table, int position) {
    return reinterpret_cast<Fn>(table[position - 1]);
}

FilterEntries LoadFilter() {
    VwProc table[VW_RTN_COUNT] = {};
    VwGetRtns(table, VW_RTNS_VERSION_FULL);
    return {Entry<VwAllocProcFn>(table, VW_RTN_ALLOCPROC),
            Entry<VwFreeProcFn>(table, VW_RTN_FREEPROC),
            Entry<VwSetUserFn>(table, VW_RTN_SETUSER),
            Entry<VwSetSoRtnFn>(table, VW_RTN_SETSORTN),
            Entry<VwLocalUpFn>(table, VW_RTN_LOCALUP),
            Entry<VwLocalDownFn>(table, VW_RTN_LOCALDOWN),
            Entry<VwStreamOpenFn>(table, VW_RTN_STREAMOPEN),
            Entry<VwStreamFn>(table, VW_RTN_STREAMSECTION),
            Entry<VwStreamFn>(table, VW_RTN_STREAMREAD)};
}

// lastResult starts at 0, not -1, so a conversion that never got an instance looks unfinished to
// callers, which take -1 as the end of the document.
struct Conversion {
    int16_t lastResult = 0;
    uint32_t reads = 0;                   // VwStreamRead calls
    int64_t allocationsWhileReading = 0;  // kUnknown when allocations are not counted
    int64_t allocations = 0;              // in the whole conversation
};

// One document, the whole conversation: instance, binding, open, section, reads to the end,
// release. A read that returns 0 (a damaged code) is followed by another, as a host would;
// the benchmark's documents have none, which the checks confirm.
Conversion Convert(const FilterEntries &f, const std::vector<uint8_t> &document,
                   CallCounts *counts = nullptr) {
    Conversion result;
    // Taken before allocProc, so that the total includes the instance itself.
    const int64_t atStart = AllocationCount();
    MemoryFile file;
    InitMemoryFile(&file, document.data(), document.size());
    FilterProc *instance = f.allocProc();
    if (instance == nullptr) return result;
    // The address of the counts travels as the filter's user value. It is null in timed runs,
    // which register the do-nothing routines below instead of the counting ones.
    f.setUser(reinterpret_cast<VwUser>(counts), 0, instance);
    BufferedInput *input = nullptr;
    // Wraps the in-memory file in the input object that the open, section and read calls take.
    // localDown below undoes this step.
    f.localUp(&file.ops, &input, instance);
    if (counts != nullptr) {
        RegisterCountingRoutines(f.setSoRtn, instance);
    } else {
        RegisterNullRoutines(f.setSoRtn, instance);
    }
    HostFileInfo info;
    f.streamOpen(input, 0, 0, &info, instance);
    f.streamSection(input, instance);
    // Taken after open and section, so that their allocations count in the total but not as
    // allocations while reading.
    const int64_t beforeReading = AllocationCount();
    // Reads at least once and stops at -1. The cap of 1000000 reads keeps a filter that never
    // reports the end from hanging the benchmark; lastResult then stays different from -1, which
    // callers treat as a failure.
    do {
        result.lastResult = f.streamRead(input, instance);
        ++result.reads;
    } while (result.lastResult != -1 && result.reads < 1000000);
    const int64_t afterReading = AllocationCount();
    HostFile *released = nullptr;
    // The input is released first because localDown still needs the live instance that freeProc
    // gives up.
    f.localDown(input, &released, instance);
    f.freeProc(instance);
    const int64_t atEnd = AllocationCount();
    // Unknown has to be passed on by hand: subtracting two equal unknown values would give 0,
    // which reads as a measured absence of allocations.
    result.allocationsWhileReading =
        beforeReading == kUnknown ? kUnknown : afterReading - beforeReading;
    result.allocations = atStart == kUnknown ? kUnknown : atEnd - atStart;
    return result;
}

// Sets up a new MemoryFile for each call, so every pass starts at the first byte. The result is
// the number of bytes read, which the checks compare with the document's size.
uint64_t LimitRead(const std::vector<uint8_t> &document, uint32_t bufferBytes,
                   const LimitTable &table) {
    MemoryFile file;
    InitMemoryFile(&file, document.data(), document.size());
    return Mwp1LimitRead(&file.ops, bufferBytes, &table);
}

// Same set-up as LimitRead, but without a table: this loop makes its call through one routine for
// all bytes.
uint64_t StrictRead(const std::vector<uint8_t> &document, uint32_t bufferBytes) {
    MemoryFile file;
    InitMemoryFile(&file, document.data(), document.size());
    return Mwp1StrictLimitRead(&file.ops, bufferBytes);
}

// Differs from StrictRead only in the loop it calls, the copy compiled into this program.
uint64_t StrictReadInProgram(const std::vector<uint8_t> &document, uint32_t bufferBytes) {
    MemoryFile file;
    InitMemoryFile(&file, document.data(), document.size());
    return StrictLimitReadInProgram(&file.ops, bufferBytes);
}

// Reads the steady clock, so a change of the system time cannot distort a measurement.
double Seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// ---- Options ----

std::string SizeLabel(size_t bytes) {
    char text[32];
    // Whole megabytes are shown as MB and the rest as KB, rounded down: 8388608 gives "8 MB",
    // 65536 gives "64 KB" and 1572864 gives "1536 KB".
    if (bytes % (size_t{1} << 20) == 0) {
        std::snprintf(text, sizeof text, "%zu MB", bytes >> 20);
    } else {
        std::snprintf(text, sizeof text, "%zu KB", bytes >> 10);
    }
    return text;
}

struct Options {
    std::vector<size_t> sizes{size_t{1} << 20, size_t{8} << 20, size_t{64} << 20};
    std::vector<DocumentKind> kinds{std::begin(kAllKinds), std::end(kAllKinds)};
    double budget = 0.4;     // seconds of measurement per document and side
    uint32_t bufferKiB = 0;  // 0: option 111 unset, the filter's default
    bool memory = true;
};

// Returns the exit status 2, so callers can write "return Usage()". Status 1 is kept for failed
// checks, reads and writes.
int Usage() {
    std::fprintf(stderr, "usage: mwp1_bench [--sizes 1M,8M,64M] [--kinds text,formatting,subdocs,"
                         "passed-over]\n"
                         "                  [--budget SECONDS] [--buffer-kb N] [--no-memory]\n"
                         "       mwp1_bench --smoke\n"
                         "       mwp1_bench once filter|limit|strict|count KIND SIZE\n"
                         "       mwp1_bench write KIND SIZE FILE\n");
    return 2;
}

// Works from left to right, and a later option overrides an earlier one: --smoke followed by
// --sizes 1M keeps the zero budget but measures 1 MB. An unknown word, or an option whose value is
// missing, ends in the last branch and is refused.
bool ParseOptions(int argc, char **argv, Options *options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--smoke") {
            options->sizes = {size_t{64} << 10};
            // A budget of 0 makes Measure run a single round. The memory part stays on unless
            // --no-memory is given too.
            options->budget = 0;
        } else if (arg == "--no-memory") {
            options->memory = false;
        } else if (arg == "--sizes" && hasValue) {
            // The defaults are dropped first, so the list replaces them and does not add to them.
            options->sizes.clear();
            for (const std::string &item : Split(argv[++i])) {
                size_t bytes = 0;
                if (!ParseSize(item, &bytes)) return false;
                options->sizes.push_back(bytes);
            }
        } else if (arg == "--kinds" && hasValue) {
            options->kinds.clear();
            for (const std::string &item : Split(argv[++i])) {
                DocumentKind kind;
                if (!KindFromName(item.c_str(), &kind)) return false;
                options->kinds.push_back(kind);
            }
        } else if (arg == "--budget" && hasValue) {
            // Text that is not a number gives 0 here, which means one round.
            options->budget = std::atof(argv[++i]);
        } else if (arg == "--buffer-kb" && hasValue) {
            options->bufferKiB = static_cast<uint32_t>(std::atoi(argv[++i]));
            // 0 is refused because in this field it stands for "option 111 unset". atoi also
            // returns 0 for text that is not a number.
            if (options->bufferKiB == 0) return false;
        } else {
            return false;
        }
    }
    // Run relies on at least one size and one kind.
    return !options->sizes.empty() && !options->kinds.empty();
}

// ---- Checks: the documents exercise what they claim, and both sides read every byte ----

int failures = 0;

// Reports a failure and carries on, so one run shows all of them. Run looks at the failure count
// at the end to choose the exit status.
void Check(bool ok, const char *what, DocumentKind kind, size_t bytes) {
    if (!ok) {
        std::fprintf(stderr, "check failed: %s (%s, %zu bytes)\n", what, KindName(kind), bytes);
        ++failures;
    }
}

// Runs outside the timed rounds, since counting adds work to the filter's side. The counts go back
// to Run, which derives the calls per KB from them.
CallCounts CheckDocument(const FilterEntries &f, DocumentKind kind,
                         const std::vector<uint8_t> &document, uint32_t bufferBytes,
                         const LimitTable &table) {
    CallCounts counts{};
    const Conversion c = Convert(f, document, &counts);
    const size_t n = document.size();
    // The routines never ask the filter to stop, so one read has to cover the whole document. A
    // second read would mean that the first returned early.
    Check(c.lastResult == -1 && c.reads == 1, "one read to the end of the document", kind, n);
    Check(counts.chars > 0, "text reaches OutChar", kind, n);
    Check(counts.breaks > 0, "paragraph breaks reach OutBreak", kind, n);
    // This and the next two checks show that each limit covers the same n bytes as the filter,
    // without which the ratios would compare unequal work.
    Check(LimitRead(document, bufferBytes, table) == n, "the limit loop reads every byte", kind, n);
    Check(StrictRead(document, bufferBytes) == n, "the strict limit reads every byte", kind, n);
    Check(StrictReadInProgram(document, bufferBytes) == n,
          "the program's strict limit reads every byte", kind, n);
    switch (kind) {
    case DocumentKind::kText:
        // Integer arithmetic, dividing first: a document of 65540 bytes needs more than 6554 * 9 =
        // 58986 characters.
        Check(counts.chars > n / 10 * 9, "nearly every byte is text", kind, n);
        Check(counts.formats + counts.fonts < 100, "prose carries almost no formatting", kind, n);
        break;
    case DocumentKind::kFormatting:
        // More than one call per 100 bytes, so over 655 in a document of 65540 bytes.
        Check(counts.formats + counts.fonts + counts.heights + counts.tabStops > n / 100,
              "formatting every few words", kind, n);
        break;
    case DocumentKind::kSubdocs:
        Check(counts.subdocs > n / 500, "a sub-document every few hundred bytes", kind, n);
        break;
    case DocumentKind::kPassedOver:
        // Less than a quarter of the bytes may reach OutChar: fewer than 16385 in a document of
        // 65540 bytes.
        Check(counts.chars < n / 4, "most bytes are passed over", kind, n);
        break;
    }
    return counts;
}

// ---- Throughput ----

struct Throughput {
    // Seconds for one pass over the whole document, so smaller is faster. Run turns them into
    // MB/s. Measure fills the fields by position, so keep the order in step with its return
    // statement.
    double filterBest, filterMedian, limitBest, limitMedian, strictBest, strictMedian;
    double programBest, programMedian;  // the strict loop compiled into this program
    int rounds;
};

Throughput Measure(const FilterEntries &f, const std::vector<uint8_t> &document,
                   uint32_t bufferBytes, const LimitTable &table, double budget) {
    // One of each first, untimed in the figures: warms the caches and sizes the rounds.
    Clock::time_point start = Clock::now();
    Convert(f, document);
    LimitRead(document, bufferBytes, table);
    StrictRead(document, bufferBytes);
    StrictReadInProgram(document, bufferBytes);
    // The time of one pass on each of the four sides. The floor of a microsecond keeps the
    // division below finite.
    const double all = std::max(Seconds(start), 1e-6);
    // The budget is meant per side and a round runs four sides, hence the 4. With a budget of 0.4
    // s and 0.02 s for all sides, 1.6 / 0.02 gives 80 rounds; slow documents still get 5 and very
    // small ones stop at 400.
    const int rounds = budget <= 0 ? 1 : std::clamp(static_cast<int>(4 * budget / all), 5, 400);

    constexpr int kSides = 4;
    std::vector<double> times[kSides];  // filter, limit, strict limit, the program's strict limit
    for (int round = 0; round < rounds; ++round) {
        // Rotate which side goes first, so that none always runs on a warmer cache.
        for (int step = 0; step < kSides; ++step) {
            // Round 0 runs the sides as 0, 1, 2, 3, round 1 as 1, 2, 3, 0, and so on. The numbers
            // are also the indexes into times.
            const int side = (round + step) % kSides;
            start = Clock::now();
            if (side == 0) {
                Convert(f, document);
            } else if (side == 1) {
                LimitRead(document, bufferBytes, table);
            } else if (side == 2) {
                StrictRead(document, bufferBytes);
            } else {
                StrictReadInProgram(document, bufferBytes);
            }
            // The elapsed time is computed before push_back runs, so growth of the vector does not
            // enter this sample.
            times[side].push_back(Seconds(start));
        }
    }
    // There is at least one round, so the vectors are not empty and the iterator can be
    // dereferenced.
    auto best = [](const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); };
    return {best(times[0]),   Median(times[0]), best(times[1]),
            Median(times[1]), best(times[2]),   Median(times[2]),
            best(times[3]),   Median(times[3]), rounds};
}

// ---- Memory, one child process per document ----

struct MemoryFigures {
    // The defaults mark a failed measurement: when the child cannot run or its line cannot be
    // read, the figures print as "n/a" and ok stays false.
    int64_t documentKiB = kUnknown, peakKiB = kUnknown, growthKiB = kUnknown;
    int64_t allocationsWhileReading = kUnknown, allocations = kUnknown;
    bool ok = false;
};

// Runs in a process of its own, so the peak of one document is not hidden by a larger one measured
// before it. Its single output line is parsed by MeasureMemory, so the two format strings have to
// change together.
int MemoryChild(const FilterEntries &f, DocumentKind kind, size_t bytes) {
    std::vector<uint8_t> document = MakeDocument(kind, bytes);
    // Comes after the document is built, so that building it does not count towards the growth. If
    // the reset fails, the growth is reported as unknown, because the peak could then date from
    // before the conversion.
    const bool reset = ResetPeakResident();
    const int64_t before = ResidentKiB();
    const Conversion c = Convert(f, document);
    const int64_t peak = PeakResidentKiB();
    std::printf("document_kib=%" PRId64 " peak_kib=%" PRId64 " growth_kib=%" PRId64
                " reading_allocations=%" PRId64 " allocations=%" PRId64 " ok=%d\n",
                static_cast<int64_t>(document.size() >> 10), peak,
                reset && before != kUnknown && peak != kUnknown ? peak - before : kUnknown,
                c.allocationsWhileReading, c.allocations, c.lastResult == -1 ? 1 : 0);
    return c.lastResult == -1 ? 0 : 1;
}

MemoryFigures MeasureMemory(DocumentKind kind, size_t bytes) {
    MemoryFigures figures;
    char self[4096];
    // readlink does not write a terminating zero, so one byte is held back for it. Where /proc is
    // not available the call fails and the figures stay unknown.
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return figures;
    self[length] = '\0';
    // The size is passed as a plain count of bytes, without a suffix, and the child reads it back
    // with ParseSize. The quotes keep a path with spaces in one piece.
    const std::string command =
        "'" + std::string(self) + "' memory " + KindName(kind) + " " + std::to_string(bytes);
    std::FILE *child = popen(command.c_str(), "r");
    if (child == nullptr) return figures;
    long long doc = 0, peak = 0, growth = 0, reading = 0, all = 0;
    int ok = 0;
    const int fields =
        std::fscanf(child,
                    "document_kib=%lld peak_kib=%lld growth_kib=%lld reading_allocations=%lld "
                    "allocations=%lld ok=%d",
                    &doc, &peak, &growth, &reading, &all, &ok);
    // Called before the result is judged, so the child is waited for even when its line did not
    // parse.
    const int status = pclose(child);
    // All three have to hold: a complete line, a normal exit with status 0, and a read that
    // reached the end. Otherwise the unknown defaults are returned.
    if (fields == 6 && status == 0 && ok == 1) {
        figures = {doc, peak, growth, reading, all, true};
    }
    return figures;
}

// Keeps the marker for a missing measurement from being printed as if it were a number.
std::string Figure(int64_t value) { return value == kUnknown ? "n/a" : std::to_string(value); }

// ---- The run ----

int Run(const Options &options) {
    const FilterEntries f = LoadFilter();
    uint32_t bufferBytes = kDefaultBufferBytes;
    if (options.bufferKiB != 0) {
        // Has to happen before the first conversion. The same value, times 1024, goes to the limit
        // loops: --buffer-kb 4 gives both sides 4096 bytes.
        UTSetGlobalOption(UT_OPTION_READ_BUFFER_KB, options.bufferKiB);
        bufferBytes = options.bufferKiB << 10;
    }
    LimitTable table;
    // Filled with do-nothing routines, so that the table limit measures the dispatch and not the
    // work behind it.
    FillLimitTable(&table, kNullChar, kNullCode);

    std::printf("Filter through its routine table, do-nothing output routines, against three "
                "limits on the\nsame in-memory documents, same HostFile, %u-byte reads. MB = "
                "2^20 bytes.\n  strict:  each fill copied into the buffer, then one indirect "
                "call per byte to OutChar,\n           in a loop that does nothing else, built "
                "as a shared library as the filter is\n           (the figure that counts);\n"
                "  table:   one indirect call per byte through a 256-entry table of routines "
                "(library);\n  program: the strict loop compiled into this program, beside "
                "OutChar: its calls stay\n           inside the program, which no filter's "
                "can.\nBest of N rounds, the four sides interleaved; ratio = filter MB/s / "
                "limit MB/s\n(in brackets, the ratio of the medians); calls/KB = host calls "
                "the filter makes per KB.\n\n",
                bufferBytes);
    // The two heading rows and the result row further down share their column widths, so a change
    // to one needs the same change in the others.
    std::printf("%-12s %6s %9s %8s %8s %8s %8s %7s %8s %7s %8s %7s %8s %10s %6s\n", "document",
                "size", "calls/KB", "filter", "strict", "table", "program", "strict", "(median)",
                "table", "(median)", "program", "(median)", "filter ms", "rounds");
    std::printf("%-12s %6s %9s %8s %8s %8s %8s %7s %8s %7s %8s %7s\n", "", "", "", "MB/s", "MB/s",
                "MB/s", "MB/s", "ratio", "", "ratio", "", "ratio");
    // One result per document, kept for the scaling table after the main one.
    struct Timing {
        DocumentKind kind;
        size_t size;
        double seconds, nsPerByte;
    };
    std::vector<Timing> timings;
    for (DocumentKind kind : options.kinds) {
        for (size_t size : options.sizes) {
            // Lives for one pass of the loop, so a single document is held in memory at a time.
            const std::vector<uint8_t> document = MakeDocument(kind, size);
            const CallCounts counts = CheckDocument(f, kind, document, bufferBytes, table);
            const Throughput t = Measure(f, document, bufferBytes, table, options.budget);
            // The actual length, not the requested size: the document ends on a whole paragraph
            // and is usually a little longer.
            const double n = static_cast<double>(document.size());
            const double mb = n / (1 << 20);
            // Both sides read the same bytes, so the ratio of speeds is the limit's time divided
            // by the filter's: 1 ms for the limit and 2 ms for the filter give 0.500, half the
            // limit's speed.
            std::printf("%-12s %6s %9.1f %8.1f %8.1f %8.1f %8.1f %7.3f %8.3f %7.3f %8.3f %7.3f "
                        "%8.3f %10.3f %6d\n",
                        KindName(kind), SizeLabel(size).c_str(),
                        static_cast<double>(counts.Total()) * 1024 / n, mb / t.filterBest,
                        mb / t.strictBest, mb / t.limitBest, mb / t.programBest,
                        t.strictBest / t.filterBest, t.strictMedian / t.filterMedian,
                        t.limitBest / t.filterBest, t.limitMedian / t.filterMedian,
                        t.programBest / t.filterBest, t.programMedian / t.filterMedian,
                        t.filterBest * 1e3, t.rounds);
            // Shows each row as soon as it is measured, even when the output goes to a pipe or a
            // file.
            std::fflush(stdout);
            timings.push_back({kind, size, t.filterBest, t.filterBest * 1e9 / n});
        }
    }

    // With a single size there is nothing to compare it with.
    if (options.sizes.size() > 1) {
        std::printf("\nScaling: the filter's time per byte at each size, against the first size's "
                    "(1.00 = linear)\n\n%-12s",
                    "document");
        for (size_t size : options.sizes) std::printf(" %14s", (SizeLabel(size) + " ns/B").c_str());
        std::printf(" %12s\n", "last/first");
        for (DocumentKind kind : options.kinds) {
            std::printf("%-12s", KindName(kind));
            double first = 0, last = 0;
            // Results were stored kind by kind in the order of the sizes, so skipping the other
            // kinds leaves them lined up with the headings. A first of 0 means that none has been
            // seen yet.
            for (const Timing &t : timings) {
                if (t.kind != kind) continue;
                if (first == 0) first = t.nsPerByte;
                last = t.nsPerByte;
                std::printf(" %14.3f", t.nsPerByte);
            }
            // Compares time per byte, not total time: 1.5 ns at the first size and 1.8 ns at the
            // last give 1.20.
            std::printf(" %12.2f\n", last / first);
        }
    }

    if (options.memory) {
        std::printf("\nMemory, one child process per document (the document itself is in "
                    "memory, so peak RSS\nincludes it). KiB. 'growth' is the rise of the "
                    "resident high-water mark during the\nconversation; allocations are "
                    "heap calls, during VwStreamRead / in the whole conversation.\n\n");
        std::printf("%-12s %6s %10s %13s %11s %8s %12s %8s\n", "document", "size", "document",
                    "peak RSS", "peak - doc", "growth", "while reading", "total");
        for (DocumentKind kind : options.kinds) {
            for (size_t size : options.sizes) {
                const MemoryFigures m = MeasureMemory(kind, size);
                Check(m.ok, "the memory child reads its document to the end", kind, size);
                // Unknown passes, because a build that does not count allocations cannot test
                // this. A child that failed also reports unknown here and is caught by the check
                // above.
                Check(m.allocationsWhileReading == 0 || m.allocationsWhileReading == kUnknown,
                      "nothing is allocated while reading", kind, size);
                std::printf("%-12s %6s %10s %13s %11s %8s %12s %8s\n", KindName(kind),
                            SizeLabel(size).c_str(), Figure(m.documentKiB).c_str(),
                            Figure(m.peakKiB).c_str(),
                            Figure(m.peakKiB == kUnknown ? kUnknown : m.peakKiB - m.documentKiB)
                                .c_str(),
                            Figure(m.growthKiB).c_str(), Figure(m.allocationsWhileReading).c_str(),
                            Figure(m.allocations).c_str());
                std::fflush(stdout);
            }
        }
    }
    // Covers the checks of both the throughput and the memory part, so a failed check changes the
    // exit status even though the tables were printed.
    if (failures != 0) {
        std::fprintf(stderr, "%d check(s) failed\n", failures);
        return 1;
    }
    return 0;
}

// Makes one pass with the chosen side at the default buffer size. The result is 0 when the whole
// document was read, 1 when it was not, and 2 for arguments that make no sense.
int Once(const char *side, const char *kindName, const char *sizeText) {
    DocumentKind kind;
    size_t bytes = 0;
    if (!KindFromName(kindName, &kind) || !ParseSize(sizeText, &bytes)) return Usage();
    const std::vector<uint8_t> document = MakeDocument(kind, bytes);
    uint64_t read = 0;
    if (std::strcmp(side, "filter") == 0) {
        const Conversion c = Convert(LoadFilter(), document);
        if (c.lastResult != -1) return 1;
        // The filter does not report how many bytes it read, so reaching -1 stands for the whole
        // document.
        read = document.size();
    } else if (std::strcmp(side, "limit") == 0) {
        LimitTable table;
        FillLimitTable(&table, kNullChar, kNullCode);
        read = LimitRead(document, kDefaultBufferBytes, table);
    } else if (std::strcmp(side, "strict") == 0) {
        read = StrictRead(document, kDefaultBufferBytes);
    } else if (std::strcmp(side, "count") == 0) {
        // Not for callgrind: the text bytes of the document, the calls that reach OutChar.
        CallCounts counts{};
        const Conversion c = Convert(LoadFilter(), document, &counts);
        if (c.lastResult != -1) return 1;
        std::printf("text=%" PRIu64 "\n", counts.chars);
        read = document.size();
    } else {
        return Usage();
    }
    // Gives the exact length, so that a count taken over the run can be divided by the bytes
    // really read.
    std::printf("bytes=%zu\n", document.size());
    return read == document.size() ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv) {
    // Set before the mode is chosen, so that it is in place on every path that can reach a strict
    // loop.
    strictRoutine = kNullChar;
    // A mode is recognised by its word and its exact number of arguments. With any other number
    // the word goes on to ParseOptions, which does not know it, and the usage text appears.
    if (argc == 5 && std::strcmp(argv[1], "once") == 0) return Once(argv[2], argv[3], argv[4]);
    if (argc == 5 && std::strcmp(argv[1], "write") == 0) {
        // The benchmark's document of KIND and SIZE, to a file, for the whole-process benchmark.
        DocumentKind kind;
        size_t bytes = 0;
        if (!KindFromName(argv[2], &kind) || !ParseSize(argv[3], &bytes)) return Usage();
        const std::vector<uint8_t> document = MakeDocument(kind, bytes);
        std::FILE *out = std::fopen(argv[4], "wb");
        if (out == nullptr) return 1;
        const bool ok = std::fwrite(document.data(), 1, document.size(), out) == document.size();
        // fclose comes first in the condition, so the file is closed even after a short write. Its
        // result matters too, since buffered data may fail to reach the disk only at this point.
        return std::fclose(out) == 0 && ok ? 0 : 1;
    }
    // The mode that MeasureMemory starts through the shell. Its argument order has to match the
    // command built there.
    if (argc == 4 && std::strcmp(argv[1], "memory") == 0) {
        DocumentKind kind;
        size_t bytes = 0;
        if (!KindFromName(argv[2], &kind) || !ParseSize(argv[3], &bytes)) return Usage();
        return MemoryChild(LoadFilter(), kind, bytes);
    }
    Options options;
    if (!ParseOptions(argc, argv, &options)) return Usage();
    return Run(options);
}
