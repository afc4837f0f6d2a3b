/*
 * Makes scratch files and folders below TemporaryFolder(). OpenNamelessFile gives a bare
 * descriptor and OpenNamelessStream puts a stdio stream over it. PrivateFolder serves where a path
 * is needed: PathOf makes the folder at the first call and records each name, and Release uses
 * that record to clear up.
 */
#include "host/source/temporary_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <vector>

namespace mwp1::host {

std::string TemporaryFolder() {
    const char *dir = std::getenv("TMPDIR");
    return dir && *dir ? dir : "/tmp";
}

int OpenNamelessFile() {
    const std::string folder = TemporaryFolder();
#ifdef O_TMPFILE
    // Never linked into the folder; file systems without it say EOPNOTSUPP (or EISDIR on
    // kernels older than the flag), and the named way below serves there.
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return -1;
#endif
    const std::string pattern = folder + "/mwp1-XXXXXX";
    // mkstemp replaces the X's in place, so it needs a writable, zero-terminated buffer.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int named = mkstemp(name.data());
    if (named < 0) return -1;
    // Unlinked before anything is written: the name exists for two system calls.
    ::unlink(name.data());
    return named;
}

std::FILE *OpenNamelessStream() {
    const int fd = OpenNamelessFile();
    if (fd < 0) return nullptr;
    std::FILE *file = ::fdopen(fd, "w+b");
    if (file == nullptr) {
        // close may change errno, and the caller is to see the error of fdopen.
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return file;
}

PrivateFolder::~PrivateFolder() { Release(); }

void PrivateFolder::Release() {
    if (folder_.empty()) return;
    // The files go first, because rmdir removes only an empty folder. Failures are ignored: a name
    // that was given out but never created just makes unlink fail.
    for (const std::string &name : names_) ::unlink((folder_ + "/" + name).c_str());
    ::rmdir(folder_.c_str());
    // An empty folder_ makes a second Release do nothing, and lets a later PathOf start a new
    // folder.
    folder_.clear();
    names_.clear();
}

std::string PrivateFolder::PathOf(const std::string &name, std::string *failure) {
    if (folder_.empty()) {
        const std::string pattern = TemporaryFolder() + "/mwp1-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (::mkdtemp(buffer.data()) == nullptr) {
            *failure = "cannot make a temporary folder in " + TemporaryFolder() + ": " +
                       std::strerror(errno);
            return "";
        }
        folder_ = buffer.data();
    }
    names_.push_back(name);
    return folder_ + "/" + name;
}

}  // namespace mwp1::host
