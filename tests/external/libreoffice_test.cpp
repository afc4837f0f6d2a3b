// The RTF and OpenDocument outputs as a real reader sees them: LibreOffice (Debian's
// libreoffice-writer-nogui) opens every sample (and the real document of tests/data/real) in
// both formats headless and saves it as
// OpenDocument and as text, in one run of soffice per format; the test reads back what
// LibreOffice saved (content.xml, styles.xml, settings.xml) and compares it, in a table over the
// samples, with what the document says according to the filter's own events: the text letter
// for letter, every paragraph's alignment, indents, line spacing and tab stops (kind, leader and
// position within a twip), every character's attributes, size and face, page breaks, the
// headers and footers of the page style, and the notes with their text. LibreOffice loads a
// package it would have to repair not at all in headless mode ("source file could not be
// loaded"), so every file converting is the check that none needed repair; a package broken on
// purpose shows that the check can fail. Skips, saying why, only when soffice cannot start.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/convert/dispatcher.h"
#include "host/render/font_looks.h"
#include "host/render/odt_writer.h"
#include "host/render/rtf_renderer.h"
#include "tests/host/render/html/html_check.h"
#include "tests/host/render/render.h"
#include "tests/host/render/expected_document.h"
#include "tests/host/render/office_reader.h"
#include "testkit/files.h"
#include "testkit/scratch_folder.h"

namespace mwp1::test {
namespace {

namespace fs = std::filesystem;

enum class Format { kRtf, kOdt };

const char *Extension(Format f) { return f == Format::kRtf ? ".rtf" : ".odt"; }

std::string Render(const Bytes &doc, Format format, const std::string &title) {
    std::ostringstream out;
    std::unique_ptr<host::DocumentSink> sink;
    if (format == Format::kRtf) sink = host::MakeRtfRenderer(out, {title});
    else sink = host::MakeOdtWriter(out, {title, {}});
    host::MemoryHostFile file(doc);
    host::ConvertDocument(Filter(), file, *sink);
    return out.str();
}

ExpectedDocument Expect(const Bytes &doc) {
    ExpectedDocument expected;
    host::MemoryHostFile file(doc);
    host::ConvertDocument(Filter(), file, expected);
    return expected;
}

struct SampleDocument {
    std::string name;  // without .wp
    Bytes bytes;
};

std::vector<SampleDocument> Samples() {
    std::vector<SampleDocument> samples;
    for (const auto &entry : fs::directory_iterator(MWP1_SAMPLES_DIR)) {
        if (entry.path().extension() != ".wp") continue;
        samples.push_back({entry.path().stem().string(), Sample(entry.path().filename().string())});
    }
    std::sort(samples.begin(), samples.end(),
              [](const SampleDocument &a, const SampleDocument &b) { return a.name < b.name; });
    // The real document of this format the project has (tests/data/real: its origin there).
    for (const auto &entry : fs::directory_iterator(MWP1_REAL_DIR)) {
        if (entry.path().extension() != ".wpd") continue;
        samples.push_back({"real-" + entry.path().stem().string(), Bytes()});
        std::ifstream in(entry.path(), std::ios::binary);
        samples.back().bytes.assign(std::istreambuf_iterator<char>(in),
                                    std::istreambuf_iterator<char>());
    }
    // And what the samples do not show: white space that XML would collapse, the characters
    // both formats must escape, characters without a Windows-1252 fallback, a control byte, an
    // empty paragraph in a small size, a note of two paragraphs, a hard page at the very end.
    DocumentBuilder note;
    note.Text("First line of the note,").Paragraph().Text("  and its second.");
    DocumentBuilder edge;
    edge.Text("  Two spaces first,   three inside, {braces} \\ and <&> \"quotes\".").Paragraph();
    edge.CharSize(9).Paragraph().CharSize(12);
    edge.Text("Logo ")
        .Char(0xF0)
        .Text(" root ")
        .Char(0xC3)
        .Text(" bell ")
        .Char(0x01)
        .Text(" end ")
        .Paragraph();
    edge.Text("A note").Footnote(note.Build()).Text(" and after it.").Paragraph();
    edge.HardPage();
    samples.push_back({"edge-cases", edge.Build()});
    // Pages: the document's own margins (tab stops then stand elsewhere from the paper's edge;
    // the top and bottom ones 1.5 and 1.25 inches) and a later margin code,
    // headers for odd and for even pages, a footer on every page, a footnote and an endnote.
    constexpr uint8_t kHeaderA = 0, kHeaderB = 1, kFooterA = 2, kOdd = 2 << 2, kEven = 4 << 2,
                      kEvery = 1 << 2;
    DocumentBuilder pages;
    pages.Margins(90, 54).Code(0xCE, {0, 0, 0, 108}).Code(0xD0, {0, 0, 0, 90});
    pages.Header(DocumentBuilder().Text("Odd pages").Build(), kHeaderA | kOdd);
    pages.Header(DocumentBuilder().Text("Even pages").Build(), kHeaderB | kEven);
    pages.Header(DocumentBuilder().Text("Every foot").Build(), kFooterA | kEvery);
    pages.TabSet({TabStop{1, 234}, TabStop{3, 378}});
    pages.Text("Name").Tab().Text("Value").Paragraph();
    pages.Text("A footnote").Footnote(DocumentBuilder().Text("Its text.").Build());
    pages.Text(" and an endnote")
        .Endnote(DocumentBuilder().Text("At the end.").Build())
        .Paragraph();
    // A later margin code: the paragraphs after it stand further in, their stops with them.
    pages.Margins(144, 108).Text("Moved").Tab().Text("in").Paragraph();
    samples.push_back({"pages-and-notes", pages.Build()});
    // Paragraph properties that change one at a time, and come back, between paragraphs that
    // keep the ones in force: RTF writes only what changes, and \\pard where tabs change.
    DocumentBuilder props;
    props.TabSet({TabStop{0, 72}, TabStop{2, 288}}).Text("a").Tab().Text("b").Paragraph();
    props.Text("same").Tab().Text("stops").Paragraph();
    props.Alignment(1).Text("centred").Paragraph().Alignment(0).Text("left again").Paragraph();
    props.IndentBoth(36).Text("both sides in").Paragraph().Text("indents back").Paragraph();
    props.LineSpacing(4).Text("double").Paragraph().LineSpacing(2).Text("single").Paragraph();
    props.Text("a note").Footnote(DocumentBuilder().Text("note").Build()).Paragraph();
    props.Text("after the note").Paragraph();
    props.HardPage().Text("new page").Paragraph().Text("same page").Paragraph();
    props.TabSet({TabStop{1, 144}}).Text("x").Tab().Text("new stops").Paragraph();
    samples.push_back({"properties-in-force", props.Build()});
    return samples;
}

// One soffice run over many files: the private profile keeps it apart from any other run.
std::string Soffice(const std::string &program, const fs::path &dir, const std::string &to,
                    const fs::path &outDir, const std::vector<fs::path> &inputs, int *status) {
    std::string command = "cd '" + dir.string() + "' && timeout 120 '" + program +
                          "' --headless --norestore -env:UserInstallation=file://" +
                          (dir / "profile").string() + " --convert-to '" + to + "' --outdir '" +
                          outDir.string() + "'";
    for (const fs::path &p : inputs) command += " '" + p.string() + "'";
    return RunCommand(command + " 2>&1", status);
}

const char *AlignName(uint32_t a) {
    switch (a) {
    case host::kAlignCentre: return "center";
    case host::kAlignRight: return "right";
    case host::kAlignJustified: return "justify";
    default: return "left";
    }
}

const char *TabName(int32_t type) {
    switch (type) {
    case host::kTabCentre: return "center";
    case host::kTabRight: return "right";
    case host::kTabAligned: return "char";
    default: return "left";
    }
}

std::string UnderlineName(const ExpectedChar &c) {
    if (c.Has(host::kAttrDoubleUnderline)) return "double";
    if (c.Has(host::kAttrWordUnderline)) return "words";
    if (c.Has(host::kAttrUnderline)) return "single";
    return "";
}

void CompareParagraph(const ExpectedParagraph &want, const ParaLook &got,
                      const std::map<uint32_t, std::string> &fontNames) {
    EXPECT_EQ(Utf8(got.text), Utf8(want.text));
    EXPECT_EQ(got.align, AlignName(want.alignment));
    EXPECT_NEAR(got.left, want.left, 1);
    EXPECT_NEAR(got.right, want.right, 1);
    EXPECT_NEAR(got.firstLine, want.firstLine, 1);
    EXPECT_EQ(got.pageBreakBefore, want.pageBreakBefore);
    if (want.spacingMode == host::kSpacingExact) {
        EXPECT_EQ(got.spacing, "exact");
        EXPECT_NEAR(got.pitch, want.pitch, 1);
    } else if (want.pitch != 240) {
        EXPECT_EQ(got.spacing, "at-least");
        EXPECT_NEAR(got.pitch, want.pitch, 1);
    } else {
        EXPECT_EQ(got.spacing, "");
    }
    ASSERT_EQ(got.tabs.size(), want.tabs.size());
    for (size_t t = 0; t < want.tabs.size(); ++t) {
        SCOPED_TRACE(testing::Message() << "tab stop " << t);
        EXPECT_EQ(got.tabs[t].type, TabName(want.tabs[t].type));
        EXPECT_NEAR(got.tabs[t].position, want.tabs[t].position, 1);
        EXPECT_EQ(got.tabs[t].dotLeader, want.tabs[t].leaderChar == host::kLeaderDot);
        if (want.tabs[t].type == host::kTabAligned) {
            EXPECT_EQ(got.tabs[t].alignChar, ".");
        }
    }
    ASSERT_EQ(got.chars.size(), want.chars.size());
    for (size_t i = 0; i < want.chars.size(); ++i) {
        const ExpectedChar &w = want.chars[i];
        const CharLook &g = got.chars[i];
        SCOPED_TRACE(testing::Message()
                     << "character " << i << " '" << Utf8(want.text.substr(i, 1)) << "'");
        EXPECT_EQ(g.bold, w.Has(host::kAttrBold));
        EXPECT_EQ(g.italic, w.Has(host::kAttrItalic));
        EXPECT_EQ(g.strike, w.Has(host::kAttrStrikeOut));
        EXPECT_EQ(g.outline, w.Has(host::kAttrOutline));
        EXPECT_EQ(g.shadow, w.Has(host::kAttrShadow));
        EXPECT_EQ(g.underline, UnderlineName(w));
        EXPECT_EQ(g.position, w.Has(host::kAttrSuperscript) ? 1
                              : w.Has(host::kAttrSubscript) ? -1
                                                            : 0);
        EXPECT_NEAR(g.sizePt, w.halfPoints / 2.0, 0.01);
        const auto font = fontNames.find(w.font);
        EXPECT_EQ(g.font,
                  font != fontNames.end() ? font->second : std::string(host::kDefaultFaceName));
    }
}

void CompareDocument(const ExpectedDocument &want, const OfficeDocument &got) {
    ASSERT_TRUE(got.error.empty()) << got.error;
    EXPECT_NEAR(got.pageWidth, 12240, 2);
    EXPECT_NEAR(got.pageHeight, 15840, 2);
    EXPECT_NEAR(got.marginLeft, want.marginLeft, 2);
    EXPECT_NEAR(got.marginRight, want.marginRight, 2);
    EXPECT_NEAR(got.marginTop, want.marginTop, 2);
    EXPECT_NEAR(got.marginBottom, want.marginBottom, 2);
    // A header ends where the text begins: nothing between the two.
    if (want.running.count("header")) {
        EXPECT_NEAR(got.headerSpacing, 0, 2);
    }
    // Footnotes stand below a rule, as the word processor prints them.
    const bool footnotes = std::any_of(want.notes.begin(), want.notes.end(),
                                       [](const ExpectedNote &n) { return !n.endnote; });
    if (footnotes) {
        EXPECT_FALSE(got.footnoteRule.empty() || got.footnoteRule == "0%") << got.footnoteRule;
    }
    ASSERT_EQ(got.paragraphs.size(), want.paragraphs.size());
    for (size_t i = 0; i < want.paragraphs.size(); ++i) {
        SCOPED_TRACE(testing::Message()
                     << "paragraph " << i << ": " << Utf8(want.paragraphs[i].text));
        CompareParagraph(want.paragraphs[i], got.paragraphs[i], want.fontNames);
    }
    ASSERT_EQ(got.notes.size(), want.notes.size());
    for (size_t i = 0; i < want.notes.size(); ++i) {
        EXPECT_EQ(got.notes[i].noteClass, want.notes[i].endnote ? "endnote" : "footnote")
            << "note " << i;
        EXPECT_EQ(Utf8(got.notes[i].text), Utf8(want.notes[i].text)) << "note " << i;
    }
    for (const auto &[slot, text] : want.running) {
        const auto it = got.running.find(slot);
        ASSERT_NE(it, got.running.end()) << "no " << slot << " in the page style";
        EXPECT_EQ(Utf8(it->second), Utf8(text)) << slot;
    }
    for (const auto &[slot, text] : got.running) {
        if (want.running.count(slot) || text.empty()) continue;
        // A reader may keep the same text for left pages apart.
        const auto same = want.running.find(slot.substr(0, slot.find('-')));
        if (same == want.running.end() || same->second != text) {
            ADD_FAILURE() << "an unexpected " << slot << ": " << Utf8(text);
        }
    }
}

// The body as LibreOffice's text export writes it: a line per paragraph, each note's number
// where it stands.
std::string ExpectedText(const ExpectedDocument &want) {
    std::string text = "\xEF\xBB\xBF";
    for (const ExpectedParagraph &p : want.paragraphs) text += Utf8(p.marked) + "\n";
    return text;
}

// A copy of an OpenDocument package whose manifest no longer lists content.xml: a reader must
// refuse it or repair it.
bool BreakManifest(const fs::path &from, const fs::path &to) {
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    std::string manifest = ZipEntry(to.string(), "META-INF/manifest.xml");
    const size_t at = manifest.find(" <manifest:file-entry manifest:full-path=\"content.xml\"");
    if (at == std::string::npos) return false;
    manifest.erase(at, manifest.find('\n', at) + 1 - at);
    int error = 0;
    zip_t *zip = zip_open(to.c_str(), 0, &error);
    if (!zip) return false;
    zip_source_t *source = zip_source_buffer(zip, manifest.data(), manifest.size(), 0);
    const zip_int64_t index = zip_name_locate(zip, "META-INF/manifest.xml", 0);
    const bool ok = source && index >= 0 &&
                    zip_file_replace(zip, static_cast<zip_uint64_t>(index), source, 0) == 0;
    if (!ok && source) zip_source_free(source);
    return zip_close(zip) == 0 && ok;
}

void CheckInLibreOffice(Format format) {
    const std::string soffice = FindProgram({"soffice", "libreoffice"});
    if (soffice.empty()) {
        GTEST_SKIP() << "soffice is not installed: scripts/install-deps.sh installs "
                        "libreoffice-writer-nogui (scripts/packages-test.txt)";
    }
    const mwp1::test::ScratchFolder scratch("libreoffice");
    const fs::path dir = scratch.path();
    fs::create_directories(dir / "in");

    const std::vector<SampleDocument> samples = Samples();
    ASSERT_FALSE(samples.empty());
    std::vector<fs::path> inputs;
    for (const SampleDocument &s : samples) {
        const fs::path path = dir / "in" / (s.name + Extension(format));
        std::ofstream(path, std::ios::binary) << Render(s.bytes, format, s.name + ".wp");
        inputs.push_back(path);
    }
    const fs::path broken = dir / "in" / "broken-manifest.odt";
    if (format == Format::kOdt) {
        ASSERT_TRUE(BreakManifest(inputs.front(), broken));
        inputs.push_back(broken);
    }

    int status = 0;
    const std::string log = Soffice(soffice, dir, "odt", dir / "odt", inputs, &status);
    if (!fs::exists(dir / "odt" / (samples.front().name + ".odt"))) {
        const bool refusedAll = log.find("could not be loaded") != std::string::npos;
        if (!refusedAll)
            GTEST_SKIP() << "soffice could not start (status " << status
                         << "): " << log.substr(0, 400);
        FAIL() << "LibreOffice could not load " << samples.front().name << Extension(format)
               << ":\n"
               << log;
    }
    Soffice(soffice, dir, "txt:Text (encoded):UTF8", dir / "txt", inputs, &status);

    for (const SampleDocument &s : samples) {
        SCOPED_TRACE(s.name + Extension(format));
        const fs::path saved = dir / "odt" / (s.name + ".odt");
        ASSERT_TRUE(fs::exists(saved)) << "LibreOffice did not load it:\n" << log;
        const ExpectedDocument want = Expect(s.bytes);
        CompareDocument(want, ReadOdt(saved.string()));
        EXPECT_EQ(ReadFile(dir / "txt" / (s.name + ".txt")), ExpectedText(want));
    }
    if (format == Format::kOdt) {
        EXPECT_FALSE(fs::exists(dir / "odt" / "broken-manifest.odt"))
            << "LibreOffice took a package whose manifest lacks content.xml";
        EXPECT_NE(log.find("could not be loaded"), std::string::npos) << log;
    }
}

TEST(LibreOffice, OpensEverySampleAsRtfAsTheDocumentSays) { CheckInLibreOffice(Format::kRtf); }

TEST(LibreOffice, OpensEverySampleAsOdtAsTheDocumentSays) { CheckInLibreOffice(Format::kOdt); }

}  // namespace
}  // namespace mwp1::test
