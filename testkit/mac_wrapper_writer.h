// Writers of the wrappers that Mac files travelled in, for tests and fixtures: BinHex 4.0,
// AppleSingle and AppleDouble (version 2), and the dates of a MacBinary header. Each writes what
// the format's own description lays out, so the host's decoders are checked against an
// independent writer (and the BinHex writer is checked in turn against Debian's macutils).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "testkit/document_builder.h"

namespace mwp1::test {

struct MacFile {
    std::string name = "Document";  // Mac Roman bytes
    std::string type = "WPD1", creator = "MWP1";
    Bytes dataFork, resourceFork;
    // AppleSingle/AppleDouble dates: seconds from 2000-01-01 UTC (0x80000000: unknown).
    int32_t created = 0, modified = 0;
    // BinHex: the data fork length the header gives, when it is not the fork's (a lying header).
    int64_t claimedDataLength = -1;
};

// The BinHex 4.0 text: the marker line, then ':' ... ':' in lines of 64 characters. `runLength`
// false leaves runs unencoded (0x90 is still escaped). `oneCopyRuns` escapes "0x90 0x01" (a run
// of one copy, which adds nothing) follow the header, as a careless encoder may write them.
Bytes ToBinHex(const MacFile &file, bool runLength = true, size_t oneCopyRuns = 0);

// AppleSingle: entries real name (3), dates (8), Finder info (9), resource fork (2), data fork (1).
Bytes ToAppleSingle(const MacFile &file);

// AppleDouble header file: the same without the data fork.
Bytes ToAppleDouble(const MacFile &file);

// Sets the creation and modification dates of a MacBinary header (offsets 91 and 95, seconds
// since 1904-01-01).
void SetMacBinaryDates(Bytes &macBinary, uint32_t created, uint32_t modified);

// CRC-16/XMODEM, written out bit by bit (no table), as the writer's own check.
uint16_t Crc16Xmodem(const Bytes &bytes);

}  // namespace mwp1::test
