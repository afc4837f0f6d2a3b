// The wrappers in which Mac files travelled to other machines, and the Mac file information they
// carry (name, type, creator, dates):
//   MacBinary     a 128-byte header, then the data fork and the resource fork. The filter skips
//                 the header itself, so the host passes the file on whole.
//   BinHex 4.0    7-bit text (host/source/binhex.h); the host decodes the data fork for the filter.
//   AppleSingle   a header and an entry table (magic 0x00051600), the forks among the entries;
//                 the host hands the filter the data fork entry.
//   AppleDouble   the same header (magic 0x00051607) in a file of its own, "._NAME" or "%NAME"
//                 beside the data file NAME: Finder information and resource fork, no data fork.
//                 The document is the companion data file, a plain file.
// Names inside a wrapper are Mac names: they may hold '/', ':' or "..", and are only reported,
// never used to name a file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/source/byte_source.h"

namespace mwp1::host {

enum class Wrapper { kNone, kMacBinary, kBinHex, kAppleSingle, kAppleDouble };

// "none", "MacBinary", "BinHex", "AppleSingle", "AppleDouble".
const char *WrapperName(Wrapper wrapper);

struct MacFileInfo {
    bool present = false;
    std::string name;           // Mac Roman bytes, as stored ("" when the wrapper has none)
    std::string type, creator;  // four Mac Roman bytes each, or ""
    // ISO 8601 dates, or "": "1991-05-04T12:30:00" for MacBinary (the Mac's local time, of an
    // unknown zone), with a "Z" for AppleSingle and AppleDouble (their dates are UTC).
    std::string created, modified;
};

// Mac Roman text as UTF-8, control bytes as their Control Pictures (U+2400...), so the result is
// always valid UTF-8 with nothing that needs more than ordinary escaping.
std::string MacTextToUtf8(const std::string &macRoman);

// The MacBinary header's file information, as identify and the filter judge a header (bytes 0
// and 74 zero, a name of 1 to 63 printable bytes, byte 82 zero, type and creator printable);
// `present` false when the first bytes are not such a header.
MacFileInfo ReadMacBinaryInfo(const uint8_t *head, size_t size);

// An AppleSingle or AppleDouble file, read from its entry table.
struct AppleFile {
    bool isApple = false;  // the magic number and a version (1 or 2) are there
    bool isDouble = false;
    uint32_t version = 0;
    MacFileInfo info;
    bool hasDataFork = false;
    uint64_t dataOffset = 0, dataLength = 0;
    std::string damage;         // an entry runs past the end of the file, ... ; "" when sound
    uint64_t damageOffset = 0;  // of the entry descriptor at fault
};

AppleFile ReadAppleFile(ByteSource &source);

// The data file that an AppleDouble header file at `path` belongs to: "dir/NAME" for
// "dir/._NAME" and "dir/%NAME"; "" for any other name.
std::string AppleDoubleDataPath(const std::string &path);

}  // namespace mwp1::host
