/*
 * Reads bytes by absolute offset from a descriptor or from memory, and front to back in 64 KiB
 * blocks. Both sources cut a read short at the end of their bytes. SequentialReader asks for each
 * block by offset, so other reads of the same source may come between its own.
 */
#include "host/source/byte_source.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace mwp1::host {

FdByteSource::~FdByteSource() { ::close(fd_); }

int64_t FdByteSource::ReadAt(uint64_t offset, void *buffer, size_t count) {
    size_t done = 0;
    while (done < count) {
        // One pread may deliver less than asked, so the loop goes on until the count is met or the
        // end is reached.
        const ssize_t n = ::pread(fd_, static_cast<uint8_t *>(buffer) + done, count - done,
                                  static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(done);
}

int64_t MemoryByteSource::ReadAt(uint64_t offset, void *buffer, size_t count) {
    // An empty read may come with no buffer at all (an empty entry table or fork), and memcpy
    // must never see a null pointer, even for no bytes.
    if (count == 0 || offset >= bytes_.size()) return 0;
    const uint64_t left = bytes_.size() - offset;
    const size_t n = left < count ? static_cast<size_t>(left) : count;
    std::memcpy(buffer, bytes_.data() + offset, n);
    return static_cast<int64_t>(n);
}

SequentialReader::SequentialReader(ByteSource &source, uint64_t start, uint64_t end)
    : source_(source), base_(start), end_(end < source.size() ? end : source.size()) {}

bool SequentialReader::Refill() {
    // Moving base_ on before at_ is zeroed keeps offset() steady across a refill: 0 + 65536
    // becomes 65536 + 0.
    base_ += filled_;
    at_ = filled_ = 0;
    if (failed_ || base_ >= end_) return false;
    const uint64_t left = end_ - base_;
    const int64_t n =
        source_.ReadAt(base_, buffer_, left < sizeof buffer_ ? size_t(left) : sizeof buffer_);
    if (n <= 0) {
        failed_ = n < 0;
        return false;
    }
    filled_ = static_cast<size_t>(n);
    return true;
}

}  // namespace mwp1::host
