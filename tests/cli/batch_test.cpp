// Batches of the mwp1 command: trees walked (-r), lists (--from-list, -0), the report (--report)
// and the outputs, on a table of trees that holds what archives hold: nested folders, one name
// in several folders, non-documents, an empty file, links in and out of the tree, a dangling
// link, a pipe, every Mac wrapper, damaged wrappers. Digests are checked against sha256sum.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/document_builder.h"
#include "testkit/files.h"
#include "testkit/mac_wrapper_writer.h"
#include "testkit/scratch_folder.h"

namespace {

using mwp1::test::Bytes;
using mwp1::test::DocumentBuilder;
using mwp1::test::MacFile;
using mwp1::test::ReadFile;
using mwp1::test::WriteFile;

const std::string kMwp1 = MWP1_EXE;

std::string Quote(const std::string &s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

struct Result {
    int status = -1;
    std::string out, err;
};

// Runs a shell command line in `dir`; standard output and error through files.
Result Shell(const std::string &dir, const std::string &command) {
    const std::string out = dir + "/.stdout", err = dir + "/.stderr";
    const int raw = std::system(("cd " + Quote(dir) + " && { " + command + "; } >" + Quote(out) +
                                 " 2>" + Quote(err) + " </dev/null")
                                    .c_str());
    Result r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = ReadFile(out);
    r.err = ReadFile(err);
    std::remove(out.c_str());
    std::remove(err.c_str());
    return r;
}

// A scratch folder for one test, removed at the end; the test fails when it cannot be made.
class Scratch : public mwp1::test::ScratchFolder {
public:
    Scratch() : ScratchFolder("batch") {}
    // Writes a file, making the folders above it.
    void Put(const std::string &name, const Bytes &bytes) const {
        std::system(("mkdir -p " + Quote(path() + "/" + name) + " && rmdir " +
                     Quote(path() + "/" + name))
                        .c_str());
        WriteFile(path() + "/" + name, bytes);
    }
};

// ---- Reading the report: one flat JSON object a line, keys unique within it ----

// The raw value of `key` in a record: a string without its quotes (the escapes \" \\ \n undone)
// or a number, true, false or an object as written; "" when absent.
std::string Value(const std::string &line, const std::string &key) {
    const std::string needle = "\"" + key + "\":";
    const size_t at = line.find(needle);
    if (at == std::string::npos) return "";
    size_t i = at + needle.size();
    if (line[i] == '"') {
        std::string s;
        for (++i; i < line.size() && line[i] != '"'; ++i) {
            if (line[i] == '\\' && i + 1 < line.size()) {
                ++i;
                s.push_back(line[i] == 'n' ? '\n' : line[i]);
                continue;
            }
            s.push_back(line[i]);
        }
        return s;
    }
    int depth = 0;
    size_t end = i;
    for (; end < line.size(); ++end) {
        if (line[end] == '{') ++depth;
        if (line[end] == '}') {
            if (depth == 0) break;
            --depth;
        }
        if (line[end] == ',' && depth == 0) break;
    }
    return line.substr(i, end - i + (line[i] == '{' ? 1 : 0));
}

std::map<std::string, std::string> RecordsByPath(const std::string &report) {
    std::map<std::string, std::string> records;
    std::istringstream in(report);
    for (std::string line; std::getline(in, line);) records[Value(line, "path")] = line;
    return records;
}

// Run in a folder of its own: Shell keeps the output beside the command, and tests run at once.
std::string Sha256sum(const std::string &path) {
    const mwp1::test::ScratchFolder dir("sha256");
    const Result r = Shell(dir.path(), "sha256sum " + Quote(path));
    return r.out.substr(0, 64);
}

// The report without the times, which differ from run to run.
std::string WithoutSeconds(const std::string &report) {
    std::string out;
    std::istringstream in(report);
    for (std::string line; std::getline(in, line);)
        out += line.substr(0, line.find(",\"seconds\":")) + "\n";
    return out;
}

// ---- The documents of the trees ----

Bytes Doc(const std::string &words) {
    return DocumentBuilder()
        .Font(2)
        .CharSize(12)
        .Text(words)
        .Paragraph()
        .Indent(36)
        .Tab()
        .Text("signed")
        .Paragraph()
        .Build();
}

MacFile Mac(const std::string &name, const Bytes &data) {
    MacFile f;
    f.name = name;
    f.dataFork = data;
    f.resourceFork = Bytes(64, 0x90);
    f.created = 86400 * 365;  // 2000-12-31T00:00:00Z
    f.modified = 86400 * 366;
    return f;
}

Bytes DamagedData(Bytes hqx) {
    // An encoded character of the data fork (well inside the text) changed.
    const size_t at = std::string(hqx.begin(), hqx.end()).find(':') + 60;
    hqx[at] = hqx[at] == 'A' ? 'B' : 'A';
    return hqx;
}

Bytes DamagedHeader(Bytes hqx) {
    const size_t at = std::string(hqx.begin(), hqx.end()).find(':') + 10;
    hqx[at] = hqx[at] == 'A' ? 'B' : 'A';
    return hqx;
}

struct Expect {
    const char *path;  // in the report
    const char *status;
    const char *output;   // relative to the output folder, "" for none
    const char *wrapper;  // "" for not reported
    std::string macName;  // "" for no mac record
    std::string whyHas;   // a piece of why or damage, or ""
    Bytes dataFork;       // what the output must be the conversion of (converted, damaged)
};

// The tree: every case of the table, built in `s` under tree/, with a file outside it.
std::vector<Expect> BuildTree(const Scratch &s) {
    const Bytes a = Doc("Dear Sir, in folder a."), ab = Doc("Dear Madam, in folder a/b."),
                b = Doc("To whom it may concern."), wp = Doc("With an extension."),
                smith = Doc("Smith and sons."), outside = Doc("From outside the tree.");
    s.Put("tree/a/letter", a);
    s.Put("tree/a/b/letter", ab);
    s.Put("tree/a/b/letter.wp", wp);
    s.Put("tree/b/letter", b);
    const std::string notes = "Plain notes, not a document.\n";
    s.Put("tree/notes.txt", Bytes(notes.begin(), notes.end()));
    s.Put("tree/empty", {});
    Bytes bin = mwp1::test::WithMacBinaryHeader(smith, "Smith: a/../letter");
    mwp1::test::SetMacBinaryDates(bin, 2082844800u + 3600, 2082844800u + 7200);
    s.Put("tree/mac/smith.bin", bin);
    const Bytes hqx = mwp1::test::ToBinHex(Mac("../../etc/Smith", smith));
    s.Put("tree/mac/smith.hqx", hqx);
    s.Put("tree/mac/smith.as", mwp1::test::ToAppleSingle(Mac("Smith/AS", smith)));
    s.Put("tree/mac/plain", smith);
    s.Put("tree/mac/._plain", mwp1::test::ToAppleDouble(Mac("Plain one", {})));
    s.Put("tree/mac/%lonely", mwp1::test::ToAppleDouble(Mac("Lonely", {})));
    s.Put("tree/mac/crc.hqx", DamagedData(mwp1::test::ToBinHex(Mac("Damaged", smith))));
    s.Put("tree/mac/header.hqx", DamagedHeader(hqx));
    Bytes broken = Doc("Damaged at its end.");
    const size_t brokenAt = broken.size();
    broken.insert(broken.end(), {0xCB, 0x01, 0x00});  // a font code that does not close
    s.Put("tree/broken", broken);
    s.Put("outside/doc", outside);
    symlink((s / "outside/doc").c_str(), (s / "tree/link-out").c_str());
    symlink("a/letter", (s / "tree/link-in").c_str());
    symlink("nowhere", (s / "tree/dangling").c_str());
    symlink("loop-b", (s / "tree/loop-a").c_str());
    symlink("loop-a", (s / "tree/loop-b").c_str());
    mkfifo((s / "tree/fifo").c_str(), 0600);
    // clang-format off
    return {
        {"tree/a/b/letter", "converted", "a/b/letter.txt", "none", "", "", ab},
        {"tree/a/b/letter.wp", "converted", "a/b/letter.wp.txt", "none", "", "", wp},
        {"tree/a/letter", "converted", "a/letter.txt", "none", "", "", a},
        {"tree/b/letter", "converted", "b/letter.txt", "none", "", "", b},
        {"tree/broken", "damaged", "broken.txt", "none", "", "offset " + std::to_string(brokenAt), {}},
        {"tree/dangling", "failed", "", "", "", "link to something missing", {}},
        {"tree/empty", "refused", "", "none", "", "empty", {}},
        {"tree/fifo", "refused", "", "", "", "named pipe", {}},
        {"tree/link-in", "converted", "link-in.txt", "none", "", "", a},
        {"tree/link-out", "refused", "", "", "", "outside the folder being walked", {}},
        {"tree/loop-a", "refused", "", "", "", "a loop of symbolic links", {}},
        {"tree/loop-b", "refused", "", "", "", "a loop of symbolic links", {}},
        {"tree/mac/%lonely", "refused", "", "AppleDouble", "Lonely", "tree/mac/lonely, which is missing", {}},
        {"tree/mac/._plain", "refused", "", "AppleDouble", "Plain one", "companion data file tree/mac/plain", {}},
        {"tree/mac/crc.hqx", "damaged", "mac/crc.hqx.txt", "BinHex", "Damaged", "the data fork's CRC", {}},
        {"tree/mac/header.hqx", "damaged", "", "BinHex", "", "the header's CRC", {}},
        {"tree/mac/plain", "converted", "mac/plain.txt", "AppleDouble", "Plain one", "", smith},
        {"tree/mac/smith.as", "converted", "mac/smith.as.txt", "AppleSingle", "Smith/AS", "", smith},
        {"tree/mac/smith.bin", "converted", "mac/smith.bin.txt", "MacBinary", "Smith: a/../letter", "", smith},
        {"tree/mac/smith.hqx", "converted", "mac/smith.hqx.txt", "BinHex", "../../etc/Smith", "", smith},
        {"tree/notes.txt", "refused", "", "none", "", "not a Mac WordPerfect 1.0 document", {}},
    };
    // clang-format on
}

// What `mwp1 text` makes of a bare data fork.
std::string TextOf(const Scratch &s, const Bytes &data) {
    WriteFile(s / "bare.wp", data);
    return Shell(s.path(), Quote(kMwp1) + " text bare.wp").out;
}

TEST(Batch, ATreeOfEveryCaseGivesItsOutputsAndReportRecords) {
    Scratch s;
    const std::vector<Expect> table = BuildTree(s);
    const Result r = Shell(s.path(), Quote(kMwp1) + " text -r tree -o out --report report.jsonl");
    EXPECT_EQ(r.status, 1) << r.err;  // a damaged wrapper and a dangling link
    const std::string report = ReadFile(s / "report.jsonl");
    const std::map<std::string, std::string> records = RecordsByPath(report);
    EXPECT_EQ(records.size(), table.size()) << report;

    for (const Expect &e : table) {
        SCOPED_TRACE(e.path);
        ASSERT_EQ(records.count(e.path), 1u) << report;
        const std::string &line = records.at(e.path);
        EXPECT_EQ(Value(line, "status"), e.status) << line;
        EXPECT_EQ(Value(line, "wrapper"), e.wrapper) << line;
        EXPECT_EQ(Value(line, "name"), e.macName) << line;
        const std::string why = Value(line, "why") + Value(line, "what");
        if (!e.whyHas.empty()) {
            EXPECT_NE(why.find(e.whyHas), std::string::npos) << line;
        } else {
            EXPECT_EQ(why, "") << line;
        }
        // The input's digest, whenever the file was opened, is sha256sum's.
        if (!Value(line, "size").empty()) {
            EXPECT_EQ(Value(line, "sha256"), Sha256sum(s / e.path));
        }
        if (*e.output) {
            const std::string output = "out/" + std::string(e.output);
            EXPECT_EQ(Value(line, "output"), output) << line;
            EXPECT_EQ(Value(line, "outputSha256"), Sha256sum(s / output));
            // A damaged wrapper's data fork is converted as it came out, damage and all.
            if (std::string(e.status) == "converted") {
                EXPECT_EQ(ReadFile(s / output), TextOf(s, e.dataFork));
            }
        } else {
            EXPECT_EQ(Value(line, "output"), "") << line;
        }
        EXPECT_NE(Value(line, "seconds"), "");
    }
    // Nothing else was written: no output named from inside a wrapper, no half files.
    const Result files = Shell(s.path(), "find out -type f | sort");
    size_t outputs = 0;
    for (const Expect &e : table) outputs += *e.output != 0;
    EXPECT_EQ(static_cast<size_t>(std::count(files.out.begin(), files.out.end(), '\n')), outputs)
        << files.out;
    // Mac file information in full, as the wrappers hold it.
    const std::string bin = records.at("tree/mac/smith.bin"), as = records.at("tree/mac/smith.as");
    EXPECT_EQ(Value(bin, "type"), "WPD1");
    EXPECT_EQ(Value(bin, "creator"), "MWP1");
    EXPECT_EQ(Value(bin, "created"), "1970-01-01T01:00:00");
    EXPECT_EQ(Value(bin, "modified"), "1970-01-01T02:00:00");
    EXPECT_EQ(Value(as, "created"), "2000-12-31T00:00:00Z");
    EXPECT_EQ(Value(records.at("tree/mac/plain"), "companion"), "tree/mac/._plain");
    EXPECT_EQ(Value(records.at("tree/mac/crc.hqx"), "in"), "BinHex");
    EXPECT_NE(Value(records.at("tree/mac/crc.hqx"), "offset"), "");
    EXPECT_EQ(Value(records.at("tree/broken"), "in"), "document");
    EXPECT_EQ(Value(records.at("tree/broken"), "offset"),
              std::to_string(Doc("Damaged at its end.").size()));
    EXPECT_EQ(ReadFile(s / "out/broken.txt")
                  .rfind("Damaged at its end.\n\tsigned\n[The document is damaged here", 0),
              0u);
    EXPECT_EQ(Value(records.at("tree/a/letter"), "document"), "true");
    EXPECT_EQ(Value(records.at("tree/notes.txt"), "document"), "false");
    // The summary, and every file that was not converted listed on standard error.
    EXPECT_NE(r.err.find("21 files: 9 converted, 3 damaged, 8 refused, 1 failed"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("tree/notes.txt: not converted"), std::string::npos) << r.err;
}

TEST(Batch, ParallelRunsEqualASerialOneInEveryMode) {
    Scratch s;
    BuildTree(s);
    for (const char *mode : {"text", "html", "trace", "rtf", "odt"}) {
        SCOPED_TRACE(mode);
        const std::string m = mode;
        const Result first = Shell(s.path(), Quote(kMwp1) + " " + m + " -r tree -o serial-" + m +
                                                 " --report serial-" + m + ".jsonl");
        // A build without libzip (the 32-bit one) has no OpenDocument writer and says so.
        if (m == "odt" && first.status == 2 &&
            first.err.find("cannot write OpenDocument") != std::string::npos) {
            continue;
        }
        EXPECT_EQ(first.status, 1) << first.err;  // the tree's damaged files and dangling link
        Shell(s.path(), Quote(kMwp1) + " " + m + " -j 4 -r tree -o parallel-" + m +
                            " --report parallel-" + m + ".jsonl");
        std::string serial = WithoutSeconds(ReadFile(s / ("serial-" + m + ".jsonl")));
        std::string parallel = WithoutSeconds(ReadFile(s / ("parallel-" + m + ".jsonl")));
        // The output folders differ by name only.
        const std::string from = "\"parallel-" + m + "/", to = "\"serial-" + m + "/";
        for (size_t at; (at = parallel.find(from)) != std::string::npos;)
            parallel.replace(at, from.size(), to);
        EXPECT_EQ(parallel, serial);
        EXPECT_EQ(Shell(s.path(), "diff -r serial-" + m + " parallel-" + m).status, 0);
    }
    // The page carries the Mac file information, escaped, and never uses it for its name.
    const std::string page = ReadFile(s / "serial-html/mac/smith.bin.html");
    EXPECT_NE(page.find("<meta name=\"mac-name\" content=\"Smith: a/../letter\">"),
              std::string::npos);
    EXPECT_NE(page.find("<meta name=\"mac-created\" content=\"1970-01-01T01:00:00\">"),
              std::string::npos);
    EXPECT_NE(page.find("<title>smith.bin</title>"), std::string::npos);
    // The trace of a tree traces every non-empty file, documents or not.
    EXPECT_NE(ReadFile(s / "serial-trace/notes.txt.jsonl"), "");
}

TEST(Identify, SaysWhichWrapperAndJudgesTheDataFork) {
    Scratch s;
    BuildTree(s);
    const Result r =
        Shell(s.path(),
              Quote(kMwp1) +
                  " identify --json tree/mac/smith.hqx tree/mac/._plain tree/mac/smith.as");
    std::istringstream lines(r.out);
    std::string hqx, apple, single;
    std::getline(lines, hqx);
    std::getline(lines, apple);
    std::getline(lines, single);
    EXPECT_EQ(Value(hqx, "wrapper"), "BinHex");
    EXPECT_EQ(Value(hqx, "isMacWordPerfect1"), "true");
    EXPECT_NE(Value(hqx, "verdict").find("in a BinHex 4.0 wrapper"), std::string::npos) << hqx;
    EXPECT_EQ(Value(apple, "wrapper"), "AppleDouble");
    EXPECT_EQ(Value(apple, "isMacWordPerfect1"), "false");
    EXPECT_EQ(Value(apple, "otherFormat"), "AppleDouble header file");
    EXPECT_NE(Value(apple, "verdict").find("the companion data file tree/mac/plain"),
              std::string::npos)
        << apple;
    EXPECT_EQ(Value(single, "wrapper"), "AppleSingle");
    EXPECT_EQ(Value(single, "isMacWordPerfect1"), "true");
    EXPECT_EQ(r.status, 1);  // the AppleDouble header file is no document
}

TEST(Batch, ForceAndFollowLinksConvertWhatIsOtherwiseListed) {
    Scratch s;
    BuildTree(s);
    Shell(s.path(), Quote(kMwp1) + " text --force --follow-links -r tree -o out --report r.jsonl");
    const auto records = RecordsByPath(ReadFile(s / "r.jsonl"));
    EXPECT_EQ(Value(records.at("tree/notes.txt"), "status"), "converted");
    EXPECT_EQ(Value(records.at("tree/empty"), "status"), "converted");
    EXPECT_EQ(Value(records.at("tree/link-out"), "status"), "converted");
    EXPECT_EQ(ReadFile(s / "out/link-out.txt"), TextOf(s, Doc("From outside the tree.")));
    // An AppleDouble header file has nothing to convert, forced or not.
    EXPECT_EQ(Value(records.at("tree/mac/._plain"), "status"), "refused");
}

TEST(Batch, ListsOneALineOrNulSeparatedWithVanishedFiles) {
    Scratch s;
    BuildTree(s);
    s.Put("odd/new\nline", Doc("A name with a line end in it."));
    s.Put("odd/gone", Doc("Removed after listing."));
    const std::string lines = "tree/a/letter\r\n" + s.path() +
                              "/tree/b/letter\n./tree/a/letter\nodd/gone\n"
                              "../escape\n\n";
    WriteFile(s / "list.txt", Bytes(lines.begin(), lines.end()));
    const std::string nul = std::string("odd/new\nline") + '\0' + "odd/gone" + '\0';
    WriteFile(s / "list.nul", Bytes(nul.begin(), nul.end()));
    std::remove((s / "odd/gone").c_str());  // listed, then vanished before the run
    const Result r =
        Shell(s.path(), Quote(kMwp1) + " text --from-list list.txt -o out --report r.jsonl");
    EXPECT_EQ(r.status, 1) << r.err;
    const auto records = RecordsByPath(ReadFile(s / "r.jsonl"));
    EXPECT_EQ(Value(records.at("tree/a/letter"), "output"), "out/tree/a/letter.txt");
    // An absolute path keeps its whole path under the output folder.
    EXPECT_EQ(Value(records.at(s.path() + "/tree/b/letter"), "output"),
              "out" + s.path() + "/tree/b/letter.txt");
    EXPECT_EQ(Value(records.at("./tree/a/letter"), "status"), "refused");
    EXPECT_NE(Value(records.at("./tree/a/letter"), "why").find("listed twice"), std::string::npos);
    EXPECT_EQ(Value(records.at("odd/gone"), "status"), "failed");
    EXPECT_NE(Value(records.at("odd/gone"), "why").find("No such file"), std::string::npos);
    EXPECT_EQ(Value(records.at("../escape"), "status"), "failed");
    EXPECT_EQ(records.size(), 5u);

    const Result n = Shell(s.path(), "cat list.nul | " + Quote(kMwp1) +
                                         " text -0 --from-list - -o nul --report -");
    const auto nulRecords = RecordsByPath(n.out);
    ASSERT_EQ(nulRecords.size(), 2u) << n.out;
    EXPECT_EQ(Value(nulRecords.at("odd/new\nline"), "status"), "converted");
    EXPECT_EQ(Value(nulRecords.at("odd/gone"), "status"), "failed");
    EXPECT_NE(n.out.find("\"path\":\"odd/new\\nline\",\"size\""), std::string::npos) << n.out;
    EXPECT_EQ(ReadFile(s / "nul/odd/new\nline.txt"),
              TextOf(s, Doc("A name with a line end in it.")));
}

TEST(Batch, OutputNamesNeverMeetAndBadBatchesAreUsageErrors) {
    Scratch s;
    s.Put("t/x", Doc("x"));
    s.Put("t/x.txt/y", Doc("y"));
    s.Put("u/t/z", Doc("z"));
    s.Put("v/t/w", Doc("w"));
    const Result r = Shell(s.path(), Quote(kMwp1) + " text -r t -o out --report r.jsonl");
    const auto records = RecordsByPath(ReadFile(s / "r.jsonl"));
    EXPECT_EQ(Value(records.at("t/x.txt/y"), "output"), "out/x.txt/y.txt");
    EXPECT_EQ(Value(records.at("t/x"), "status"), "failed");
    EXPECT_NE(Value(records.at("t/x"), "why").find("would be a folder"), std::string::npos);
    // Several roots: a subfolder each, named after it; two of one name cannot share one.
    const Result two = Shell(s.path(), Quote(kMwp1) + " text -r t -r u -o both --report r2.jsonl");
    EXPECT_EQ(Value(RecordsByPath(ReadFile(s / "r2.jsonl")).at("u/t/z"), "output"),
              "both/u/t/z.txt");
    const struct {
        std::string args, says;
    } usage[] = {
        {"text -r u/t -r v/t -o o", "are both named t"},
        {"text -r t", "give -o FOLDER"},
        {"text -r t/x -o o", "not a folder"},
        {"text --from-list missing.txt -o o", "missing.txt"},
        {"text --report r.jsonl - -o o", "standard input"},
    };
    for (const auto &u : usage) {
        const Result bad = Shell(s.path(), Quote(kMwp1) + " " + u.args);
        EXPECT_EQ(bad.status, 2) << u.args;
        EXPECT_NE(bad.err.find(u.says), std::string::npos) << u.args << ": " << bad.err;
    }
    // The output folder and the report inside the walked folder are passed over.
    const Result inside = Shell(s.path(), Quote(kMwp1) + " text -r t -o t/out --report t/r.jsonl");
    EXPECT_EQ(RecordsByPath(ReadFile(s / "t/r.jsonl")).size(), 2u) << ReadFile(s / "t/r.jsonl");
    EXPECT_EQ(Shell(s.path(), Quote(kMwp1) + " text -r t -o t/out --report t/r.jsonl").status,
              inside.status);
    EXPECT_EQ(RecordsByPath(ReadFile(s / "t/r.jsonl")).size(), 2u) << ReadFile(s / "t/r.jsonl");
    // A tree of documents and non-documents only: the batch succeeds.
    s.Put("clean/a", Doc("a"));
    s.Put("clean/readme.txt", Bytes{'h', 'i', '\n'});
    EXPECT_EQ(Shell(s.path(), Quote(kMwp1) + " text -r clean -o c").status, 0);
}

// Nothing a batch writes goes over a file it reads: with the output folder the walked folder
// itself, the output of `a` is not written over an input `a.txt`; a report path that names an
// input is a usage error (a report of an earlier run there is passed over and written anew); an
// output is not written over the report.
TEST(Batch, NoOutputOrReportIsWrittenOverAnInput) {
    Scratch s;
    const Bytes a = Doc("Dear Sir.");
    const std::string notes = "Notes nobody else kept.\n";
    s.Put("t/a", a);
    s.Put("t/a.txt", Bytes(notes.begin(), notes.end()));
    const Result here = Shell(s.path(), Quote(kMwp1) + " text -r t -o t --report r.jsonl");
    EXPECT_EQ(here.status, 1) << here.err;
    EXPECT_EQ(ReadFile(s / "t/a.txt"), notes);
    const auto records = RecordsByPath(ReadFile(s / "r.jsonl"));
    ASSERT_EQ(records.count("t/a"), 1u);
    EXPECT_EQ(Value(records.at("t/a"), "status"), "failed");
    EXPECT_NE(Value(records.at("t/a"), "why").find("would be written over t/a.txt"),
              std::string::npos)
        << records.at("t/a");

    const Result overInput = Shell(s.path(), Quote(kMwp1) + " text -r t -o out --report t/a");
    EXPECT_EQ(overInput.status, 2);
    EXPECT_NE(overInput.err.find("would be written over the input t/a"), std::string::npos)
        << overInput.err;
    EXPECT_EQ(ReadFile(s / "t/a"), std::string(a.begin(), a.end()));
    const Result listed = Shell(s.path(), "printf 't/a\\n' > list && " + Quote(kMwp1) +
                                              " text --from-list list -o out --report t/a");
    EXPECT_EQ(listed.status, 2) << listed.err;
    EXPECT_EQ(ReadFile(s / "t/a"), std::string(a.begin(), a.end()));

    s.Put("u/b", a);
    const Result overReport = Shell(s.path(), Quote(kMwp1) + " text -r u -o o --report o/b.txt");
    EXPECT_EQ(overReport.status, 1);
    const auto reported = RecordsByPath(ReadFile(s / "o/b.txt"));
    ASSERT_EQ(reported.count("u/b"), 1u) << ReadFile(s / "o/b.txt");
    EXPECT_NE(Value(reported.at("u/b"), "why").find("over the report"), std::string::npos);
}

}  // namespace
