// host/bid: the bytes as a text file would hold them: UTF-8 sequences and classes of bytes.
//
// A text file is what a stream of this format is most often confused with, so the bid weighs
// the marks of one: a stream that is valid UTF-8 throughout, control bytes, high bytes,
// Windows-1252 punctuation. The word scanners are inline: the stream walk's text runs use them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace mwp1::host::bid {

// Whether the stream is valid UTF-8, and if so how many multi-byte sequences it holds: that
// count is only told of a stream that is valid throughout, so the scan ends at the first
// invalid byte (a document of this format has one within its first codes).
struct Utf8Stats {
    size_t multiByte = 0;  // valid sequences of 2 to 4 bytes, up to the first invalid byte
    bool invalid = false;
};

Utf8Stats ScanUtf8(const uint8_t *d, size_t n);

struct ByteStats {
    size_t printable = 0, whitespace = 0, control = 0, high = 0, windowsPunctuation = 0;
};

ByteStats CountBytes(const uint8_t *d, size_t n);

// Eight bytes at a time where they are all below 0x80, and all from 0x20 to 0x7F: most of a
// document or a text file is such runs, and one test per eight bytes instead of one per byte
// saves the branch that goes wrong at each run's end. Byte b of 0x00 to 0x7F is 0x20 or above
// when b + 0x60 sets its top bit (no byte carries into the next).
inline constexpr uint64_t kTopBits = 0x8080808080808080u;

inline uint64_t Load8(const uint8_t *p) {
    uint64_t x;
    std::memcpy(&x, p, sizeof x);
    return x;
}

// The first byte at or after `i` (before `n`) that the mask `stop` of its word flags, eight
// bytes a load, or where fewer than eight are left; `stop` flags a byte by its top bit, and the
// flag of the first byte is the lowest one (the highest on a big-endian machine).
template <typename StopMask>
inline size_t PastWords(const uint8_t *d, size_t i, size_t n, StopMask stop) {
    while (n - i >= 8) {
        const uint64_t flags = stop(Load8(d + i));
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        if (flags != 0) return i + static_cast<size_t>(__builtin_clzll(flags)) / 8;
#else
        if (flags != 0) return i + static_cast<size_t>(__builtin_ctzll(flags)) / 8;
#endif
        i += 8;
    }
    return i;
}

inline size_t PastAscii(const uint8_t *d, size_t i, size_t n) {
    i = PastWords(d, i, n, [](uint64_t x) { return x & kTopBits; });
    while (i < n && d[i] < 0x80) ++i;
    return i;
}

inline size_t PastPrintable(const uint8_t *d, size_t i, size_t n) {
    i = PastWords(d, i, n, [](uint64_t x) {
        return ~(~x & ((x & ~kTopBits) + 0x6060606060606060u)) & kTopBits;
    });
    while (i < n && d[i] >= 0x20 && d[i] <= 0x7F) ++i;
    return i;
}

}  // namespace mwp1::host::bid
