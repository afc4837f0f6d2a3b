#include "host/lock/password_lock.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "format/big_endian.h"
#include "format/macbinary.h"
#include "host/source/host_file.h"
#include "host/text/mac_roman.h"
#include "host/text/utf8.h"

namespace mwp1::host {
namespace {

using format::kMacBinaryHeaderBytes;

uint16_t RotateRight(uint16_t v) { return static_cast<uint16_t>(v >> 1 | v << 15); }

// The code point of the UTF-8 sequence at s[*i], advancing *i; false when it is not valid.
bool NextUtf8(std::string_view s, size_t *i, char32_t *cp) {
    const auto *p = reinterpret_cast<const uint8_t *>(s.data()) + *i;
    const size_t length = Utf8SequenceLength(p, s.size() - *i);
    if (length == 0) return false;
    *cp = DecodeUtf8(p, length);
    *i += length;
    return true;
}

// The Mac Roman byte of a code point, or 0 when it has none.
uint8_t MacRomanByteOf(char32_t cp) {
    if (cp < 0x80) return static_cast<uint8_t>(cp);
    for (unsigned b = 0x80; b <= 0xFF; ++b) {
        if (MacRomanToUnicode(static_cast<uint8_t>(b)) == cp) return static_cast<uint8_t>(b);
    }
    return 0;
}

bool ReadAt(HostFileObject &file, uint64_t offset, uint8_t *out, size_t count) {
    return file.PeekBytes(offset, out, count) == count;
}

bool MagicAt(HostFileObject &file, uint64_t offset) {
    uint8_t magic[4];
    return ReadAt(file, offset, magic, 4) && std::memcmp(magic, kLockMagic, 4) == 0;
}

}  // namespace

std::string NormalizePassword(std::string_view password) {
    std::string out(password);
    for (char &c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

std::string PasswordFromCommandLine(std::string_view typed) {
    std::string mac;
    size_t i = 0;
    while (i < typed.size()) {
        char32_t cp = 0;
        if (!NextUtf8(typed, &i, &cp)) return NormalizePassword(typed);
        const uint8_t b = MacRomanByteOf(cp);
        if (b == 0) return NormalizePassword(typed);
        mac.push_back(static_cast<char>(b));
    }
    return NormalizePassword(mac);
}

uint16_t LockCheckValue(std::string_view password) {
    uint16_t v = 0;
    for (char c : password) {
        v = static_cast<uint16_t>(RotateRight(v) ^ (static_cast<uint8_t>(c) << 8));
    }
    return v;
}

void ApplyLockKey(std::string_view password, uint64_t firstIndex, uint8_t *bytes, size_t size) {
    const size_t n = password.size();
    if (n == 0) return;
    size_t position = static_cast<size_t>(firstIndex % n);
    // (n + 1 + i) mod 256, kept as a byte that wraps by itself.
    auto counter = static_cast<uint8_t>(n + 1 + firstIndex);
    for (size_t k = 0; k < size; ++k) {
        bytes[k] ^= static_cast<uint8_t>(static_cast<uint8_t>(password[position]) ^ counter);
        ++counter;
        if (++position == n) position = 0;
    }
}

DocumentLock FindLock(HostFileObject &file) {
    DocumentLock lock;
    const uint64_t size = file.size();
    uint8_t first = 1, second = 1;
    if (MagicAt(file, 0)) {
        lock.locked = true;
        lock.contentEnd = size;
    } else if (file.PeekByte(0, &first) && first == 0 &&
               file.PeekByte(format::kMacBinarySecondZero, &second) && second == 0 &&
               MagicAt(file, kMacBinaryHeaderBytes)) {
        lock.locked = true;
        lock.macBinary = true;
        lock.at = kMacBinaryHeaderBytes;
        lock.contentEnd = size;
        uint8_t field[4];
        if (ReadAt(file, format::kMacBinaryForkLength, field, 4)) {
            const uint64_t fork = format::Be32(field);
            // As the filter bounds the data: a length of 0, or one past the end, leaves the
            // file's end as the data's end.
            if (fork != 0 && kMacBinaryHeaderBytes + fork <= size) {
                lock.contentEnd = kMacBinaryHeaderBytes + fork;
            }
        }
    }
    if (!lock.locked) return lock;
    lock.contentStart = lock.at + kLockHeaderBytes;
    uint8_t check[2];
    if (lock.contentEnd < lock.contentStart || !ReadAt(file, lock.at + 4, check, 2)) {
        lock.checkCutShort = true;
        lock.contentStart = lock.contentEnd;
        return lock;
    }
    lock.checkValue = format::Be16(check);
    return lock;
}

std::string DescribeLock(const DocumentLock &lock) {
    char line[160];
    if (lock.checkCutShort) {
        std::snprintf(line, sizeof line,
                      "FE FF 61 61 at offset %llu%s, cut short inside its check "
                      "value",
                      static_cast<unsigned long long>(lock.at),
                      lock.macBinary ? " (in a MacBinary data fork)" : "");
    } else {
        std::snprintf(line, sizeof line,
                      "FE FF 61 61 at offset %llu%s, check value 0x%04X, %llu "
                      "locked bytes",
                      static_cast<unsigned long long>(lock.at),
                      lock.macBinary ? " (in a MacBinary data fork)" : "", lock.checkValue,
                      static_cast<unsigned long long>(lock.contentSize()));
    }
    return line;
}

}  // namespace mwp1::host
