// The host library against the real filter, loaded as the command loads it: the dispatcher's
// events, stop-and-resume, the file object's two seek paths, the size limit, the Mac Roman
// table, the text and trace renderers, the JSON string writer.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <iconv.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/convert/code_walk.h"
#include "host/convert/dispatcher.h"
#include "host/convert/filter_library.h"
#include "host/render/html/html_renderer.h"
#include "host/source/host_file.h"
#include "host/text/json_string.h"
#include "host/text/json_writer.h"
#include "host/text/mac_roman.h"
#include "host/convert/meanings.h"
#include "host/open_document.h"
#include "host/render/text_renderer.h"
#include "host/render/trace_renderer.h"
#include "mwp1/hostutil.h"
#include "testkit/document_builder.h"
#include "testkit/files.h"
#include "testkit/loaded_filter.h"
#include "testkit/scratch_folder.h"

namespace mwp1::host {
namespace {

using test::Bytes;
using test::DocumentBuilder;
using test::ReadFileBytes;

const FilterLibrary &Filter() { return test::LoadedFilter(); }

// Every event as one line, so sequences compare at a glance.
class EventLog : public DocumentSink {
public:
    std::vector<std::string> events;
    void OnFontTable(const std::vector<FontEntry> &f) override {
        Add("fonts " + std::to_string(f.size()) + " first " + (f.empty() ? "" : f[0].name));
    }
    void OnChar(uint8_t c) override { Add(std::string("char ") + static_cast<char>(c)); }
    void OnSpecial(uint32_t code) override { Add("special " + std::to_string(code)); }
    void OnParagraphBreak() override { Add("break"); }
    void OnCharHeight(uint32_t h) override { Add("height " + std::to_string(h)); }
    void OnFont(uint32_t n) override { Add("font " + std::to_string(n)); }
    void OnAttribute(uint32_t a, bool on) override {
        Add("attr " + std::to_string(a) + (on ? " on" : " off"));
    }
    void OnLineSpacing(uint32_t m, uint32_t p) override {
        Add("spacing " + std::to_string(m) + " " + std::to_string(p));
    }
    void OnAlignment(uint32_t v) override { Add("align " + std::to_string(v)); }
    void OnIndents(int32_t l, int32_t r, int32_t f) override {
        Add("indents " + std::to_string(l) + " " + std::to_string(r) + " " + std::to_string(f));
    }
    void OnTabStops(const std::vector<TabStop> &s) override {
        std::string line = "tabs";
        for (const TabStop &t : s)
            line += " " + std::to_string(t.type) + "@" + std::to_string(t.position);
        Add(line);
    }
    void OnPageMargins(const PageMargins &m) override {
        Add("margins " + std::to_string(m.leftTwips) + " " + std::to_string(m.rightTwips));
    }
    void OnMargins(int32_t l, int32_t r) override {
        Add("margins in force " + std::to_string(l) + " " + std::to_string(r));
    }
    void OnSubdocBegin(const SubdocInfo &i) override {
        Add("subdoc " + std::to_string(i.number) + " " + SubdocLabel(i));
    }
    void OnSubdocEnd() override { Add("subdoc end"); }
    void OnAbort(uint32_t code) override { Add("abort " + std::to_string(code)); }
    void OnDamage(const Damage &d) override {
        Add("damage " + std::to_string(d.offset) + ": " + d.reason);
    }
    void OnDocumentEnd() override { Add("end"); }

private:
    void Add(std::string s) { events.push_back(std::move(s)); }
};

struct Conversion {
    ConvertResult result;
    std::vector<std::string> events;
};

Conversion Convert(const Bytes &doc, ConvertOptions options = {}, bool use64 = true) {
    MemoryHostFile file(doc);
    file.use64 = use64;
    EventLog log;
    Conversion run;
    run.result = ConvertDocument(Filter(), file, log, options);
    run.events = log.events;
    return run;
}

// Events from the first text or break on: what differs between documents.
std::vector<std::string> Body(const std::vector<std::string> &events) {
    auto it = events.begin();
    while (it != events.end() && it->rfind("char", 0) != 0 && *it != "break" &&
           it->rfind("subdoc", 0) != 0 && it->rfind("attr", 0) != 0)
        ++it;
    return {it, events.end()};
}

Bytes B(const std::string &text) { return DocumentBuilder().Text(text).Build(); }

Bytes TwoParagraphsInBold() {
    DocumentBuilder b;
    b.Byte(0x9D).Text("ab").Paragraph().Text("c").Paragraph();
    return b.Build();
}

Bytes DamagedAfterText() {
    DocumentBuilder b;
    b.Text("kept").Paragraph().Raw({0xFB, 0, 2, 0x00}).Text("lost");  // closing byte must be 0xFB
    return b.Build();
}

// ---- The dispatcher ----

TEST(Dispatcher, DeliversEachFormattingChangeOnceAndTheDocumentInOrder) {
    const Conversion run = Convert(TwoParagraphsInBold());
    ASSERT_TRUE(run.result.ok()) << run.result.message;
    // clang-format off
    const std::vector<std::string> expected = {
        "fonts 17 first Applfont", "margins 1440 1440", "align 1", "indents 0 0 0",
        "spacing 2 240", "tabs",
        "font 0", "height 24", "attr 2 on", "char a", "char b", "break", "char c", "break",
        "end"};
    // clang-format on
    EXPECT_EQ(run.events, expected);
    EXPECT_EQ(run.result.reads, 1);
}

// Characters that nothing separates reach a sink that takes runs as one OnChars call, in their
// place among the other events; a sink that takes only OnChar sees them one by one (above).
TEST(Dispatcher, GathersCharactersIntoRunsInTheirPlace) {
    class RunLog : public DocumentSink {
    public:
        std::vector<std::string> events;
        void OnChars(const uint8_t *c, size_t n) override {
            events.push_back("chars " + std::string(reinterpret_cast<const char *>(c), n));
        }
        void OnParagraphBreak() override { events.push_back("break"); }
        void OnAttribute(uint32_t a, bool on) override {
            events.push_back("attr " + std::to_string(a) + (on ? " on" : " off"));
        }
    };
    DocumentBuilder b;
    b.Text("ab").Byte(0x9D).Text("cd").Byte(0x9C).Paragraph().Text(std::string(5000, 'x'));
    MemoryHostFile file(b.Build());
    RunLog log;
    ASSERT_TRUE(ConvertDocument(Filter(), file, log).ok());
    const std::vector<std::string> expected = {"chars ab",
                                               "attr 2 on",
                                               "chars cd",
                                               "attr 2 off",
                                               "break",
                                               "chars " + std::string(4096, 'x'),
                                               "chars " + std::string(904, 'x')};  // a full buffer
    EXPECT_EQ(log.events, expected);
}

// A sample and hand-made cases; each must read the same when stopped at every break.
TEST(Dispatcher, StopAtEveryBreakAndResumeInAFreshInstanceChangesNothing) {
    DocumentBuilder notes;
    notes.Text("x").Footnote(DocumentBuilder().Text("n").Paragraph().Text("m").Build()).Paragraph();
    notes.Header(DocumentBuilder().Text("h").Build()).Text("y").Paragraph();
    const std::vector<std::pair<std::string, Bytes>> docs = {
        {"letter", ReadFileBytes(MWP1_SAMPLES_DIR "/letter.wp")},
        {"macbinary", ReadFileBytes(MWP1_SAMPLES_DIR "/macbinary.wp")},
        {"bold", TwoParagraphsInBold()},
        {"notes", notes.Build()},
    };
    for (const auto &[name, doc] : docs) {
        SCOPED_TRACE(name);
        ASSERT_FALSE(doc.empty());
        const Conversion once = Convert(doc);
        ConvertOptions stop;
        stop.stopAtBreaks = true;
        const Conversion resumed = Convert(doc, stop);
        ASSERT_TRUE(resumed.result.ok()) << resumed.result.message;
        EXPECT_GT(resumed.result.stops, 0);
        EXPECT_EQ(resumed.result.reads, resumed.result.stops + 1);
        EXPECT_EQ(once.events, resumed.events);
    }
}

// The filter restores its state silently when a sub-document ends; the host must undo what the
// sub-document changed, or bold, fonts and sizes leak into the text after a note.
// What the host reads for itself (kinds, margins, indents after text, damage) comes from a walk
// that keeps step with the filter: stopped and resumed at every break, the sink hears the same,
// whatever the bytes (noise that leans on sub-documents, breaks, tab sets, margins and indents).
TEST(Dispatcher, TheHostsOwnWalkKeepsStepWithStopsAndResumesWhateverTheBytes) {
    static const uint8_t kBreaks[] = {0x0A, 0x0A, 0x09, 0x8C, 0x0C, 0x0D, 0xB0};
    uint32_t state = 7;
    const auto noise = [&state](size_t n) {
        Bytes bytes(n);
        for (uint8_t &b : bytes) {
            state = state * 1664525u + 1013904223u;
            b = (state & 0x700) != 0 ? static_cast<uint8_t>(0x20 + (state >> 24) % 0xA0)
                                     : kBreaks[(state >> 12) % sizeof kBreaks];
        }
        return bytes;
    };
    int stops = 0, complete = 0;
    for (int round = 0; round < 200; ++round) {
        // Text and one-byte codes around the codes the walk follows, now and then one of them cut
        // or damaged by the noise after it.
        DocumentBuilder b;
        b.Raw(noise(static_cast<size_t>(round % 40)));
        if (round % 3 == 0) b.Header(B("h\x0A"), static_cast<uint8_t>(round & 0x1F));
        if (round % 4 != 1) b.Margins(static_cast<uint16_t>(72 + round), 90);
        b.Raw(noise(static_cast<size_t>(round * 7 % 90)));
        if (round % 2 == 0) b.TabSet({{2, static_cast<uint16_t>(300 + round)}, {3, 250}});
        b.Raw(noise(20)).Indent(36).Raw(noise(10)).IndentBoth(18);
        if (round % 5 == 0)
            b.Note(B("n\x0An"), static_cast<uint8_t>(round & 2), static_cast<uint16_t>(round));
        if (round % 7 == 0) b.Header(Bytes{}, 0);
        b.Raw(noise(static_cast<size_t>(round * 11 % 120)));
        if (round % 6 == 0) b.Margins(36, 36).Raw(noise(30));
        Bytes doc = b.Build();
        if (round % 9 == 0) doc.resize(doc.size() * 2 / 3);  // cut somewhere
        const Conversion once = Convert(doc);
        ConvertOptions stop;
        stop.stopAtBreaks = true;
        const Conversion resumed = Convert(doc, stop);
        ASSERT_EQ(once.events, resumed.events) << "round " << round;
        ASSERT_EQ(once.result.status, resumed.result.status) << "round " << round;
        ASSERT_EQ(once.result.message, resumed.result.message) << "round " << round;
        stops += resumed.result.stops;
        complete += once.result.ok();
    }
    // The rounds read far, stopping often: most are whole.
    EXPECT_GT(stops, 1000);
    EXPECT_GT(complete, 150);
}

// Wherever the walk ends, the damage it tells lies inside the data, also when the filter
// abandoned and a sub-document's declared length had carried the walk far past the end.
TEST(CodeWalk, TellsDamageInsideTheDataWhereverItsCodesPointed) {
    const struct {
        const char *what;
        Bytes doc;
    } cases[] = {
        {"a note whose length passes the end", DocumentBuilder()
                                                   .Text("a")
                                                   .Raw({0xE2, 0, 0, 0x40, 0})
                                                   .Raw(Bytes(20, 0))
                                                   .Text("b")
                                                   .Build()},
        {"a note whose item counts pass the end", DocumentBuilder()
                                                      .Text("a")
                                                      .Raw({0xE2, 0, 0, 0, 40})
                                                      .Raw(Bytes(19, 0))
                                                      .Raw({0x7F, 0xFF, 0x7F, 0xFF})
                                                      .Text("b")
                                                      .Build()},
        {"a header whose length passes the end",
         DocumentBuilder().Raw({0xD1, 0x00, 0x10, 0, 0}).Raw(Bytes(19, 0)).Text("h").Build()},
        {"a note inside a header, both past the end", DocumentBuilder()
                                                          .Raw({0xD1, 0, 0, 0, 40})
                                                          .Raw(Bytes(19, 0))
                                                          .Raw({0xE2, 0x7F, 0, 0, 0})
                                                          .Text("n")
                                                          .Build()},
    };
    for (const auto &c : cases) {
        for (const bool abandoned : {false, true}) {
            MemoryHostFile file(c.doc);
            CodeWalk walk(file);
            const std::optional<Damage> damage = walk.Finish(abandoned);
            ASSERT_TRUE(damage) << c.what;
            EXPECT_LE(damage->offset, c.doc.size()) << c.what << ": " << damage->reason;
        }
    }
}

TEST(Dispatcher, UndoesTheFormattingOfASubdocumentWhenItEnds) {
    DocumentBuilder note;
    note.Byte(0x9D).Font(3).CharSize(9).Alignment(2).Text("n");  // bold on, never off
    DocumentBuilder b;
    b.Text("a").Footnote(note.Build()).Text("b");
    const Conversion run = Convert(b.Build());
    const std::vector<std::string> expected = {"char a",     "subdoc 1 Footnote 1",
                                               "attr 2 on",  "font 3",
                                               "height 18",  "align 2",
                                               "char n",     "subdoc end",
                                               "attr 2 off", "align 1",
                                               "font 0",     "height 24",
                                               "char b",     "end"};
    EXPECT_EQ(Body(run.events), expected);
}

// What each sub-document is comes from its code's bytes (0xD1's type byte, 0xE2's endnote bit
// and number): footnotes and endnotes are numbered apart, with the document's own numbers
// where it gives them.
TEST(Dispatcher, TellsHeadersFootersFootnotesAndEndnotesApartAndNumbersEachSeries) {
    const Bytes t = DocumentBuilder().Text("t").Build();
    DocumentBuilder b;
    b.Header(t, 0x04).Header(t, 0x09).Header(t, 0x06).Header(t, 0x13).Header(t, 0x00);
    b.Text("a").Footnote(t).Text("b").Note(t, DocumentBuilder::kEndnoteFlag, 0).Footnote(t);
    b.Note(t, 0, 7).Note(t, DocumentBuilder::kEndnoteFlag, 0).Note(t, 0, 0);
    b.Header(Bytes{}, 0x02)
        .Text("c")
        .Paragraph();  // no text: the filter skips it, the host does not
    for (bool stop : {false, true}) {
        ConvertOptions options;
        options.stopAtBreaks = stop;
        const Conversion run = Convert(b.Build(), options);
        EXPECT_TRUE(run.result.ok()) << run.result.message;
        std::vector<std::string> subdocs;
        for (const std::string &e : run.events)
            if (e.rfind("subdoc ", 0) == 0 && e != "subdoc end") subdocs.push_back(e);
        EXPECT_EQ(subdocs, (std::vector<std::string>{
                               "subdoc 1 Header A, every page", "subdoc 2 Header B, odd pages",
                               "subdoc 3 Footer A, every page", "subdoc 4 Footer B, even pages",
                               "subdoc 5 Header A, discontinued", "subdoc 6 Footnote 1",
                               "subdoc 7 Endnote 1", "subdoc 8 Footnote 2", "subdoc 9 Footnote 7",
                               "subdoc 10 Endnote 2", "subdoc 11 Footnote 8",
                               "subdoc 12 Footer A, discontinued"}));
    }
}

TEST(Dispatcher, ADamagedCodeKeepsTheTextBeforeItAndSaysSo) {
    for (bool stop : {false, true}) {
        ConvertOptions options;
        options.stopAtBreaks = stop;
        const Conversion run = Convert(DamagedAfterText(), options);
        EXPECT_EQ(run.result.status, ConvertStatus::kDamaged);
        EXPECT_NE(run.result.message.find("damaged"), std::string::npos);
        // The alignment is reported before the closing byte is checked.
        const std::vector<std::string> expected = {
            "char k",
            "char e",
            "char p",
            "char t",
            "break",
            "align 2",
            "abort 1",
            "damage 5: code 0xFB (paragraph alignment) at offset 5 closes with 0x00, not 0xFB",
            "end"};
        EXPECT_EQ(Body(run.events), expected) << "stop at breaks: " << stop;
    }
}

// ---- Damage ----

// One conversion of `doc` in one of the three outputs, as the command makes it.
struct Output {
    ConvertResult result;
    std::string text;
};

Output ConvertAs(const std::string &mode, const Bytes &doc) {
    MemoryHostFile file(doc);
    std::ostringstream out;
    Output o;
    if (mode == "trace") {
        std::unique_ptr<CallObserver> trace = MakeTraceWriter(out);
        DocumentSink none;
        ConvertOptions options;
        options.observer = trace.get();
        o.result = ConvertDocument(Filter(), file, none, options);
    } else {
        std::unique_ptr<DocumentSink> sink =
            mode == "text" ? MakeTextRenderer(out) : MakeHtmlRenderer(out, HtmlOptions{});
        o.result = ConvertDocument(Filter(), file, *sink);
    }
    o.text = out.str();
    return o;
}

std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Every cut of the samples, from the first byte to the whole file, in every output (the command
// exits 0 only for a whole document, 1 for a damaged one): none crashes; a cut that falls between
// codes leaves a whole, shorter document, and any other is damaged, says where, marks its output
// and keeps what came before (the trace up to the cut is the whole document's).
TEST(Damage, EveryCutOfTheSamplesIsWholeOnlyBetweenCodesAndNeverSilent) {
    Bytes letter, macbinary;
    std::set<size_t> between;
    {
        const mwp1::test::ScratchFolder scratch("cuts");
        const std::string folder = scratch.path();
        ASSERT_EQ(std::system((std::string(MWP1_MAKE_SAMPLES) + " " + folder + " --codes").c_str()),
                  0);
        letter = ReadFileBytes(folder + "/letter.wp");
        macbinary = ReadFileBytes(folder + "/macbinary.wp");
        std::ifstream codes(folder + "/letter.codes");
        for (size_t at; codes >> at;) between.insert(at);
    }
    ASSERT_EQ(letter, ReadFileBytes(MWP1_SAMPLES_DIR "/letter.wp"));
    ASSERT_GT(between.size(), 100u);

    // The real document too, whose codes, read from its bytes, begin at: 0 top margin (0xCE, 6
    // bytes), 6 bottom margin (0xD0, 6), 12 margins (0xC0, 10), 22 font (0xCB, 6), 28 size (0xF4,
    // 4), 32..40 "Fridrich ", 41 size, 45 font, 51 character (0xE1, 3), 54..57 "trba", 58 font;
    // it ends at 64.
    const Bytes real = ReadFileBytes(MWP1_TEST_DATA_DIR "/real/WP1.wpd");
    ASSERT_EQ(real.size(), 64u);
    std::set<size_t> realBetween = {0, 6, 12, 22, 28, 41, 45, 51, 54, 55, 56, 57, 58, 64};
    for (size_t at = 32; at <= 40; ++at) realBetween.insert(at);

    // The MacBinary sample is whole once its data fork is; cut inside its first 75 bytes it is no
    // MacBinary file (byte 74 is missing) but a stream of one-byte codes.
    const size_t forkEnd = 128 + (size_t{macbinary[85]} << 8 | macbinary[86]);
    struct Sample {
        const char *name;
        const Bytes &bytes;
        std::function<bool(size_t)> whole;
    };
    const Sample samples[] = {
        {"letter.wp", letter, [&](size_t cut) { return between.count(cut) != 0; }},
        {"macbinary.wp", macbinary, [&](size_t cut) { return cut <= 74 || cut >= forkEnd; }},
        {"WP1.wpd", real, [&](size_t cut) { return realBetween.count(cut) != 0; }},
    };
    for (const Sample &sample : samples) {
        const std::vector<std::string> fullTrace = Lines(ConvertAs("trace", sample.bytes).text);
        size_t damaged = 0;
        for (size_t cut = 1; cut <= sample.bytes.size(); ++cut) {
            const Bytes doc(sample.bytes.begin(),
                            sample.bytes.begin() + static_cast<ptrdiff_t>(cut));
            for (const std::string mode : {"text", "html", "trace"}) {
                SCOPED_TRACE(testing::Message()
                             << sample.name << " cut at " << cut << ", " << mode);
                const Output o = ConvertAs(mode, doc);
                if (sample.whole(cut)) {
                    EXPECT_EQ(o.result.status, ConvertStatus::kComplete) << o.result.message;
                    continue;
                }
                ASSERT_EQ(o.result.status, ConvertStatus::kDamaged);
                ASSERT_TRUE(o.result.damage.has_value());
                const std::string &reason = o.result.damage->reason;
                EXPECT_NE(o.result.message.find(reason), std::string::npos);
                EXPECT_NE(reason.find("offset"), std::string::npos) << reason;
                if (mode == "text") {
                    EXPECT_NE(o.text.find("[The document is damaged here: " + reason),
                              std::string::npos);
                } else if (mode == "html") {
                    EXPECT_NE(o.text.find("<p class=\"damaged\" role=\"note\">"),
                              std::string::npos);
                    EXPECT_EQ(o.text.substr(o.text.size() - 8), "</html>\n");
                } else {
                    const std::vector<std::string> lines = Lines(o.text);
                    ASSERT_FALSE(lines.empty());
                    EXPECT_EQ(lines.back().rfind("{\"damaged\":{\"offset\":", 0), 0u)
                        << lines.back();
                    // Only the last few calls, the cut code's and the end's, may differ.
                    size_t same = 0;
                    while (same < lines.size() && same < fullTrace.size() &&
                           lines[same] == fullTrace[same])
                        ++same;
                    EXPECT_GE(same + 5, lines.size());
                }
                if (mode == "trace") ++damaged;
            }
        }
        EXPECT_GT(damaged, sample.bytes.size() / 4) << sample.name;
    }
}

// The page takes the margins set before the first text; a later margin code moves the margins in
// force from its paragraph on. The dispatcher and the trace lay tab stops, which the document
// measures from the paper's edge, out from the left margin in force.
TEST(Margins, ThePageTakesTheFirstMarginsAndStopsStandFromTheLeftOneInForce) {
    DocumentBuilder b;
    b.Margins(100, 50).Margins(144, 108);  // the last before the text counts
    b.TabSet({{2, 432}, {3, 360}});        // right at 6 in, decimal at 5 in from the paper
    b.Text("a").Tab().Text("1.5").Tab().Text("b").Paragraph();
    b.Margins(216, 72).Text("c").Tab().Text("d").Paragraph();
    b.TabSet({{0, 288}}).Text("e").Paragraph().Text("f").Footnote(B("n")).Margins(72, 72);
    for (bool stop : {false, true}) {
        ConvertOptions options;
        options.stopAtBreaks = stop;
        const Conversion run = Convert(b.Build(), options);
        ASSERT_TRUE(run.result.ok()) << run.result.message;
        const std::vector<std::string> expected = {
            "tabs 2@5760 4@4320", "char a", "special 1", "char 1", "char .", "char 5", "special 1",
            "char b", "break", "char c", "special 1", "char d",
            // found at the paragraph's break, before the renderer writes it
            "margins in force 4320 1440", "tabs 2@4320 4@2880", "break", "tabs 1@1440", "char e",
            "break", "char f", "subdoc 1 Footnote 1", "char n", "subdoc end",
            "margins in force 1440 1440", "tabs 1@4320", "end"};
        std::vector<std::string> seen;
        for (const std::string &e : run.events) {
            if (e.rfind("tabs", 0) == 0 || e.rfind("char", 0) == 0 || e.rfind("special", 0) == 0 ||
                e.rfind("break", 0) == 0 || e.rfind("margins in", 0) == 0 ||
                e.rfind("subdoc", 0) == 0 || e == "end") {
                seen.push_back(e);
            }
        }
        seen.erase(seen.begin());  // the replay's empty list
        EXPECT_EQ(seen, expected) << "stop at breaks: " << stop;
        EXPECT_EQ(run.events[1], "margins 2880 2160");
    }
    const std::string trace = ConvertAs("trace", b.Build()).text;
    EXPECT_NE(trace.find("\"position\":8640},\"meaning\":\"right at 288pt from the left margin\""),
              std::string::npos)
        << trace;
    EXPECT_NE(trace
                  .find("\"position\":7200},\"meaning\":\"aligned at 216pt from the left margin\""),
              std::string::npos);
    EXPECT_NE(trace.find("\"position\":5760},\"meaning\":\"left at 72pt from the left margin\""),
              std::string::npos);
    // No margin code: one inch each.
    EXPECT_EQ(Convert(DocumentBuilder().Text("x").Build()).events[1], "margins 1440 1440");
    // A margin of 0 leaves that margin as it was, as libwpd reads it: at the page, later on, and
    // for the top and bottom margins (0xCE and 0xD0, the second number).
    const Conversion zero = Convert(DocumentBuilder()
                                        .Margins(0, 108)
                                        .Text("x")
                                        .Paragraph()
                                        .Margins(144, 0)
                                        .Text("y")
                                        .Paragraph()
                                        .Build());
    EXPECT_EQ(zero.events[1], "margins 1440 2160");
    EXPECT_NE(std::find(zero.events.begin(), zero.events.end(), "margins in force 2880 2160"),
              zero.events.end())
        << testing::PrintToString(zero.events);
    const Bytes topAndBottom = DocumentBuilder()
                                   .Code(0xCE, {0, 0x48, 0, 0})
                                   .Code(0xD0, {0, 0x48, 0, 0x90})
                                   .Text("z")
                                   .Paragraph()
                                   .Build();
    EXPECT_NE(ConvertAs("html", topAndBottom).text.find("padding:72pt 72pt 144pt 72pt}"),
              std::string::npos);
}

// ---- The file object ----

// A length code makes the filter reposition, so the seek path it chose is visible.
Bytes DocumentThatSeeks() {
    DocumentBuilder b;
    b.Text("one").LengthCode(0xDF, Bytes(40, 0x41)).Text("two").Paragraph();
    return test::WithMacBinaryHeader(b.Build());
}

TEST(HostFile, The32And64BitPathsAreEachUsedAndGiveTheSameDocument) {
    const Bytes doc = DocumentThatSeeks();
    const mwp1::test::ScratchFolder scratch("host-test");
    const std::string path = scratch / "seeks.wp";
    ASSERT_TRUE(mwp1::test::WriteWholeFile(path, std::string(doc.begin(), doc.end())));

    std::vector<std::string> events[2];
    for (int wide = 0; wide < 2; ++wide) {
        // Opened as the command opens a file: its data fork read where it lies.
        std::string error;
        std::shared_ptr<ByteSource> source = OpenSource(path, {}, &error);
        ASSERT_TRUE(source) << error;
        OpenedDocument document = OpenDocument(source, path);
        ASSERT_TRUE(document.dataFork) << document.problem;
        HostFileObject *file = document.dataFork.get();
        file->use64 = wide == 1;
        EventLog log;
        ASSERT_TRUE(ConvertDocument(Filter(), *file, log).ok());
        events[wide] = log.events;
        const auto &c = file->counters;
        EXPECT_GT(c.queries, 0u);
        if (wide) {
            EXPECT_GT(c.seeks64, 0u);
            EXPECT_EQ(c.seeks32 + c.tells32, 0u);
        } else {
            EXPECT_GT(c.seeks32, 0u);
            EXPECT_EQ(c.seeks64 + c.tells64, 0u);
        }
    }
    EXPECT_EQ(events[0], events[1]);
    EXPECT_NE(std::find(events[0].begin(), events[0].end(), "char t"), events[0].end());
}

// Option 111 reaches the filter: a smaller read buffer means more, smaller reads of the file,
// and the same document.
TEST(HostFile, TheReadBufferOptionSetsTheFiltersReadSize) {
    DocumentBuilder b;
    for (int i = 0; i < 400; ++i) b.Text("twenty-five bytes a line").Paragraph();
    const Bytes doc = b.Build();
    uint32_t reads[2];
    std::vector<std::string> events[2];
    const uint32_t kilobytes[2] = {1, 64};
    for (int i = 0; i < 2; ++i) {
        MemoryHostFile file(doc);
        EventLog log;
        ConvertOptions options;
        options.bufferKb = kilobytes[i];
        ASSERT_TRUE(ConvertDocument(Filter(), file, log, options).ok());
        reads[i] = file.counters.reads;
        events[i] = log.events;
    }
    UTClearGlobalOption(UT_OPTION_READ_BUFFER_KB);
    EXPECT_GE(reads[0], doc.size() / 1024);
    EXPECT_LT(reads[1], reads[0]);
    EXPECT_EQ(events[0], events[1]);
}

TEST(HostFile, RefusesFilesOf2GiBOrMoreBeforeAnyConversion) {
    EXPECT_EQ(SizeRefusal(kMaxDocumentBytes), "");
    EXPECT_NE(SizeRefusal(kMaxDocumentBytes + 1).find("2 GiB"), std::string::npos);

    const mwp1::test::ScratchFolder scratch("large");
    const std::string path = scratch / "large.wp";
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    const bool sparse = ftruncate(fd, static_cast<off_t>(kMaxDocumentBytes) + 1) == 0;
    close(fd);
    if (sparse) {
        std::string error;
        std::shared_ptr<ByteSource> source = OpenSource(path, {}, &error);
        ASSERT_TRUE(source) << error;
        const OpenedDocument document = OpenDocument(source, path);
        EXPECT_FALSE(document.dataFork);
        EXPECT_EQ(document.state, OpenState::kTooLarge);
        EXPECT_NE(document.problem.find("2 GiB"), std::string::npos) << document.problem;
    }
    if (!sparse) GTEST_SKIP() << "this file system cannot make a sparse 2 GiB file";
}

TEST(HostFile, ReportsWhatCannotBeOpened) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/nonexistent/mwp1", "No such file"},
        {"/tmp", "is a directory"},
    };
    for (const auto &[path, why] : cases) {
        std::string error;
        EXPECT_FALSE(OpenSource(path, {}, &error));
        EXPECT_NE(error.find(why), std::string::npos) << path << ": " << error;
    }
}

// ---- The loader ----

TEST(Loader, NamesThePathAndTheReasonWhenAModuleIsNoFilter) {
    std::string error;
    EXPECT_FALSE(FilterLibrary::Load("/nonexistent/libmwp1filter.so", &error));
    EXPECT_NE(error.find("/nonexistent/libmwp1filter.so"), std::string::npos) << error;
    EXPECT_FALSE(FilterLibrary::Load(MWP1_HOSTUTIL_PATH, &error));
    EXPECT_NE(error.find("no VwGetRtns"), std::string::npos) << error;
}

TEST(Loader, LooksForTheFilterInOrder) {
    EXPECT_EQ(FilterLibrary::CandidatePaths("/x/f.so", "/env/f.so", "/bin"),
              std::vector<std::string>{"/x/f.so"});
    EXPECT_EQ(FilterLibrary::CandidatePaths("", "/env/f.so", "/bin"),
              std::vector<std::string>{"/env/f.so"});
    EXPECT_EQ(FilterLibrary::CandidatePaths("", "", "/opt/mwp1/bin"),
              (std::vector<std::string>{
                  "/opt/mwp1/bin/libmwp1filter.so.1", "/opt/mwp1/bin/../libmwp1filter.so.1",
                  "/opt/mwp1/bin/" MWP1_LIBDIR_FROM_BINDIR "/libmwp1filter.so.1"}));
    EXPECT_GT(Filter().stateSize(), 0);
}

// ---- Mac Roman ----

// An independent table to compare with: the C library's, where it has one. The two differ only
// where ours follows the current published mapping.
TEST(MacRoman, AgreesWithTheCLibraryTableExceptWhereDocumented) {
    iconv_t cd = iconv_open("UTF-32LE", "MACINTOSH");
    if (cd == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no MACINTOSH table in iconv";
    std::set<int> differ;
    for (int b = 1; b < 256; ++b) {
        char in = static_cast<char>(b);
        char out[4] = {};
        char *ip = &in, *op = out;
        size_t il = 1, ol = 4;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1)) {
            differ.insert(b);
            continue;
        }
        const char32_t theirs = static_cast<unsigned char>(out[0]) |
                                (static_cast<unsigned char>(out[1]) << 8) |
                                (static_cast<unsigned char>(out[2]) << 16);
        if (theirs != MacRomanToUnicode(static_cast<uint8_t>(b))) differ.insert(b);
    }
    iconv_close(cd);
    EXPECT_EQ(differ, (std::set<int>{0xC6, 0xF0}));
}

TEST(MacRoman, EncodesAsUtf8) {
    // clang-format off
    const std::vector<std::pair<uint8_t, std::string>> cases = {
        {0x41, "A"},          {0x80, "\xC3\x84"},     {0x8E, "\xC3\xA9"},
        {0xCA, "\xC2\xA0"},   {0xD2, "\xE2\x80\x9C"}, {0xDB, "\xE2\x82\xAC"},
        {0xC6, "\xE2\x88\x86"}, {0xF0, "\xEF\xA3\xBF"}, {0xFF, "\xCB\x87"},
    };
    // clang-format on
    for (const auto &[byte, utf8] : cases) {
        std::string s;
        AppendMacRoman(s, byte);
        EXPECT_EQ(s, utf8) << std::hex << int{byte};
    }
    // A run of every byte value, appended at once from the table, after text already there.
    uint8_t all[256];
    std::string oneByOne = "x", run = "x";
    for (int b = 0; b < 256; ++b) {
        all[b] = static_cast<uint8_t>(b);
        AppendMacRoman(oneByOne, all[b]);
    }
    AppendMacRomanRun(run, all, 256);
    EXPECT_EQ(run, oneByOne);
}

// ---- Text ----

std::string TextOf(const Bytes &doc) {
    MemoryHostFile file(doc);
    std::ostringstream out;
    std::unique_ptr<DocumentSink> sink = MakeTextRenderer(out);
    ConvertDocument(Filter(), file, *sink);
    return out.str();
}

TEST(TextRenderer, RendersTheDocumentsThings) {
    struct Case {
        const char *what;
        Bytes doc;
        std::string text;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"paragraphs end lines; no final break still ends the line",
         DocumentBuilder().Text("a").Paragraph().Paragraph().Text("b").Build(), "a\n\nb\n"},
        {"specials", DocumentBuilder().Text("a").Tab().Byte(0xA0).Byte(0x2D).Byte(0xAC).Byte(0x8F)
                         .HardPage().Text("b").Build(),
         "a\t\xC2\xA0-\fb\n"},
        {"characters through 0xE1", DocumentBuilder().Char(0x8E).Char(0xD1).Char(0x2D).Build(),
         "\xC3\xA9\xE2\x80\x94-\n"},
        {"notes: marker in place, text after the body, continuation lines aligned",
         DocumentBuilder().Text("x").Footnote(DocumentBuilder().Text("n1").Paragraph().Text("n2")
                                                  .Paragraph().Build())
             .Text("y").Paragraph().Header(DocumentBuilder().Text("h").Build()).Build(),
         "x[1]y\n\n[1] Footnote: n1\n    n2\nHeader A, every page: h\n"},
        {"footnotes and endnotes numbered apart, in order of appearance after the body",
         DocumentBuilder().Header(DocumentBuilder().Text("f").Build(), DocumentBuilder::kFooterAEveryPage)
             .Text("a").Footnote(B("n")).Endnote(B("e")).Footnote(B("m")).Build(),
         "a[1][E1][2]\n\nFooter A, every page: f\n[1] Footnote: n\n[E1] Endnote: e\n"
         "[2] Footnote: m\n"},
        {"an indent after text on the line is a tab; one that starts a line is not",
         DocumentBuilder().Indent(36).Text("a").Indent(72).Text("b").IndentBoth(36).Text("c")
             .Paragraph().IndentBoth(36).Text("d").Build(),
         "a\tb\tc\nd\n"},
        {"damage: the text, then a line that says where and what, then the notes",
         [] {
             Bytes doc = DocumentBuilder().Text("a").Footnote(B("n")).Text("b").CharSize(9).Build();
             doc.resize(doc.size() - 2);
             return doc;
         }(),
         "a[1]b\n[The document is damaged here: the data ends inside code 0xF4 (character size) "
         "at offset 36. The text before this point is complete.]\n\n[1] Footnote: n\n"},
        {"empty document", Bytes{}, ""},
    };
    // clang-format on
    for (const Case &c : cases) EXPECT_EQ(TextOf(c.doc), c.text) << c.what;
}

// Enough notes that they wait in a temporary file rather than in memory: same text, in order.
TEST(TextRenderer, ManyNotesComeOutInOrderAfterTheBody) {
    DocumentBuilder b;
    std::string body, notes;
    for (int i = 1; i <= 4000; ++i) {
        const std::string n = std::to_string(i);
        b.Text("w").Footnote(DocumentBuilder().Text("note " + n + " text").Build());
        body += "w[" + n + "]";
        notes += "[" + n + "] Footnote: note " + n + " text\n";
    }
    EXPECT_EQ(TextOf(b.Build()), body + "\n\n" + notes);
}

// Any bytes at all: the conversion ends (complete or damaged, never failed) and the text is
// valid UTF-8. Documents are random codes of the format mixed with text, from a fixed seed.
bool ValidUtf8(const std::string &s) {
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const size_t n = c < 0x80         ? 1
                         : (c >> 5) == 6  ? 2
                         : (c >> 4) == 14 ? 3
                         : (c >> 3) == 30 ? 4
                                          : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
        i += n;
    }
    return true;
}

TEST(TextRenderer, AnyByteSequenceEndsAndGivesValidUtf8) {
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0xFF;
    };
    for (int doc = 0; doc < 300; ++doc) {
        Bytes bytes(1 + next() * 4);
        for (uint8_t &b : bytes)
            b = static_cast<uint8_t>(next() < 96 ? 0x20 + next() % 96 : next());
        if (doc % 3 == 0) bytes = test::WithMacBinaryHeader(bytes);
        for (bool stop : {false, true}) {
            MemoryHostFile file(bytes);
            std::ostringstream out;
            std::unique_ptr<DocumentSink> sink = MakeTextRenderer(out);
            ConvertOptions options;
            options.stopAtBreaks = stop;
            const ConvertResult r = ConvertDocument(Filter(), file, *sink, options);
            EXPECT_NE(r.status, ConvertStatus::kFailed) << doc << ": " << r.message;
            EXPECT_TRUE(ValidUtf8(out.str())) << doc;
        }
    }
}

// ---- Trace ----

TEST(TraceRenderer, WritesEachCallWithItsArguments) {
    TabStopInfo stop{4, '.', 0x2E, 5760};
    RawCall tab;
    tab.selector = VW_SO_TABSTOP;
    tab.name = "OutTabStop";
    tab.tabStop = &stop;
    tab.leftMarginTwips = 1440;
    RawCall quote;
    quote.selector = VW_SO_CHAR;
    quote.name = "OutChar";
    quote.args[0] = '"';
    quote.argCount = 1;
    RawCall end;
    end.selector = VW_SO_SUBDOCEND;
    end.name = "OutSubdocEnd";
    end.args[0] = VW_SUBDOC_TAG;
    end.args[1] = 0xFFFFFFFFu;
    end.argCount = 2;
    RawCall format;
    format.selector = VW_SO_FORMAT;
    format.name = "OutFormat";
    format.args[0] = 13;
    format.args[1] = static_cast<uint32_t>(-720);
    format.argCount = 4;
    RawCall font;
    font.selector = VW_SO_FONTLISTENTRY;
    font.name = "OutFontListEntry";
    font.args[0] = 13;
    font.args[1] = 1;
    font.argCount = 2;
    font.fontName = "Zapf \"D\"";
    EXPECT_EQ(TraceLine(tab), "{\"call\":\"OutTabStop\",\"args\":[],\"tab\":{\"type\":4,"
                              "\"alignChar\":46,\"leaderChar\":46,\"position\":5760},"
                              "\"meaning\":\"aligned dot-leader at 216pt from the left margin\"}");
    EXPECT_EQ(TraceLine(quote), "{\"call\":\"OutChar\",\"args\":[34],\"char\":\"\\\"\"}");
    EXPECT_EQ(TraceLine(end), "{\"call\":\"OutSubdocEnd\",\"args\":[2685009920,-1]}");
    EXPECT_EQ(TraceLine(format), "{\"call\":\"OutFormat\",\"args\":[13,-720,0,0],"
                                 "\"meaning\":\"indents left right first-line\"}");
    EXPECT_EQ(TraceLine(font), "{\"call\":\"OutFontListEntry\",\"args\":[13,1],"
                               "\"name\":\"Zapf \\\"D\\\"\",\"meaning\":\"decorative\"}");
}

// ---- JSON strings ----

TEST(JsonString, EscapesWhatJsonNeedsAndEachByteThatIsNotUtf8AsALowSurrogate) {
    const struct {
        std::string bytes, json;
    } cases[] = {
        {"plain.wp", "\"plain.wp\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {std::string("\n\t\x01\x1f\0", 5), "\"\\n\\t\\u0001\\u001f\\u0000\""},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\x84",  // UTF-8 of two, three and four bytes
         "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\x84\""},
        {"Caf\x8e.wp", "\"Caf\\udc8e.wp\""},            // a Mac Roman name
        {"\xc3", "\"\\udcc3\""},                        // a lead byte at the end
        {"\xc3(", "\"\\udcc3(\""},                      // a lead byte without its continuation
        {"\xc0\xaf", "\"\\udcc0\\udcaf\""},             // an overlong "/"
        {"\xed\xa0\x80", "\"\\udced\\udca0\\udc80\""},  // a surrogate, encoded
        {"\xf4\x90\x80\x80", "\"\\udcf4\\udc90\\udc80\\udc80\""},  // past U+10FFFF
        {"\xe2\x82", "\"\\udce2\\udc82\""},                        // a sequence cut short
        {"\xff\xfe", "\"\\udcff\\udcfe\""},
    };
    for (const auto &c : cases) EXPECT_EQ(JsonString(c.bytes), c.json) << c.bytes;
    std::string out = "[";
    AppendJsonString(out, "x");
    EXPECT_EQ(out, "[\"x\"");
}

// A name inside a document (a title) cannot carry an escape: each byte that is not UTF-8 becomes
// U+FFFD, the well-formed rest stays.
TEST(JsonString, ToValidUtf8ReplacesEachByteThatIsNotUtf8) {
    const std::string r = "\xef\xbf\xbd";  // U+FFFD
    const struct {
        std::string bytes, valid;
    } cases[] = {
        {"caf\xc3\xa9 \xf0\x9f\x93\x84.wp", "caf\xc3\xa9 \xf0\x9f\x93\x84.wp"},
        {"Caf\x8e.wp", "Caf" + r + ".wp"},
        {"\xc0\xaf", r + r},          // an overlong "/"
        {"\xed\xa0\x80", r + r + r},  // a surrogate, encoded
        {"x\xe2\x82", "x" + r + r},   // a sequence cut short
    };
    for (const auto &c : cases) EXPECT_EQ(ToValidUtf8(c.bytes), c.valid) << c.bytes;
}

// ---- JSON objects ----

// One comma between members wherever a nested object or an array ends, values escaped as every
// JSON string, numbers at their extremes, and an object read before it is taken still open.
TEST(JsonObject, WritesMembersInOrderOneCommaApartWithValuesEscaped) {
    JsonObject inner;
    JsonObject json;
    json.Object("empty", inner)
        .String("name", "Caf\x8e \"x\"\n")
        .Integer("low", INT64_MIN)
        .Unsigned("high", UINT64_MAX)
        .Bool("yes", true)
        .Bool("no", false)
        .Null("none")
        .Strings("none of them", {})
        .Strings("two", {"a", "b\\"})
        .Json("seconds", "0.000100");
    const std::string before = json.Text();
    inner.Integer("n", -1);
    json.Object("inner", inner);
    EXPECT_EQ(before,
              "{\"empty\":{},\"name\":\"Caf\\udc8e \\\"x\\\"\\n\",\"low\":-9223372036854775808,"
              "\"high\":18446744073709551615,\"yes\":true,\"no\":false,\"none\":null,"
              "\"none of them\":[],\"two\":[\"a\",\"b\\\\\"],\"seconds\":0.000100}");
    EXPECT_EQ(std::move(json).Take(),
              before.substr(0, before.size() - 1) + ",\"inner\":{\"n\":-1}}");
    EXPECT_EQ(JsonObject().Text(), "{}");
}

}  // namespace
}  // namespace mwp1::host
