// A locked document as the filter must see it: a file object that reads the locked file and
// hands out the unlocked document, decrypting each block as it is read.
//
// The filter never sees the lock. From offset 0 it reads the document that the word processor
// locked: the bytes that follow the lock's six-byte header, each XORed back. In a MacBinary file
// the 128-byte header stays in front (its data fork length less the six bytes of the lock, its
// CRC made anew when it was right), the data fork is unlocked, and the padding and resource fork
// follow as a MacBinary file lays them out. Memory stays constant whatever the document's size.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/source/host_file.h"
#include "host/lock/password_lock.h"

namespace mwp1::host {

class UnlockedHostFile : public HostFileObject {
public:
    // `file` holds `lock` (found by FindLock, not cut short); `password` is normalized and
    // non-empty. The caller has checked it against the check value, or chosen not to.
    UnlockedHostFile(std::unique_ptr<HostFileObject> file, const DocumentLock &lock,
                     std::string password);
    // The same over a file that the caller keeps (and does not read while this one lives).
    UnlockedHostFile(HostFileObject &file, const DocumentLock &lock, std::string password);

    uint64_t size() const override { return size_; }
    bool PeekByte(uint64_t offset, uint8_t *out) override;
    size_t PeekBytes(uint64_t offset, uint8_t *out, size_t count) override;
    std::vector<uint8_t> Head(size_t count) override;

protected:
    bool ReadAt(void *buffer, uint32_t count, uint32_t *delivered) override;

private:
    enum class Source { kHeader, kUnlocked, kCopied, kZeros };
    struct Segment {
        uint64_t start, length;  // in the unlocked file
        Source source;
        uint64_t from;  // offset in the locked file (kUnlocked, kCopied)
    };
    void LayOutMacBinary(const DocumentLock &lock);
    // Fills out[0, count) from `offset` on; the number of bytes filled (fewer at the end of the
    // file), or -1 on a read error of the locked file.
    int64_t Fill(uint64_t offset, uint8_t *out, uint64_t count);

    std::unique_ptr<HostFileObject> owned_;
    HostFileObject *file_;
    std::string password_;
    uint64_t contentStart_;
    std::vector<Segment> segments_;
    std::vector<uint8_t> header_;  // the MacBinary header as the unlocked file holds it
    uint64_t size_ = 0;
};

}  // namespace mwp1::host
