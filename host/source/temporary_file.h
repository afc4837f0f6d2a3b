// Temporary files with no name: the spools of the renderers and whatever else the host keeps
// on disk for the length of one conversion. They are made in TMPDIR (else /tmp), nameless from
// the start where the system can (O_TMPFILE) and unlinked at once otherwise, so that nothing is
// left behind however the process ends: the data goes when the last descriptor closes.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace mwp1::host {

// The folder for temporary files: TMPDIR when set and not empty, else /tmp.
std::string TemporaryFolder();

// A descriptor open for reading and writing on a new, nameless file; -1 (errno set) when none
// can be made.
int OpenNamelessFile();

// The same as a stdio stream ("w+b"); null (errno set) when none can be made.
std::FILE *OpenNamelessStream();

// A folder of its own in TemporaryFolder() (mode 0700), for a writer that must hand a path to a
// library (the ODT package's zip writer): the names in it are the host's alone, so the library
// creates its files there itself. On destruction it removes the names it gave out and the folder,
// nothing else.
class PrivateFolder {
public:
    PrivateFolder() = default;
    PrivateFolder(const PrivateFolder &) = delete;
    PrivateFolder &operator=(const PrivateFolder &) = delete;
    ~PrivateFolder();

    // The path of `name` in the folder, made on first use; "" when the folder cannot be made,
    // with what and why in *failure.
    std::string PathOf(const std::string &name, std::string *failure);

    // Removes the names given out and the folder now (files still open stay readable through
    // their descriptors); the destructor then has nothing left to do.
    void Release();

private:
    std::string folder_;
    std::vector<std::string> names_;
};

}  // namespace mwp1::host
