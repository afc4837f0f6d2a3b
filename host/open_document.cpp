#include "host/open_document.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/binhex.h"
#include "host/locked_document.h"
#include "host/paths.h"
#include "host/slice_host_file.h"

namespace mwp1::host {
namespace {

// A wrapper is recognised within the file's first bytes (a BinHex file may open with a few
// lines of mail before its marker line).
constexpr size_t kSniffBytes = 8192;

std::string Quoted(const std::string &macRoman) { return "\"" + MacTextToUtf8(macRoman) + "\""; }
std::string Code4(const std::string &macRoman) { return "'" + MacTextToUtf8(macRoman) + "'"; }

std::shared_ptr<ByteSource> ReadWhole(int fd, std::string *error) {
    std::vector<uint8_t> bytes;
    uint8_t chunk[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            *error = std::string("cannot read: ") + std::strerror(errno);
            return nullptr;
        }
        if (n == 0) break;
        bytes.insert(bytes.end(), chunk, chunk + n);
        if (bytes.size() > kMaxDocumentBytes) {
            *error = SizeRefusal(bytes.size());
            return nullptr;
        }
    }
    return std::make_shared<MemoryByteSource>(std::move(bytes));
}

// A temporary file, already unlinked, that lives as long as its descriptor.
int AnonymousFile() {
    const char *dir = std::getenv("TMPDIR");
    std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/mwp1-fork-XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd >= 0) ::unlink(pattern.c_str());
    return fd;
}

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

void UnwrapBinHex(OpenedDocument &d, uint64_t start) {
    d.wrapper = Wrapper::kBinHex;
    const int fd = AnonymousFile();
    if (fd < 0) {
        d.error =
            std::string("cannot make a temporary file for the data fork: ") + std::strerror(errno);
        return;
    }
    const BinHexResult r = DecodeBinHex(
        *d.input, start,
        [fd](const uint8_t *data, size_t size) { return WriteAll(fd, data, size); },
        kMaxDocumentBytes);
    if (!r.damage.empty()) {
        d.damage = "BinHex: " + r.damage;
        d.damageOffset = r.damageOffset;
    }
    if (!r.headerRead) {
        ::close(fd);
        return;
    }
    const BinHexHeader &h = r.header;
    d.mac.present = true;
    d.mac.name = h.name;
    d.mac.type = h.type;
    d.mac.creator = h.creator;
    d.wrapperLine = "BinHex 4.0: name " + Quoted(h.name) + ", type " + Code4(h.type) +
                    ", creator " + Code4(h.creator) + ", data fork " +
                    std::to_string(h.dataLength) + " bytes";
    if (r.dataTooLarge) {
        // Refused from the header alone: nothing of the fork was decoded or written.
        ::close(fd);
        d.error = "the data fork " + SizeRefusal(h.dataLength);
        return;
    }
    auto fork = std::make_shared<FdByteSource>(fd, r.dataDelivered);
    d.dataFork = std::make_unique<SliceHostFile>(fork, 0, r.dataDelivered);
}

void UnwrapApple(OpenedDocument &d, const AppleFile &apple, const std::string &path) {
    d.mac = apple.info;
    if (!apple.damage.empty()) {
        d.damage =
            std::string(apple.isDouble ? "AppleDouble" : "AppleSingle") + ": " + apple.damage;
        d.damageOffset = apple.damageOffset;
    }
    std::string about = "version " + std::to_string(apple.version);
    if (!apple.info.name.empty()) about += ", name " + Quoted(apple.info.name);
    if (!apple.info.type.empty()) {
        about += ", type " + Code4(apple.info.type) + ", creator " + Code4(apple.info.creator);
    }
    if (apple.isDouble) {
        d.wrapper = Wrapper::kAppleDouble;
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
        d.refusal = refusal;
        d.wrapperLine = refusal;
        return;
    }
    d.wrapper = Wrapper::kAppleSingle;
    d.wrapperLine = "AppleSingle " + about;
    if (!apple.hasDataFork) {
        d.refusal = "AppleSingle file with no data fork entry (" + about + "): nothing to convert";
        d.wrapperLine = d.refusal;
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
        options.noFollow = options.regularOnly = true;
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

}  // namespace

std::shared_ptr<ByteSource> OpenSource(const std::string &path, const OpenOptions &options,
                                       std::string *error) {
    if (path == "-") return ReadWhole(STDIN_FILENO, error);
    // A walk's entries must not block the batch: a pipe without a writer is refused, not waited
    // for (the flag is dropped once the file is open).
    const int flags = O_RDONLY | O_CLOEXEC | (options.regularOnly ? O_NONBLOCK : 0) |
                      (options.noFollow ? O_NOFOLLOW : 0);
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0) {
        *error = errno == ELOOP && options.noFollow ? "is a symbolic link" : std::strerror(errno);
        return nullptr;
    }
    struct stat st;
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
    if ((S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)) && !options.regularOnly) {
        std::shared_ptr<ByteSource> whole = ReadWhole(fd, error);
        ::close(fd);
        return whole;
    }
    if (!S_ISREG(st.st_mode)) {
        *error = "not a regular file";
        ::close(fd);
        return nullptr;
    }
    if (options.regularOnly) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return std::make_shared<FdByteSource>(fd, static_cast<uint64_t>(st.st_size));
}

OpenedDocument OpenDocument(std::shared_ptr<ByteSource> input, const std::string &path,
                            const OpenOptions &options) {
    OpenedDocument d;
    d.input = std::move(input);
    std::vector<uint8_t> head(d.input->size() < kSniffBytes ? size_t(d.input->size())
                                                            : kSniffBytes);
    const int64_t n = d.input->ReadAt(0, head.data(), head.size());
    if (n < 0) {
        d.error = std::string("cannot read: ") + std::strerror(errno);
        return d;
    }
    head.resize(static_cast<size_t>(n));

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
    if (d.dataFork) {
        const std::string refusal = SizeRefusal(d.dataFork->size());
        if (!refusal.empty()) {
            d.error = (d.wrapper == Wrapper::kBinHex || d.wrapper == Wrapper::kAppleSingle
                           ? "the data fork "
                           : "") +
                      refusal;
            d.dataFork.reset();
        }
    }
    return d;
}

Bid IdentifyDocument(OpenedDocument &d, size_t headBytes, const std::string *password) {
    if (!d.refusal.empty() || !d.dataFork) {
        Bid bid;
        bid.verdict = !d.refusal.empty() ? d.refusal
                      : !d.damage.empty()
                          ? "damaged " + std::string(WrapperName(d.wrapper)) + " file: " + d.damage
                          : d.error;
        bid.otherFormat = d.wrapper == Wrapper::kAppleDouble
                              ? "AppleDouble header file"
                              : std::string(WrapperName(d.wrapper)) + " file";
        if (!d.wrapperLine.empty()) bid.reasons.push_back(d.wrapperLine);
        if (!d.damage.empty()) bid.reasons.push_back(d.damage);
        return bid;
    }
    Bid bid;
    const DocumentLock lock = FindLock(*d.dataFork);
    if (lock.locked) {
        bid = IdentifyLocked(*d.dataFork, lock, password, headBytes);
    } else {
        const std::vector<uint8_t> head = d.dataFork->Head(headBytes);
        bid = IdentifyBytes(head.data(), head.size(), d.dataFork->size());
    }
    if (d.wrapper == Wrapper::kBinHex || d.wrapper == Wrapper::kAppleSingle) {
        bid.verdict += std::string(", in ") +
                       (d.wrapper == Wrapper::kBinHex ? "a BinHex 4.0" : "an AppleSingle") +
                       " wrapper";
        if (!bid.otherFormat.empty()) {
            bid.otherFormat += std::string(" in ") +
                               (d.wrapper == Wrapper::kBinHex ? "a BinHex 4.0" : "an AppleSingle") +
                               " wrapper";
        }
    }
    if (!d.wrapperLine.empty() && d.wrapper != Wrapper::kMacBinary) {
        bid.reasons.insert(bid.reasons.begin(), d.wrapperLine);
    }
    if (!d.damage.empty())
        bid.reasons.insert(bid.reasons.begin() + (d.wrapperLine.empty() ? 0 : 1),
                           "damaged: " + d.damage);
    return bid;
}

}  // namespace mwp1::host
