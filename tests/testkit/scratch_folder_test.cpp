// The tests' scratch folder: made under TMPDIR, removed with everything in it (read-only folders
// and trees deeper than any path the system takes included), and nothing else: not what a link
// inside points to, and nothing at all when it could not be made.
#include "testkit/scratch_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

namespace {

using mwp1::test::ScratchFolder;

bool Exists(const std::string &path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// TMPDIR set to `value` for the life of the object, then as it was.
class TmpdirSetTo {
public:
    explicit TmpdirSetTo(const std::string &value) {
        const char *was = std::getenv("TMPDIR");
        had_ = was != nullptr;
        if (had_) was_ = was;
        setenv("TMPDIR", value.c_str(), 1);
    }
    ~TmpdirSetTo() {
        if (had_) {
            setenv("TMPDIR", was_.c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
    }

private:
    bool had_ = false;
    std::string was_;
};

// Twenty folders of 200 bytes below `folder`, made from each other's descriptor: a path to the
// last is longer than PATH_MAX.
void MakeDeepTree(const std::string &folder) {
    const std::string name(200, 'd');
    int at = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(at, 0);
    for (int level = 0; level < 20; ++level) {
        ASSERT_EQ(mkdirat(at, name.c_str(), 0755), 0);
        const int inner = openat(at, name.c_str(), O_RDONLY | O_DIRECTORY);
        close(at);
        ASSERT_GE(inner, 0);
        at = inner;
    }
    const int file = openat(at, "leaf", O_WRONLY | O_CREAT, 0600);
    EXPECT_GE(file, 0);
    close(file);
    close(at);
}

TEST(ScratchFolder, IsMadeUnderTmpdirAndGoesWithAllItHoldsButNotWhatALinkPointsTo) {
    const ScratchFolder root("root");  // stands for the machine's TMPDIR
    std::ofstream(root / "outside.txt") << "kept";
    ASSERT_EQ(mkdir((root / "outside").c_str(), 0755), 0);
    std::ofstream(root / "outside/inside.txt") << "kept";
    const TmpdirSetTo tmpdir(root.path());
    std::string made;
    {
        const ScratchFolder scratch("case");
        made = scratch.path();
        EXPECT_EQ(made.rfind(root.path() + "/mwp1-case-", 0), 0u) << made;
        ASSERT_TRUE(Exists(made));
        ASSERT_EQ(mkdir((scratch / "locked").c_str(), 0755), 0);
        std::ofstream(scratch / "locked/file") << "x";
        ASSERT_EQ(chmod((scratch / "locked").c_str(), 0), 0);
        ASSERT_EQ(symlink((root / "outside.txt").c_str(), (scratch / "file-link").c_str()), 0);
        ASSERT_EQ(symlink((root / "outside").c_str(), (scratch / "folder-link").c_str()), 0);
        MakeDeepTree(made);
    }
    EXPECT_FALSE(Exists(made));
    EXPECT_TRUE(Exists(root / "outside.txt"));
    EXPECT_TRUE(Exists(root / "outside/inside.txt"));
}

TEST(ScratchFolder, ARelativeTmpdirGivesAnAbsolutePath) {
    const ScratchFolder root("root");
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(root.path().c_str()), 0);
    {
        const TmpdirSetTo tmpdir(".");
        const ScratchFolder scratch("relative");
        EXPECT_EQ(scratch.path().rfind(root.path() + "/mwp1-relative-", 0), 0u) << scratch.path();
    }
    EXPECT_EQ(chdir(here), 0);
}

// Where the folder cannot be made the test that asked fails, saying where, and nothing is made
// or removed in its place (the helpers this replaced fell back to /tmp and removed that).
TEST(ScratchFolder, FailsWhereItCannotBeMadeAndTouchesNothing) {
    const ScratchFolder root("root");
    std::ofstream(root / "file") << "kept";
    for (const std::string &tmp : {root / "missing", root / "file"}) {
        SCOPED_TRACE(tmp);
        const TmpdirSetTo tmpdir(tmp);
        try {
            const ScratchFolder scratch("never");
            ADD_FAILURE() << "made " << scratch.path();
        } catch (const std::runtime_error &e) {
            EXPECT_NE(std::string(e.what()).find(tmp), std::string::npos) << e.what();
        }
        EXPECT_TRUE(Exists(root / "file"));
        EXPECT_FALSE(Exists(root / "missing"));
    }
}

}  // namespace
