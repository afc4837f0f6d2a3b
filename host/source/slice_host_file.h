// A host file object over a range of a ByteSource: the data fork inside an AppleSingle file, or
// the data fork that a BinHex file decoded into a temporary file. The filter sees only the range,
// positions counted from its start, as if the data fork were a file of its own.
#pragma once

#include <memory>
#include <vector>

#include "host/source/byte_source.h"
#include "host/source/host_file.h"

namespace mwp1::host {

class SliceHostFile : public HostFileObject {
public:
    SliceHostFile(std::shared_ptr<ByteSource> source, uint64_t start, uint64_t length)
        : source_(std::move(source)), start_(start), length_(length) {}
    uint64_t size() const override { return length_; }
    bool PeekByte(uint64_t offset, uint8_t *out) override;
    std::vector<uint8_t> Head(size_t count) override;
    size_t PeekBytes(uint64_t offset, uint8_t *out, size_t count) override;

protected:
    bool ReadAt(void *buffer, uint32_t count, uint32_t *delivered) override;

private:
    // Fills the read-ahead with the bytes from `offset`; false on a read error.
    bool ReadAhead(uint64_t offset);

    std::shared_ptr<ByteSource> source_;
    uint64_t start_, length_;
    // The filter reads 2 KB at a time by default: its reads are served from 64 KB read from the
    // source at once, one system call where there would be 32.
    static constexpr size_t kReadAheadBytes = 64 * 1024;
    std::vector<uint8_t> ahead_;
    uint64_t aheadStart_ = 0;  // offset in the slice
    size_t aheadLength_ = 0;
};

}  // namespace mwp1::host
