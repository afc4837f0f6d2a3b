// BinHex 4.0 (.hqx): a Mac file as 7-bit text, as it travelled by mail and on bulletin boards.
//
// The text: any lines, then "(This file must be converted with BinHex 4.0)", then a ':' and the
// encoded bytes, 6 bits a character from a 64-character alphabet, line ends anywhere, up to a
// closing ':'. The decoded bytes pass through a run-length escape (0x90 n: the byte before
// repeated to n copies in all; 0x90 0: a 0x90 itself) and hold a header (name length, name,
// version 0, type, creator, Finder flags, data fork length, resource fork length, CRC), the data
// fork and its CRC, and the resource fork and its CRC. Each CRC is CRC-16/XMODEM (polynomial
// 0x1021, start 0) of the bytes before it in its part.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "host/source/byte_source.h"

namespace mwp1::host {

struct BinHexHeader {
    std::string name;           // Mac Roman bytes, as stored: may hold '/', ':' or ".."
    std::string type, creator;  // four bytes each
    uint16_t finderFlags = 0;
    uint32_t dataLength = 0, resourceLength = 0;
};

struct BinHexResult {
    bool headerRead = false;  // the header was decoded and its CRC matched
    BinHexHeader header;
    uint64_t dataDelivered = 0;  // data fork bytes handed to the sink
    bool dataTooLarge = false;   // the header's data fork length passes the limit: not decoded
    std::string damage;          // "" when both forks decoded and every CRC matched
    uint64_t damageOffset = 0;   // where in the BinHex text the damage was found
};

// Where the encoded bytes of a BinHex 4.0 file start (the offset after its opening ':'), found
// in the first bytes of a file; false when `head` does not look like BinHex 4.0.
bool FindBinHexStart(const uint8_t *head, size_t size, uint64_t *start);

using BinHexSink = std::function<bool(const uint8_t *, size_t)>;

// Decodes from `start` (see FindBinHexStart). The data fork goes to `sink` as it is decoded;
// a sink that returns false stops the decoding (damage "cannot keep the data fork"). A header
// whose data fork length passes `maxDataLength` ends the decoding before any of the fork
// (`dataTooLarge`): the run-length escape makes a few bytes of text into hundreds of bytes of
// fork, so the length is checked before a byte of it is made, never after.
BinHexResult DecodeBinHex(ByteSource &source, uint64_t start, const BinHexSink &sink,
                          uint64_t maxDataLength = UINT64_MAX);

// CRC-16/XMODEM, BinHex's check: `crc` is the value so far (0 to start).
uint16_t BinHexCrc(uint16_t crc, const uint8_t *data, size_t size);

}  // namespace mwp1::host
