// How the mwp1 command writes its outputs, where one row of the fault table cannot show it: two
// batches racing into one folder many times, standard output that fails or whose reader goes
// away, and a disk that fills up under an output.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/run_program.h"
#include "testkit/document_builder.h"
#include "testkit/files.h"
#include "testkit/scratch_folder.h"

namespace {

using mwp1::test::ProgramResult;
using mwp1::test::ReadFile;
using mwp1::test::RunProgram;
using mwp1::test::WriteFile;

const std::string kMwp1 = MWP1_EXE;
const std::string kSamples = MWP1_SAMPLES_DIR;

// A scratch folder for one test, removed at the end; the test fails when it cannot be made.
class Scratch : public mwp1::test::ScratchFolder {
public:
    Scratch() : ScratchFolder("outputs") {}
};

ProgramResult Shell(const std::string &command) { return RunProgram("/bin/bash", {"-c", command}); }

std::string Quote(const std::string &s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Every file below `folder` whose name begins with the temporaries' ".mwp1-".
std::string TemporariesIn(const std::string &folder) {
    return Shell("find " + Quote(folder) + " -name '.mwp1-*'").out;
}

// A record's string field, as the report writes it (paths here hold no escapes).
std::string Field(const std::string &line, const std::string &key) {
    const std::string needle = "\"" + key + "\":\"";
    const size_t at = line.find(needle);
    if (at == std::string::npos) return "";
    const size_t from = at + needle.size();
    return line.substr(from, line.find('"', from) - from);
}

std::string Sha256sum(const std::string &path) {
    const std::string out = Shell("sha256sum " + Quote(path)).out;
    return out.substr(0, out.find(' '));
}

// Two batches of the same tree into one folder that neither finds there, at once, many times:
// each makes the folders the other is making, and each may find the other's output at a path.
// Both finish, every input converted, and every digest a report gives is of the bytes on disk.
TEST(Outputs, TwoBatchesIntoOneFolderAtOnceBothFinish) {
    Scratch s;
    const std::string letter = ReadFile(kSamples + "/letter.wp");
    for (int folder = 0; folder < 4; ++folder) {
        for (int depth = 0; depth < 3; ++depth) {
            std::string path = s / "tree";
            for (int d = 0; d <= depth; ++d)
                path += "/f" + std::to_string(folder) + "d" + std::to_string(d);
            ASSERT_EQ(Shell("mkdir -p " + Quote(path)).status, 0);
            for (int file = 0; file < 4; ++file)
                WriteFile(path + "/doc" + std::to_string(file), letter);
        }
    }
    const std::string batch = Quote(kMwp1) + " html -j 3 -r " + Quote(s / "tree") + " -o " +
                              Quote(s / "out") + " --report ";
    for (int run = 0; run < 12; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        ASSERT_EQ(Shell("rm -rf " + Quote(s / "out")).status, 0);
        const ProgramResult both =
            Shell(batch + Quote(s / "a.jsonl") + " 2>" + Quote(s / "a.err") + " & a=$!; " + batch +
                  Quote(s / "b.jsonl") + " 2>" + Quote(s / "b.err") +
                  " & b=$!; wait $a; x=$?; wait $b; echo $x $?");
        EXPECT_EQ(both.out, "0 0\n") << ReadFile(s / "a.err") << ReadFile(s / "b.err");
        for (const char *report : {"a.jsonl", "b.jsonl"}) {
            std::istringstream lines(ReadFile(s / report));
            size_t records = 0;
            for (std::string line; std::getline(lines, line); ++records) {
                ASSERT_EQ(Field(line, "status"), "converted") << line;
                EXPECT_EQ(Field(line, "outputSha256"), Sha256sum(Field(line, "output"))) << line;
            }
            EXPECT_EQ(records, 48u) << report;
        }
        EXPECT_EQ(TemporariesIn(s / "out"), "");
    }
}

// Standard output is an output: a failure to write it is an error with its reason, for every
// subcommand; a reader that goes away ends the run quietly.
TEST(Outputs, StandardOutputThatCannotBeWrittenFailsEverySubcommand) {
    Scratch s;
    WriteFile(s / "locked.wp",
              mwp1::test::Locked(mwp1::test::ReadFileBytes(kSamples + "/letter.wp"), "Sesame"));
    const std::string letter = Quote(kSamples + "/letter.wp");
    for (const std::string &args :
         {"identify --json " + letter, "unlock " + Quote(s / "locked.wp"), "text " + letter,
          "trace -j 2 " + letter + " " + letter,
          "text -r " + Quote(kSamples) + " -o " + Quote(s / "batch") + " --report -"}) {
        SCOPED_TRACE(args);
        const ProgramResult r = Shell(Quote(kMwp1) + " " + args + " > /dev/full");
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("standard output: cannot write: No space left on device"),
                  std::string::npos)
            << r.err;
    }
    // SIGPIPE ignored, as some parents leave it: the write fails with EPIPE instead of the
    // signal ending the program. Many traces outgrow any pipe's buffer.
    std::string many;
    for (int i = 0; i < 40; ++i) many += " " + letter;
    const ProgramResult gone =
        Shell("trap '' PIPE; " + Quote(kMwp1) + " trace" + many + " 2>" + Quote(s / "err") +
              " | head -c 10 >/dev/null; echo ${PIPESTATUS[0]}");
    EXPECT_EQ(gone.out, "1\n");
    EXPECT_EQ(ReadFile(s / "err"), "") << "a reader that went away is no error to tell";
}

// A disk that fills up under an output: the input fails with the file's name and the reason, and
// neither a half output nor a temporary is left. Needs a tmpfs of its own: root only.
TEST(Outputs, AFullDiskLeavesNoHalfOutputAndNoTemporary) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
    Scratch s;
    const std::string disk = s / "disk";
    ASSERT_EQ(mkdir(disk.c_str(), 0755), 0);
    if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "cannot mount a tmpfs here";
    }
    // Room for the folder, not for the page.
    Shell("head -c 60000 /dev/zero > " + Quote(disk + "/filler"));
    const ProgramResult r =
        RunProgram(kMwp1, {"html", kSamples + "/letter.wp", "-o", disk + "/letter.html"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(disk + "/letter.html: cannot write: No space left on device"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(Shell("ls -A " + Quote(disk)).out, "filler\n");
    umount(disk.c_str());
}

}  // namespace
