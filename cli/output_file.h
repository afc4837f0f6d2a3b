// How the command writes every output, in one place: single conversions, batches, unlock, and
// standard output.
//
// A file output is written to a temporary of its own, created exclusively (O_CREAT|O_EXCL, never
// through a symbolic link, with the umask's mode) under a short name that fits beside any target
// name, and renamed over the target only when everything was written and the output should
// stand. Its bytes are counted and hashed as they are written (the report's digest is of what was
// written, never of the file read back), and the count stops the output at its limit. What is
// at the target already is replaced only when nothing is lost by it (see OutputFile::Commit).
// A batch makes and enters every folder below its output folder from that folder's descriptor,
// never following a link, so that nothing lands outside it whatever the folder holds.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "host/source/sha256.h"

struct stat;

namespace mwp1::cli {

// A file descriptor that is closed with its owner.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd &&other) noexcept : fd_(other.Release()) {}
    UniqueFd &operator=(UniqueFd &&other) noexcept;
    UniqueFd(const UniqueFd &) = delete;
    UniqueFd &operator=(const UniqueFd &) = delete;
    ~UniqueFd() { Reset(); }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int Release();
    // Closes the descriptor; the close's own error (errno) is told by a false result.
    bool Reset();

private:
    int fd_ = -1;
};

// The bytes of one output on their way to a file descriptor (not owned) or into memory: counted,
// hashed when asked, and refused past a limit. The first failure stops the output and is kept
// with its reason; the stream over it then fails.
class OutputBuffer : public std::streambuf {
public:
    // Into `fd`; `shown` names it in messages ("out/a.txt", "standard output").
    OutputBuffer(int fd, std::string shown, bool hash = false);
    // Into memory (Memory()), for outputs gathered before they are written in order.
    OutputBuffer();

    // At most `bytes` more from here (0: no limit).
    void SetLimit(uint64_t bytes);
    // Writes out what is buffered; false once anything failed.
    bool Flush();
    bool failed() const { return !failure_.empty(); }
    // "NAME: cannot write: REASON", or what passed the limit; "" while nothing failed.
    const std::string &failure() const { return failure_; }
    // The reader of a pipe went away (EPIPE): a quiet end, as `head` expects.
    bool readerGone() const { return readerGone_; }
    uint64_t written() const { return written_ + static_cast<uint64_t>(pptr() - pbase()); }
    // The digest of every byte written (hash given); ends the hash.
    std::string Digest();
    std::string &Memory() { return memory_; }

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char *data, std::streamsize size) override;
    int sync() override;

private:
    bool Deliver(const char *data, size_t size);
    bool Admit(size_t size);

    int fd_ = -1;  // -1: into memory
    std::string shown_;
    std::unique_ptr<host::Sha256> hash_;
    std::vector<char> buffer_;
    std::string memory_;
    uint64_t written_ = 0;  // bytes delivered
    uint64_t limit_ = 0;    // the count past which nothing is delivered; 0: none
    uint64_t limitGiven_ = 0;
    std::string failure_;
    bool readerGone_ = false;
};

// The largest output of a conversion: `maxOutput` bytes when it is given (0: no limit), or by
// default 64 MiB plus 100 times the input's size.
constexpr int64_t kDefaultOutputLimit = -1;
uint64_t OutputLimit(int64_t maxOutput, uint64_t inputSize);

// A --max-output SIZE: a count of bytes with an optional K, M or G (KiB, MiB, GiB); false when
// it is none.
bool ParseSize(const std::string &text, int64_t *bytes);

// The limit and the failure of a stream that writes through an OutputBuffer (others: nothing).
void LimitOutput(std::ostream &out, uint64_t bytes);
std::string OutputFailure(std::ostream &out);

// What decides whether an output may take the place of what is at its path.
struct OutputPolicy {
    bool sync = false;       // the file, then its folder, are on the disk before it counts
    bool overwrite = false;  // whatever file is at the path is replaced (never a folder)
    // Outputs of an earlier run by the path it reported them under, with the digest it wrote:
    // a file that still holds those bytes is that run's output, and may be replaced.
    const std::map<std::string, std::string> *earlier = nullptr;
};

// A batch's output folder, made when missing, and the folders below it, each made and entered
// from its parent's descriptor without following links.
class OutputFolder {
public:
    // False, `error` saying why, when it cannot be made or opened as a folder.
    bool Open(const std::string &path, std::string *error);
    int fd() const { return fd_.get(); }
    const std::string &path() const { return path_; }
    // The folder that holds `relative` (a path inside this folder, "a/b/name"), made where
    // missing (a folder made meanwhile by another run is as good); an invalid descriptor,
    // `error` saying why, when something that is no folder (a link among them) is in the way.
    UniqueFd FolderOf(const std::string &relative, std::string *error) const;

private:
    UniqueFd fd_;
    std::string path_;
};

// Creates a new temporary file in the folder `dirFd`, exclusively and under a fresh name (set in
// `name`); -1 with errno on failure. Every output temporary of the command is made here.
int CreateOutputTemporary(int dirFd, std::string *name);

// One output on its way to its target. Nothing is at the target until Commit; a temporary that
// is not committed is removed when the OutputFile ends, whatever ended it.
class OutputFile {
public:
    // A single run's target path. A target that is a symbolic link (/dev/stdout is one) or
    // neither a regular file nor a folder (a device, a named pipe) is written in place when
    // `inPlaceAllowed`: a renamed file would replace what the user named.
    OutputFile(const std::string &target, const OutputPolicy &policy, bool inPlaceAllowed = true);
    // A batch's output at `relative` inside `folder`, shown as `shown`. Its temporary is made in
    // the output folder itself and its own folders only when it stands, so that a folder of
    // inputs of which nothing is converted leaves no empty folder.
    OutputFile(const OutputFolder &folder, const std::string &relative, const std::string &shown,
               const OutputPolicy &policy);
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;
    ~OutputFile();

    bool opened() const { return out_ != nullptr; }
    // Why it could not be opened, or why Commit failed: "TARGET: ...".
    const std::string &error() const { return error_; }
    std::ostream &stream() { return *out_; }
    // The digest of the bytes written (after a successful Commit; "" for a target in place).
    const std::string &digest() const { return digest_; }

    // Ends the output. With `keep`, and everything written, it takes the place of the target
    // (true); otherwise the temporary is removed (false; error() says why when something failed).
    // A file already at the target is replaced only when nothing is lost by it: it holds the
    // very bytes written now, or it is an output of an earlier run that still holds what that
    // run wrote (OutputPolicy::earlier), or the policy says to overwrite. A folder never is.
    bool Commit(bool keep);

private:
    bool OpenInPlace(const OutputPolicy &policy);
    bool OpenTemporary(int dirFd);
    bool Finish(bool keep);
    bool Place();
    bool MayReplace(int dirFd, const std::string &name, const struct stat &st);
    void RemoveTemporary();

    std::string shown_;  // the target as messages name it
    OutputPolicy policy_;
    bool inPlace_ = false;
    UniqueFd fd_;       // what is written
    UniqueFd tempDir_;  // the folder of the temporary
    std::string tempName_;
    const OutputFolder *folder_ = nullptr;  // a batch's: the target's folders are made at Commit
    UniqueFd targetDir_;                    // a single run's: the target's folder
    std::string relative_;  // the target inside folder_, or its name inside targetDir_
    std::unique_ptr<OutputBuffer> buffer_;
    std::unique_ptr<std::ostream> out_;
    std::string error_, digest_;
    bool finished_ = false;
};

// Standard output through an OutputBuffer for the whole run, so that a failed write is known
// with its reason. Finish() flushes and closes it: a failure to write all of it makes the exit
// status at least 1, said on standard error, except when the reader went away (quiet).
class StandardOutput {
public:
    StandardOutput();
    ~StandardOutput();
    StandardOutput(const StandardOutput &) = delete;
    StandardOutput &operator=(const StandardOutput &) = delete;
    int Finish(int status);

private:
    OutputBuffer buffer_;
    std::streambuf *previous_;
};

}  // namespace mwp1::cli
