/*
 * Builds wrapped Mac files as byte vectors, with numbers big-endian throughout. The BinHex path
 * lays out header and forks as one stream with a CRC after each part, then run-length packs it,
 * then turns it into six-bit text; the order matters, because the CRCs cover the unpacked bytes.
 * AppleSingle and AppleDouble share one routine that lists the entries first and derives the
 * offsets from their sizes.
 */
#include "testkit/mac_wrapper_writer.h"

namespace mwp1::test {
namespace {

void Put32(Bytes &out, uint32_t v) {
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(Bytes &out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}
// Always four bytes: a short code is padded with spaces and a longer one is cut.
void PutCode(Bytes &out, const std::string &code) {
    for (size_t i = 0; i < 4; ++i)
        out.push_back(i < code.size() ? static_cast<uint8_t>(code[i]) : ' ');
}

// The CRC covers this part alone, not what the stream already holds. An empty fork still gets its
// two bytes, both zero.
void AppendWithCrc(Bytes &stream, const Bytes &part) {
    stream.insert(stream.end(), part.begin(), part.end());
    Put16(stream, Crc16Xmodem(part));
}

// Runs of three or more become byte 0x90 count; 0x90 itself is 0x90 0x00.
Bytes RunLengthEncode(const Bytes &in, bool runs) {
    Bytes out;
    for (size_t i = 0; i < in.size();) {
        // The byte itself goes out first and the count after it, and the count includes that first
        // copy. A run stops at 255 because the count is one byte: 300 times 'A' becomes A 90 FF,
        // then A 90 2D for the other 45. Five times 0x90 becomes 90 00 90 05.
        const uint8_t b = in[i];
        size_t run = 1;
        while (runs && i + run < in.size() && in[i + run] == b && run < 255) ++run;
        if (b == 0x90) {
            out.push_back(0x90);
            out.push_back(0x00);
        } else {
            out.push_back(b);
        }
        // A pair is written as two plain bytes, one per pass, since the escape form would take
        // three.
        if (run >= 3) {
            out.push_back(0x90);
            out.push_back(static_cast<uint8_t>(run));
            i += run;
        } else {
            i += 1;
        }
    }
    return out;
}

Bytes AppleFile(const MacFile &file, bool withDataFork) {
    struct Entry {
        uint32_t id;
        Bytes body;
    };
    Bytes dates, finder(32, 0);
    Put32(dates, static_cast<uint32_t>(file.created));
    Put32(dates, static_cast<uint32_t>(file.modified));
    Put32(dates, 0x80000000u);  // backed up: unknown
    Put32(dates, 0x80000000u);  // accessed: unknown
    for (size_t i = 0; i < 4; ++i) {
        finder[i] = i < file.type.size() ? static_cast<uint8_t>(file.type[i]) : ' ';
        finder[4 + i] = i < file.creator.size() ? static_cast<uint8_t>(file.creator[i]) : ' ';
    }
    std::vector<Entry> entries = {{3, Bytes(file.name.begin(), file.name.end())},
                                  {8, dates},
                                  {9, finder},
                                  {2, file.resourceFork}};
    if (withDataFork) entries.push_back({1, file.dataFork});
    Bytes out;
    Put32(out, withDataFork ? 0x00051600 : 0x00051607);
    Put32(out, 0x00020000);
    // The 16 filler bytes bring the fixed header to 4 + 4 + 16 + 2 = 26 bytes, the 26 in the
    // offset below.
    out.resize(out.size() + 16, 0);
    Put16(out, static_cast<uint16_t>(entries.size()));
    // Bodies start after the last 12-byte descriptor: at 86 with five entries, at 74 with four.
    // The bodies must then be appended in the same order as the descriptors, or the offsets point
    // at the wrong ones.
    uint32_t offset = static_cast<uint32_t>(26 + 12 * entries.size());
    for (const Entry &e : entries) {
        Put32(out, e.id);
        Put32(out, offset);
        Put32(out, static_cast<uint32_t>(e.body.size()));
        offset += static_cast<uint32_t>(e.body.size());
    }
    for (const Entry &e : entries) out.insert(out.end(), e.body.begin(), e.body.end());
    return out;
}

}  // namespace

uint16_t Crc16Xmodem(const Bytes &bytes) {
    uint16_t crc = 0;
    for (uint8_t b : bytes) {
        // Each byte enters at the top of the register, and the casts drop the bit shifted out. The
        // single byte 0x01 reaches 0x8000 after seven shifts, and the eighth gives 0x1021.
        crc = static_cast<uint16_t>(crc ^ (b << 8));
        for (int bit = 0; bit < 8; ++bit) {
            crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
        }
    }
    return crc;
}

Bytes ToBinHex(const MacFile &file, bool runLength, size_t oneCopyRuns) {
    static const char kAlphabet[] =
        "!\"#$%&'()*+,-012345689@ABCDEFGHIJKLMNPQRSTUVXYZ[`abcdefhijklmpqr";
    Bytes header;
    // One length byte, so the name must not exceed 255 bytes.
    header.push_back(static_cast<uint8_t>(file.name.size()));
    header.insert(header.end(), file.name.begin(), file.name.end());
    header.push_back(0);  // version
    PutCode(header, file.type);
    PutCode(header, file.creator);
    Put16(header, 0);  // Finder flags
    // A claimed length changes this header field only; the fork's bytes and its CRC stay as they
    // are.
    const uint64_t dataLength = file.claimedDataLength >= 0
                                    ? static_cast<uint64_t>(file.claimedDataLength)
                                    : uint64_t{file.dataFork.size()};
    Put32(header, static_cast<uint32_t>(dataLength));
    Put32(header, static_cast<uint32_t>(file.resourceFork.size()));
    Bytes stream;
    AppendWithCrc(stream, header);
    const size_t headerEnd = stream.size();
    AppendWithCrc(stream, file.dataFork);
    AppendWithCrc(stream, file.resourceFork);
    Bytes packed = RunLengthEncode(stream, runLength);
    if (oneCopyRuns > 0) {
        // The header and the rest packed apart, so that the escapes of one copy stand between
        // them (each repeats the header CRC's last byte no further time).
        packed = RunLengthEncode(Bytes(stream.begin(), stream.begin() + headerEnd), runLength);
        for (size_t i = 0; i < oneCopyRuns; ++i) {
            packed.push_back(0x90);
            packed.push_back(0x01);
        }
        const Bytes rest =
            RunLengthEncode(Bytes(stream.begin() + headerEnd, stream.end()), runLength);
        packed.insert(packed.end(), rest.begin(), rest.end());
    }

    const std::string marker = "(This file must be converted with BinHex 4.0)\n";
    Bytes out(marker.begin(), marker.end());
    // The opening colon counts towards the 64, so the first line carries 63 encoded characters.
    std::string line = ":";
    auto put = [&](char c) {
        line.push_back(c);
        if (line.size() == 64) {
            out.insert(out.end(), line.begin(), line.end());
            out.push_back('\n');
            line.clear();
        }
    };
    uint32_t bits = 0;
    int count = 0;
    for (uint8_t b : packed) {
        bits = bits << 8 | b;
        count += 8;
        // Three bytes make four characters. Bits already used stay in the accumulator and shift
        // off its top harmlessly, as at most 12 are pending.
        while (count >= 6) {
            count -= 6;
            put(kAlphabet[(bits >> count) & 63]);
        }
    }
    // Two or four bits may be left over; zeros on the right fill them up to six.
    if (count > 0) put(kAlphabet[(bits << (6 - count)) & 63]);
    // Appended directly, not through put: the line holds at most 63 characters here, so the colon
    // always fits.
    line.push_back(':');
    out.insert(out.end(), line.begin(), line.end());
    out.push_back('\n');
    return out;
}

Bytes ToAppleSingle(const MacFile &file) { return AppleFile(file, true); }
Bytes ToAppleDouble(const MacFile &file) { return AppleFile(file, false); }

// Writes in place, so the header must already hold at least 99 bytes.
void SetMacBinaryDates(Bytes &m, uint32_t created, uint32_t modified) {
    for (int i = 0; i < 4; ++i) {
        m[91 + i] = static_cast<uint8_t>(created >> (24 - 8 * i));
        m[95 + i] = static_cast<uint8_t>(modified >> (24 - 8 * i));
    }
}

}  // namespace mwp1::test
