// The host's file object: a HostFile (the nine-entry table the filter calls) over the bytes of
// a document (host/source/slice_host_file.h: a file's data fork where it lies; here: bytes in memory).
//
// The filter asks query 24 before every fill; the answer picks its 64-bit seek64/tell64 or its
// 32-bit seek/tell. `use64` sets the answer, so both paths can be driven; the counters show which
// one the filter took. Positions are 32-bit in this format, so a file of 2 GiB or more is
// refused when it is opened, before any conversion.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/source/host_file_table.h"
#include "mwp1/filter_abi.h"

namespace mwp1::host {

// Largest file the host hands to the filter: positions must fit a signed 32-bit offset.
constexpr uint64_t kMaxDocumentBytes = 0x7FFFFFFFu;

class HostFileObject : public HostFileTable {
public:
    struct Counters {
        uint32_t reads = 0, seeks32 = 0, tells32 = 0, seeks64 = 0, tells64 = 0, queries = 0;
    };

    virtual uint64_t size() const = 0;
    // The byte at `offset`, without moving the filter's position; false outside the file.
    virtual bool PeekByte(uint64_t offset, uint8_t *out) = 0;
    // The first `count` bytes (fewer when the file is shorter), for the format bid.
    virtual std::vector<uint8_t> Head(size_t count) = 0;
    // Up to `count` bytes from `offset` into `out`, without moving the filter's position: the
    // number delivered (0 past the end or on a read error). The host's own walk reads so.
    virtual size_t PeekBytes(uint64_t offset, uint8_t *out, size_t count) = 0;
    // Up to `count` bytes at `offset`, for a file object layered over this one (which then
    // owns it: the position the filter would read from moves). False on a read error.
    bool ReadRange(uint64_t offset, void *buffer, uint32_t count, uint32_t *delivered) {
        position_ = offset;
        *delivered = 0;
        return ReadAt(buffer, count, delivered);
    }

    bool use64 = true;  // the answer to query 24: true -> 64-bit entries
    Counters counters;

protected:
    HostFileObject() = default;
    // Deliver up to `count` bytes at the current position and advance; false on a read error.
    virtual bool ReadAt(void *buffer, uint32_t count, uint32_t *delivered) = 0;
    uint64_t position_ = 0;

private:
    int32_t FileRead(void *buffer, uint32_t count, uint32_t *delivered) final;
    int32_t FileSeek(uint32_t origin, uint32_t position) final;
    int32_t FileTell(uint32_t *position) final;
    int32_t FileQuery(uint32_t code, uint32_t argument) final;
    int32_t FileSeek64(uint32_t origin, uint32_t low, uint32_t high) final;
    int32_t FileTell64(uint64_t *position) final;
    int32_t SeekTo(uint32_t origin, int64_t offset);
};

// Bytes held in memory (standard input is read whole into one of these).
class MemoryHostFile : public HostFileObject {
public:
    explicit MemoryHostFile(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    uint64_t size() const override { return bytes_.size(); }
    bool PeekByte(uint64_t offset, uint8_t *out) override;
    std::vector<uint8_t> Head(size_t count) override;
    size_t PeekBytes(uint64_t offset, uint8_t *out, size_t count) override;
    const std::vector<uint8_t> &bytes() const { return bytes_; }

protected:
    bool ReadAt(void *buffer, uint32_t count, uint32_t *delivered) override;

private:
    std::vector<uint8_t> bytes_;
};

// The refusal message for a file of `size` bytes, or "" when the host accepts it.
std::string SizeRefusal(uint64_t size);

// What a file of `size` bytes, past kMaxDocumentBytes, is named as by identify: "too large for
// this format: N bytes".
std::string TooLargeName(uint64_t size);

}  // namespace mwp1::host
