// The mwp1 command's inputs where a row of the fault table is not enough: streams that never
// end, a pipe whose writer comes late, limits on memory and on the temporary folder, and a
// progress line on a terminal. Each case runs the command from a shell, as a user would.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "testkit/run_program.h"
#include "testkit/files.h"
#include "testkit/mac_wrapper_writer.h"
#include "testkit/scratch_folder.h"

namespace {

using mwp1::test::ProgramResult;
using mwp1::test::ReadFile;
using mwp1::test::RunOnTerminal;
using mwp1::test::RunProgram;
using mwp1::test::WriteFile;

const std::string kMwp1 = MWP1_EXE;
const std::string kLetter = std::string(MWP1_SAMPLES_DIR) + "/letter.wp";

bool Contains(const std::string &haystack, const std::string &needle) {
    return haystack.find(needle) != std::string::npos;
}

// A folder of the test's own, removed with everything in it; the test fails when it cannot be
// made.
class Scratch : public mwp1::test::ScratchFolder {
public:
    Scratch() : ScratchFolder("inputs") {}
};

// `command` run by the shell, with "MWP1" standing for the program; it is ended after 60 s so
// that an input that blocks fails the case (status 124) instead of hanging the suite.
ProgramResult Shell(std::string command, const std::vector<std::string> &env = {}) {
    for (size_t at; (at = command.find("MWP1")) != std::string::npos;) {
        command.replace(at, 4, "'" + kMwp1 + "'");
    }
    return RunProgram("/bin/sh", {"-c", "timeout 60 sh -c \"$0\"", command}, "", env);
}

bool IsEmptyFolder(const std::string &folder) {
    DIR *dir = opendir(folder.c_str());
    if (dir == nullptr) return false;
    size_t names = 0;
    while (const dirent *entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") ++names;
    }
    closedir(dir);
    return names == 0;
}

// A limit on the address space can be set for this build's program: not under a sanitizer,
// whose shadow memory alone passes any such limit.
bool RunsUnderLimit(unsigned kilobytes) {
    return Shell("ulimit -v " + std::to_string(kilobytes) + " && MWP1 --version").status == 0;
}

// identify reads no stream past its window, whatever gives it: standard input from a device or
// from a pipe that never ends, a device named with --allow-special, a BinHex file whose data fork
// goes on past the window (not damaged for that). A whole document through a pipe is judged as
// the file itself is.
TEST(Streams, IdentifyReadsNoFurtherThanItsWindowOfAnyStream) {
    Scratch s;
    mwp1::test::MacFile mac;
    while (mac.dataFork.size() < (600u << 10)) {
        const std::string line = "A line of plain text in a long file.\r";
        mac.dataFork.insert(mac.dataFork.end(), line.begin(), line.end());
    }
    WriteFile(s / "long.hqx", mwp1::test::ToBinHex(mac));
    struct Case {
        std::string command;
        int status;
        bool goesOn;  // the stream went on past the window, and the reasons say so
    };
    const std::vector<Case> cases = {
        {"MWP1 identify - < /dev/zero", 1, true},
        {"yes | MWP1 identify -", 1, true},
        {"MWP1 identify --allow-special /dev/zero", 1, true},
        {"cat '" + s / "long.hqx" + "' | MWP1 identify -", 1, true},
        {"cat '" + kLetter + "' | MWP1 identify -", 0, false},
    };
    for (const Case &c : cases) {
        const ProgramResult r = Shell(c.command);
        EXPECT_EQ(r.status, c.status) << c.command << "\n" << r.err;
        EXPECT_EQ(Contains(r.out, "the check read the first 262144 bytes of a stream that goes on"),
                  c.goesOn)
            << c.command << "\n"
            << r.out;
        EXPECT_FALSE(Contains(r.out, "damaged")) << c.command << "\n" << r.out;
    }
    EXPECT_EQ(Shell("cat '" + kLetter + "' | MWP1 identify -").out,
              RunProgram(kMwp1, {"identify", "-"}, ReadFile(kLetter)).out);
}

// Each verdict is written as soon as it is reached: while identify waits for a pipe's writer
// (--allow-special), the verdict on the file before it is already out.
TEST(Streams, AVerdictIsOutBeforeALaterInputIsWaitedFor) {
    Scratch s;
    WriteFile(s / "a.wp", ReadFile(kLetter));
    ASSERT_EQ(mkfifo((s / "pipe").c_str(), 0600), 0);
    const std::string dir = s / "";
    const ProgramResult r = Shell("cd '" + dir +
                                  "' && { MWP1 identify --json --allow-special a.wp pipe > out & "
                                  "i=0; while [ ! -s out ] && [ $i -lt 300 ]; do sleep 0.1; "
                                  "i=$((i + 1)); done; cp out first; cat a.wp > pipe; wait $!; }");
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string first = ReadFile(s / "first"), all = ReadFile(s / "out");
    EXPECT_EQ(first.rfind("{\"file\":\"a.wp\",\"isMacWordPerfect1\":true", 0), 0u) << first;
    EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 1) << first;
    EXPECT_TRUE(Contains(all, "\n{\"file\":\"pipe\",\"isMacWordPerfect1\":true")) << all;
}

// Standard input for a conversion is copied to a temporary file as it is read, never held in
// memory: 150 MB through a pipe under a 100 MB address space are read to the end (and judged),
// and a document through a pipe converts as the file does. Nothing is left in TMPDIR.
TEST(Streams, StandardInputIsSpooledNotHeldInMemory) {
    if (!RunsUnderLimit(100000)) GTEST_SKIP() << "no address-space limit under this build";
    Scratch s;
    ASSERT_EQ(mkdir((s / "tmp").c_str(), 0755), 0);
    const std::vector<std::string> env = {"TMPDIR=" + s / "tmp"};
    const ProgramResult zeros =
        Shell("head -c 150000000 /dev/zero | { ulimit -v 100000 && MWP1 text -; }", env);
    EXPECT_EQ(zeros.status, 1) << zeros.err;
    EXPECT_TRUE(Contains(zeros.err, "<stdin>: not a Mac WordPerfect 1.0 document")) << zeros.err;
    const ProgramResult letter =
        Shell("cat '" + kLetter + "' | { ulimit -v 100000 && MWP1 text -; }", env);
    EXPECT_EQ(letter.status, 0) << letter.err;
    EXPECT_EQ(letter.out, RunProgram(kMwp1, {"text", kLetter}).out);
    EXPECT_TRUE(IsEmptyFolder(s / "tmp"));
}

// A temporary folder too small for what must be kept there (standard input as it is read, the
// data fork a BinHex file decodes to): a message naming the folder and the system's reason,
// exit 1, and nothing left there.
TEST(Streams, ATemporaryFolderThatFillsUpIsAMessage) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a tmpfs of 1 MB";
    Scratch s;
    const std::string tmp = s / "tmp";
    ASSERT_EQ(mkdir(tmp.c_str(), 0755), 0);
    if (mount("tmpfs", tmp.c_str(), "tmpfs", 0, "size=1m") != 0) {
        GTEST_SKIP() << "cannot mount a tmpfs here";
    }
    mwp1::test::MacFile mac;
    mac.dataFork.assign(3u << 20, 'w');  // no run of a byte for BinHex to shorten
    for (size_t i = 0; i < mac.dataFork.size(); i += 2) mac.dataFork[i] = ' ';
    WriteFile(s / "big.hqx", mwp1::test::ToBinHex(mac));
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"head -c 4000000 /dev/zero | MWP1 text -", "<stdin>: cannot hold the input"},
        {"MWP1 text '" + s / "big.hqx" + "'", "big.hqx: cannot hold the data fork"},
    };
    for (const auto &[command, message] : cases) {
        const ProgramResult r = Shell(command, {"TMPDIR=" + tmp});
        EXPECT_EQ(r.status, 1) << command << "\n" << r.err;
        EXPECT_TRUE(Contains(r.err, message + " in a temporary file in " + tmp +
                                        ": No space left on device"))
            << r.err;
        EXPECT_TRUE(IsEmptyFolder(tmp)) << command;
    }
    EXPECT_EQ(umount(tmp.c_str()), 0);
}

// Memory that runs out, wherever it runs out (loading the filter, the renderer's buffers), is a
// message and an exit status, never an abort: the limit is raised a megabyte at a time from the
// least the program starts with, until the conversion succeeds.
TEST(Memory, RunningOutIsAMessageNeverAnAbort) {
    unsigned least = 0;
    for (unsigned kb = 4096; kb <= 65536 && least == 0; kb += 1024) {
        if (RunsUnderLimit(kb)) least = kb;
    }
    if (least == 0) GTEST_SKIP() << "no address-space limit under this build";
    Scratch s;
    std::string text;
    while (text.size() < (3u << 20)) text += "A paragraph of plain words in a long document.\r";
    WriteFile(s / "long.wp", text);
    size_t shortOfMemory = 0;
    for (unsigned kb = least; kb < least + 32 * 1024; kb += 1024) {
        const ProgramResult r =
            Shell("ulimit -v " + std::to_string(kb) + " && MWP1 html --force '" + s / "long.wp" +
                  "' -o '" + s / "long.html" + "'");
        SCOPED_TRACE(std::to_string(kb) + " KiB: " + r.err);
        EXPECT_LT(r.status, 3) << "an abort or a signal";
        if (r.status == 0) break;
        EXPECT_EQ(r.err.rfind("mwp1: ", 0), 0u);
        if (r.status == 1) {
            EXPECT_TRUE(Contains(r.err, "out of memory"));
        }
        ++shortOfMemory;
    }
    EXPECT_GT(shortOfMemory, 0u) << "the least limit the program starts with was enough";
}

// A file name's control characters reach the terminal escaped, as the report escapes them, in
// the progress line and in the batch's messages, not as sequences the terminal would obey.
TEST(Terminal, NamesInProgressAndMessagesAreEscaped) {
    Scratch s;
    ASSERT_EQ(mkdir((s / "tree").c_str(), 0755), 0);
    WriteFile(s / "tree/a\x1b]0;owned\x07.wp", ReadFile(kLetter));
    WriteFile(s / "tree/b\x1b[2J.txt", "plain text, not a document\n");
    WriteFile(s / "tree/c.wp", ReadFile(kLetter));
    const ProgramResult r = RunOnTerminal(kMwp1, {"text", "-r", s / "tree", "-o", s / "out"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "tree/a\\u001b]0;owned\\u0007.wp")) << r.out;
    EXPECT_TRUE(Contains(r.out, "tree/b\\u001b[2J.txt: not converted")) << r.out;
    EXPECT_FALSE(Contains(r.out, "\x1b]0;owned")) << r.out;
    EXPECT_FALSE(Contains(r.out, "\x1b[2J")) << r.out;
}

}  // namespace
