#include "cli/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <random>
#include <thread>

namespace mwp1::cli {
namespace {

constexpr size_t kBufferBytes = 64u << 10;

std::string Reason(int error) { return std::strerror(error); }

std::string CannotWrite(const std::string &shown, int error) {
    return shown + ": cannot write: " + Reason(error);
}

// A copy of `fd` that closes on exec.
UniqueFd Duplicate(int fd) { return UniqueFd(fcntl(fd, F_DUPFD_CLOEXEC, 0)); }

std::string LastName(const std::string &path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The digest of what an open file holds; "" when it cannot be read.
std::string DigestOf(int fd) {
    host::Sha256 hash;
    std::vector<char> block(kBufferBytes);
    for (;;) {
        const ssize_t n = read(fd, block.data(), block.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return "";
        if (n == 0) return hash.Hex();
        hash.Update(block.data(), static_cast<size_t>(n));
    }
}

// Renames `from` to `to` only where no name `to` is yet: -1 with EEXIST when one is.
int RenameNoReplace(int fromDir, const std::string &from, int toDir, const std::string &to) {
#if defined(RENAME_NOREPLACE)
    if (renameat2(fromDir, from.c_str(), toDir, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return -1;
#endif
    // A file system without it: a hard link is made only where no name is.
    if (linkat(fromDir, from.c_str(), toDir, to.c_str(), 0) == 0) {
        unlinkat(fromDir, from.c_str(), 0);
        return 0;
    }
    if (errno == EEXIST) return -1;
    // Nor hard links (a FAT disk): the name was free when looked at just before.
    return renameat(fromDir, from.c_str(), toDir, to.c_str());
}

// A fresh random engine for every thread, so that two runs, or two threads, draw apart.
std::mt19937_64 &Engine() {
    thread_local std::mt19937_64 engine([] {
        std::random_device device;
        const uint64_t seed = (uint64_t{device()} << 32) ^ device() ^
                              static_cast<uint64_t>(getpid()) ^
                              std::hash<std::thread::id>{}(std::this_thread::get_id());
        return seed;
    }());
    return engine;
}

// Why `name` in `dirFd` could not be entered as a folder (`error` the errno of the attempt).
std::string WhyNoFolder(int dirFd, const std::string &name, const std::string &shown, int error) {
    struct stat st;
    if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
        return shown + ": is a symbolic link; a batch writes nothing through one";
    }
    if (error == ENOTDIR) return shown + ": is in the way of the output folder of the same name";
    return shown + ": cannot open the folder: " + Reason(error);
}

}  // namespace

// ---- UniqueFd ----

UniqueFd &UniqueFd::operator=(UniqueFd &&other) noexcept {
    if (this != &other) {
        Reset();
        fd_ = other.Release();
    }
    return *this;
}

int UniqueFd::Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

bool UniqueFd::Reset() {
    if (fd_ < 0) return true;
    const int fd = Release();
    return close(fd) == 0 || errno == EINTR;  // after EINTR the descriptor is gone on Linux
}

// ---- OutputBuffer ----

OutputBuffer::OutputBuffer(int fd, std::string shown, bool hash)
    : fd_(fd), shown_(std::move(shown)), hash_(hash ? std::make_unique<host::Sha256>() : nullptr),
      buffer_(kBufferBytes) {
    setp(buffer_.data(), buffer_.data() + buffer_.size());
}

OutputBuffer::OutputBuffer() : OutputBuffer(-1, "the output") {}

void OutputBuffer::SetLimit(uint64_t bytes) {
    limitGiven_ = bytes;
    limit_ = bytes == 0 ? 0 : written() + bytes;
}

bool OutputBuffer::Admit(size_t size) {
    const uint64_t delivered = written_;
    if (limit_ != 0 && delivered + size > limit_) {
        failure_ = shown_ + ": the output would pass its limit of " + std::to_string(limitGiven_) +
                   " bytes, and was stopped (--max-output SIZE sets the limit; 0 for none)";
        return false;
    }
    return true;
}

bool OutputBuffer::Deliver(const char *data, size_t size) {
    if (failed()) return false;
    if (size == 0) return true;
    if (!Admit(size)) return false;
    if (hash_) hash_->Update(data, size);
    written_ += size;
    if (fd_ < 0) {
        memory_.append(data, size);
        return true;
    }
    while (size > 0) {
        const ssize_t n = write(fd_, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : ENOSPC;
            readerGone_ = error == EPIPE;
            failure_ = CannotWrite(shown_, error);
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool OutputBuffer::Flush() {
    const size_t pending = static_cast<size_t>(pptr() - pbase());
    const bool ok = Deliver(pbase(), pending);
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return ok && !failed();
}

OutputBuffer::int_type OutputBuffer::overflow(int_type c) {
    if (!Flush()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

std::streamsize OutputBuffer::xsputn(const char *data, std::streamsize size) {
    const size_t n = static_cast<size_t>(size);
    if (failed()) return 0;
    if (n <= static_cast<size_t>(epptr() - pptr())) {
        std::memcpy(pptr(), data, n);
        pbump(static_cast<int>(n));
        return size;
    }
    if (!Flush()) return 0;
    if (n < buffer_.size()) {
        std::memcpy(pptr(), data, n);
        pbump(static_cast<int>(n));
        return size;
    }
    return Deliver(data, n) ? size : 0;
}

int OutputBuffer::sync() { return Flush() ? 0 : -1; }

std::string OutputBuffer::Digest() { return hash_ ? hash_->Hex() : ""; }

// ---- Limits ----

uint64_t OutputLimit(int64_t maxOutput, uint64_t inputSize) {
    if (maxOutput >= 0) return static_cast<uint64_t>(maxOutput);
    constexpr uint64_t kBase = 64u << 20, kTimes = 100;
    const uint64_t most = UINT64_MAX;
    return inputSize > (most - kBase) / kTimes ? most : kBase + kTimes * inputSize;
}

bool ParseSize(const std::string &text, int64_t *bytes) {
    uint64_t value = 0;
    size_t at = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        if (value > (uint64_t{INT64_MAX} - 9) / 10) return false;
        value = value * 10 + static_cast<uint64_t>(text[at] - '0');
    }
    if (at == 0) return false;
    unsigned shift = 0;
    if (at + 1 == text.size()) {
        switch (text[at]) {
        case 'k':
        case 'K': shift = 10; break;
        case 'm':
        case 'M': shift = 20; break;
        case 'g':
        case 'G': shift = 30; break;
        default: return false;
        }
    } else if (at != text.size()) {
        return false;
    }
    if (value > (uint64_t{INT64_MAX} >> shift)) return false;
    *bytes = static_cast<int64_t>(value << shift);
    return true;
}

void LimitOutput(std::ostream &out, uint64_t bytes) {
    if (auto *buffer = dynamic_cast<OutputBuffer *>(out.rdbuf())) buffer->SetLimit(bytes);
}

std::string OutputFailure(std::ostream &out) {
    const auto *buffer = dynamic_cast<const OutputBuffer *>(out.rdbuf());
    return buffer ? buffer->failure() : "";
}

// ---- OutputFolder ----

bool OutputFolder::Open(const std::string &path, std::string *error) {
    path_ = path;
    // A folder made meanwhile by another run (EEXIST) is as good as one made here.
    if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
        *error = path + ": cannot make the output folder: " + Reason(errno);
        return false;
    }
    fd_ = UniqueFd(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd_.valid()) {
        *error = errno == ENOTDIR ? path + ": the output of a batch is a folder, and this is none"
                                  : path + ": cannot open the output folder: " + Reason(errno);
        return false;
    }
    return true;
}

UniqueFd OutputFolder::FolderOf(const std::string &relative, std::string *error) const {
    UniqueFd folder = Duplicate(fd_.get());
    std::string shown = path_;
    for (size_t start = 0, slash; (slash = relative.find('/', start)) != std::string::npos;
         start = slash + 1) {
        const std::string name = relative.substr(start, slash - start);
        if (name.empty() || name == ".") continue;
        shown += "/" + name;
        if (name == "..") {
            *error = shown + ": leads out of the output folder";
            return UniqueFd();
        }
        if (mkdirat(folder.get(), name.c_str(), 0777) != 0 && errno != EEXIST) {
            *error = shown + ": cannot make the folder: " + Reason(errno);
            return UniqueFd();
        }
        UniqueFd inner(openat(folder.get(), name.c_str(),
                              O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!inner.valid()) {
            *error = WhyNoFolder(folder.get(), name, shown, errno);
            return UniqueFd();
        }
        folder = std::move(inner);
    }
    if (!folder.valid()) *error = path_ + ": cannot open the output folder: " + Reason(errno);
    return folder;
}

// ---- OutputFile ----

int CreateOutputTemporary(int dirFd, std::string *name) {
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuv";
    for (int attempt = 0; attempt < 100; ++attempt) {
        uint64_t bits = Engine()();
        std::string candidate = ".mwp1-";
        for (int i = 0; i < 12; ++i, bits >>= 5) candidate += kDigits[bits & 31];
        const int fd = openat(dirFd, candidate.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            *name = candidate;
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    return -1;
}

namespace {

// An output at `path` is written into what is there, not into a file renamed over it (which
// would replace it): `path` is a symbolic link (/dev/stdout is one, to /proc/self/fd/1; a link
// the user names as the output is what the user means), or exists and is neither a regular file
// nor a folder (a device such as /dev/null, a named pipe).
bool WriteInPlace(const std::string &path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return false;
    if (S_ISLNK(st.st_mode)) return true;
    return !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

}  // namespace

OutputFile::OutputFile(const std::string &target, const OutputPolicy &policy, bool inPlaceAllowed)
    : shown_(target), policy_(policy) {
    if (inPlaceAllowed && WriteInPlace(target)) {
        OpenInPlace(policy);
        return;
    }
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : target.substr(0, slash);
    relative_ = LastName(target);
    targetDir_ = UniqueFd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!targetDir_.valid()) {
        error_ = CannotWrite(target, errno);
        return;
    }
    OpenTemporary(targetDir_.get());
}

OutputFile::OutputFile(const OutputFolder &folder, const std::string &relative,
                       const std::string &shown, const OutputPolicy &policy)
    : shown_(shown), policy_(policy), folder_(&folder), relative_(relative) {
    OpenTemporary(folder.fd());
}

OutputFile::~OutputFile() {
    out_.reset();
    fd_.Reset();
    RemoveTemporary();
}

bool OutputFile::OpenInPlace(const OutputPolicy &policy) {
    inPlace_ = true;
    // Through the link, as the user named it; never made: a link to nothing is an error.
    fd_ = UniqueFd(open(shown_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
    struct stat st;
    if (!fd_.valid() && errno == ENOENT) {
        error_ = shown_ + ": is a symbolic link to nothing; no file is made through a link (give "
                          "the path it names)";
        return false;
    }
    if (!fd_.valid() || fstat(fd_.get(), &st) != 0) {
        error_ = CannotWrite(shown_, errno);
        return false;
    }
    if (S_ISREG(st.st_mode)) {
        // A link to a file: what it holds is written over, so it must hold nothing yet.
        if (st.st_size > 0 && !policy.overwrite) {
            error_ = shown_ + ": a link to a file that is not empty; it is written over only "
                              "with --overwrite";
            fd_.Reset();
            return false;
        }
        if (ftruncate(fd_.get(), 0) != 0) {
            error_ = CannotWrite(shown_, errno);
            fd_.Reset();
            return false;
        }
    }
    // Nothing is compared with what is written in place: no digest.
    buffer_ = std::make_unique<OutputBuffer>(fd_.get(), shown_);
    out_ = std::make_unique<std::ostream>(buffer_.get());
    return true;
}

bool OutputFile::OpenTemporary(int dirFd) {
    tempDir_ = Duplicate(dirFd);
    const int fd = tempDir_.valid() ? CreateOutputTemporary(tempDir_.get(), &tempName_) : -1;
    if (fd < 0) {
        error_ = CannotWrite(shown_, errno);
        return false;
    }
    fd_ = UniqueFd(fd);
    buffer_ = std::make_unique<OutputBuffer>(fd, shown_, true);
    out_ = std::make_unique<std::ostream>(buffer_.get());
    return true;
}

void OutputFile::RemoveTemporary() {
    if (!tempName_.empty() && tempDir_.valid()) unlinkat(tempDir_.get(), tempName_.c_str(), 0);
    tempName_.clear();
}

bool OutputFile::Commit(bool keep) {
    if (!out_ || finished_) return false;
    finished_ = true;
    return Finish(keep);
}

bool OutputFile::Finish(bool keep) {
    bool written = buffer_->Flush();
    std::string failure = buffer_->failure();
    if (written) digest_ = buffer_->Digest();
    // A pipe or a device in place has nothing to make durable (EINVAL).
    if (written && policy_.sync && fsync(fd_.get()) != 0 && !(inPlace_ && errno == EINVAL)) {
        failure = CannotWrite(shown_, errno);
        written = false;
    }
    if (!fd_.Reset() && written) {
        failure = CannotWrite(shown_, errno);
        written = false;
    }
    if (keep && !written) error_ = failure;
    if (inPlace_) return written;
    if (!keep || !written || !Place()) {
        RemoveTemporary();
        return false;
    }
    tempName_.clear();
    return true;
}

bool OutputFile::Place() {
    UniqueFd folder = folder_ ? folder_->FolderOf(relative_, &error_) : Duplicate(targetDir_.get());
    if (!folder.valid()) {
        if (error_.empty()) error_ = CannotWrite(shown_, errno);
        return false;
    }
    const std::string name = LastName(relative_);
    // Another run may put a file at the name between a look and the rename: look again then.
    for (int attempt = 0; attempt < 8; ++attempt) {
        struct stat st;
        if (fstatat(folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) {
                error_ = CannotWrite(shown_, errno);
                return false;
            }
            if (RenameNoReplace(tempDir_.get(), tempName_, folder.get(), name) == 0) break;
            if (errno == EEXIST) continue;
            error_ = CannotWrite(shown_, errno);
            return false;
        }
        if (S_ISDIR(st.st_mode)) {
            error_ = shown_ + ": is a folder; the output cannot take its place";
            return false;
        }
        if (!MayReplace(folder.get(), name, st)) {
            error_ = shown_ +
                     ": is there already and is no earlier output of mwp1 (it holds other bytes "
                     "than this run wrote, and no earlier report lists it); --overwrite "
                     "replaces it";
            return false;
        }
        if (renameat(tempDir_.get(), tempName_.c_str(), folder.get(), name.c_str()) == 0) break;
        error_ = CannotWrite(shown_, errno);
        return false;
    }
    if (policy_.sync && fsync(folder.get()) != 0) {
        error_ = shown_ + ": written, but its folder could not be made durable: " + Reason(errno);
        return false;
    }
    return true;
}

bool OutputFile::MayReplace(int dirFd, const std::string &name, const struct stat &st) {
    if (policy_.overwrite) return true;
    if (!S_ISREG(st.st_mode)) return false;  // a link, a pipe: never replaced unasked
    const std::string *earlier = nullptr;
    if (policy_.earlier) {
        const auto it = policy_.earlier->find(shown_);
        if (it != policy_.earlier->end()) earlier = &it->second;
    }
    const bool sameSize = static_cast<uint64_t>(st.st_size) == buffer_->written();
    if (!sameSize && !earlier) return false;
    UniqueFd existing(openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!existing.valid()) return false;
    const std::string digest = DigestOf(existing.get());
    if (digest.empty()) return false;
    return (sameSize && digest == digest_) || (earlier && digest == *earlier);
}

// ---- StandardOutput ----

StandardOutput::StandardOutput()
    : buffer_(STDOUT_FILENO, "standard output"), previous_(std::cout.rdbuf(&buffer_)) {}

StandardOutput::~StandardOutput() { std::cout.rdbuf(previous_); }

int StandardOutput::Finish(int status) {
    std::cout.flush();
    bool written = buffer_.Flush();
    std::string failure = buffer_.failure();
    // Closing is when some file systems report a write that did not reach them; a standard
    // output closed from the start (EBADF) had nothing written to it, or failed above.
    if (written && close(STDOUT_FILENO) != 0 && errno != EBADF && errno != EINTR) {
        failure = CannotWrite("standard output", errno);
        written = false;
    }
    if (written) return status;
    if (!buffer_.readerGone()) std::cerr << "mwp1: " << failure << '\n';
    return status == 0 ? 1 : status;
}

}  // namespace mwp1::cli
