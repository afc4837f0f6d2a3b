// The mwp1 command on the samples and on bad input: golden traces, the text, exit codes and
// messages, standard input, output files and folders, parallel runs.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/run_program.h"
#include "testkit/document_builder.h"
#include "testkit/files.h"
#include "testkit/scratch_folder.h"

namespace {

using mwp1::test::Bytes;
using mwp1::test::DocumentBuilder;
using mwp1::test::ReadFile;
using mwp1::test::WriteFile;

// These folder paths come from the build as macros, and the tests add "/" and a file name
// themselves, so the tests do not depend on the folder they are started from.
const std::string kSamples = MWP1_SAMPLES_DIR;
const std::string kGolden = MWP1_GOLDEN_DIR;

// Built from the iterator pair, so zero bytes in a document are kept; building from a C string
// would stop at the first one.
std::string AsString(const Bytes &b) { return std::string(b.begin(), b.end()); }

using Result = mwp1::test::ProgramResult;
using mwp1::test::RunOnTerminal;
using mwp1::test::RunProgram;
using mwp1::test::TerminalRun;

// The other tests reach the command through this helper, except where they need a shell or a
// terminal. The result carries the exit status, standard output and standard error apart, so each
// can be checked alone. Entries in env have the form NAME=value.
Result Mwp1(const std::vector<std::string> &args, const std::string &input = "",
            const std::vector<std::string> &env = {}) {
    return RunProgram(MWP1_EXE, args, input, env);
}

// A scratch folder for one test, removed at the end; the test fails when it cannot be made.
class Scratch : public mwp1::test::ScratchFolder {
public:
    Scratch() : ScratchFolder("e2e") {}
};

// An empty needle is found in any string, so a table row that means to check something has to give
// some text here.
bool Contains(const std::string &haystack, const std::string &needle) {
    return haystack.find(needle) != std::string::npos;
}

// ---- Golden traces ----

// The goldens were read through by eye once (every call against the sample's recipe) and are
// fixed since: a change in them is a change in what the filter reports or how the host writes
// it. Remake one with: build/cli/mwp1 trace samples/NAME.wp > tests/cli/golden/NAME.jsonl
TEST(Golden, TracesOfTheSamplesMatchWhateverTheReadBufferOrSeekPath) {
    // The empty set is the plain run. With two samples and four sets the test makes eight runs,
    // and each must give the same bytes as the golden, since neither the buffer size nor the kind
    // of seek may show in the trace.
    const std::vector<std::vector<std::string>> optionSets = {
        {}, {"--file-ops-32"}, {"--buffer-kb", "1"}, {"--buffer-kb", "64", "--file-ops-32"}};
    for (const char *name : {"letter", "macbinary"}) {
        const std::string golden = ReadFile(kGolden + "/" + name + ".jsonl");
        // Without this stop, an empty golden would match a run that printed nothing.
        ASSERT_FALSE(golden.empty()) << name;
        for (const std::vector<std::string> &options : optionSets) {
            // The arguments are put together in the order subcommand, options, file, for example:
            // trace --buffer-kb 1 letter.wp.
            std::vector<std::string> args = {"trace"};
            args.insert(args.end(), options.begin(), options.end());
            args.push_back(kSamples + "/" + name + ".wp");
            const Result r = Mwp1(args);
            ASSERT_EQ(r.status, 0) << r.err;
            // The count is of words, not of options, and the four sets have 0, 1, 2 and 3 of them,
            // so the number in the message tells which set failed.
            EXPECT_EQ(r.out, golden) << name << " with " << options.size() << " options";
        }
    }
}

TEST(Golden, TheCommittedSamplesAreWhatTheirRecipeWrites) {
    Scratch dir;
    // The sample maker takes the target folder as its one argument. It writes into the scratch
    // folder, so the committed samples are compared and not overwritten.
    const Result r = RunProgram(MWP1_MAKE_SAMPLES, {dir.path()});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char *name : {"letter.wp", "macbinary.wp", "picture.wp"}) {
        // A byte comparison: a change in the document builder or in a recipe that alters a sample
        // shows up here, before the goldens and texts based on it are blamed.
        EXPECT_EQ(ReadFile(dir / name), ReadFile(kSamples + "/" + name))
            << name << ": run scripts/make-samples.sh and commit the result";
    }
}

// ---- Text ----

TEST(Text, TheLetterKeepsItsCharactersParagraphsAndNotes) {
    const Result r = Mwp1({"text", kSamples + "/letter.wp"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string &t = r.out;
    // Mac Roman through 0xE1, mapped to Unicode.
    for (const char *s : {"Dear Mrs Fran\xC3\xA7ois,", "caf\xC3\xA9",
                          "\xE2\x82\xAC"
                          "12",
                          "\xE2\x80\x9Charbour view\xE2\x80\x9D", "Ann Lee \xE2\x80\xA2 12",
                          "footer \xE2\x80\x94 confidential", "\xC2\xA9 1988, \xC2\xAE all"}) {
        // The needles are UTF-8 spelled in hex escapes. The euro sign and "12" are two literals
        // because a hex escape takes in every hex digit that follows, so \xAC12 would be read as
        // one oversized character.
        EXPECT_TRUE(Contains(t, s)) << s;
    }
    // Footnote markers where the notes stand, counting footnotes only; headers and footers
    // leave no marker. After the body, every sub-document in order, labelled by kind.
    EXPECT_EQ(t.rfind("14 March 1988\n", 0), 0u);
    // The marker stands directly after the word it belongs to, with no space before it, and the
    // sentence goes on behind it.
    EXPECT_TRUE(Contains(t, "price list[1] shows"));
    EXPECT_TRUE(Contains(t, "view\xE2\x80\x9D[2] is as good"));
    // The blank line before the first header marks where the body ends. Searches that start from
    // this offset cannot be satisfied by the same words in the body.
    const size_t notes = t.find("\n\nHeader A, every page: Ann Lee");
    ASSERT_NE(notes, std::string::npos);
    // The order matters here, not only the presence: the footer comes before the first footnote,
    // and the footnotes follow by number.
    EXPECT_LT(t.find("Footer A, every page: Page footer", notes), t.find("[1] Footnote: The 1987"));
    EXPECT_LT(t.find("[1] Footnote:", notes), t.find("[2] Footnote: Quoted from the Harbour"));
    // Paragraphs, tabs, hard space, hyphens, hard page.
    EXPECT_TRUE(Contains(t, "\nSingle\tQuay\t1\t12.50\t1\n"));
    // The hard space comes out as U+00A0 (bytes C2 A0). The hard page comes out as a form feed,
    // after the newline that ends the paragraph before it.
    EXPECT_TRUE(Contains(t, "Yours\xC2\xA0sincerely, with a well-known remark.\n\fAnn Lee\n"));
    // These words carry attributes in the document, as the HTML test shows with its b, i and u
    // tags; in plain text the attributes leave no trace between them.
    EXPECT_TRUE(Contains(t, "Styles: bold, italic, underlined"));
}

TEST(Text, TheMacBinarySampleStartsAtItsDataFork) {
    const Result r = Mwp1({"text", kSamples + "/macbinary.wp"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The whole output is compared, so a single byte from the MacBinary header in front or from
    // the resource fork behind would fail the test.
    EXPECT_EQ(r.out, "A short note kept with its resource fork.\n"
                     "Second paragraph, \xE2\x80\x98quoted\xE2\x80\x99.\n");
}

TEST(Text, StandardInputStopAtBreaksAnd32BitSeeksGiveTheSameText) {
    for (const char *name : {"letter.wp", "macbinary.wp"}) {
        const std::string path = kSamples + "/" + name;
        // The run on the named file is the reference. The four other ways of reading the same
        // bytes are held against it, so this test needs no expected text of its own.
        const Result plain = Mwp1({"text", path});
        ASSERT_EQ(plain.status, 0);
        // Both standard input cases matter: "-" is the command's own name for it, while /dev/stdin
        // is opened like a file yet leads to a pipe, which cannot seek. The last run pairs the
        // smallest buffer used here with 32-bit seeks, so that the data is fetched in many small
        // pieces.
        const std::vector<Result> others = {
            Mwp1({"text", "-"}, ReadFile(path)),
            RunProgram("/bin/sh", {"-c", "cat " + path + " | " + MWP1_EXE +
                                             " text /dev/stdin"}),  // a pipe by name
            Mwp1({"text", "--stop-at-breaks", path}),
            Mwp1({"text", "--file-ops-32", "--buffer-kb", "1", path}),
        };
        for (const Result &o : others) {
            EXPECT_EQ(o.status, 0) << o.err;
            EXPECT_EQ(o.out, plain.out) << name;
        }
    }
}

// ---- HTML ----

// The page itself is checked in a browser by the HTML tests; here, that the command delivers
// the document's things into it, and the same way when stopped and resumed.
TEST(Html, TheLetterPageCarriesCharactersAttributesAndLinkedNotes) {
    const std::string letter = kSamples + "/letter.wp";
    const Result r = Mwp1({"html", letter});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string &h = r.out;
    // Searching backwards from position 0 can only match at the very start, so 0 means that the
    // page begins with this text; anything else gives npos. The same test for a prefix is used
    // throughout these tests.
    EXPECT_EQ(h.rfind("<!DOCTYPE html>", 0), 0u);
    // The title is the file name without its folder.
    EXPECT_TRUE(Contains(h, "<title>letter.wp</title>"));
    for (const char *s : {"Fran\xC3\xA7ois",
                          "caf\xC3\xA9",
                          "\xE2\x82\xAC"
                          "12",
                          "\xE2\x80\x9Charbour view\xE2\x80\x9D",
                          "&shy;",
                          "&nbsp;",
                          "<b>bold",
                          "<i>italic",
                          "<u>underlined",
                          "<u class=\"double\">double",
                          "<u class=\"word\">word",
                          "<s>struck out",
                          "<sup>2",
                          "<sub>2",
                          "class=\"outline\"",
                          "class=\"shadow\"",
                          "id=\"page-2\"",
                          "Zapf Dingbats",
                          "<header class=\"page-header\">",
                          "<footer class=\"page-footer\">",
                          "<aside class=\"footnotes\""}) {
        // A needle such as "<b>bold" ties the opening tag to the word right after it, and leaves
        // open where the closing tag comes.
        EXPECT_TRUE(Contains(h, s)) << s;
    }
    // The two footnotes are sub-documents 3 and 4 (after the header and the footer).
    for (int n = 3; n <= 4; ++n) {
        // For n = 3 the marker in the body links to #note-3 and has the id ref-3, and the note
        // links back to #ref-3. The ids count all sub-documents, so they differ from the numbers 1
        // and 2 that the text output shows for the same footnotes.
        const std::string i = std::to_string(n);
        EXPECT_TRUE(Contains(h, "href=\"#note-" + i + "\" id=\"ref-" + i + "\"")) << n;
        EXPECT_TRUE(Contains(h, "href=\"#ref-" + i + "\"")) << n;
    }
    EXPECT_EQ(Mwp1({"html", "--stop-at-breaks", letter}).out, h);
}

// ---- Errors ----

TEST(Errors, BadInputNamesTheFileAndExitsOne) {
    Scratch dir;
    WriteFile(dir / "empty.wp", "");
    WriteFile(dir / "notes.txt", "Shopping list\n\nEggs, flour and milk.\nCall the garage.\n");
    DocumentBuilder damaged;
    // This puts the bad code at offset 23: 10 bytes for the font and size codes, 1 for 0x9D, 10
    // for "Kept text.", 1 for 0x9C and 1 for the paragraph end. Any change to this line moves the
    // offset that the expected message names.
    damaged.Font(3).CharSize(12).Byte(0x9D).Text("Kept text.").Byte(0x9C).Paragraph();
    // The code opens with 0xFB and has to close with the same byte; the fourth byte is 0x00
    // instead. What follows it must not reach the output.
    damaged.Raw({0xFB, 0, 2, 0x00}).Text("Never reached.").Paragraph();
    WriteFile(dir / "damaged.wp", AsString(damaged.Build()));
    // inErrors may stand anywhere in standard error. inOutput is the start of standard output, and
    // when it is empty the output has to be empty too.
    struct Case {
        std::vector<std::string> args;
        std::string inErrors;
        std::string inOutput;
    };
    // In these rows "/" binds tighter than "+", so the path is joined first and the message text
    // is added to the finished path. The damaged file is run with --force, and its row is the one
    // that expects output besides the error.
    const std::vector<Case> cases = {
        {{"text", "/nonexistent/a.wp"}, "mwp1: /nonexistent/a.wp: No such file", ""},
        {{"text", dir.path()}, dir.path() + ": is a directory", ""},
        {{"text", dir / "empty.wp"}, dir / "empty.wp" + ": file is empty", ""},
        {{"trace", dir / "empty.wp"}, "file is empty", ""},
        {{"text", dir / "notes.txt"},
         dir / "notes.txt" + ": not a Mac WordPerfect 1.0 document",
         ""},
        {{"text", "--force", dir / "damaged.wp"},
         dir / "damaged.wp" +
             ": damaged: code 0xFB (paragraph alignment) at offset 23 closes with 0x00, not 0xFB",
         "Kept text.\n"},
    };
    for (const Case &c : cases) {
        const Result r = Mwp1(c.args);
        EXPECT_EQ(r.status, 1) << c.args.back() << "\n" << r.err;
        EXPECT_TRUE(Contains(r.err, c.inErrors)) << r.err;
        // Just the start is compared, because a mark about the damage follows the kept text. If
        // the output is shorter than expected, substr gives what there is and the comparison
        // fails.
        EXPECT_EQ(r.out.substr(0, c.inOutput.size()), c.inOutput);
        // The comparison above passes for any output when nothing is expected, so silence has to
        // be checked separately.
        if (c.inOutput.empty()) {
            EXPECT_EQ(r.out, "");
        }
    }
    // --force converts what the bid rejects.
    const Result forced = Mwp1({"text", "--force", dir / "notes.txt"});
    // The same notes.txt that was refused with status 1 in the table now converts with status 0.
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_TRUE(Contains(forced.out, "Eggs, flour and milk."));
}

// A document cut inside a footnote: every output keeps the text before it, marks the damage,
// and the command says where and what and exits 1, stopped at breaks or not.
TEST(Errors, ACutDocumentIsNeverSilent) {
    Scratch dir;
    const std::string letter = ReadFile(kSamples + "/letter.wp");
    // The length 4 is needed because of the zero bytes: without it the string would end after 0xE2
    // and the search would stop at the first such byte, whatever follows.
    const size_t footnote = letter.find(std::string("\xE2\x00\x00\x00", 4));  // the first footnote
    ASSERT_NE(footnote, std::string::npos);
    // Keeps 20 bytes counted from the footnote's first byte, so the file ends inside it. Were the
    // footnote at offset 500, the file would have 520 bytes, and the message would still name 500,
    // where the footnote starts, not where the data ends.
    WriteFile(dir / "cut.wp", letter.substr(0, footnote + 20));
    // The text breaks off after "its length" because the message goes on with details that this
    // test leaves open.
    const std::string reason =
        "the data ends inside the footnote at offset " + std::to_string(footnote) + ": its length";
    struct Case {
        std::vector<std::string> args;
        std::string mark;
    };
    // The same reason has to appear in each format's own dress: a bracketed line in text, a
    // paragraph of class damaged in HTML, and a JSON object with the offset as a number in the
    // trace.
    const std::vector<Case> cases = {
        {{"text"}, "\n[The document is damaged here: " + reason},
        {{"text", "--stop-at-breaks"}, "\n[The document is damaged here: " + reason},
        {{"html"}, "<p class=\"damaged\" role=\"note\">The document is damaged here: " + reason},
        {{"trace"},
         "{\"damaged\":{\"offset\":" + std::to_string(footnote) + ",\"reason\":\"" + reason},
    };
    for (const Case &c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back(dir / "cut.wp");
        const Result r = Mwp1(args);
        EXPECT_EQ(r.status, 1) << c.args[0];
        // The reason goes to standard error as well as into the output, so it is seen even when
        // the output is sent to a file.
        EXPECT_TRUE(Contains(r.err, "mwp1: " + (dir / "cut.wp") + ": damaged: " + reason)) << r.err;
        EXPECT_TRUE(Contains(r.out, c.mark)) << c.args[0] << "\n" << r.out.substr(0, 3000);
        // The trace is made of JSON lines that record calls, so the plain sentence is looked for
        // in the text and HTML outputs alone.
        if (c.args[0] != "trace") {
            EXPECT_TRUE(Contains(r.out, "Thank you for your letter about the caf"));
        }
    }
}

TEST(Errors, BadUsageExitsTwoAndNamesTheFault) {
    const std::string letter = kSamples + "/letter.wp";
    struct Case {
        std::vector<std::string> args;
        std::string inErrors;
    };
    // The rows cover what is refused before any conversion. -o and --jobs belong to the converting
    // subcommands, so they fail before the subcommand or with identify. --filter is taken on
    // either side of the subcommand, and with a space or "=", so its three rows must all get as
    // far as naming the filter file.
    const std::vector<Case> cases = {
        {{}, "A subcommand is required"},
        {{"text"}, "FILE is required"},
        {{"frobnicate", letter}, "unknown subcommand frobnicate\n"},
        {{"txt", letter}, "unknown subcommand txt (did you mean text?)"},
        {{"identfy", letter}, "(did you mean identify?)"},
        {{"--bogus"}, "unknown option --bogus"},
        {{"-V", "text", letter}, "unknown option -V"},
        {{"-o", "x", "text", letter}, "unknown option -o"},
        {{"text", "--no-such-option", letter}, "--no-such-option"},
        {{"identify", "-o", "x", letter}, "-o"},  // identify writes no files
        {{"identify", "--jobs", "2", letter}, "--jobs"},
        {{"text", "-j", "0", letter}, "-j"},
        {{"text", "--buffer-kb", "0", letter}, "--buffer-kb"},
        {{"html", letter, letter}, "give -o FOLDER/"},
        {{"text", "-", "-"}, "standard input (-) can be given once"},
        {{"text", "--allow-special", "-r", kSamples, "-o", "/nonexistent/out"},
         "--allow-special is for single runs"},
        {{"--filter", "/nonexistent/f.so", "text", letter}, "/nonexistent/f.so"},
        {{"text", "--filter", "/nonexistent/f.so", letter}, "/nonexistent/f.so"},
        {{"text", letter, "--filter=/nonexistent/f.so"}, "/nonexistent/f.so"},
    };
    for (const Case &c : cases) {
        const Result r = Mwp1(c.args);
        std::string line;
        // Joins the arguments into one line, so that a failure message shows which command of the
        // table went wrong.
        for (const std::string &a : c.args) line += a + " ";
        EXPECT_EQ(r.status, 2) << line << "\n" << r.err;
        EXPECT_EQ(r.err.rfind("mwp1: ", 0), 0u) << line << "\n" << r.err;
        EXPECT_TRUE(Contains(r.err, c.inErrors)) << line << "\n" << r.err;
        // A usage error leaves standard output empty, so a pipe behind the command receives
        // nothing it could take for a document.
        EXPECT_EQ(r.out, "") << line;
    }
    // The filter can also be named by the environment. A missing file given this way ends with
    // status 2 as well, which also proves that the variable is read.
    const Result env = Mwp1({"text", letter}, "", {"MWP1_FILTER=/nonexistent/f.so"});
    EXPECT_EQ(env.status, 2);
    EXPECT_TRUE(Contains(env.err, "/nonexistent/f.so")) << env.err;
}

TEST(Errors, AFileOf2GiBIsRefusedBeforeConversion) {
    Scratch dir;
    const std::string big = dir / "big.wp";
    const int fd = open(big.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // 1 << 31 is 2147483648, one more than the largest signed 32-bit offset. The shift is done in
    // off_t because it would not fit a 32-bit int. Setting the length writes no data, so on a file
    // system with sparse files it takes up almost no space.
    const bool sparse = ftruncate(fd, off_t{1} << 31) == 0;
    // Closed before the skip below, so the descriptor is released on both paths.
    close(fd);
    if (!sparse) GTEST_SKIP() << "this file system cannot make a sparse 2 GiB file";
    // With --force the format check cannot be what turns the file away, so the refusal has to come
    // from its size.
    const Result r = Mwp1({"text", "--force", big});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.err, big + ": too large for this format: 2147483648 bytes")) << r.err;
}

TEST(Usage, HelpAndVersion) {
    const Result help = Mwp1({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char *s :
         {"text", "html", "trace", "identify", "--filter", "MWP1_FILTER", "Exit status"}) {
        EXPECT_TRUE(Contains(help.out, s)) << s;
    }
    const Result version = Mwp1({"--version"});
    EXPECT_EQ(version.status, 0);
    // The check ends at the space after the name, so a new version number does not break it.
    EXPECT_EQ(version.out.rfind("mwp1 ", 0), 0u) << version.out;
}

// Each subcommand's help tells of that subcommand alone, and every one shows --filter.
TEST(Usage, EachSubcommandsHelpDescribesWhatItDoes) {
    // Words in absent are as much a part of the test as those in present: they are options or
    // remarks of other subcommands, which would mislead a reader of this help.
    struct Case {
        std::string subcommand;
        std::vector<std::string> present, absent;
    };
    // The "==> FILE" heading is expected where several outputs can share standard output, as for
    // text and trace. It must be missing for html, rtf and odt, where several inputs need a
    // folder.
    const std::vector<Case> cases = {
        {"text",
         {"--output", "--jobs", "--force", "--stop-at-breaks", "letter.txt", "==> FILE"},
         {"--json"}},
        {"html", {"--output", "--jobs", "--force", "letter.html"}, {"--json", "==> FILE"}},
        {"trace", {"--output", "--force", "letter.jsonl", "==> FILE"}, {"--json"}},
        {"rtf", {"--output", "--jobs", "--force", "letter.rtf"}, {"--json", "==> FILE"}},
        {"odt", {"--output", "--jobs", "--force", "letter.odt"}, {"--json", "==> FILE"}},
        {"identify",
         {"--json", "\"error\"", "is a Mac WordPerfect 1.0 document"},
         {"--output", "--jobs", "converted", "damaged", "MWP1_FILTER"}},
        {"unlock",
         {"--output", "--password", "the password is known"},
         {"--jobs", "--json", "--force", "==> FILE"}},
    };
    for (const Case &c : cases) {
        // No file is given, which would otherwise be a usage error with status 2; --help has to
        // win over that check.
        const Result r = Mwp1({c.subcommand, "--help"});
        EXPECT_EQ(r.status, 0) << c.subcommand;
        EXPECT_TRUE(Contains(r.out, "--filter")) << c.subcommand;
        EXPECT_TRUE(Contains(r.out, "Exit status")) << c.subcommand;
        for (const std::string &s : c.present) {
            EXPECT_TRUE(Contains(r.out, s)) << c.subcommand << ": " << s;
        }
        for (const std::string &s : c.absent) {
            EXPECT_FALSE(Contains(r.out, s)) << c.subcommand << ": " << s;
        }
    }
}

// ---- identify ----

TEST(Identify, ExitsZeroOnlyWhenEveryFileIsADocumentAndGivesOneJsonObjectEach) {
    Scratch dir;
    WriteFile(dir / "notes.txt", "Dear Sam,\n\nThe boat leaves at nine.\n");
    const std::string letter = kSamples + "/letter.wp", binary = kSamples + "/macbinary.wp";
    const Result good = Mwp1({"identify", letter, binary});
    EXPECT_EQ(good.status, 0) << good.err;
    // The line starts with the path exactly as it was given, folder included.
    EXPECT_EQ(good.out.rfind(letter + ": Mac WordPerfect 1.0 document", 0), 0u) << good.out;
    EXPECT_TRUE(Contains(good.out, binary + ": Mac WordPerfect 1.0 document")) << good.out;

    // One file that is no document is enough for status 1, though the letter beside it is
    // recognised.
    const Result mixed = Mwp1({"identify", "--json", letter, dir / "notes.txt"});
    EXPECT_EQ(mixed.status, 1);
    std::istringstream lines(mixed.out);
    std::vector<std::string> objects;
    // One object per line is assumed, so an object spread over two lines, or a stray message on
    // standard output, changes the count checked next.
    for (std::string line; std::getline(lines, line);) objects.push_back(line);
    ASSERT_EQ(objects.size(), 2u) << mixed.out;
    // The comma after true is part of the needle: further fields follow for a file that is
    // recognised.
    EXPECT_EQ(objects[0].rfind("{\"file\":\"" + letter + "\",\"isMacWordPerfect1\":true,", 0), 0u)
        << objects[0];
    EXPECT_TRUE(Contains(objects[1], "\"isMacWordPerfect1\":false")) << objects[1];
    // The quote after the bracket shows that the list holds at least one reason.
    EXPECT_TRUE(Contains(objects[1], "\"reasons\":[\"")) << objects[1];

    // A file that cannot be opened gives the same status as one that is no document; the message
    // on standard error tells the two apart.
    const Result missing = Mwp1({"identify", "/nonexistent/a.wp"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(Contains(missing.err, "/nonexistent/a.wp: No such file")) << missing.err;
}

// Every input gives one object, in order, those that cannot be read too; names that are not
// UTF-8 keep the output valid UTF-8 (each such byte as \udcXX).
TEST(Identify, JsonHasAnObjectForEveryInputErrorsAndOddNamesIncluded) {
    Scratch dir;
    const std::string letter = kSamples + "/letter.wp";
    // 0x8E alone is a continuation byte and so not valid UTF-8. The quotes in the name are there
    // to be escaped in the JSON, and the space after \x8e ends the hex escape.
    const std::string macName = dir / "Caf\x8e \"q\".wp";  // Mac Roman, not UTF-8
    WriteFile(macName, ReadFile(letter));
    // The four inputs are a missing file, a folder, a document with an odd name and standard
    // input. The objects are checked by position below, so the order here must stay the same as
    // there.
    const Result r = Mwp1({"identify", "--json", "/nonexistent/a.wp", dir.path(), macName, "-"},
                          "plain words, no document");
    EXPECT_EQ(r.status, 1);
    std::istringstream lines(r.out);
    std::vector<std::string> objects;
    for (std::string line; std::getline(lines, line);) objects.push_back(line);
    ASSERT_EQ(objects.size(), 4u) << r.out;
    EXPECT_EQ(objects[0],
              "{\"file\":\"/nonexistent/a.wp\",\"error\":\"No such file or directory\"}");
    EXPECT_EQ(objects[1], "{\"file\":\"" + dir.path() + "\",\"error\":\"is a directory\"}");
    EXPECT_EQ(objects[2].rfind("{\"file\":\"" + dir.path() +
                                   "/Caf\\udc8e \\\"q\\\".wp\","
                                   "\"isMacWordPerfect1\":true,",
                               0),
              0u)
        << objects[2];
    // Standard input could be read, so it gets a verdict and no error field, under the name
    // <stdin>.
    EXPECT_TRUE(Contains(objects[3], "\"file\":\"<stdin>\",\"isMacWordPerfect1\":false"))
        << objects[3];
    // The loop variable is unsigned because a plain char may be signed; a byte like 0x8E would
    // then be negative and pass as less than 0x80.
    for (unsigned char c : r.out) EXPECT_LT(c, 0x80) << "every byte here is ASCII";
}

// ---- Many files ----

TEST(ManyFiles, ParallelRunsEqualSerialOnesAndKeepTheNames) {
    Scratch dir;
    const std::string letter = ReadFile(kSamples + "/letter.wp");
    const std::string note = ReadFile(kSamples + "/macbinary.wp");
    mkdir((dir / "in").c_str(), 0700);
    std::vector<std::string> inputs;
    for (int i = 0; i < 12; ++i) {
        inputs.push_back(dir / ("in/doc" + std::to_string(i) + ".wp"));
        // Numbers 0, 3, 6 and 9 get the short note and the other eight the letter. The mixture
        // makes it likely that parallel jobs finish out of order, and makes a swapped output
        // visible.
        WriteFile(inputs.back(), i % 3 ? letter : note);
    }
    for (const char *mode : {"text", "trace"}) {
        // The final "/" makes the target a folder, which the command creates. Serial and parallel
        // runs get folders of their own, so neither can pass on the other's files.
        std::vector<std::string> serial = {mode, "-o", dir / (std::string(mode) + "-serial/")};
        std::vector<std::string> parallel = {mode, "-j", "4", "-o",
                                             dir / (std::string(mode) + "-parallel/")};
        serial.insert(serial.end(), inputs.begin(), inputs.end());
        parallel.insert(parallel.end(), inputs.begin(), inputs.end());
        ASSERT_EQ(Mwp1(serial).status, 0);
        ASSERT_EQ(Mwp1(parallel).status, 0);
        // Converted to std::string first, because comparing two char pointers would compare
        // addresses and not the text.
        const std::string ext = std::string(mode) == "text" ? ".txt" : ".jsonl";
        for (int i = 0; i < 12; ++i) {
            const std::string name = "/doc" + std::to_string(i) + ".wp" + ext;
            const std::string a = ReadFile(dir / (std::string(mode) + "-serial") + name);
            // Two empty files would be equal, so each serial output is first checked to hold
            // something.
            EXPECT_FALSE(a.empty()) << name;
            EXPECT_EQ(a, ReadFile(dir / (std::string(mode) + "-parallel") + name)) << name;
        }
        // To standard output: every document after its name, in the order given.
        std::vector<std::string> toStdout = {mode, "-j", "4"}, toStdoutSerial = {mode};
        // The same inputs now share one stream, so a parallel run has to hold back a finished
        // document until those before it are out.
        toStdout.insert(toStdout.end(), inputs.begin(), inputs.end());
        toStdoutSerial.insert(toStdoutSerial.end(), inputs.begin(), inputs.end());
        const Result p = Mwp1(toStdout), s = Mwp1(toStdoutSerial);
        EXPECT_EQ(p.status, 0);
        EXPECT_EQ(p.err, "") << "no progress line when standard error is not a terminal";
        EXPECT_EQ(p.out, s.out);
        // Each document is announced by a line such as "==> NAME <==". Comparing the first and the
        // last shows the order that equality with the serial run alone would not prove.
        EXPECT_LT(p.out.find("==> " + inputs[0] + " <=="),
                  p.out.find("==> " + inputs[11] + " <=="));
    }
}

TEST(ManyFiles, ShowsProgressOnATerminal) {
    Scratch dir;
    const std::string out = dir / "out/", letter = kSamples + "/letter.wp",
                      binary = kSamples + "/macbinary.wp";
    TerminalRun onlyErrors;
    // What the terminal shows is collected in the result's out field, so with standard output sent
    // away that field holds just the progress lines.
    onlyErrors.outputToNull = true;  // only standard error stays on the terminal
    const Result r = RunOnTerminal(MWP1_EXE, {"text", "-o", out, letter, binary}, onlyErrors);
    const std::string &seen = r.out;
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(Contains(seen, "[1/2] " + letter)) << seen;
    EXPECT_TRUE(Contains(seen, "[2/2] " + binary)) << seen;
}

TEST(ManyFiles, OneBadFileFailsTheRunButNotTheOthers) {
    Scratch dir;
    // The missing file stands between two good ones, so the run has to carry on past it for the
    // last output to appear.
    const Result r = Mwp1({"text", "-j", "2", "-o", dir / "out/", kSamples + "/letter.wp",
                           "/nonexistent/x.wp", kSamples + "/macbinary.wp"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.err, "/nonexistent/x.wp:")) << r.err;
    EXPECT_FALSE(ReadFile(dir / "out/letter.wp.txt").empty());
    EXPECT_FALSE(ReadFile(dir / "out/macbinary.wp.txt").empty());
    struct stat st;
    // stat fails when the name does not exist, so a nonzero result here means that nothing was
    // left behind, neither the output nor, below, its .part file.
    EXPECT_NE(stat((dir / "out/x.wp.txt").c_str(), &st), 0) << "no output for a file not read";
    EXPECT_NE(stat((dir / "out/x.wp.txt.part").c_str(), &st), 0);
}

TEST(ManyFiles, OutputToAFileOrIntoAnExistingFolder) {
    Scratch dir;
    const std::string letter = kSamples + "/letter.wp";
    const std::string expected = Mwp1({"text", letter}).out;
    ASSERT_EQ(Mwp1({"text", "-o", dir / "mine.txt", letter}).status, 0);
    EXPECT_EQ(ReadFile(dir / "mine.txt"), expected);
    // A single input put into a folder has its extension replaced: letter.wp becomes letter.txt,
    // not letter.wp.txt.
    ASSERT_EQ(Mwp1({"text", "-o", dir.path(), letter}).status, 0);
    EXPECT_EQ(ReadFile(dir / "letter.txt"), expected);
    // Standard input has no file name, so its output in a folder is called stdin.txt.
    ASSERT_EQ(Mwp1({"text", "-o", dir.path(), "-"}, ReadFile(letter)).status, 0);
    EXPECT_EQ(ReadFile(dir / "stdin.txt"), expected);
    // A target that is no regular file (a named pipe, a link to standard output like
    // /dev/stdout, a device like /dev/null) is written to, not replaced by a file.
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    // /proc/self means the process that opens it, so a write through this link ends up in the
    // standard output of the command itself.
    ASSERT_EQ(symlink("/proc/self/fd/1", (dir / "stdout").c_str()), 0);
    // Opening a named pipe for writing waits for a reader, so cat has to be running in the
    // background first. The timeout ends it if nobody writes, and the final wait lets it finish
    // from-pipe before the test reads that file. The two commands are chained with &&, so a
    // failure of either becomes the status.
    const Result special =
        RunProgram("/bin/sh", {"-c", "cd '" + dir.path() +
                                         "' && { timeout 20 cat pipe > from-pipe & } && '" MWP1_EXE
                                         "' text -o pipe '" +
                                         letter + "' && '" MWP1_EXE "' text -o stdout '" + letter +
                                         "' && wait"});
    EXPECT_EQ(special.status, 0) << special.err;
    // The first command's text went into the pipe, so the shell's output holds the second
    // command's text and nothing more.
    EXPECT_EQ(special.out, expected);
    EXPECT_EQ(ReadFile(dir / "from-pipe"), expected);
    struct stat link;
    // lstat looks at the entry itself; stat would follow the link and report on its target.
    EXPECT_TRUE(lstat((dir / "pipe").c_str(), &link) == 0 && S_ISFIFO(link.st_mode))
        << "the pipe is gone";
    EXPECT_TRUE(lstat((dir / "stdout").c_str(), &link) == 0 && S_ISLNK(link.st_mode))
        << "the link is gone";
    // -o - is standard output, as - is for --report; no file named "-" is made.
    const Result dash =
        RunProgram("/bin/sh", {"-c", "cd '" + dir.path() + "' && exec '" MWP1_EXE "' text -o - '" +
                                         letter + "'"});
    // The command ran inside the scratch folder, so a file wrongly named "-" would have landed
    // where the check below looks for it.
    EXPECT_EQ(dash.status, 0) << dash.err;
    EXPECT_EQ(dash.out, expected);
    struct stat st;
    EXPECT_NE(stat((dir / "-").c_str(), &st), 0) << "a file named -";
    // A damaged document keeps, in its output file, what came before the damage.
    DocumentBuilder damaged;
    // No font or size codes this time, so the bad code follows the 10 letters and the 1-byte
    // paragraph end, at offset 11 as the expected mark says.
    damaged.Text("Kept text.").Paragraph().Raw({0xFB, 0, 2, 0x00}).Text("Never reached.");
    WriteFile(dir / "damaged.wp", AsString(damaged.Build()));
    // Status 1 reports the damage, yet the output file is kept and ends with the mark.
    EXPECT_EQ(Mwp1({"text", "--force", "-o", dir / "damaged.txt", dir / "damaged.wp"}).status, 1);
    EXPECT_EQ(ReadFile(dir / "damaged.txt"),
              "Kept text.\n[The document is damaged here: code 0xFB (paragraph alignment) at "
              "offset 11 closes with 0x00, not 0xFB. The text before this point is complete.]\n");
    // Writing over the input, or two inputs with one name, is refused before any work.
    const std::string original = ReadFile(dir / "damaged.wp");
    // Status 2 and not 1: the clash is found from the names alone. The comparison after it proves
    // that the input was not emptied or replaced on the way.
    EXPECT_EQ(Mwp1({"text", "--force", "-o", dir / "damaged.wp", dir / "damaged.wp"}).status, 2);
    EXPECT_EQ(ReadFile(dir / "damaged.wp"), original);
    // The same file given twice leads to one output name in the folder, so one result would
    // overwrite the other.
    const Result clash = Mwp1({"text", "-o", dir / "clash/", letter, letter});
    EXPECT_EQ(clash.status, 2);
    EXPECT_TRUE(Contains(clash.err, "would both write")) << clash.err;
}

// Several inputs go into a folder that exists or is named with a final "/"; a plain name that
// is no folder is refused before anything is written. Each output there keeps its input's whole
// name, so that names that differ only in their extension do not meet; one input alone has its
// extension replaced.
TEST(ManyFiles, SeveralInputsNeedAnOutputFolder) {
    Scratch dir;
    const std::string letter = kSamples + "/letter.wp", binary = kSamples + "/macbinary.wp";
    // Without a final "/" and with no folder of that name, combined.txt can only mean one file,
    // which two inputs cannot share.
    const Result refused = Mwp1({"text", "-o", dir / "combined.txt", letter, binary});
    EXPECT_EQ(refused.status, 2);
    EXPECT_TRUE(Contains(refused.err, "-o " + dir / "combined.txt" +
                                          ": several inputs need an "
                                          "output folder"))
        << refused.err;
    struct stat st;
    EXPECT_NE(stat((dir / "combined.txt").c_str(), &st), 0) << "nothing is made";

    const std::string expected = Mwp1({"text", binary}).out;
    // Neither folder exists yet, so the command has to create it. The second name checks that a
    // doubled slash is taken like a single one.
    for (const std::string &folder : {dir / "new/", dir / "one//"}) {
        ASSERT_EQ(Mwp1({"html", "-o", folder, letter, binary}).status, 0) << folder;
        EXPECT_TRUE(Contains(ReadFile(folder + "macbinary.wp.html"), "<html")) << folder;
    }
    // With one input the final "/" still means a folder, but the extension is replaced, so the
    // result is macbinary.txt.
    ASSERT_EQ(Mwp1({"text", "-o", dir / "single/", binary}).status, 0);  // one input too
    EXPECT_EQ(ReadFile(dir / "single/macbinary.txt"), expected);
    ASSERT_EQ(Mwp1({"text", "-o", dir.path(), letter, binary}).status, 0);  // an existing folder
    EXPECT_EQ(ReadFile(dir / "macbinary.wp.txt"), expected);

    // The two inputs differ in nothing but the extension. If it were replaced, both would become
    // macbinary.txt and clash; with whole names they become macbinary.wp.txt and
    // macbinary.bak.txt.
    WriteFile(dir / "macbinary.bak", ReadFile(binary));
    ASSERT_EQ(Mwp1({"text", "-o", dir / "both/", binary, dir / "macbinary.bak"}).status, 0);
    EXPECT_EQ(ReadFile(dir / "both/macbinary.wp.txt"), expected);
    EXPECT_EQ(ReadFile(dir / "both/macbinary.bak.txt"), expected);
}

}  // namespace

// ---- Documents to edit: RTF and OpenDocument ----

// The same options and exit statuses as text and HTML.
TEST(Office, RtfGoesToFilesAndFoldersWithTheUsualStatuses) {
    Scratch dir;
    const std::string letter = kSamples + "/letter.wp", binary = kSamples + "/macbinary.wp";
    const Result rtf = Mwp1({"rtf", letter});
    EXPECT_EQ(rtf.status, 0) << rtf.err;
    EXPECT_EQ(rtf.out.rfind("{\\rtf1", 0), 0u);
    // The last brace closes the group opened by {\rtf1 at the start, so a document cut short would
    // fail here.
    EXPECT_EQ(rtf.out.substr(rtf.out.size() - 2), "}\n");
    // The same document whatever way it is read.
    EXPECT_EQ(Mwp1({"rtf", "--stop-at-breaks", "--buffer-kb", "1", letter}).out, rtf.out);
    ASSERT_EQ(Mwp1({"rtf", "-j", "2", "-o", dir / "out/", letter, binary}).status, 0);
    EXPECT_EQ(ReadFile(dir / "out/letter.wp.rtf"), rtf.out);
    EXPECT_EQ(ReadFile(dir / "out/macbinary.wp.rtf").rfind("{\\rtf1", 0), 0u);

    // RTF documents cannot simply be written one after another, so two inputs without -o are a
    // usage error, unlike text and trace, which put a name line between them.
    const Result several = Mwp1({"rtf", letter, binary});
    EXPECT_EQ(several.status, 2);
    EXPECT_TRUE(Contains(several.err, "several files make several RTF documents")) << several.err;
    WriteFile(dir / "notes.txt", "Plain text, not a document of this format.\n");
    const Result refused = Mwp1({"rtf", "-o", dir / "notes.rtf", dir / "notes.txt"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(Contains(refused.err, "not a Mac WordPerfect 1.0 document")) << refused.err;
    struct stat st;
    // The refused run leaves no file behind. The next run uses the same target with --force and
    // succeeds.
    EXPECT_NE(stat((dir / "notes.rtf").c_str(), &st), 0);
    EXPECT_EQ(Mwp1({"rtf", "--force", "-o", dir / "notes.rtf", dir / "notes.txt"}).status, 0);
}

// An OpenDocument package is binary: it goes to a file or a pipe, never to a terminal.
TEST(Office, OdtGoesToFilesFoldersAndPipesButNotToATerminal) {
    const std::string letter = kSamples + "/letter.wp", binary = kSamples + "/macbinary.wp";
    // The macro is fixed when the tests are built. In a build without OpenDocument the refusal
    // itself is tested first, and then the rest is skipped.
    if (!MWP1_ODT_BUILT) {
        // A build without libzip (the 32-bit one) says so.
        const Result r = Mwp1({"odt", "-o", "/tmp/never.odt", letter});
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(Contains(r.err, "cannot write OpenDocument")) << r.err;
        GTEST_SKIP() << "this build writes no OpenDocument (no libzip for its target)";
    }
    Scratch dir;
    const Result odt = Mwp1({"odt", letter});  // standard output is a file here, not a terminal
    EXPECT_EQ(odt.status, 0) << odt.err;
    // PK are the first two bytes of a ZIP archive.
    EXPECT_EQ(odt.out.substr(0, 2), "PK");
    // A ZIP entry starts with a header of 30 bytes followed by its name, so offset 30 holds the
    // name of the first entry. OpenDocument wants mimetype in that place, so that the type can be
    // recognised without unpacking.
    EXPECT_EQ(odt.out.substr(30, 8), "mimetype");
    // The same document whatever way it is read, byte for byte the same on every run.
    EXPECT_TRUE(Mwp1({"odt", "--stop-at-breaks", "--buffer-kb", "1", letter}).out == odt.out);
    ASSERT_EQ(Mwp1({"odt", "-j", "2", "-o", dir / "out/", letter, binary}).status, 0);
    // Compared with == inside EXPECT_TRUE, so a failure does not print two binary packages.
    EXPECT_TRUE(ReadFile(dir / "out/letter.wp.odt") == odt.out);
    EXPECT_EQ(ReadFile(dir / "out/macbinary.wp.odt").substr(0, 2), "PK");
    WriteFile(dir / "notes.txt", "Plain text, not a document of this format.\n");
    EXPECT_EQ(Mwp1({"odt", "-o", dir / "notes.odt", dir / "notes.txt"}).status, 1);
    EXPECT_EQ(Mwp1({"odt", "--force", "-o", dir / "notes.odt", dir / "notes.txt"}).status, 0);
    EXPECT_EQ(ReadFile(dir / "notes.odt").substr(0, 2), "PK");
    // A TMPDIR that cannot hold the package while it is made: the message names it and why.
    const std::vector<std::pair<std::string, std::string>> badTmpdirs = {
        {dir / "missing", "No such file or directory"}, {dir / "notes.txt", "Not a directory"}};
    for (const auto &[tmpdir, why] : badTmpdirs) {
        // With sh -c, the argument after the script becomes $0 and the rest $@. So $0 is the
        // folder for TMPDIR and $@ the full command, and no path has to be quoted inside the
        // script.
        const Result r = RunProgram("/bin/sh", {"-c", "TMPDIR=\"$0\" exec \"$@\"", tmpdir, MWP1_EXE,
                                                "odt", "-o", dir / "made.odt", letter});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(Contains(r.err, letter + ": ")) << r.err;
        EXPECT_TRUE(Contains(r.err, tmpdir + ": " + why)) << r.err;
        struct stat st;
        EXPECT_NE(stat((dir / "made.odt").c_str(), &st), 0);
    }

    // A terminal on standard output: refused before anything is written.
    const Result onTerminal = RunOnTerminal(MWP1_EXE, {"odt", letter});
    const std::string &seen = onTerminal.out;
    EXPECT_EQ(onTerminal.status, 2);
    EXPECT_TRUE(Contains(seen, "is binary and standard output is a terminal")) << seen;
    EXPECT_FALSE(Contains(seen, "PK")) << seen;
}

// --compression picks the package's deflate: the best is the smallest, the fast the largest, and
// each level gives the same bytes on every run.
TEST(Office, OdtCompressionLevelsTradeSizeForTimeAndStaySteady) {
    if (!MWP1_ODT_BUILT) GTEST_SKIP() << "this build writes no OpenDocument";
    Scratch dir;
    DocumentBuilder b;
    for (int i = 0; i < 3000; ++i) {
        // The number changes from paragraph to paragraph: i = 1 gives 7919, and i = 2 gives 15838
        // - 10007 = 5831. As 10007 is prime, no number repeats within the 3000 paragraphs, which
        // keeps the text from being one repeated line.
        b.Text("Paragraph " + std::to_string(i * 7919 % 10007) + " of a letter, ");
        // Every fifth paragraph, 600 in all, has a bold stretch, switched on by 0x9D and off by
        // 0x9C, so the package holds formatting changes besides text.
        if (i % 5 == 0) b.Byte(0x9D).Text("with bold").Byte(0x9C);
        b.Text(" and the rest of its words.").Paragraph();
    }
    WriteFile(dir / "long.wp", AsString(b.Build()));
    std::map<std::string, size_t> sizes;
    for (const char *level : {"fast", "default", "best"}) {
        const Result r = Mwp1({"odt", "--compression", level, dir / "long.wp"});
        ASSERT_EQ(r.status, 0) << level << ": " << r.err;
        EXPECT_EQ(r.out.substr(0, 2), "PK") << level;
        EXPECT_TRUE(Mwp1({"odt", "--compression", level, dir / "long.wp"}).out == r.out) << level;
        sizes[level] = r.out.size();
    }
    // Leaving the option out must give a package as large as the one from the level called
    // default.
    EXPECT_TRUE(Mwp1({"odt", dir / "long.wp"}).out.size() == sizes["default"]);
    EXPECT_LT(sizes["best"], sizes["fast"]);
    // Best may equal default, since the stronger search does not have to find anything shorter;
    // fast has to be strictly larger than both.
    EXPECT_LE(sizes["best"], sizes["default"]);
    EXPECT_LT(sizes["default"], sizes["fast"]);
    const Result bad = Mwp1({"odt", "--compression", "tiny", dir / "long.wp"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_TRUE(Contains(bad.err, "--compression")) << bad.err;
}

// A document's title is its file name; a name that is not UTF-8 (here Mac Roman) still gives a
// title of valid UTF-8 in every format, each byte that is not UTF-8 as U+FFFD.
TEST(Office, ATitleFromANameThatIsNotUtf8IsValidUtf8) {
    Scratch dir;
    const std::string name = dir / "Caf\x8e.wp";
    WriteFile(name, ReadFile(kSamples + "/letter.wp"));
    const Result html = Mwp1({"html", name});
    EXPECT_EQ(html.status, 0) << html.err;
    // The single byte 0x8E becomes the three bytes EF BF BD, the UTF-8 form of U+FFFD, and the
    // rest of the name stays as it is.
    EXPECT_TRUE(Contains(html.out, "<title>Caf\xEF\xBF\xBD.wp</title>")) << html.out.substr(0, 300);
    const Result rtf = Mwp1({"rtf", name});
    EXPECT_EQ(rtf.status, 0) << rtf.err;
    // RTF writes a character as a signed 16-bit decimal number: U+FFFD is 65533, and 65533 - 65536
    // = -3. The question mark after it is what a reader without Unicode support shows instead.
    EXPECT_TRUE(Contains(rtf.out, "{\\title Caf\\u-3?.wp}")) << rtf.out.substr(0, 300);
}
