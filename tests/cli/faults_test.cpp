// The mwp1 command under faults: one table of cases, each a setup made in a scratch folder of its
// own (files, FIFOs, links, folders without rights), one command, and what must hold after it:
// the exit status, the message, the files left in the folder, and a TMPDIR left empty.
//
// Each row runs with TMPDIR set to a folder of its own, which must be empty when the command has
// ended: no spool or temporary of the command may outlive it, whatever the outcome.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "testkit/run_program.h"
#include "testkit/document_builder.h"
#include "testkit/files.h"
#include "testkit/mac_wrapper_writer.h"
#include "testkit/scratch_folder.h"

namespace {

using mwp1::test::Bytes;
using mwp1::test::Locked;
using mwp1::test::ProgramResult;
using mwp1::test::ReadFile;
using mwp1::test::RunProgram;
using mwp1::test::ScratchFolder;
using mwp1::test::WriteFile;

// Runs the mwp1 program once for each row of a table and checks what it leaves behind. Cases()
// holds the rows as data with two optional callbacks, and the single test body picks a row by its
// index. For each row it makes fresh folders, calls setup, fills in the placeholders of the
// arguments through Expand, runs the program, then checks status, standard error and TMPDIR before
// it calls after. A Fixture hands the same two paths to both callbacks, so what setup leaves for
// after to look at is on disk.
const std::string kSamples = MWP1_SAMPLES_DIR;

// The names in a folder, sorted, without . and ..; "?" when it cannot be read.
std::vector<std::string> NamesIn(const std::string &folder) {
    // An unreadable folder gives one made-up name, not an empty list, so a check that expects an
    // empty folder fails when the folder is gone or closed to the reader.
    std::vector<std::string> names;
    DIR *dir = opendir(folder.c_str());
    if (dir == nullptr) return {"?"};
    while (const dirent *entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    // readdir gives names in no set order; sorting lets rows compare against a fixed list. The
    // order is by byte, so "o.txt" comes before "o.txt.part", and expected lists must be written
    // that way.
    std::sort(names.begin(), names.end());
    return names;
}

bool Contains(const std::string &haystack, const std::string &needle) {
    return haystack.find(needle) != std::string::npos;
}

// What a case sees: its folder (the command's working folder), and the TMPDIR it ran with.
struct Fixture {
    std::string dir;  // {dir} in a case's arguments
    // A sibling of dir, not a folder in it, so listings of dir never show it and a row can demand
    // an exact set of names there.
    std::string tmp;  // the command's TMPDIR, inside `dir`'s parent scratch folder
    // Joins with a plain slash and checks nothing. The name may hold slashes itself, as in f /
    // "out/a/kept.txt".
    std::string operator/(const std::string &name) const { return dir + "/" + name; }
};

// Rows fill this in by position, so the order of the fields is part of the table's format: a new
// field belongs at the end with a default, or every row has to change. A nullptr given for setup
// or after makes an empty std::function, which the test body skips.
struct FaultCase {
    const char *name;  // what the row shows, in a few words
    std::function<void(const Fixture &)> setup;
    // Passed as separate arguments with no program name in front. The placeholders are needed
    // because the scratch folder is not known until the row runs, long after the table is built.
    std::vector<std::string> args;  // "{dir}" and "{samples}" are replaced
    std::string input;              // standard input
    int status;
    // Each part is expanded like an argument and looked for on its own, in no order. An empty list
    // checks nothing; a row that wants standard error to be empty has to say so in after.
    std::vector<std::string> messageHas;  // each is found in standard error
    // Further checks on the folder and the output; may be empty.
    std::function<void(const Fixture &, const ProgramResult &)> after;
    // Rows that leave this off get false. When it is true and the effective user is not root, the
    // row is skipped before its folders are made.
    bool needsRoot =
        false;  // a tmpfs of its own, a full device: skipped otherwise, with the reason
};

// Takes the argument by value and edits that copy, so the shared table keeps its placeholders.
std::string Expand(std::string arg, const Fixture &f) {
    for (const auto &[key, value] : std::vector<std::pair<std::string, std::string>>{
             {"{dir}", f.dir}, {"{samples}", kSamples}}) {
        // Replaces every occurrence, since a message may name several paths: "{dir}/a/x.wp and
        // {dir}/b/x.wp" takes two turns. The search starts again from the front each time, so a
        // value must not contain its own key, or the loop would not end.
        for (size_t at; (at = arg.find(key)) != std::string::npos;)
            arg.replace(at, key.size(), value);
    }
    return arg;
}

// The new name may lie in a subfolder, as in "tree/a/doc"; rows make that folder first.
void CopySample(const Fixture &f, const std::string &sample, const std::string &as) {
    WriteFile(f / as, ReadFile(kSamples + "/" + sample));
}

[[maybe_unused]] Bytes SampleLetter() { return mwp1::test::ReadFileBytes(kSamples + "/letter.wp"); }

// Folders inside the case's folder, in the order given.
[[maybe_unused]] void MakeFolders(const Fixture &f, const std::vector<std::string> &names) {
    // ASSERT_EQ returns from the function on failure, which is why this returns void. mkdir makes
    // one level only, so a parent must stand before its child in the list: "tree" and then
    // "tree/a".
    for (const std::string &name : names) ASSERT_EQ(mkdir((f / name).c_str(), 0755), 0) << name;
}

// ---- The table ----
// Rows are grouped by behaviour; one row a behaviour, not one a variation.

const std::vector<FaultCase> &Cases() {
    // Built once, at the first call, and kept until the program ends, so references to a row stay
    // valid. The test body and the suite's registration both index this same table, so its order
    // must be the same for both.
    static const std::vector<FaultCase> cases = {
        // -- Inputs --
        {"a missing input is named, nothing is written",
         nullptr,
         {"text", "{dir}/missing.wp", "-o", "{dir}/out.txt"},
         "",
         1,
         {"missing.wp", "No such file or directory"},
         [](const Fixture &f, const ProgramResult &) {
             EXPECT_EQ(NamesIn(f.dir), std::vector<std::string>{}) << "nothing may be left";
         }},

        {"a named pipe is refused at once, not waited for",
         [](const Fixture &f) { ASSERT_EQ(mkfifo((f / "pipe").c_str(), 0600), 0); },
         {"text", "{dir}/pipe"},
         "",
         1,
         {"{dir}/pipe: a named pipe, not a regular file: not read (a single run reads it with "
          "--allow-special)"},
         nullptr},

        {"identify keeps the verdict before a named pipe, which it refuses",
         [](const Fixture &f) {
             CopySample(f, "letter.wp", "a.wp");
             // Nothing opens the pipe for writing, so a command that simply opened it for reading
             // would block and the row would hang instead of failing.
             ASSERT_EQ(mkfifo((f / "pipe").c_str(), 0600), 0);
         },
         {"identify", "--json", "{dir}/a.wp", "{dir}/pipe"},
         "",
         1,
         {"{dir}/pipe: a named pipe"},
         [](const Fixture &f, const ProgramResult &r) {
             // rfind with position 0 can match only at the very start, so a result of 0 means
             // "begins with". The verdict on a.wp has to be the first line of the output.
             EXPECT_EQ(r.out.rfind("{\"file\":\"" + f.dir + "/a.wp\",\"isMacWordPerfect1\":true",
                                   0),
                       0u)
                 << r.out;
             // The leading line end ties this record to the start of a later line: the refused
             // pipe gets a record of its own after the good one.
             EXPECT_TRUE(Contains(r.out, "\n{\"file\":\"" + f.dir + "/pipe\",\"error\":")) << r.out;
         }},

        {"a password file without a line end in its first KiB is refused",
         [](const Fixture &f) { CopySample(f, "letter.wp", "a.wp"); },
         {"text", "--password-file", "/dev/zero", "{dir}/a.wp"},
         "",
         2,
         {"--password-file /dev/zero: no line end in its first 1024 bytes"},
         nullptr},

        {"identify names a file of 2 GiB or more as too large, not as another format",
         [](const Fixture &f) {
             const int fd = open((f / "big.wp").c_str(), O_WRONLY | O_CREAT, 0600);
             ASSERT_GE(fd, 0);
             // 3 << 30 is 3221225472, the number the row looks for in the output. ftruncate sets
             // the length without writing data, so the file takes next to no disk space where
             // sparse files are supported. off_t{3} makes the shift in the wider type; in a 32-bit
             // int it would overflow.
             EXPECT_EQ(ftruncate(fd, off_t{3} << 30), 0) << "a sparse file of 3 GiB";
             close(fd);
         },
         {"identify", "--json", "{dir}/big.wp"},
         "",
         1,
         {},
         [](const Fixture &, const ProgramResult &r) {
             EXPECT_TRUE(Contains(r.out, "\"otherFormat\":\"too large for this format: 3221225472 "
                                         "bytes\""))
                 << r.out;
         }},

        // -- Outputs --
        {"a file at any other name in the folder is kept, and no temporary is left",
         [](const Fixture &f) {
             CopySample(f, "letter.wp", "letter.wp");
             // A neighbour whose name looks like a temporary for o.txt. The command may neither
             // take that name for its own use nor remove the file when it tidies up.
             WriteFile(f / "o.txt.part", std::string("keep"));
         },
         {"text", "{dir}/letter.wp", "-o", "{dir}/o.txt"},
         "",
         0,
         {},
         [](const Fixture &f, const ProgramResult &) {
             EXPECT_EQ(ReadFile(f / "o.txt.part"), "keep");
             EXPECT_EQ(NamesIn(f.dir),
                       (std::vector<std::string>{"letter.wp", "o.txt", "o.txt.part"}));
         }},
        {"a target name of 255 bytes is written, and made durable",
         [](const Fixture &f) { CopySample(f, "letter.wp", "letter.wp"); },
         {"text", "--sync", "{dir}/letter.wp", "-o", "{dir}/" + std::string(255, 'n')},
         "",
         0,
         {},
         [](const Fixture &f, const ProgramResult &) {
             // 255 bytes is the longest name common file systems accept, so a temporary named by
             // adding a suffix to the target's name could not be created here. The listing also
             // shows that the name was not cut short.
             EXPECT_EQ(NamesIn(f.dir),
                       (std::vector<std::string>{"letter.wp", std::string(255, 'n')}));
             EXPECT_NE(ReadFile(f / std::string(255, 'n')), "");
         }},
        {"a file that is no earlier output is kept unless --overwrite",
         [](const Fixture &f) {
             CopySample(f, "letter.wp", "letter.wp");
             // There is no report of an earlier run in this row, so nothing marks o.txt as the
             // command's own output.
             WriteFile(f / "o.txt", std::string("edited by hand"));
         },
         {"text", "{dir}/letter.wp", "-o", "{dir}/o.txt"},
         "",
         1,
         {"{dir}/o.txt: is there already and is no earlier output", "--overwrite"},
         [](const Fixture &f, const ProgramResult &) {
             EXPECT_EQ(ReadFile(f / "o.txt"), "edited by hand");
             EXPECT_EQ(NamesIn(f.dir), (std::vector<std::string>{"letter.wp", "o.txt"}));
         }},
        {"a link at a batch output's path is replaced, never written through",
         [](const Fixture &f) {
             MakeFolders(f, {"tree", "out"});
             CopySample(f, "letter.wp", "tree/letter.wp");
             WriteFile(f / "victim", std::string("not yours"));
             // The link sits exactly where the batch writes: tree/letter.wp becomes
             // out/letter.wp.txt, the input's whole name with .txt added. --overwrite permits
             // replacing what is there, so only the handling of the link decides what becomes of
             // victim.
             ASSERT_EQ(symlink((f / "victim").c_str(), (f / "out/letter.wp.txt").c_str()), 0);
         },
         {"text", "--overwrite", "-r", "{dir}/tree", "-o", "{dir}/out"},
         "",
         0,
         {},
         [](const Fixture &f, const ProgramResult &) {
             EXPECT_EQ(ReadFile(f / "victim"), "not yours");
             struct stat st;
             // lstat looks at the entry itself. stat would follow a link to victim, also a regular
             // file, and the check below would pass even with the link still in place.
             ASSERT_EQ(lstat((f / "out/letter.wp.txt").c_str(), &st), 0);
             EXPECT_TRUE(S_ISREG(st.st_mode));
             EXPECT_EQ(NamesIn(f / "out"), std::vector<std::string>{"letter.wp.txt"});
         }},
        {"a linked folder inside the output folder sends nothing outside it",
         [](const Fixture &f) {
             MakeFolders(f, {"tree", "tree/a", "out", "elsewhere"});
             CopySample(f, "letter.wp", "tree/a/letter.wp");
             // tree/a/letter.wp maps to out/a/letter.wp.txt, which through this link would land in
             // elsewhere.
             ASSERT_EQ(symlink((f / "elsewhere").c_str(), (f / "out/a").c_str()), 0);
         },
         {"text", "--overwrite", "-r", "{dir}/tree", "-o", "{dir}/out"},
         "",
         1,
         {"{dir}/out/a: is a symbolic link"},
         [](const Fixture &f, const ProgramResult &) {
             EXPECT_EQ(NamesIn(f / "elsewhere"), std::vector<std::string>{});
             EXPECT_EQ(NamesIn(f / "out"), std::vector<std::string>{"a"});
         }},
        {"a rerun replaces what its earlier report lists as written, keeps an output edited since, "
         "and makes no empty folders",
         [](const Fixture &f) {
             MakeFolders(f, {"tree", "tree/a", "tree/notes"});
             CopySample(f, "letter.wp", "tree/a/doc");
             CopySample(f, "letter.wp", "tree/a/kept");
             WriteFile(f / "tree/notes/readme.txt", std::string("no document\n"));
             // A real first run makes the outputs and the report that the row's own command then
             // relies on, so both must name the same tree, output folder and report file.
             const ProgramResult first =
                 RunProgram(MWP1_EXE,
                            {"text", "-r", f / "tree", "-o", f / "out", "--report", f / "r.jsonl"});
             // The first run ends with 0 although readme.txt is no document. A refused file alone
             // therefore does not fail this batch, and the status 1 expected of the second run
             // comes from kept.txt.
             ASSERT_EQ(first.status, 0) << first.err;
             // Both inputs change, so their new outputs differ from those on disk; one of those
             // is edited by hand after the first run.
             const Bytes draft = mwp1::test::DocumentBuilder()
                                     .Font(2)
                                     .CharSize(12)
                                     .Text("A new draft.")
                                     .Paragraph()
                                     .Build();
             WriteFile(f / "tree/a/doc", draft);
             WriteFile(f / "tree/a/kept", draft);
             WriteFile(f / "out/a/kept.txt", std::string("notes added by hand"));
         },
         {"text", "-r", "{dir}/tree", "-o", "{dir}/out", "--report", "{dir}/r.jsonl"},
         "",
         1,
         {"3 files: 1 converted, 0 damaged, 1 refused, 1 failed",
          "{dir}/out/a/kept.txt: is there already and is no earlier output"},
         [](const Fixture &f, const ProgramResult &) {
             // Only "a" is there: tree/notes holds nothing that converts, so it gets no folder in
             // the output.
             EXPECT_EQ(NamesIn(f / "out"), std::vector<std::string>{"a"});
             EXPECT_EQ(NamesIn(f / "out/a"), (std::vector<std::string>{"doc.txt", "kept.txt"}));
             // The expected text is not written out here; it comes from converting the changed
             // input to standard output. The comparison shows that doc.txt holds the new draft and
             // not the first run's output.
             const ProgramResult now = RunProgram(MWP1_EXE, {"text", f / "tree/a/doc"});
             EXPECT_EQ(ReadFile(f / "out/a/doc.txt"), now.out);
             EXPECT_EQ(ReadFile(f / "out/a/kept.txt"), "notes added by hand");
         }},
        {"an output past --max-output is stopped and not written",
         [](const Fixture &f) { CopySample(f, "letter.wp", "letter.wp"); },
         {"html", "--max-output", "1K", "{dir}/letter.wp", "-o", "{dir}/o.html"},
         "",
         1,
         {"{dir}/o.html: the output would pass its limit of 1024 bytes"},
         [](const Fixture &f, const ProgramResult &) {
             EXPECT_EQ(NamesIn(f.dir), std::vector<std::string>{"letter.wp"});
         }},

        // -- Signals --

        // -- Pictures --
        {"pictures: a file in the way of one picture is kept, the others are written",
         [](const Fixture &f) {
             CopySample(f, "picture.wp", "picture.wp");
             MakeFolders(f, {"out"});
             WriteFile(f / "out/picture.1.pict", std::string("keep"));
         },
         {"pictures", "{dir}/picture.wp", "-o", "{dir}/out"},
         "",
         1,
         {"{dir}/out/picture.1.pict"},
         [](const Fixture &f, const ProgramResult &r) {
             EXPECT_EQ(ReadFile(f / "out/picture.1.pict"), "keep");
             EXPECT_EQ(NamesIn(f / "out"),
                       (std::vector<std::string>{"picture.1.pict", "picture.2.pict"}));
             // Standard output lists just the picture that was written, one path to a line. The
             // line end is part of the name given to operator/, which does no more than join
             // strings.
             EXPECT_EQ(r.out, f / "out/picture.2.pict\n");
         }},
        {"pictures: an output folder that cannot be made is named, nothing is written",
         [](const Fixture &f) {
             CopySample(f, "picture.wp", "picture.wp");
             // A regular file in the folder's place stops even root, whom missing rights would not
             // stop, so the row gives the same result for any user.
             WriteFile(f / "out", std::string("a file"));
         },
         {"pictures", "{dir}/picture.wp", "-o", "{dir}/out"},
         "",
         1,
         {"{dir}/out: cannot make the output folder"},
         [](const Fixture &f, const ProgramResult &r) {
             EXPECT_EQ(NamesIn(f.dir), (std::vector<std::string>{"out", "picture.wp"}));
             EXPECT_EQ(r.out, "");
         }},

        // -- Exit statuses --
        // One row for each row of the manual's table (docs/MANUAL.md, EXIT STATUS); rows of it that
        // another section shows are named there: a missing input (Inputs), a file in the way,
        // the output limit (Outputs).
        {"0: every file converted and written",
         [](const Fixture &f) { CopySample(f, "letter.wp", "letter.wp"); },
         {"rtf", "{dir}/letter.wp", "-o", "{dir}/letter.rtf"},
         "",
         0,
         {},
         [](const Fixture &f, const ProgramResult &r) {
             // A plain success says nothing at all on standard error; messageHas can only show
             // that something is present, so this needs its own check.
             EXPECT_EQ(r.err, "");
             EXPECT_EQ(ReadFile(f / "letter.rtf").rfind("{\\rtf1", 0), 0u);
         }},
        {"0: identify, every file a document",
         nullptr,
         {"identify", "--json", "{samples}/letter.wp", "{samples}/macbinary.wp"},
         "",
         0,
         {},
         [](const Fixture &, const ProgramResult &r) {
             // One JSON record to a line, so two files make two line ends. The second sample is
             // read in place, like the first; neither is copied.
             EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2) << r.out;
         }},
        {"0: unlock, the password known and OUT written",
         [](const Fixture &f) { WriteFile(f / "locked.wp", Locked(SampleLetter(), "Sesame")); },
         {"unlock", "--password", "sesame", "{dir}/locked.wp", "-o", "{dir}/open.wp"},
         "",
         0,
         {},
         [](const Fixture &f, const ProgramResult &) {
             // The file was locked with "Sesame" and is opened with "sesame", so the letter case
             // of a password must not matter. The result has to match the unlocked sample byte for
             // byte.
             const Bytes letter = SampleLetter();
             EXPECT_EQ(ReadFile(f / "open.wp"), std::string(letter.begin(), letter.end()));
         }},
        {"1: not a document",
         [](const Fixture &f) { WriteFile(f / "notes.txt", std::string("plain notes\n")); },
         {"text", "{dir}/notes.txt", "-o", "{dir}/notes.out"},
         "",
         1,
         {"notes.txt: not a Mac WordPerfect 1.0 document"},
         [](const Fixture &f, const ProgramResult &) {
             EXPECT_EQ(NamesIn(f.dir), std::vector<std::string>{"notes.txt"});
         }},
        {"1: a damaged document keeps what came before the damage",
         [](const Fixture &f) {
             // The sample must be at least 300 bytes long, since begin() + 300 is not checked. If
             // letter.wp changes, the cut has to be chosen again so that it still falls inside a
             // footnote, which the expected message names.
             const Bytes letter = SampleLetter();
             // Its first 300 bytes end inside a footnote.
             WriteFile(f / "cut.wp", Bytes(letter.begin(), letter.begin() + 300));
         },
         {"text", "{dir}/cut.wp", "-o", "{dir}/cut.txt"},
         "",
         1,
         {"cut.wp: damaged: the data ends inside the footnote"},
         [](const Fixture &f, const ProgramResult &) { EXPECT_NE(ReadFile(f / "cut.txt"), ""); }},
        {"1: an output that cannot be written names the file and the reason",
         [](const Fixture &f) { CopySample(f, "letter.wp", "letter.wp"); },
         {"text", "{dir}/letter.wp", "-o", "/dev/full"},
         "",
         1,
         {"/dev/full: cannot write: No space left on device"},
         nullptr},
        {"1: a batch whose output folder cannot be made",
         [](const Fixture &f) {
             CopySample(f, "letter.wp", "letter.wp");
             // The output path runs through this file, so making {dir}/file/out fails with "Not a
             // directory", the reason the message must carry.
             WriteFile(f / "file", std::string("a file, no folder"));
         },
         {"text", "-r", "{dir}", "-o", "{dir}/file/out"},
         "",
         1,
         {"{dir}/file/out: cannot make the output folder: Not a directory"},
         nullptr},
        {"1: identify, a file that is no document",
         [](const Fixture &f) { WriteFile(f / "notes.txt", std::string("plain notes\n")); },
         {"identify", "{dir}/notes.txt"},
         "",
         1,
         {},
         [](const Fixture &, const ProgramResult &r) {
             // The verdict of identify goes to standard output, so the row leaves messageHas empty
             // and looks here.
             EXPECT_NE(r.out.find("not Mac WordPerfect 1.0"), std::string::npos) << r.out;
         }},
        {"1: unlock, a file that is not locked",
         nullptr,
         {"unlock", "{samples}/letter.wp"},
         "",
         1,
         {"letter.wp: not password-locked"},
         nullptr},
        {"2: bad usage",
         nullptr,
         {"text", "--no-such-option", "{samples}/letter.wp"},
         "",
         2,
         {"unknown option --no-such-option"},
         nullptr},
        {"2: no filter library",
         nullptr,
         {"text", "--filter", "{dir}/missing.so", "{samples}/letter.wp"},
         "",
         2,
         {"missing.so"},
         nullptr},

        // -- Paths --
        {"the report keeps the walked path through a folder link inside the tree",
         [](const Fixture &f) {
             ASSERT_EQ(mkdir((f / "tree").c_str(), 0755), 0);
             ASSERT_EQ(mkdir((f / "tree/real").c_str(), 0755), 0);
             CopySample(f, "letter.wp", "tree/real/a.wp");
             // The link's target is relative and resolves from tree, so tree/link and tree/real
             // are one folder. Its single file is met under two paths and counts as two files,
             // with an output under each name.
             ASSERT_EQ(symlink("real", (f / "tree/link").c_str()), 0);
         },
         {"text", "-r", "{dir}/tree", "-o", "{dir}/out", "--report", "-"},
         "",
         0,
         {"2 files: 2 converted"},
         [](const Fixture &f, const ProgramResult &r) {
             EXPECT_TRUE(Contains(r.out, "{\"path\":\"" + f.dir + "/tree/link/a.wp\"")) << r.out;
             EXPECT_TRUE(Contains(r.out, "{\"path\":\"" + f.dir + "/tree/real/a.wp\"")) << r.out;
             EXPECT_EQ(NamesIn(f / "out"), (std::vector<std::string>{"link", "real"}));
         }},

        {"a path too long for the system is named as such, not as vanished",
         [](const Fixture &f) {
             // Twenty folders of 250 bytes: deeper than any path the system takes.
             ASSERT_EQ(mkdir((f / "deep").c_str(), 0755), 0);
             // The tree is built through folder descriptors, because twenty levels of 251 bytes
             // with their slashes make 5020 bytes, more than the 4096 Linux allows in one path.
             // Each mkdirat and openat gets a single short name instead.
             int at = open((f / "deep").c_str(), O_RDONLY | O_DIRECTORY);
             const std::string name(250, 'd');
             for (int level = 0; level < 20 && at >= 0; ++level) {
                 ASSERT_EQ(mkdirat(at, name.c_str(), 0755), 0);
                 const int next = openat(at, name.c_str(), O_RDONLY | O_DIRECTORY);
                 // The parent is closed only once the child is open, as openat needs it. A failed
                 // openat leaves -1 in at, which ends the loop and is caught by the assertion
                 // after it.
                 close(at);
                 at = next;
             }
             ASSERT_GE(at, 0);
             close(at);
         },
         {"text", "-r", "{dir}/deep", "-o", "{dir}/out"},
         "",
         1,
         {"the path is too long for the system (", "File name too long"},
         [](const Fixture &, const ProgramResult &r) {
             EXPECT_FALSE(Contains(r.err, "vanished")) << r.err;
         }},

        {"control characters of a file name are escaped in messages",
         nullptr,
         {"text", "{dir}/gone\x1b]0;title\x07\x9b\xc2\x9b.wp"},  // ESC, BEL, a stray byte, C1 CSI
         "",
         1,
         {"{dir}/gone\\u001b]0;title\\u0007\\udc9b\\u009b.wp: No such file or directory"},
         [](const Fixture &, const ProgramResult &r) {
             EXPECT_FALSE(Contains(r.err, "\x1b")) << r.err;
             EXPECT_FALSE(Contains(r.err, "\x07")) << r.err;
         }},

        // -- Bounded output --

        // -- Messages and smaller faults --
        {"-0 without --from-list is bad usage, nothing is converted",
         nullptr,
         {"text", "-0", "{samples}/letter.wp", "-o", "{dir}/out.txt"},
         "",
         2,
         {"--null requires --from-list"},
         [](const Fixture &f, const ProgramResult &) {
             EXPECT_EQ(NamesIn(f.dir), std::vector<std::string>{}) << "nothing may be written";
         }},

        // -- Wrapped forks --
        {"a BinHex data fork longer than the size limit is refused from its header",
         [](const Fixture &f) {
             mwp1::test::MacFile file;
             file.dataFork = mwp1::test::DocumentBuilder().Text("short").Paragraph().Build();
             // 1 << 31 is 2147483648, the number expected in the message. The real data fork is a
             // few bytes long, so that number can come only from the length the header claims.
             file.claimedDataLength = int64_t{1} << 31;
             WriteFile(f / "big.hqx", mwp1::test::ToBinHex(file));
         },
         {"text", "{dir}/big.hqx", "-o", "{dir}/out.txt"},
         "",
         1,
         {"big.hqx", "2147483648 bytes"},
         [](const Fixture &f, const ProgramResult &) {
             EXPECT_EQ(NamesIn(f.dir), std::vector<std::string>{"big.hqx"});
         }},

        // -- Output names --
        {"two inputs of one whole name into one folder: refused before the folder is made",
         [](const Fixture &f) {
             MakeFolders(f, {"a", "b"});
             CopySample(f, "letter.wp", "a/x.wp");
             CopySample(f, "letter.wp", "b/x.wp");
         },
         {"text", "{dir}/a/x.wp", "{dir}/b/x.wp", "-o", "{dir}/out/"},
         "",
         2,
         {"{dir}/a/x.wp and {dir}/b/x.wp would both write {dir}/out/x.wp.txt"},
         [](const Fixture &f, const ProgramResult &) {
             // out is missing from the list: the clash is found by comparing the planned output
             // names before anything is created.
             EXPECT_EQ(NamesIn(f.dir), (std::vector<std::string>{"a", "b"}));
         }},
    };
    return cases;
}

// The parameter is a row's index and not the row, so it is cheap to copy and prints as a plain
// number.
class Faults : public ::testing::TestWithParam<size_t> {};

// The checks on the result are EXPECTs, so one failing row reports its status, messages and
// leftovers together. The two ASSERTs on mkdir end the row, as nothing after them would mean
// anything.
TEST_P(Faults, EndAsTheRowSays) {
    const FaultCase &c = Cases()[GetParam()];
    SCOPED_TRACE(c.name);
    if (c.needsRoot && geteuid() != 0) GTEST_SKIP() << "needs root: " << c.name;
    ScratchFolder scratch("faults");  // the row fails when it cannot be made
    Fixture f{scratch / "case", scratch / "tmp"};
    ASSERT_EQ(mkdir(f.dir.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(f.tmp.c_str(), 0755), 0);
    // Runs before the command and without TMPDIR being changed for it; the row's TMPDIR goes only
    // to the command started below.
    if (c.setup) c.setup(f);
    std::vector<std::string> args;
    for (const std::string &arg : c.args) args.push_back(Expand(arg, f));
    const ProgramResult r = RunProgram(MWP1_EXE, args, c.input, {"TMPDIR=" + f.tmp});
    EXPECT_EQ(r.status, c.status) << r.err;
    for (const std::string &part : c.messageHas) {
        EXPECT_TRUE(Contains(r.err, Expand(part, f))) << "missing \"" << part << "\" in: " << r.err;
    }
    // Checked before after, so a further run of the program there cannot affect it. The list would
    // be {"?"} if the command had removed the folder itself, which fails as well.
    EXPECT_EQ(NamesIn(f.tmp), std::vector<std::string>{}) << "TMPDIR must be left empty";
    if (c.after) c.after(f, r);
}

INSTANTIATE_TEST_SUITE_P(Table, Faults, ::testing::Range<size_t>(0, Cases().size()),
                         [](const ::testing::TestParamInfo<size_t> &row) {
                             // GoogleTest wants unique names made of letters, digits and
                             // underscores, so every other character turns into an underscore: row
                             // 0 becomes "0_a_missing_input_is_named__nothing_is_written". The
                             // index keeps two names apart that would otherwise come out the same,
                             // but it shifts when a row is put in earlier, so a test filter is
                             // better written on the words.
                             std::string name;
                             for (const char *p = Cases()[row.param].name; *p; ++p) {
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             }
                             return std::to_string(row.param) + "_" + name;
                         });

}  // namespace
