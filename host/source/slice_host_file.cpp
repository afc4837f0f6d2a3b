/*
 * Serves a byte range of the source by adding start_ to offsets counted from the range's own
 * start, and by stopping at length_. Sequential reads through ReadAt move position_ and are copied
 * out of one read-ahead window, which ReadAhead refills when position_ falls outside it. The peeks
 * and Head go straight to the source and touch neither, so they can come between reads without
 * disturbing them.
 */
#include "host/source/slice_host_file.h"

#include <cstring>

namespace mwp1::host {

bool SliceHostFile::ReadAhead(uint64_t offset) {
    if (ahead_.empty()) ahead_.resize(kReadAheadBytes);
    aheadStart_ = offset;
    // Emptied before the read, so that after a failure ReadAt finds no stale bytes to take for
    // valid ones.
    aheadLength_ = 0;
    // Needs offset < length_, or the unsigned difference wraps; ReadAt has checked that before it
    // calls.
    const uint64_t left = length_ - offset;
    const size_t want = left < ahead_.size() ? static_cast<size_t>(left) : ahead_.size();
    const int64_t n = source_->ReadAt(start_ + offset, ahead_.data(), want);
    if (n < 0) return false;
    aheadLength_ = static_cast<size_t>(n);
    return true;
}

bool SliceHostFile::ReadAt(void *buffer, uint32_t count, uint32_t *delivered) {
    *delivered = 0;
    if (position_ >= length_) return true;
    const uint64_t left = length_ - position_;
    const size_t want = left < count ? static_cast<size_t>(left) : count;
    size_t done = 0;
    while (done < want) {
        const uint64_t at = position_;
        if (at < aheadStart_ || at >= aheadStart_ + aheadLength_) {
            if (!ReadAhead(at)) {
                // What was read goes out; a read error with nothing read is the error.
                *delivered = static_cast<uint32_t>(done);
                return done > 0;
            }
            // The source ended before length_ was reached: the read succeeds with the bytes copied
            // so far.
            if (aheadLength_ == 0) break;
        }
        // In a long slice with a window of 65536 bytes from 0, a 2048-byte read at 65000 takes 536
        // bytes here, refills at 65536 and takes the other 1512.
        const size_t available = static_cast<size_t>(aheadStart_ + aheadLength_ - at);
        const size_t n = available < want - done ? available : want - done;
        std::memcpy(static_cast<uint8_t *>(buffer) + done, ahead_.data() + (at - aheadStart_), n);
        done += n;
        position_ += n;
    }
    *delivered = static_cast<uint32_t>(done);
    return true;
}

bool SliceHostFile::PeekByte(uint64_t offset, uint8_t *out) {
    return offset < length_ && source_->ReadAt(start_ + offset, out, 1) == 1;
}

size_t SliceHostFile::PeekBytes(uint64_t offset, uint8_t *out, size_t count) {
    if (offset >= length_) return 0;
    const uint64_t left = length_ - offset;
    const int64_t n = source_->ReadAt(start_ + offset, out, left < count ? size_t(left) : count);
    return n < 0 ? 0 : static_cast<size_t>(n);
}

std::vector<uint8_t> SliceHostFile::Head(size_t count) {
    std::vector<uint8_t> head(count < length_ ? count : static_cast<size_t>(length_));
    const int64_t n = source_->ReadAt(start_, head.data(), head.size());
    head.resize(n < 0 ? 0 : static_cast<size_t>(n));
    return head;
}

}  // namespace mwp1::host
