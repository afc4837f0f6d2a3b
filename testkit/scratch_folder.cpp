#include "testkit/scratch_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace mwp1::test {
namespace {

// The names in the folder open at `dir`, without . and ..; read whole before any is removed.
std::vector<std::string> NamesIn(DIR *dir) {
    std::vector<std::string> names;
    while (const dirent *entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    return names;
}

// Removes what the folder open at `folder` holds (and closes it). Entries are reached from their
// folder's descriptor, so that a tree deeper than any path the system takes goes too (the tests
// make such trees); a link is removed, never followed; a file system mounted inside (another
// device) is left alone. A test may leave a folder read-only or closed, to see how the command
// fails on it: it is opened again for its owner first.
void RemoveContents(int folder, dev_t device) {
    DIR *dir = fdopendir(folder);
    if (dir == nullptr) {
        close(folder);
        return;
    }
    const int at = dirfd(dir);
    for (const std::string &name : NamesIn(dir)) {
        struct stat st;
        if (fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISDIR(st.st_mode)) {
            unlinkat(at, name.c_str(), 0);
            continue;
        }
        if (st.st_dev != device) continue;
        fchmodat(at, name.c_str(), (st.st_mode & 07777) | S_IRWXU, 0);
        const int inner = openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (inner >= 0) RemoveContents(inner, device);
        unlinkat(at, name.c_str(), AT_REMOVEDIR);
    }
    closedir(dir);
}

void RemoveTree(const std::string &root) {
    chmod(root.c_str(), S_IRWXU);
    const int folder = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) return;
    struct stat st;
    if (fstat(folder, &st) != 0) {
        close(folder);
        return;
    }
    RemoveContents(folder, st.st_dev);
    rmdir(root.c_str());
}

}  // namespace

std::string ScratchRoot() {
    const char *tmp = std::getenv("TMPDIR");
    return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
}

ScratchFolder::ScratchFolder(const std::string &label) {
    const std::string root = ScratchRoot();
    std::string pattern = root + "/mwp1-" + label + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a scratch folder in " + root + ": " +
                                 std::strerror(errno));
    }
    // Absolute, so that the path holds in a program started in another folder.
    char absolute[PATH_MAX];
    if (realpath(pattern.c_str(), absolute) == nullptr) {
        const int error = errno;
        rmdir(pattern.c_str());
        throw std::runtime_error("cannot resolve the scratch folder " + pattern + ": " +
                                 std::strerror(error));
    }
    path_ = absolute;
}

ScratchFolder::~ScratchFolder() { RemoveTree(path_); }

}  // namespace mwp1::test
