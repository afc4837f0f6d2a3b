// host/source: where the bytes come from: byte sources, host file objects, Mac wrappers unwrapped.
//
// Bytes that can be read at any offset: a file descriptor or bytes in memory. The wrapper
// decoders and the data-fork file objects read through it, so a wrapped document on disk is
// never loaded whole, and standard input (spooled to a temporary file, or for identify its first
// bytes in memory) takes the same road.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace mwp1::host {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual uint64_t size() const = 0;
    // Copies up to `count` bytes at `offset` into `buffer`; the number copied (less only at the
    // end of the bytes), or -1 on a read error.
    virtual int64_t ReadAt(uint64_t offset, void *buffer, size_t count) = 0;
    // These are only the first bytes of a stream that went on past them (a window read from
    // standard input or a device): size() is not the input's size.
    virtual bool partial() const { return false; }
    // The bytes are in memory already: reading them costs no system call, and a copy of them
    // would only cost memory.
    virtual bool inMemory() const { return false; }
};

// A descriptor, owned (closed on destruction). Its size is taken when it is made.
class FdByteSource : public ByteSource {
public:
    FdByteSource(int fd, uint64_t size) : fd_(fd), size_(size) {}
    ~FdByteSource() override;
    FdByteSource(const FdByteSource &) = delete;
    FdByteSource &operator=(const FdByteSource &) = delete;
    uint64_t size() const override { return size_; }
    int64_t ReadAt(uint64_t offset, void *buffer, size_t count) override;
    int fd() const { return fd_; }

private:
    int fd_;
    uint64_t size_;
};

class MemoryByteSource : public ByteSource {
public:
    explicit MemoryByteSource(std::vector<uint8_t> bytes, bool partial = false)
        : bytes_(std::move(bytes)), partial_(partial) {}
    uint64_t size() const override { return bytes_.size(); }
    int64_t ReadAt(uint64_t offset, void *buffer, size_t count) override;
    bool partial() const override { return partial_; }
    bool inMemory() const override { return true; }

private:
    std::vector<uint8_t> bytes_;
    bool partial_;
};

// Reads `source` front to back in blocks, for decoders that walk a whole file once.
class SequentialReader {
public:
    explicit SequentialReader(ByteSource &source, uint64_t start = 0, uint64_t end = UINT64_MAX);
    // The next byte, or -1 at the end (or after a read error: see failed()).
    int Next() {
        if (at_ == filled_ && !Refill()) return -1;
        return buffer_[at_++];
    }
    uint64_t offset() const { return base_ + at_; }  // of the byte Next() returns next
    bool failed() const { return failed_; }

private:
    bool Refill();
    ByteSource &source_;
    uint64_t base_, end_;
    size_t at_ = 0, filled_ = 0;
    bool failed_ = false;
    uint8_t buffer_[1 << 16];
};

}  // namespace mwp1::host
