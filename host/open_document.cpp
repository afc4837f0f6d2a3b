#include "host/open_document.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/source/binhex.h"
#include "host/lock/locked_document.h"
#include "host/source/paths.h"
#include "host/source/slice_host_file.h"
#include "host/source/stop_request.h"
#include "host/source/temporary_file.h"

namespace mwp1::host {
namespace {

// A wrapper is recognised within the file's first bytes (a BinHex file may open with a few
// lines of mail before its marker line).
constexpr size_t kSniffBytes = 8192;

std::string Quoted(const std::string &macRoman) { return "\"" + MacTextToUtf8(macRoman) + "\""; }
std::string Code4(const std::string &macRoman) { return "'" + MacTextToUtf8(macRoman) + "'"; }

bool WriteAll(int fd, const uint8_t *data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// read(2) that retries when interrupted.
ssize_t ReadSome(int fd, uint8_t *buffer, size_t size) {
    for (;;) {
        const ssize_t n = ::read(fd, buffer, size);
        // A signal to stop ends the wait for a writer that may never come.
        if (n >= 0 || errno != EINTR || StopRequested()) return n;
    }
}

// The first `window` bytes of a stream, in memory; marked partial when a byte follows them.
std::shared_ptr<ByteSource> ReadWindow(int fd, size_t window, std::string *error) {
    std::vector<uint8_t> bytes(window + 1);
    size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t n = ReadSome(fd, bytes.data() + filled, bytes.size() - filled);
        if (n < 0) {
            *error = std::string("cannot read: ") + std::strerror(errno);
            return nullptr;
        }
        if (n == 0) break;
        filled += static_cast<size_t>(n);
    }
    const bool partial = filled > window;
    bytes.resize(partial ? window : filled);
    return std::make_shared<MemoryByteSource>(std::move(bytes), partial);
}

// Copies the stream `from` into `to`, counting the bytes in *total.
bool CopyStream(int from, int to, uint64_t *total, std::string *error) {
    uint8_t chunk[1 << 16];
    for (;;) {
        const ssize_t n = ReadSome(from, chunk, sizeof chunk);
        if (n < 0) {
            *error = std::string("cannot read: ") + std::strerror(errno);
            return false;
        }
        if (n == 0) return true;
        *total += static_cast<uint64_t>(n);
        if (*total > kMaxDocumentBytes) {
            *error = "too large for this format: more than " + std::to_string(kMaxDocumentBytes) +
                     " bytes (documents of 2 GiB or more cannot be read: positions in this "
                     "format are 32-bit)";
            return false;
        }
        if (!WriteAll(to, chunk, static_cast<size_t>(n))) {
            *error = "cannot hold the input in a temporary file in " + TemporaryFolder() + ": " +
                     std::strerror(errno);
            return false;
        }
    }
}

// All of a stream, copied into an anonymous temporary file as it is read: memory stays the same
// whatever its size. A stream longer than the filter can address is refused as soon as it passes
// that size, without reading the rest.
std::shared_ptr<ByteSource> SpoolStream(int fd, std::string *error) {
    const int spool = OpenNamelessFile();
    if (spool < 0) {
        *error = "cannot make a temporary file in " + TemporaryFolder() +
                 " to hold the input: " + std::strerror(errno);
        return nullptr;
    }
    uint64_t total = 0;
    if (!CopyStream(fd, spool, &total, error)) {
        ::close(spool);
        return nullptr;
    }
    return std::make_shared<FdByteSource>(spool, total);
}

std::shared_ptr<ByteSource> ReadStream(int fd, const OpenOptions &options, std::string *error) {
    return options.window > 0 ? ReadWindow(fd, options.window, error) : SpoolStream(fd, error);
}

// Standard input: read where it lies when it is a regular file read from its start (a
// redirection), so that nothing is copied; otherwise as a stream.
std::shared_ptr<ByteSource> OpenStandardInput(const OpenOptions &options, std::string *error) {
    struct stat st;
    if (fstat(STDIN_FILENO, &st) == 0 && S_ISREG(st.st_mode) &&
        lseek(STDIN_FILENO, 0, SEEK_CUR) == 0) {
        const int fd = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
        if (fd >= 0) return std::make_shared<FdByteSource>(fd, static_cast<uint64_t>(st.st_size));
    }
    return ReadStream(STDIN_FILENO, options, error);
}

void Unreadable(OpenedDocument &d, std::string why) {
    d.state = OpenState::kUnreadable;
    d.problem = std::move(why);
}

// A wrapper with no document in it: what it is, in the refusal and in identify's reasons.
void NothingInside(OpenedDocument &d, const std::string &what) {
    d.state = OpenState::kNothingInside;
    d.problem = what;
    d.wrapperLine = what;
}

// The Mac file information of a BinHex header, and identify's line about it.
void TakeBinHexHeader(OpenedDocument &d, const BinHexHeader &h) {
    d.mac.present = true;
    d.mac.name = h.name;
    d.mac.type = h.type;
    d.mac.creator = h.creator;
    d.wrapperLine = "BinHex 4.0: name " + Quoted(h.name) + ", type " + Code4(h.type) +
                    ", creator " + Code4(h.creator) + ", data fork " +
                    std::to_string(h.dataLength) + " bytes";
}

void UnwrapBinHex(OpenedDocument &d, uint64_t start) {
    d.wrapper = Wrapper::kBinHex;
    const int fd = OpenNamelessFile();
    if (fd < 0) {
        Unreadable(d, std::string("cannot make a temporary file for the data fork: ") +
                          std::strerror(errno));
        return;
    }
    int writeError = 0;  // the temporary file's folder is full, or failing
    const BinHexResult r = DecodeBinHex(
        *d.input, start,
        [fd, &writeError](const uint8_t *data, size_t size) {
            if (WriteAll(fd, data, size)) return true;
            writeError = errno;
            return false;
        },
        kMaxDocumentBytes);
    if (writeError != 0) {
        // No damage of the file: the fork could not be kept, and the system says why.
        Unreadable(d, "cannot hold the data fork in a temporary file in " + TemporaryFolder() +
                          ": " + std::strerror(writeError));
        ::close(fd);
        return;
    }
    if (!r.damage.empty()) d.damage = Damage(r.damageOffset, r.damage, WrapperName(d.wrapper));
    if (!r.headerRead) {
        ::close(fd);
        Unreadable(d, "");
        return;
    }
    const BinHexHeader &h = r.header;
    TakeBinHexHeader(d, h);
    if (r.dataTooLarge) {
        // Refused from the header alone: nothing of the fork was decoded or written.
        ::close(fd);
        Unreadable(d, "the data fork " + SizeRefusal(h.dataLength));
        return;
    }
    auto fork = std::make_shared<FdByteSource>(fd, r.dataDelivered);
    d.dataFork = std::make_unique<SliceHostFile>(fork, 0, r.dataDelivered);
}

void UnwrapApple(OpenedDocument &d, const AppleFile &apple, const std::string &path) {
    d.mac = apple.info;
    d.wrapper = apple.isDouble ? Wrapper::kAppleDouble : Wrapper::kAppleSingle;
    if (!apple.damage.empty()) {
        d.damage = Damage(apple.damageOffset, apple.damage, WrapperName(d.wrapper));
    }
    std::string about = "version " + std::to_string(apple.version);
    if (!apple.info.name.empty()) about += ", name " + Quoted(apple.info.name);
    if (!apple.info.type.empty()) {
        about += ", type " + Code4(apple.info.type) + ", creator " + Code4(apple.info.creator);
    }
    if (apple.isDouble) {
        const std::string data = AppleDoubleDataPath(path);
        std::string refusal =
            "AppleDouble header file (" + about +
            "): the Finder information and resource fork of a Mac file, no document text; ";
        struct stat st;
        if (data.empty()) {
            refusal +=
                "its data file is the one beside it of the same name without the \"._\" or \"%\"";
        } else {
            refusal += "the document is the companion data file " + data;
            if (stat(data.c_str(), &st) != 0) refusal += ", which is missing";
        }
        NothingInside(d, refusal);
        return;
    }
    d.wrapperLine = "AppleSingle " + about;
    if (!apple.hasDataFork) {
        NothingInside(d, "AppleSingle file with no data fork entry (" + about +
                             "): nothing to convert");
        return;
    }
    d.wrapperLine += ", data fork " + std::to_string(apple.dataLength) + " bytes";
    d.dataFork = std::make_unique<SliceHostFile>(d.input, apple.dataOffset, apple.dataLength);
}

// A plain data file takes its Mac information from an AppleDouble header file beside it.
void FindCompanion(OpenedDocument &d, const std::string &path) {
    const std::string dir = FolderPart(path);
    const std::string base = FileName(path);
    for (const char *prefix : {"._", "%"}) {
        const std::string candidate = dir + prefix + base;
        struct stat st;
        if (lstat(candidate.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        std::string error;
        OpenOptions options;
        options.noFollow = true;
        std::shared_ptr<ByteSource> source = OpenSource(candidate, options, &error);
        if (!source) continue;
        const AppleFile apple = ReadAppleFile(*source);
        if (!apple.isApple || !apple.isDouble) continue;
        d.wrapper = Wrapper::kAppleDouble;
        d.mac = apple.info;
        d.companion = candidate;
        d.wrapperLine = "AppleDouble: Finder information in the companion header file " + candidate;
        return;
    }
}

// The reasons of a bid on a stream's first bytes say so, in place of a count of the file's
// bytes that the stream never told.
void NoteWindow(Bid &bid, uint64_t windowBytes) {
    bid.reasons.erase(std::remove_if(bid.reasons.begin(), bid.reasons.end(),
                                     [](const std::string &r) {
                                         return r.rfind("the check read the first ", 0) == 0;
                                     }),
                      bid.reasons.end());
    bid.reasons.push_back("the check read the first " + std::to_string(windowBytes) +
                          " bytes of a stream that goes on, and no more of it");
}

// A descriptor this process holds already, by its name: /dev/stdin, or a pipe of the shell's
// such as <(command) as /dev/fd/63. It is standard input by another name: opening it cannot
// wait for a writer, and the user named that very stream.
bool HeldByThisProcess(const std::string &path) {
    return path == "/dev/stdin" || path.rfind("/dev/fd/", 0) == 0 ||
           path.rfind("/proc/self/fd/", 0) == 0;
}

bool IsSpecial(mode_t mode) { return !S_ISREG(mode) && !S_ISDIR(mode) && !S_ISLNK(mode); }

std::string Refusal(mode_t mode) {
    // A batch never reads one; the hint is for the single runs that can.
    return std::string(FileKind(mode)) +
           ", not a regular file: not read (a single run reads it with --allow-special)";
}

// A pipe, socket or device, opened without blocking as `fd` (which this closes): read as a
// stream where it may be, refused otherwise.
std::shared_ptr<ByteSource> OpenSpecial(int fd, const std::string &path, mode_t mode,
                                        const OpenOptions &options, std::string *error) {
    if (!options.allowSpecial && !HeldByThisProcess(path)) {
        *error = Refusal(mode);
        ::close(fd);
        return nullptr;
    }
    // Asked for: a named pipe is read as a shell's `cat` reads it, waiting for its writer
    // (one the shell holds has had its writer already).
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (S_ISFIFO(mode) && !HeldByThisProcess(path)) {
        const int blocking = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ::close(fd);
        fd = blocking;
        if (fd < 0) {
            *error = std::strerror(errno);
            return nullptr;
        }
    }
    std::shared_ptr<ByteSource> stream = ReadStream(fd, options, error);
    ::close(fd);
    return stream;
}

// Finds the wrapper of the input, whose first bytes are `head`, and unwraps it.
void Unwrap(OpenedDocument &d, const std::vector<uint8_t> &head, const std::string &path,
            const OpenOptions &options) {
    const AppleFile apple = ReadAppleFile(*d.input);
    uint64_t binHexStart = 0;
    if (apple.isApple) {
        UnwrapApple(d, apple, path);
    } else if (FindBinHexStart(head.data(), head.size(), &binHexStart)) {
        UnwrapBinHex(d, binHexStart);
    } else {
        d.mac = ReadMacBinaryInfo(head.data(), head.size());
        if (d.mac.present) {
            d.wrapper = Wrapper::kMacBinary;
        } else if (options.companions && path != "-") {
            FindCompanion(d, path);
        }
        d.dataFork = std::make_unique<SliceHostFile>(d.input, 0, d.input->size());
    }
}

// A data fork past what this format can address is not read at all.
void RefuseTooLarge(OpenedDocument &d) {
    const std::string refusal = SizeRefusal(d.dataFork->size());
    if (refusal.empty()) return;
    const bool fork = d.wrapper == Wrapper::kBinHex || d.wrapper == Wrapper::kAppleSingle;
    d.state = OpenState::kTooLarge;
    d.problem = (fork ? "the data fork is " : "") + refusal;
    d.forkSize = d.dataFork->size();
    d.dataFork.reset();
}

// The bid on an input that gives nothing to read: what it is, from the wrapper.
Bid UnreadableBid(const OpenedDocument &d) {
    Bid bid;
    bid.verdict = d.state == OpenState::kNothingInside ? d.problem
                  : d.damage ? "damaged " + std::string(WrapperName(d.wrapper)) +
                                   " file: " + WrapperDamageLine(*d.damage)
                             : d.problem;
    bid.otherFormat = d.wrapper == Wrapper::kAppleDouble ? "AppleDouble header file"
                      : d.state == OpenState::kTooLarge
                          ? TooLargeName(d.forkSize)
                          : std::string(WrapperName(d.wrapper)) + " file";
    if (!d.wrapperLine.empty()) bid.reasons.push_back(d.wrapperLine);
    if (d.damage) bid.reasons.push_back(WrapperDamageLine(*d.damage));
    return bid;
}

}  // namespace

const char *FileKind(unsigned mode) {
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISDIR(mode)) return "a directory";
    return "not a regular file";
}

std::shared_ptr<ByteSource> OpenSource(const std::string &path, const OpenOptions &options,
                                       std::string *error) {
    if (path == "-") return OpenStandardInput(options, error);
    // A pipe, socket or device that is not to be read is not even opened: opening some devices
    // does something (a tape rewinds, a serial line rings).
    struct stat st;
    const int looked = options.noFollow ? lstat(path.c_str(), &st) : stat(path.c_str(), &st);
    if (looked == 0 && IsSpecial(st.st_mode) && !options.allowSpecial && !HeldByThisProcess(path)) {
        *error = Refusal(st.st_mode);
        return nullptr;
    }
    // Opened without blocking: opening a named pipe would otherwise wait for a writer, and a
    // pipe or device is refused (or read as the options say) once fstat has told what it is.
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (options.noFollow ? O_NOFOLLOW : 0);
    int fd = ::open(path.c_str(), flags);
    if (fd < 0) {
        *error = errno == ELOOP && options.noFollow ? "is a symbolic link" : std::strerror(errno);
        return nullptr;
    }
    if (fstat(fd, &st) != 0) {
        *error = std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    if (S_ISDIR(st.st_mode)) {
        *error = "is a directory";
        ::close(fd);
        return nullptr;
    }
    if (!S_ISREG(st.st_mode)) return OpenSpecial(fd, path, st.st_mode, options, error);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return std::make_shared<FdByteSource>(fd, static_cast<uint64_t>(st.st_size));
}

std::string WrapperDamageLine(const Damage &damage) { return damage.where + ": " + damage.reason; }

std::string OpenProblem(const OpenedDocument &d) {
    if (d.state == OpenState::kNothingInside || !d.damage) return d.problem;
    return WrapperDamageLine(*d.damage);
}

OpenedDocument OpenDocument(std::shared_ptr<ByteSource> input, const std::string &path,
                            const OpenOptions &options) {
    OpenedDocument d;
    d.input = std::move(input);
    std::vector<uint8_t> head(d.input->size() < kSniffBytes ? size_t(d.input->size())
                                                            : kSniffBytes);
    const int64_t n = d.input->ReadAt(0, head.data(), head.size());
    if (n < 0) {
        Unreadable(d, std::string("cannot read: ") + std::strerror(errno));
        return d;
    }
    head.resize(static_cast<size_t>(n));
    Unwrap(d, head, path, options);
    if (d.input->partial() && d.damage && d.damage->offset >= d.input->size()) {
        d.damage.reset();  // a wrapper cut short where the window ends: the stream went on
    }
    if (d.readable()) RefuseTooLarge(d);
    if (d.readable()) d.lock = FindLock(*d.dataFork);
    return d;
}

Bid IdentifyDocument(const OpenedDocument &d, size_t headBytes, const std::string *password) {
    if (!d.readable()) return UnreadableBid(d);
    Bid bid;
    if (d.lock.locked) {
        bid = IdentifyLocked(*d.dataFork, d.lock, password, headBytes);
    } else {
        const std::vector<uint8_t> head = d.dataFork->Head(headBytes);
        // Of a stream read no further than its window, the size is not known: only that more
        // follows, so that a code running past the window is not taken for damage.
        const uint64_t size = d.dataFork->size() + (d.input->partial() ? 1 : 0);
        bid = IdentifyBytes(head.data(), head.size(), size);
    }
    if (d.input->partial()) NoteWindow(bid, d.input->size());
    if (d.wrapper == Wrapper::kBinHex || d.wrapper == Wrapper::kAppleSingle) {
        const std::string in = std::string(" in ") +
                               (d.wrapper == Wrapper::kBinHex ? "a BinHex 4.0" : "an AppleSingle") +
                               " wrapper";
        bid.verdict += "," + in;
        if (!bid.otherFormat.empty()) bid.otherFormat += in;
    }
    if (!d.wrapperLine.empty() && d.wrapper != Wrapper::kMacBinary) {
        bid.reasons.insert(bid.reasons.begin(), d.wrapperLine);
    }
    if (d.damage) {
        bid.reasons.insert(bid.reasons.begin() + (d.wrapperLine.empty() ? 0 : 1),
                           "damaged: " + WrapperDamageLine(*d.damage));
    }
    return bid;
}

}  // namespace mwp1::host
