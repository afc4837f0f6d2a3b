// Stopping at every paragraph break and resuming from the checkpoint in a fresh filter instance
// (--stop-at-breaks) against one read to the end: text, HTML, RTF and OpenDocument come out byte
// for byte the same, and so does the trace once the resumes are taken out of it. On every
// document the project keeps (samples, the real documents, the fuzz seeds and findings, the
// benchmark's four kinds) and on 300 varied generated ones.
//
// What is compared in the trace: the plain run's trace, byte for byte, against the stopped run's
// trace with (1) every paragraph break's answer written as the plain run gives it (0: go on, in
// place of 1: stop) and (2) the state replay that opens each resumed read taken out: from the
// read's first alignment report to its character height, the replay's last call. What the
// filter sends between a stop and the end of its read (the paragraph's reset) stays in.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_documents.h"
#include "fuzz/harness.h"
#include "host/convert/dispatcher.h"
#include "host/convert/filter_library.h"
#include "host/source/host_file.h"
#include "host/render/html/html_renderer.h"
#include "host/render/odt_writer.h"
#include "host/render/rtf_renderer.h"
#include "host/render/text_renderer.h"
#include "host/render/trace_renderer.h"
#include "testkit/files.h"
#include "testkit/loaded_filter.h"
#include "testkit/varied_documents.h"

namespace mwp1::host {
namespace {

using test::Bytes;

const FilterLibrary &Filter() { return test::LoadedFilter(); }

enum class Format { kText, kHtml, kRtf, kOdt, kTrace };
constexpr Format kFormats[] = {Format::kText, Format::kHtml, Format::kRtf, Format::kOdt,
                               Format::kTrace};

const char *FormatName(Format f) {
    switch (f) {
    case Format::kText: return "text";
    case Format::kHtml: return "html";
    case Format::kRtf: return "rtf";
    case Format::kOdt: return "odt";
    case Format::kTrace: return "trace";
    }
    return "";
}

class NoSink : public DocumentSink {};

// Passes a stopped run's calls on to the trace writer as a plain run makes them: each break's
// answer as "go on", and the replay that opens every read after a stop left out. The replay is
// told apart from the paragraph reset before it by its line spacing report (a reset sends none):
// it begins with the two calls before that report and ends with the character height.
class ResumesLeftOut : public CallObserver {
public:
    explicit ResumesLeftOut(CallObserver &next) : next_(next) {}

    void OnCall(const RawCall &call) override {
        if (inReplay_) {
            if (call.selector == VW_SO_CHARHEIGHT) inReplay_ = false;
            return;
        }
        if (afterStop_) {
            if (call.selector == VW_SO_LINESPACING) {
                // The two calls held back were the replay's alignment and indents.
                held_.resize(held_.size() - std::min<size_t>(held_.size(), 2));
                Release();
                afterStop_ = false;
                inReplay_ = true;
                return;
            }
            held_.push_back({call, call.tabStop ? *call.tabStop : TabStopInfo{}});
            return;
        }
        if (call.selector == VW_SO_BREAK && call.result == VW_BREAK_STATUS_STOP) {
            RawCall asPlain = call;
            asPlain.result = 0;
            next_.OnCall(asPlain);
            afterStop_ = true;
            return;
        }
        next_.OnCall(call);
    }
    void OnDamage(const Damage &damage) override {
        Release();
        next_.OnDamage(damage);
    }
    // The host's own record of a picture, not a call: it stands where the walk found it.
    void OnPicture(const PictureInfo &picture) override {
        Release();
        next_.OnPicture(picture);
    }

    // Calls still held when the conversation ends without another read.
    void Finish() { Release(); }

private:
    struct Held {
        RawCall call;
        TabStopInfo stop;  // the filter's record lives only for its call
    };
    void Release() {
        for (Held &h : held_) {
            if (h.call.tabStop) h.call.tabStop = &h.stop;
            next_.OnCall(h.call);
        }
        held_.clear();
    }
    CallObserver &next_;
    bool afterStop_ = false;
    bool inReplay_ = false;
    std::vector<Held> held_;
};

struct Run {
    std::string out;
    ConvertResult result;
};

Run Convert(const Bytes &doc, Format format, bool stopAtBreaks) {
    MemoryHostFile file(doc);
    std::ostringstream out;
    ConvertOptions options;
    options.stopAtBreaks = stopAtBreaks;
    std::unique_ptr<DocumentSink> sink;
    std::unique_ptr<CallObserver> trace;
    std::unique_ptr<ResumesLeftOut> filtered;
    switch (format) {
    case Format::kText: sink = MakeTextRenderer(out); break;
    case Format::kHtml: sink = MakeHtmlRenderer(out, HtmlOptions{}); break;
    case Format::kRtf: sink = MakeRtfRenderer(out, RtfOptions{}); break;
    case Format::kOdt:
#if MWP1_HAVE_ODT
        sink = MakeOdtWriter(out, OdtOptions{});
#endif
        break;
    case Format::kTrace:
        trace = MakeTraceWriter(out);
        options.observer = trace.get();
        if (stopAtBreaks) {
            filtered = std::make_unique<ResumesLeftOut>(*trace);
            options.observer = filtered.get();
        }
        break;
    }
    if (!sink) sink = std::make_unique<NoSink>();
    Run run;
    run.result = ConvertDocument(Filter(), file, *sink, options);
    if (filtered) filtered->Finish();
    sink.reset();
    run.out = out.str();
    return run;
}

// The first place two outputs differ, with a little of each around it.
std::string FirstDifference(const std::string &a, const std::string &b) {
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    const size_t from = at < 120 ? 0 : at - 120;
    return "at byte " + std::to_string(at) + "\n  plain:   ..." + a.substr(from, 240) +
           "\n  stopped: ..." + b.substr(from, 240);
}

// Every format of `doc`, read once to the end and stopped at every break; the stopped text
// run's stops are added to `stops`.
void ExpectSameOutputs(const std::string &name, const Bytes &doc, int *stops = nullptr) {
    for (Format format : kFormats) {
#if !MWP1_HAVE_ODT
        if (format == Format::kOdt) continue;
#endif
        const Run plain = Convert(doc, format, false);
        const Run stopped = Convert(doc, format, true);
        EXPECT_EQ(plain.result.status, stopped.result.status) << name << " " << FormatName(format);
        EXPECT_EQ(plain.result.message, stopped.result.message)
            << name << " " << FormatName(format);
        if (format == Format::kTrace) {
            EXPECT_FALSE(plain.out.empty()) << name;
        }
        EXPECT_TRUE(plain.out == stopped.out)
            << name << " " << FormatName(format) << ", " << FirstDifference(plain.out, stopped.out);
        if (stops && format == Format::kText) *stops += stopped.result.stops;
    }
}

std::vector<std::string> FilesIn(const std::string &folder) {
    std::vector<std::string> names;
    if (DIR *dir = opendir(folder.c_str())) {
        while (const dirent *e = readdir(dir)) {
            const std::string name = e->d_name;
            if (name[0] != '.') names.push_back(name);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The events a sink hears, one line each, for the few that the cases below look at.
class EventLog : public DocumentSink {
public:
    std::vector<std::string> events;
    void OnChars(const uint8_t *c, size_t n) override {
        events.push_back("chars " + std::string(reinterpret_cast<const char *>(c), n));
    }
    void OnSpecial(uint32_t code) override { events.push_back("special " + std::to_string(code)); }
    void OnParagraphBreak() override { events.push_back("break"); }
    void OnIndents(int32_t l, int32_t r, int32_t f) override {
        events.push_back("indents " + std::to_string(l) + " " + std::to_string(r) + " " +
                         std::to_string(f));
    }
    void OnTabStops(const std::vector<TabStop> &stops) override {
        std::string line = "tabs";
        for (const TabStop &t : stops) {
            line += " " + std::to_string(t.type) + "@" + std::to_string(t.position);
            if (t.alignChar != 0) line += std::string(" on ") + static_cast<char>(t.alignChar);
        }
        events.push_back(line);
    }
    void OnMargins(int32_t l, int32_t r) override {
        events.push_back("margins " + std::to_string(l) + " " + std::to_string(r));
    }
    void OnSubdocBegin(const SubdocInfo &) override { events.push_back("subdoc"); }
    void OnSubdocEnd() override { events.push_back("subdoc end"); }
};

std::vector<std::string> Events(const Bytes &doc, bool stopAtBreaks) {
    MemoryHostFile file(doc);
    EventLog log;
    ConvertOptions options;
    options.stopAtBreaks = stopAtBreaks;
    EXPECT_TRUE(ConvertDocument(Filter(), file, log, options).ok());
    return log.events;
}

bool Contains(const std::vector<std::string> &events, const std::vector<std::string> &run) {
    return std::search(events.begin(), events.end(), run.begin(), run.end()) != events.end();
}

std::string Lines(const std::vector<std::string> &events) {
    std::string s;
    for (const std::string &e : events) s += "\n  " + e;
    return s;
}

// What the filter changes without a word reaches the host only with its next report; a resumed
// read reports it at once, in the replay after the break. A read that goes on must know it by the
// same break, from what a break always does and from its own walk of the codes.
TEST(StopAtBreaks, WhatTheFilterKeepsSilentReachesTheSinkByTheNextBreak) {
    using test::DocumentBuilder;
    const Bytes note = DocumentBuilder().Text("n").Paragraph().Text("m").Build();
    struct Case {
        const char *what;
        Bytes doc;
        std::vector<std::string> run;  // heard in this order, one after the other
    };
    const Case cases[] = {
        // The margin code before the note is followed at the note's break, and the stops are
        // laid out again from it (2880 - 2160): the stops of before the note are restored as
        // they stand from the new margin, not as they stood.
        {"stops restored after a note laid out from the margin set before it",
         DocumentBuilder()
             .TabSet({{0, 144}})
             .Text("a")
             .Margins(108, 72)
             .Footnote(note)
             .Text("b")
             .Paragraph()
             .Build(),
         {"margins 2160 1440", "tabs 1@720", "break", "chars m", "subdoc end", "chars b"}},
        // Only the left indent stands (the first line moved back); entering the next column
        // clears it without a word, so the break's reset sends nothing.
        {"an indent cleared by a column advance",
         DocumentBuilder()
             .Byte(0x87)
             .Indent(36)
             .FirstLineLeft(36)
             .Text("a")
             .Byte(0x0B)
             .Text("b")
             .Paragraph()
             .Text("c")
             .Build(),
         {"indents 720 0 0", "chars a b", "break", "indents 0 0 0", "chars c"}},
        // The host's count of the filter's indents is 0 after that break too: the margin code
        // then reports nothing, and the indent code after text is the one the filter reported.
        {"an indent after text once a column advance has cleared the indents",
         DocumentBuilder()
             .Byte(0x87)
             .Indent(36)
             .FirstLineLeft(36)
             .Text("a")
             .Byte(0x0B)
             .Text("b")
             .Paragraph()
             .Margins(72, 72)
             .Text("c")
             .Indent(0)
             .Text("d")
             .Paragraph()
             .Build(),
         {"break", "indents 0 0 0", "chars c", "special 1", "chars d"}},
        // And a paragraph later: an indent code of 0 that starts a paragraph is a code, not the
        // break's clearing, so the first line moved left after text is no tab.
        {"an indent code of 0 a paragraph after a column advance cleared the indents",
         DocumentBuilder()
             .Byte(0x87)
             .Indent(36)
             .FirstLineLeft(36)
             .Text("a")
             .Byte(0x0B)
             .Text("b")
             .Paragraph()
             .Text("c")
             .Paragraph()
             .IndentBoth(0)
             .Text("d")
             .FirstLineLeft(18)
             .Text("e")
             .Paragraph()
             .Build(),
         {"break", "chars d", "indents 0 0 -360", "chars e", "break"}},
        // Both indents stand with the first line at the margin; the end of the columns clears
        // them without a word.
        {"indents cleared by the end of the columns",
         DocumentBuilder()
             .Byte(0x87)
             .IndentBoth(36)
             .FirstLineLeft(36)
             .Text("a")
             .Byte(0x88)
             .Paragraph()
             .Text("c")
             .Build(),
         {"indents 720 720 0", "chars a", "break", "indents 0 0 0", "chars c"}},
        // 0xD8 changes the alignment character of the aligned stops in force; the filter tells it
        // with its next report of the stops.
        {"an alignment character after the tab set",
         DocumentBuilder()
             .TabSet({{3, 144}})
             .Text("a")
             .AlignChar(',')
             .Tab()
             .Text("1,5")
             .Paragraph()
             .Tab()
             .Text("2,5")
             .Build(),
         {"tabs 4@1440 on .", "chars a", "special 1", "chars 1,5", "break", "tabs 4@1440 on ,",
          "special 1", "chars 2,5"}},
        // The same character passed on the way to an indent code after text, which the walk
        // finds for the filter's report of the indents: the walk must keep it too.
        {"an alignment character before an indent after text",
         DocumentBuilder()
             .TabSet({{3, 144}})
             .Text("a")
             .AlignChar(',')
             .Indent(36)
             .Text("1,5")
             .Paragraph()
             .Tab()
             .Text("2,5")
             .Build(),
         {"chars 1,5", "break", "indents 0 0 0", "tabs 4@1440 on ,", "special 1", "chars 2,5"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::string> plain = Events(c.doc, false);
        EXPECT_TRUE(Contains(plain, c.run)) << Lines(plain);
        EXPECT_EQ(plain, Events(c.doc, true));
        ExpectSameOutputs(c.what, c.doc);
    }
}

TEST(StopAtBreaks, TheSamplesAndRealDocumentsComeOutTheSame) {
    int stops = 0;
    for (const char *folder : {MWP1_SAMPLES_DIR, MWP1_TEST_DATA_DIR "/real"}) {
        const std::vector<std::string> names = FilesIn(folder);
        EXPECT_FALSE(names.empty()) << folder;
        for (const std::string &name : names) {
            // Beside the documents: the samples' recipe and build file, the real ones' notice.
            const std::string suffix = name.substr(name.find_last_of('.') + 1);
            if (suffix == "cpp" || suffix == "txt" || suffix == "md") continue;
            ExpectSameOutputs(name, test::ReadFileBytes(std::string(folder) + "/" + name), &stops);
        }
    }
    EXPECT_GT(stops, 10);
}

// The seeds and findings carry the fuzz harness's control block (and in one mode a checkpoint
// block) in front of the document: the document is what follows.
TEST(StopAtBreaks, TheFuzzSeedsAndFindingsComeOutTheSame) {
    size_t seen = 0;
    for (const char *folder : {MWP1_FUZZ_DIR "/corpus", MWP1_FUZZ_DIR "/regressions"}) {
        for (const std::string &name : FilesIn(folder)) {
            const Bytes input = test::ReadFileBytes(std::string(folder) + "/" + name);
            size_t skip = fuzz::kControlSize;
            if (!input.empty() && (input[0] & fuzz::kModeHostileBlock))
                skip += fuzz::kStateBlockSize;
            const Bytes doc(input.begin() +
                                static_cast<std::ptrdiff_t>(std::min(skip, input.size())),
                            input.end());
            ExpectSameOutputs(name, doc);
            ++seen;
        }
    }
    EXPECT_GT(seen, 20u);
}

TEST(StopAtBreaks, TheBenchmarkDocumentsComeOutTheSame) {
    int stops = 0;
    for (bench::DocumentKind kind : bench::kAllKinds) {
        const int before = stops;
        ExpectSameOutputs(bench::KindName(kind), bench::MakeDocument(kind, 40 * 1024), &stops);
        EXPECT_GT(stops, before) << bench::KindName(kind);
    }
    EXPECT_GT(stops, 100);
}

TEST(StopAtBreaks, VariedGeneratedDocumentsComeOutTheSame) {
    int stops = 0;
    for (uint64_t seed = 1; seed <= 300; ++seed) {
        Bytes doc = test::VariedDocument(seed, 1000 + seed * 17 % 6000);
        if (seed % 5 == 0) doc.resize(doc.size() * (seed % 7 + 1) / 8);  // cut anywhere
        ExpectSameOutputs("generated document " + std::to_string(seed), doc, &stops);
        if (HasFailure()) break;  // one document's differences say enough
    }
    EXPECT_GT(stops, 300 * 5);
}

}  // namespace
}  // namespace mwp1::host
