// The BinHex 4.0 decoder, in three layers that each hand bytes to the next: characters to 6-bit
// values (line ends skipped, the closing ':' ends the stream), 6-bit groups to bytes, and the
// run-length escape; the fork parser on top checks each part's CRC. Memory is constant: the data
// fork leaves through the sink as it is decoded.
#include "host/source/binhex.h"

#include <cstdio>
#include <cstring>

#include "format/big_endian.h"

namespace mwp1::host {
namespace {

// The first words of the line before the encoded bytes: "(This file must be converted with
// BinHex 4.0)" as BinHex itself wrote it; other encoders end the line in their own words.
constexpr char kMarker[] = "(This file must be converted";
// Without that line, a first line of ':' and at least this many characters of the alphabet.
constexpr size_t kBareLineAtLeast = 16;
constexpr char kAlphabet[] = "!\"#$%&'()*+,-012345689@ABCDEFGHIJKLMNPQRSTUVXYZ[`abcdefhijklmpqr";
constexpr size_t kMaxNameLength = 63;
constexpr size_t kHeaderTail = 1 + 4 + 4 + 2 + 4 + 4;  // version, type, creator, flags, lengths

struct CrcTable {
    uint16_t entries[256];
    CrcTable() {
        for (int i = 0; i < 256; ++i) {
            uint16_t crc = static_cast<uint16_t>(i << 8);
            for (int bit = 0; bit < 8; ++bit) {
                crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
            }
            entries[i] = crc;
        }
    }
};
const CrcTable kCrc;

// The 6-bit value of each character: 0..63, kSkip for line ends and blanks, kEnd for ':', else
// kInvalid.
constexpr uint8_t kSkip = 0xFE, kEnd = 0xFD, kInvalid = 0xFF;
struct DecodeTable {
    uint8_t values[256];
    DecodeTable() {
        std::memset(values, kInvalid, sizeof values);
        for (int i = 0; i < 64; ++i)
            values[static_cast<uint8_t>(kAlphabet[i])] = static_cast<uint8_t>(i);
        for (char c : {'\r', '\n', ' ', '\t'}) values[static_cast<uint8_t>(c)] = kSkip;
        values[static_cast<uint8_t>(':')] = kEnd;
    }
};
const DecodeTable kDecode;

std::string Hex16(uint16_t v) {
    char s[8];
    std::snprintf(s, sizeof s, "0x%04X", v);
    return s;
}

// Bytes out of the text: 6-bit values regrouped into bytes, then the run-length escape undone.
class ByteLayer {
public:
    ByteLayer(ByteSource &source, uint64_t start) : reader_(source, start) {}

    // The next decoded byte, or -1 at the end of the encoded bytes (see problem()).
    int Next() {
        if (repeat_ > 0) {
            --repeat_;
            return last_;
        }
        // A run of one copy ("0x90 0x01") adds nothing: the loop passes over any number of
        // them in constant stack, whatever the text holds.
        for (;;) {
            const int b = NextRaw();
            if (b != 0x90) return last_ = b;
            const int count = NextRaw();
            if (count < 0) return -1;
            if (count == 0) return last_ = 0x90;
            if (last_ < 0) {
                Fail("a run-length escape with no byte before it");
                return -1;
            }
            // The byte before was already delivered once; count - 1 more copies follow.
            if (count == 1) continue;
            repeat_ = count - 2;
            return last_;
        }
    }
    // Where in the text the layer is: the offset of the next character.
    uint64_t offset() const { return reader_.offset(); }
    const std::string &problem() const { return problem_; }
    uint64_t problemOffset() const { return problemOffset_; }

private:
    int NextRaw() {
        while (bitCount_ < 8) {
            if (ended_) return -1;
            const int c = reader_.Next();
            if (c < 0) {
                ended_ = true;
                Fail(reader_.failed() ? "the file could not be read" : "cut short: no closing ':'");
                return -1;
            }
            const uint8_t v = kDecode.values[c];
            if (v == kSkip) continue;
            if (v == kEnd) {
                ended_ = true;
                return -1;
            }
            if (v == kInvalid) {
                ended_ = true;
                char what[64];
                std::snprintf(what, sizeof what, "byte 0x%02X is not a BinHex character", c);
                Fail(what, reader_.offset() - 1);
                return -1;
            }
            bits_ = (bits_ << 6) | v;
            bitCount_ += 6;
        }
        bitCount_ -= 8;
        return static_cast<int>((bits_ >> bitCount_) & 0xFF);
    }
    void Fail(const std::string &why) { Fail(why, reader_.offset()); }
    void Fail(const std::string &why, uint64_t at) {
        if (!problem_.empty()) return;
        problem_ = why;
        problemOffset_ = at;
    }

    SequentialReader reader_;
    uint32_t bits_ = 0;
    int bitCount_ = 0;
    bool ended_ = false;
    int last_ = -1;
    int repeat_ = 0;
    std::string problem_;
    uint64_t problemOffset_ = 0;
};

}  // namespace

uint16_t BinHexCrc(uint16_t crc, const uint8_t *data, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        crc = static_cast<uint16_t>((crc << 8) ^ kCrc.entries[((crc >> 8) ^ data[i]) & 0xFF]);
    }
    return crc;
}

bool FindBinHexStart(const uint8_t *head, size_t size, uint64_t *start) {
    const size_t markerLength = sizeof kMarker - 1;
    for (size_t i = 0; i + markerLength <= size; ++i) {
        if (head[i] != '(' || std::memcmp(head + i, kMarker, markerLength) != 0) continue;
        // The marker line ends; the encoded bytes open with the first ':' after it, at the start
        // of a line.
        size_t at = i + markerLength;
        while (at < size && head[at] != '\n' && head[at] != '\r') ++at;
        while (at < size && kDecode.values[head[at]] == kSkip) ++at;
        if (at < size && head[at] == ':') {
            *start = at + 1;
            return true;
        }
        return false;
    }
    // No marker line: the file opens with the encoded bytes.
    size_t at = 0;
    while (at < size && kDecode.values[head[at]] == kSkip) ++at;
    if (at >= size || head[at] != ':') return false;
    size_t run = 0;
    while (at + 1 + run < size && kDecode.values[head[at + 1 + run]] < 64) ++run;
    if (run < kBareLineAtLeast) return false;
    *start = at + 1;
    return true;
}

namespace {

// The fork parser over the byte layer: the header, then each fork with its CRC.
class ForkParser {
public:
    ForkParser(ByteSource &source, uint64_t start, BinHexResult &result)
        : bytes_(source, start), result_(result) {}

    // The header and its CRC into result_.header; false (with the damage told) when either is
    // not whole or they disagree.
    bool ReadHeader() {
        uint8_t header[1 + kMaxNameLength + kHeaderTail];
        if (!Take(header, 1)) return Damage("cut short in the header");
        const size_t nameLength = header[0];
        if (nameLength < 1 || nameLength > kMaxNameLength) {
            return Damage("the header's name length " + std::to_string(nameLength) +
                          " is not 1 to 63");
        }
        const size_t headerLength = 1 + nameLength + kHeaderTail;
        if (!Take(header + 1, nameLength + kHeaderTail)) return Damage("cut short in the header");
        int stored = 0;
        if (!ReadCrc(&stored)) return Damage("cut short in the header");
        const uint16_t headerCrc = BinHexCrc(0, header, headerLength);
        if (stored != headerCrc) {
            return Damage("the header's CRC is " + Hex16(static_cast<uint16_t>(stored)) +
                          ", its bytes give " + Hex16(headerCrc));
        }
        FillHeader(header, nameLength);
        return true;
    }

    // One fork of `length` bytes and its CRC; the data fork's bytes go to `sink` in blocks.
    bool ReadFork(const char *what, uint32_t length, const BinHexSink *sink) {
        uint8_t block[4096];
        uint16_t crc = 0;
        for (uint32_t done = 0; done < length;) {
            const size_t n = FillBlock(block, sizeof block, length - done);
            crc = BinHexCrc(crc, block, n);
            if (sink != nullptr && n > 0) {
                if (!(*sink)(block, n)) return Damage("cannot keep the data fork");
                result_.dataDelivered += n;
            }
            done += static_cast<uint32_t>(n);
            if (done < length && n < sizeof block) {
                return Damage(std::string("cut short in the ") + what + " after " +
                              std::to_string(done) + " of " + std::to_string(length) + " bytes");
            }
        }
        int stored = 0;
        if (!ReadCrc(&stored)) return Damage(std::string("cut short at the ") + what + "'s CRC");
        if (stored != crc) {
            return Damage(std::string("the ") + what + "'s CRC is " +
                          Hex16(static_cast<uint16_t>(stored)) + ", its bytes give " + Hex16(crc));
        }
        return true;
    }

private:
    // The header's fields after the name: version, type, creator, Finder flags, fork lengths.
    void FillHeader(const uint8_t *header, size_t nameLength) {
        const uint8_t *tail = header + 1 + nameLength;
        BinHexHeader &h = result_.header;
        h.name.assign(reinterpret_cast<const char *>(header + 1), nameLength);
        h.type.assign(reinterpret_cast<const char *>(tail + 1), 4);
        h.creator.assign(reinterpret_cast<const char *>(tail + 5), 4);
        h.finderFlags = format::Be16(tail + 9);
        h.dataLength = format::Be32(tail + 11);
        h.resourceLength = format::Be32(tail + 15);
        result_.headerRead = true;
    }

    // Up to `size` bytes, no more than `left`; fewer only where the encoded bytes end.
    size_t FillBlock(uint8_t *block, size_t size, uint32_t left) {
        size_t n = 0;
        while (n < size && n < left) {
            const int b = bytes_.Next();
            if (b < 0) break;
            block[n++] = static_cast<uint8_t>(b);
        }
        return n;
    }

    bool Take(uint8_t *out, size_t count) { return FillBlock(out, count, UINT32_MAX) == count; }

    bool ReadCrc(int *crc) {
        const int hi = bytes_.Next(), lo = bytes_.Next();
        if (hi < 0 || lo < 0) return false;
        *crc = hi << 8 | lo;
        return true;
    }

    // Tells the damage, with the byte layer's own problem where it met one.
    bool Damage(const std::string &why) {
        result_.damage = bytes_.problem().empty() ? why : why + ": " + bytes_.problem();
        result_.damageOffset = bytes_.problem().empty() ? bytes_.offset() : bytes_.problemOffset();
        return false;
    }

    ByteLayer bytes_;
    BinHexResult &result_;
};

}  // namespace

BinHexResult DecodeBinHex(ByteSource &source, uint64_t start, const BinHexSink &sink,
                          uint64_t maxDataLength) {
    BinHexResult result;
    ForkParser parser(source, start, result);
    if (!parser.ReadHeader()) return result;
    if (result.header.dataLength > maxDataLength) {
        result.dataTooLarge = true;
        return result;
    }
    // The data fork, handed on in blocks, then the resource fork, which is only checked.
    if (parser.ReadFork("data fork", result.header.dataLength, &sink)) {
        parser.ReadFork("resource fork", result.header.resourceLength, nullptr);
    }
    return result;
}

}  // namespace mwp1::host
