/*
 * Keeps one position per file object and serves it to the filter's entries, which return 0 for
 * success and 1 for failure. Both seek widths meet in SeekTo, both tells report position_, and
 * reads go through the subclass's ReadAt, which advances it. Peeks and Head leave the position
 * alone, so the host can look at bytes between the filter's calls.
 */
#include "host/source/host_file.h"

#include <cstring>

namespace mwp1::host {

int32_t HostFileObject::SeekTo(uint32_t origin, int64_t offset) {
    int64_t base = 0;
    if (origin == 1) base = static_cast<int64_t>(position_);
    else if (origin == 2) base = static_cast<int64_t>(size());
    else if (origin != 0) return 1;
    const int64_t target = base + offset;
    // Checked before position_ is set, so a refused seek leaves the old position in place.
    if (target < 0) return 1;
    // A position past the end is allowed, as for any file: the next read delivers nothing.
    position_ = static_cast<uint64_t>(target);
    return 0;
}

int32_t HostFileObject::FileRead(void *buffer, uint32_t count, uint32_t *delivered) {
    ++counters.reads;
    *delivered = 0;
    // The end of the file is no failure: the filter gets 0 with a short or zero delivered count.
    return ReadAt(buffer, count, delivered) ? 0 : 1;
}

int32_t HostFileObject::FileSeek(uint32_t origin, uint32_t position) {
    ++counters.seeks32;
    return SeekTo(origin, static_cast<int64_t>(position));
}

int32_t HostFileObject::FileTell(uint32_t *position) {
    ++counters.tells32;
    *position = static_cast<uint32_t>(position_);
    return 0;
}

int32_t HostFileObject::FileQuery(uint32_t code, uint32_t) {
    ++counters.queries;
    if (code != VW_HOSTFILE_QUERY_USE64) return 1;
    // Here 0 means yes, take the 64-bit entries.
    return use64 ? 0 : 1;
}

int32_t HostFileObject::FileSeek64(uint32_t origin, uint32_t low, uint32_t high) {
    ++counters.seeks64;
    // The joined halves are then taken as signed: high 0xFFFFFFFF, low 0xFFFFFFF0 from the end of
    // a 100-byte file is -16, position 84.
    const uint64_t position = (static_cast<uint64_t>(high) << 32) | low;
    return SeekTo(origin, static_cast<int64_t>(position));
}

int32_t HostFileObject::FileTell64(uint64_t *position) {
    ++counters.tells64;
    *position = position_;
    return 0;
}

std::string TooLargeName(uint64_t size) {
    return "too large for this format: " + std::to_string(size) + " bytes";
}

std::string SizeRefusal(uint64_t size) {
    if (size <= kMaxDocumentBytes) return "";
    return TooLargeName(size) +
           " (documents of 2 GiB or more cannot be read: positions in this format are 32-bit)";
}

// ---- Memory ----

bool MemoryHostFile::ReadAt(void *buffer, uint32_t count, uint32_t *delivered) {
    // A seek may have left position_ past the end, where the subtraction below would wrap. Nothing
    // is written to delivered then, so callers must zero it first, as FileRead and ReadRange do.
    if (position_ < bytes_.size()) {
        const uint64_t left = bytes_.size() - position_;
        const uint32_t n = left < count ? static_cast<uint32_t>(left) : count;
        std::memcpy(buffer, bytes_.data() + position_, n);
        position_ += n;
        *delivered = n;
    }
    return true;
}

bool MemoryHostFile::PeekByte(uint64_t offset, uint8_t *out) {
    if (offset >= bytes_.size()) return false;
    *out = bytes_[offset];
    return true;
}

size_t MemoryHostFile::PeekBytes(uint64_t offset, uint8_t *out, size_t count) {
    if (offset >= bytes_.size()) return 0;
    // Comparing with what is left avoids offset + count, which could overflow.
    const uint64_t left = bytes_.size() - offset;
    const size_t n = left < count ? static_cast<size_t>(left) : count;
    std::memcpy(out, bytes_.data() + offset, n);
    return n;
}

std::vector<uint8_t> MemoryHostFile::Head(size_t count) {
    const size_t n = count < bytes_.size() ? count : bytes_.size();
    return std::vector<uint8_t>(bytes_.begin(), bytes_.begin() + static_cast<ptrdiff_t>(n));
}

}  // namespace mwp1::host
