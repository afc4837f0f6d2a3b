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

#include "tests/e2e/run_program.h"
#include "tests/support/document_builder.h"
#include "tests/support/files.h"
#include "tests/support/mac_wrapper_writer.h"

namespace {

using mwp1::test::ProgramResult;
using mwp1::test::ReadFile;
using mwp1::test::RunProgram;
using mwp1::test::WriteFile;

const std::string kSamples = MWP1_SAMPLES_DIR;

// A folder for one case under TMPDIR (else /tmp). The case fails when it cannot be made, and
// only a folder this made is ever removed.
class ScratchFolder {
public:
    ScratchFolder() {
        const char *tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/mwp1-faults-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~ScratchFolder() {
        if (!path_.empty()) RunProgram("/bin/rm", {"-rf", "--one-file-system", path_});
    }
    bool made() const { return !path_.empty(); }
    const std::string &path() const { return path_; }
    std::string operator/(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// The names in a folder, sorted, without . and ..; "?" when it cannot be read.
std::vector<std::string> NamesIn(const std::string &folder) {
    std::vector<std::string> names;
    DIR *dir = opendir(folder.c_str());
    if (dir == nullptr) return {"?"};
    while (const dirent *entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

bool Contains(const std::string &haystack, const std::string &needle) {
    return haystack.find(needle) != std::string::npos;
}

// What a case sees: its folder (the command's working folder), and the TMPDIR it ran with.
struct Fixture {
    std::string dir;  // {dir} in a case's arguments
    std::string tmp;  // the command's TMPDIR, inside `dir`'s parent scratch folder
    std::string operator/(const std::string &name) const { return dir + "/" + name; }
};

struct FaultCase {
    const char *name;  // what the row shows, in a few words
    std::function<void(const Fixture &)> setup;
    std::vector<std::string> args;  // "{dir}" and "{samples}" are replaced
    std::string input;              // standard input
    int status;
    std::vector<std::string> messageHas;  // each is found in standard error
    // Further checks on the folder and the output; may be empty.
    std::function<void(const Fixture &, const ProgramResult &)> after;
    bool needsRoot = false;  // a tmpfs of its own, a full device: skipped otherwise, with the reason
};

std::string Expand(std::string arg, const Fixture &f) {
    for (const auto &[key, value] :
         std::vector<std::pair<std::string, std::string>>{{"{dir}", f.dir},
                                                          {"{samples}", kSamples}}) {
        for (size_t at; (at = arg.find(key)) != std::string::npos;) arg.replace(at, key.size(), value);
    }
    return arg;
}

[[maybe_unused]] void CopySample(const Fixture &f, const std::string &sample, const std::string &as) {
    WriteFile(f / as, ReadFile(kSamples + "/" + sample));
}

// ---- The table ----
// Rows are grouped by behaviour; one row a behaviour, not one a variation.

const std::vector<FaultCase> &Cases() {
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

        // -- Outputs --

        // -- Signals --

        // -- Exit statuses --

        // -- Paths --

        // -- Bounded output --

        // -- Messages and smaller faults --

        // -- Wrapped forks --
        {"a BinHex data fork longer than the size limit is refused from its header",
         [](const Fixture &f) {
             mwp1::test::MacFile file;
             file.dataFork = mwp1::test::DocumentBuilder().Text("short").Paragraph().Build();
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
    };
    return cases;
}

class Faults : public ::testing::TestWithParam<size_t> {};

TEST_P(Faults, EndAsTheRowSays) {
    const FaultCase &c = Cases()[GetParam()];
    SCOPED_TRACE(c.name);
    if (c.needsRoot && geteuid() != 0) GTEST_SKIP() << "needs root: " << c.name;
    ScratchFolder scratch;
    ASSERT_TRUE(scratch.made()) << "cannot make a scratch folder";
    Fixture f{scratch / "case", scratch / "tmp"};
    ASSERT_EQ(mkdir(f.dir.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(f.tmp.c_str(), 0755), 0);
    if (c.setup) c.setup(f);
    std::vector<std::string> args;
    for (const std::string &arg : c.args) args.push_back(Expand(arg, f));
    const ProgramResult r = RunProgram(MWP1_EXE, args, c.input, {"TMPDIR=" + f.tmp});
    EXPECT_EQ(r.status, c.status) << r.err;
    for (const std::string &part : c.messageHas) {
        EXPECT_TRUE(Contains(r.err, Expand(part, f))) << "missing \"" << part << "\" in: " << r.err;
    }
    EXPECT_EQ(NamesIn(f.tmp), std::vector<std::string>{}) << "TMPDIR must be left empty";
    if (c.after) c.after(f, r);
}

INSTANTIATE_TEST_SUITE_P(Table, Faults, ::testing::Range<size_t>(0, Cases().size()),
                         [](const ::testing::TestParamInfo<size_t> &row) {
                             std::string name;
                             for (const char *p = Cases()[row.param].name; *p; ++p) {
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             }
                             return std::to_string(row.param) + "_" + name;
                         });

}  // namespace
