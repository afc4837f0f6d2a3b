#include "host/source/mac_wrappers.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "format/big_endian.h"
#include "format/macbinary.h"
#include "host/source/paths.h"
#include "host/text/mac_roman.h"

namespace mwp1::host {
namespace {

using format::Be16;
using format::Be32;

// Seconds from 1970 to the Mac's epoch (1904-01-01) and to AppleSingle's (2000-01-01).
constexpr int64_t kMacEpoch = -2082844800;
constexpr int64_t kAppleSingleEpoch = 946684800;

std::string IsoDate(int64_t unixSeconds, bool utc) {
    const time_t t = static_cast<time_t>(unixSeconds);
    if (static_cast<int64_t>(t) != unixSeconds) return "";
    struct tm parts;
    if (!gmtime_r(&t, &parts)) return "";
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%s", parts.tm_year + 1900,
                  parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                  utc ? "Z" : "");
    return text;
}

// MacBinary dates: unsigned seconds since 1904 in the Mac's local time; 0 is "not set".
std::string MacBinaryDate(uint32_t seconds) {
    return seconds == 0 ? "" : IsoDate(kMacEpoch + int64_t{seconds}, false);
}

// AppleSingle dates: signed seconds from 2000-01-01 UTC; 0x80000000 is "unknown".
std::string AppleDate(uint32_t value) {
    if (value == 0x80000000u) return "";
    return IsoDate(kAppleSingleEpoch + int64_t{static_cast<int32_t>(value)}, true);
}

constexpr uint32_t kAppleSingleMagic = 0x00051600, kAppleDoubleMagic = 0x00051607;
constexpr size_t kAppleHeader = 26;      // magic, version, 16 filler bytes, entry count
constexpr size_t kEntryDescriptor = 12;  // id, offset, length
constexpr uint16_t kMostEntries = 4096;  // a real file holds a handful
enum EntryId : uint32_t {
    kDataFork = 1,
    kRealName = 3,
    kFileDates = 8,
    kFinderInfo = 9,
};
constexpr size_t kLongestName = 255;

}  // namespace

const char *WrapperName(Wrapper wrapper) {
    switch (wrapper) {
    case Wrapper::kNone: return "none";
    case Wrapper::kMacBinary: return "MacBinary";
    case Wrapper::kBinHex: return "BinHex";
    case Wrapper::kAppleSingle: return "AppleSingle";
    case Wrapper::kAppleDouble: return "AppleDouble";
    }
    return "none";
}

std::string MacTextToUtf8(const std::string &macRoman) {
    std::string out;
    for (char ch : macRoman) {
        const uint8_t c = static_cast<uint8_t>(ch);
        if (c < 0x20) {
            AppendUtf8(out, 0x2400 + c);
        } else if (c == 0x7F) {
            AppendUtf8(out, 0x2421);
        } else {
            AppendMacRoman(out, c);
        }
    }
    return out;
}

MacFileInfo ReadMacBinaryInfo(const uint8_t *d, size_t n) {
    using namespace format;
    MacFileInfo info;
    if (n < kMacBinaryHeaderBytes || !MarksMacBinaryHeader(d[0], d[kMacBinarySecondZero]) ||
        LookOfMacBinaryHeader(d) != MacBinaryLook::kPlausible) {
        return info;
    }
    const char *text = reinterpret_cast<const char *>(d);
    info.present = true;
    info.name.assign(text + kMacBinaryName, d[kMacBinaryNameLength]);
    info.type.assign(text + kMacBinaryType, 4);
    info.creator.assign(text + kMacBinaryCreator, 4);
    info.created = MacBinaryDate(Be32(d + kMacBinaryCreated));
    info.modified = MacBinaryDate(Be32(d + kMacBinaryModified));
    return info;
}

namespace {

// One entry's descriptor: its id, and where its bytes are.
struct AppleEntry {
    uint32_t id = 0;
    uint64_t offset = 0, length = 0;
};

// The fixed header: magic and version; false for a file that is neither wrapper.
bool ReadAppleHeader(const uint8_t *header, AppleFile &file) {
    const uint32_t magic = Be32(header), version = Be32(header + 4);
    if ((magic != kAppleSingleMagic && magic != kAppleDoubleMagic) ||
        (version != 0x00010000 && version != 0x00020000)) {
        return false;
    }
    file.isApple = true;
    file.isDouble = magic == kAppleDoubleMagic;
    file.version = version >> 16;
    file.info.present = true;
    return true;
}

// An entry whose bytes pass the end of the file is damage (the first one told). What is there
// of the data fork is still read: none of it when it starts past the end, where it is then
// placed, so that the fork never reaches outside the file. False for any other such entry.
bool FitEntry(AppleEntry &entry, uint64_t at, uint64_t size, AppleFile &file) {
    if (entry.offset + entry.length <= size) return true;
    if (file.damage.empty()) {
        file.damage = "entry " + std::to_string(entry.id) + " (offset " +
                      std::to_string(entry.offset) + ", " + std::to_string(entry.length) +
                      " bytes) runs past the end of the file (" + std::to_string(size) + " bytes)";
        file.damageOffset = at;
    }
    if (entry.id != kDataFork) return false;
    entry.offset = std::min(entry.offset, size);
    entry.length = size - entry.offset;
    return true;
}

void ReadRealName(ByteSource &source, const AppleEntry &entry, AppleFile &file) {
    std::string name(entry.length < kLongestName ? size_t(entry.length) : kLongestName, '\0');
    const int64_t n = source.ReadAt(entry.offset, name.data(), name.size());
    name.resize(n < 0 ? 0 : size_t(n));
    file.info.name = name;
}

// Eight bytes of the entry (file dates, Finder information), when it holds them.
bool ReadEight(ByteSource &source, const AppleEntry &entry, uint8_t *out) {
    return entry.length >= 8 && source.ReadAt(entry.offset, out, 8) == 8;
}

void ReadEntry(ByteSource &source, const AppleEntry &entry, AppleFile &file) {
    uint8_t eight[8];
    switch (entry.id) {
    case kDataFork:
        file.hasDataFork = true;
        file.dataOffset = entry.offset;
        file.dataLength = entry.length;
        break;
    case kRealName: ReadRealName(source, entry, file); break;
    case kFileDates:
        if (ReadEight(source, entry, eight)) {
            file.info.created = AppleDate(Be32(eight));
            file.info.modified = AppleDate(Be32(eight + 4));
        }
        break;
    case kFinderInfo:
        if (ReadEight(source, entry, eight)) {
            file.info.type.assign(reinterpret_cast<const char *>(eight), 4);
            file.info.creator.assign(reinterpret_cast<const char *>(eight + 4), 4);
        }
        break;
    default: break;
    }
}

}  // namespace

AppleFile ReadAppleFile(ByteSource &source) {
    AppleFile file;
    uint8_t header[kAppleHeader];
    if (source.ReadAt(0, header, sizeof header) != static_cast<int64_t>(sizeof header)) return file;
    if (!ReadAppleHeader(header, file)) return file;
    const uint16_t count = Be16(header + 24);
    if (count > kMostEntries) {
        file.damage = "the entry table claims " + std::to_string(count) + " entries";
        file.damageOffset = 24;
        return file;
    }
    std::vector<uint8_t> table(size_t{count} * kEntryDescriptor);
    if (source.ReadAt(kAppleHeader, table.data(), table.size()) !=
        static_cast<int64_t>(table.size())) {
        file.damage = "the entry table runs past the end of the file";
        file.damageOffset = kAppleHeader;
        return file;
    }
    const uint64_t size = source.size();
    for (uint16_t i = 0; i < count; ++i) {
        const uint8_t *descriptor = table.data() + size_t{i} * kEntryDescriptor;
        AppleEntry entry{Be32(descriptor), Be32(descriptor + 4), Be32(descriptor + 8)};
        const uint64_t at = kAppleHeader + uint64_t{i} * kEntryDescriptor;
        if (FitEntry(entry, at, size, file)) ReadEntry(source, entry, file);
    }
    return file;
}

std::string AppleDoubleDataPath(const std::string &path) {
    const std::string dir = FolderPart(path);
    const std::string base = FileName(path);
    if (base.size() > 2 && base.compare(0, 2, "._") == 0) return dir + base.substr(2);
    if (base.size() > 1 && base[0] == '%') return dir + base.substr(1);
    return "";
}

}  // namespace mwp1::host
