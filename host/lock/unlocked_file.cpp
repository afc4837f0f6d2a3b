#include "host/lock/unlocked_file.h"

#include <algorithm>
#include <cstring>

#include "format/big_endian.h"
#include "format/macbinary.h"

namespace mwp1::host {
namespace {

constexpr uint64_t kMacBinaryHeaderBytes = format::kMacBinaryHeaderBytes;
using format::kMacBinaryCrc;
using format::kMacBinaryForkLength;
using format::MacBinaryCrc;

uint64_t RoundUp128(uint64_t n) { return (n + 127) / 128 * 128; }

}  // namespace

UnlockedHostFile::UnlockedHostFile(std::unique_ptr<HostFileObject> file, const DocumentLock &lock,
                                   std::string password)
    : UnlockedHostFile(*file, lock, std::move(password)) {
    owned_ = std::move(file);
}

UnlockedHostFile::UnlockedHostFile(HostFileObject &file, const DocumentLock &lock,
                                   std::string password)
    : file_(&file), password_(std::move(password)), contentStart_(lock.contentStart) {
    if (lock.macBinary) {
        LayOutMacBinary(lock);
    } else {
        segments_.push_back({0, lock.contentSize(), Source::kUnlocked, lock.contentStart});
    }
    size_ = segments_.back().start + segments_.back().length;
}

void UnlockedHostFile::LayOutMacBinary(const DocumentLock &lock) {
    header_ = file_->Head(kMacBinaryHeaderBytes);
    header_.resize(kMacBinaryHeaderBytes, 0);
    const uint64_t fileSize = file_->size();
    const uint32_t fork = format::Be32(header_.data() + kMacBinaryForkLength);
    const uint64_t unlockedFork = lock.contentSize();
    segments_.push_back({0, kMacBinaryHeaderBytes, Source::kHeader, 0});
    segments_.push_back({kMacBinaryHeaderBytes, unlockedFork, Source::kUnlocked,
                         lock.contentStart});
    // A header whose fork length bounds the data keeps doing so; any other length (0, or past
    // the end) already leaves the file's end as the data's end and stays as it is.
    if (fork == 0 || lock.contentEnd != kMacBinaryHeaderBytes + fork) return;
    const bool crcWasRight =
        MacBinaryCrc(header_.data(), kMacBinaryCrc) == format::Be16(header_.data() + kMacBinaryCrc);
    format::PutBe32(header_.data() + kMacBinaryForkLength, static_cast<uint32_t>(unlockedFork));
    if (crcWasRight) {
        format::PutBe16(header_.data() + kMacBinaryCrc,
                        MacBinaryCrc(header_.data(), kMacBinaryCrc));
    }
    if (lock.contentEnd >= fileSize) return;
    // The rest starts at the next multiple of 128, in the locked file and in the unlocked one.
    const uint64_t restFrom = std::min(kMacBinaryHeaderBytes + RoundUp128(fork), fileSize);
    const uint64_t forkEnd = kMacBinaryHeaderBytes + unlockedFork;
    const uint64_t restAt = kMacBinaryHeaderBytes + RoundUp128(unlockedFork);
    segments_.push_back({forkEnd, restAt - forkEnd, Source::kZeros, 0});
    segments_.push_back({restAt, fileSize - restFrom, Source::kCopied, restFrom});
}

int64_t UnlockedHostFile::Fill(uint64_t offset, uint8_t *out, uint64_t count) {
    uint64_t done = 0;
    for (const Segment &s : segments_) {
        if (done == count) break;
        const uint64_t at = offset + done;
        if (at < s.start || at >= s.start + s.length) continue;
        const uint64_t within = at - s.start;
        uint64_t n = std::min(count - done, s.length - within);
        switch (s.source) {
        case Source::kHeader:
            std::memcpy(out + done, header_.data() + within, static_cast<size_t>(n));
            break;
        case Source::kZeros: std::memset(out + done, 0, static_cast<size_t>(n)); break;
        case Source::kUnlocked:
        case Source::kCopied: {
            uint32_t delivered = 0;
            const auto ask = static_cast<uint32_t>(std::min<uint64_t>(n, 0xFFFFFFFFu));
            if (!file_->ReadRange(s.from + within, out + done, ask, &delivered)) return -1;
            if (s.source == Source::kUnlocked) {
                ApplyLockKey(password_, s.from + within - contentStart_, out + done, delivered);
            }
            if (delivered < ask) return static_cast<int64_t>(done + delivered);  // cut short
            n = delivered;
            break;
        }
        }
        done += n;
    }
    return static_cast<int64_t>(done);
}

bool UnlockedHostFile::ReadAt(void *buffer, uint32_t count, uint32_t *delivered) {
    const int64_t n = Fill(position_, static_cast<uint8_t *>(buffer), count);
    if (n < 0) return false;
    *delivered = static_cast<uint32_t>(n);
    position_ += static_cast<uint64_t>(n);
    return true;
}

bool UnlockedHostFile::PeekByte(uint64_t offset, uint8_t *out) { return Fill(offset, out, 1) == 1; }

size_t UnlockedHostFile::PeekBytes(uint64_t offset, uint8_t *out, size_t count) {
    const int64_t n = Fill(offset, out, count);
    return n < 0 ? 0 : static_cast<size_t>(n);
}

std::vector<uint8_t> UnlockedHostFile::Head(size_t count) {
    std::vector<uint8_t> head(static_cast<size_t>(std::min<uint64_t>(count, size_)));
    const int64_t n = Fill(0, head.data(), head.size());
    head.resize(n < 0 ? 0 : static_cast<size_t>(n));
    return head;
}

}  // namespace mwp1::host
