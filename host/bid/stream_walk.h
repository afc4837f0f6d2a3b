// host/bid: the walk of the byte-code stream over format/'s frame table, and what it counts.
//
// The stream is walked code by code as the filter reads it: every function code by its frame
// (format/code_lengths.h), a header, footer or footnote entered and its text walked in turn,
// the single-byte codes and the text counted. What the walk finds is counted here; the bid
// weighs the counts (identify.cpp) and tells them (findings.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace mwp1::host::bid {

inline constexpr size_t kDamageListed = 3;  // damage reasons listed one by one

struct Counts {
    size_t textBytes = 0;     // 0x20..0x7F
    size_t frameBytes = 0;    // bytes of function codes that were passed over by length
    size_t breaks = 0;        // paragraph breaks 0x0A, 0x8C, 0xB0
    size_t spacing = 0;       // 0x09 0x0B 0x0C 0x0D
    size_t singleCodes = 0;   // the other single-byte codes
    size_t controlBytes = 0;  // 0x00..0x08, 0x0E..0x1F: ignored, and in no document
    size_t strayHigh = 0;     // high bytes that this format ignores
    size_t closedFixed = 0;
    size_t landedLengths = 0;  // length codes and tab sets
    size_t headersFooters = 0;
    size_t footnotes = 0;
    size_t closedScans = 0;
    size_t repeatedLengths = 0;    // closed length frames that end with their length again
    size_t unrepeatedLengths = 0;  // closed length frames with other bytes there
    size_t loose = 0;
    size_t repeats = 0;    // frames of one repeated byte value: no evidence either way
    size_t textScans = 0;  // scanned codes around plain text: no evidence either way
    size_t broken = 0;
    size_t attributePairs = 0;
    size_t unpairedAttributes = 0;  // switched off when not on, on when on, or still on at the end
    size_t quotePairs = 0;
    size_t apostrophes = 0;
    size_t utf8Sequences = 0;  // valid UTF-8 multi-byte sequences that open no closed code
    size_t crLf = 0;           // 0x0D 0x0A: a soft return then a break here, a line end in text
    std::vector<std::string> damage;

    // Keeps the first few descriptions; `broken` counts them all.
    void Damage(const std::string &why) {
        if (damage.size() < kDamageListed) damage.push_back(why);
    }

    size_t closedFrames() const {
        return closedFixed + landedLengths + headersFooters + footnotes + closedScans;
    }

    void Add(const Counts &o);
};

// The byte-code stream walked as the filter reads it.
struct StreamWalk {
    Counts counts;
    size_t streamBytes = 0;  // the bytes judged: up to a code that runs past a window's end
    std::string windowLine;  // the last reason, when the bytes are a window of a longer file
};

// Walks the stream in data[start, end): `size` bytes of a file of `fileSize` (a window of it when
// fileSize is the larger).
StreamWalk WalkStream(const uint8_t *data, size_t size, uint64_t fileSize, size_t start,
                      size_t end);

// Attributes switched on and off again in pairs, none left over, in a stream that holds nothing
// but 7-bit text, the format's single-byte codes and function codes that close.
bool BalancedAttributes(const Counts &c);

}  // namespace mwp1::host::bid
