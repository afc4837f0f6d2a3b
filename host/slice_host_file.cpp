/*
 * Presents a range of a larger source as a file of its own: offsets count from the range's start,
 * and requests are cut at its length. ReadAt advances a stored position, while the Peek methods
 * and Head leave it alone.
 */
#include "host/slice_host_file.h"

namespace mwp1::host {

bool SliceHostFile::ReadAt(void *buffer, uint32_t count, uint32_t *delivered) {
    *delivered = 0;
    // At or past the end, the read succeeds with 0 bytes delivered; returning here also keeps the
    // subtraction below from wrapping.
    if (position_ >= length_) return true;
    const uint64_t left = length_ - position_;
    const size_t want = left < count ? static_cast<size_t>(left) : count;
    const int64_t n = source_->ReadAt(start_ + position_, buffer, want);
    if (n < 0) return false;
    position_ += static_cast<uint64_t>(n);
    *delivered = static_cast<uint32_t>(n);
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
