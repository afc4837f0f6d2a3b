#include "host/source/mac_wrappers.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "host/text/mac_roman.h"
#include "host/source/paths.h"

namespace mwp1::host {
namespace {

uint32_t Be32(const uint8_t *p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}
uint16_t Be16(const uint8_t *p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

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
    MacFileInfo info;
    if (n < 128 || d[0] != 0 || d[74] != 0 || d[82] != 0) return info;
    const uint8_t nameLength = d[1];
    if (nameLength < 1 || nameLength > 63) return info;
    for (size_t i = 0; i < nameLength; ++i) {
        if (d[2 + i] < 0x20 || d[2 + i] == 0x7F) return info;
    }
    for (size_t i = 65; i < 73; ++i) {
        if (d[i] < 0x20 || d[i] > 0x7E) return info;
    }
    info.present = true;
    info.name.assign(reinterpret_cast<const char *>(d + 2), nameLength);
    info.type.assign(reinterpret_cast<const char *>(d + 65), 4);
    info.creator.assign(reinterpret_cast<const char *>(d + 69), 4);
    info.created = MacBinaryDate(Be32(d + 91));
    info.modified = MacBinaryDate(Be32(d + 95));
    return info;
}

AppleFile ReadAppleFile(ByteSource &source) {
    AppleFile file;
    uint8_t header[kAppleHeader];
    if (source.ReadAt(0, header, sizeof header) != static_cast<int64_t>(sizeof header)) return file;
    const uint32_t magic = Be32(header), version = Be32(header + 4);
    if ((magic != kAppleSingleMagic && magic != kAppleDoubleMagic) ||
        (version != 0x00010000 && version != 0x00020000)) {
        return file;
    }
    file.isApple = true;
    file.isDouble = magic == kAppleDoubleMagic;
    file.version = version >> 16;
    file.info.present = true;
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
        const uint8_t *entry = table.data() + size_t{i} * kEntryDescriptor;
        const uint32_t id = Be32(entry);
        uint64_t offset = Be32(entry + 4);
        uint64_t length = Be32(entry + 8);
        const uint64_t at = kAppleHeader + uint64_t{i} * kEntryDescriptor;
        if (offset + length > size) {
            if (file.damage.empty()) {
                file.damage = "entry " + std::to_string(id) + " (offset " + std::to_string(offset) +
                              ", " + std::to_string(length) +
                              " bytes) runs past the end of the file (" + std::to_string(size) +
                              " bytes)";
                file.damageOffset = at;
            }
            // What is there of the data fork is still read: none of it when it starts past the
            // end, where it is then placed, so that the fork never reaches outside the file.
            if (id != kDataFork) continue;
            offset = std::min(offset, size);
            length = size - offset;
        }
        switch (id) {
        case kDataFork:
            file.hasDataFork = true;
            file.dataOffset = offset;
            file.dataLength = length;
            break;
        case kRealName: {
            std::string name(length < kLongestName ? size_t(length) : kLongestName, '\0');
            const int64_t n = source.ReadAt(offset, name.data(), name.size());
            name.resize(n < 0 ? 0 : size_t(n));
            file.info.name = name;
            break;
        }
        case kFileDates: {
            uint8_t dates[8];
            if (length >= 8 && source.ReadAt(offset, dates, 8) == 8) {
                file.info.created = AppleDate(Be32(dates));
                file.info.modified = AppleDate(Be32(dates + 4));
            }
            break;
        }
        case kFinderInfo: {
            uint8_t finder[8];
            if (length >= 8 && source.ReadAt(offset, finder, 8) == 8) {
                file.info.type.assign(reinterpret_cast<const char *>(finder), 4);
                file.info.creator.assign(reinterpret_cast<const char *>(finder + 4), 4);
            }
            break;
        }
        default: break;
        }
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
