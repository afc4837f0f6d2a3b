// A scratch folder for one test: made fresh by mkdtemp under TMPDIR (else /tmp), removed with
// everything in it when the object goes. When the folder cannot be made the constructor throws,
// which fails the test that wanted it (the test framework reports the exception and its words)
// instead of letting it write, and later remove, somewhere else. Nothing is ever removed but the
// folder this made and what lies in it on the same file system. POSIX only.
#pragma once

#include <string>

namespace mwp1::test {

class ScratchFolder {
public:
    // The folder's name is "mwp1-LABEL-" and six random characters.
    explicit ScratchFolder(const std::string &label = "test");
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;

    // The folder's absolute path, without a closing slash.
    const std::string &path() const { return path_; }
    std::string operator/(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Where scratch folders are made: TMPDIR when it is set and not empty, else /tmp.
std::string ScratchRoot();

}  // namespace mwp1::test
