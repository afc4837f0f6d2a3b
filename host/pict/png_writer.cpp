/*
 * Builds a PNG in the caller's string as rows arrive. The constructor writes the signature and the
 * header chunk; Row passes each line to Feed, which compresses it into a pending buffer, and Chunk
 * frames that buffer as image data once it is large enough. Finish has to come last: it pads the
 * missing rows, ends the compressed stream and writes the end chunk. Base64 stands apart and turns
 * bytes into text.
 */
#include "host/pict/png_writer.h"

#include <algorithm>
#include <vector>

#if MWP1_HAVE_ZLIB
#include <zlib.h>
#endif

namespace mwp1::host::pict {
namespace {

// Works a byte at a time through the table. The inversions on entry and exit cancel between calls,
// so a result can be passed back in to continue; 0 starts afresh.
uint32_t Crc32(uint32_t crc, const uint8_t *data, size_t size) {
    static const auto kTable = [] {
        std::vector<uint32_t> t(256);
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) crc = kTable[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void Be32(std::string &s, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) s.push_back(static_cast<char>(v >> shift));
}

}  // namespace

// The image data's zlib stream, compressed into `pending` and written out as IDAT chunks.
struct PngWriter::Deflate {
    std::string pending;
#if MWP1_HAVE_ZLIB
    z_stream z{};
#else
    uint32_t adlerA = 1, adlerB = 0;
    bool headerDone = false;
#endif
};

PngWriter::PngWriter(std::string &out, int width, int height)
    : out_(out), width_(width), height_(height), deflate_(std::make_unique<Deflate>()) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    out_.append(reinterpret_cast<const char *>(kSignature), 8);
    std::string ihdr;
    Be32(ihdr, static_cast<uint32_t>(width));
    Be32(ihdr, static_cast<uint32_t>(height));
    // The length 5 is explicit because the string holds zero bytes, and the first would end a C
    // string.
    ihdr += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, filter 0, no interlace
    Chunk("IHDR", reinterpret_cast<const uint8_t *>(ihdr.data()), ihdr.size());
#if MWP1_HAVE_ZLIB
    deflateInit(&deflate_->z, 6);
#endif
}

// Defined here, where Deflate is complete, as unique_ptr needs to delete it. It writes nothing, so
// without Finish the PNG has no end chunk.
PngWriter::~PngWriter() {
#if MWP1_HAVE_ZLIB
    deflateEnd(&deflate_->z);
#endif
}

// The length counts the data alone, while the checksum covers the type as well, hence size + 4.
void PngWriter::Chunk(const char type[4], const uint8_t *data, size_t size) {
    Be32(out_, static_cast<uint32_t>(size));
    const size_t start = out_.size();
    out_.append(type, 4);
    out_.append(reinterpret_cast<const char *>(data), size);
    const uint32_t crc = Crc32(0, reinterpret_cast<const uint8_t *>(out_.data() + start), size + 4);
    Be32(out_, crc);
}

void PngWriter::Feed(const uint8_t *data, size_t size, bool last) {
    Deflate &d = *deflate_;
#if MWP1_HAVE_ZLIB
    uint8_t chunk[16384];
    d.z.next_in = const_cast<uint8_t *>(data);
    d.z.avail_in = static_cast<uInt>(size);
    // Goes round again while deflate fills the whole buffer, since more output may be waiting.
    // Room left over means the input is used up, so the caller may free its row.
    do {
        d.z.next_out = chunk;
        d.z.avail_out = sizeof chunk;
        deflate(&d.z, last ? Z_FINISH : Z_NO_FLUSH);
        d.pending.append(reinterpret_cast<const char *>(chunk), sizeof chunk - d.z.avail_out);
    } while (d.z.avail_out == 0 || (last && d.z.avail_in != 0));
#else
    // Stored blocks of at most 65535 bytes; the row is the block.
    if (!d.headerDone) {
        d.pending += std::string("\x78\x01", 2);
        d.headerDone = true;
    }
    size_t done = 0;
    do {
        const size_t n = std::min<size_t>(size - done, 65535);
        const bool final = last && done + n == size;
        // A block's header is the final flag, the length and its complement, low bytes first. A
        // row of two pixels is 7 bytes with its filter byte, giving 00 07 00 F8 FF.
        d.pending.push_back(final ? 1 : 0);
        d.pending.push_back(static_cast<char>(n & 0xFF));
        d.pending.push_back(static_cast<char>(n >> 8));
        d.pending.push_back(static_cast<char>(~n & 0xFF));
        d.pending.push_back(static_cast<char>((~n >> 8) & 0xFF));
        d.pending.append(reinterpret_cast<const char *>(data + done), n);
        for (size_t i = 0; i < n; ++i) {
            d.adlerA = (d.adlerA + data[done + i]) % 65521;
            d.adlerB = (d.adlerB + d.adlerA) % 65521;
        }
        done += n;
    } while (done < size);
    if (last) Be32(d.pending, d.adlerB << 16 | d.adlerA);
#endif
    // A reader joins consecutive IDAT chunks into one stream, so the cuts may fall anywhere.
    if (d.pending.size() >= 32768 || last) {
        Chunk("IDAT", reinterpret_cast<const uint8_t *>(d.pending.data()), d.pending.size());
        d.pending.clear();
    }
}

void PngWriter::Row(const uint8_t *rgb) {
    if (finished_ || rows_ >= height_) return;
    ++rows_;
    std::vector<uint8_t> line(static_cast<size_t>(width_) * 3 + 1, 0);  // filter type 0
    std::copy(rgb, rgb + static_cast<size_t>(width_) * 3, line.begin() + 1);
    Feed(line.data(), line.size(), false);
}

void PngWriter::Finish() {
    if (finished_) return;
    std::vector<uint8_t> white(static_cast<size_t>(width_) * 3, 255);
    while (rows_ < height_) Row(white.data());
    // Set only after the padding: Row returns at once when finished, so setting it earlier would
    // make the loop above endless.
    finished_ = true;
    Feed(nullptr, 0, true);
    Chunk("IEND", nullptr, 0);
}

std::string Base64(const std::string &bytes) {
    static const char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string s;
    s.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32_t v =
            uint8_t(bytes[i]) << 16 | uint8_t(bytes[i + 1]) << 8 | uint8_t(bytes[i + 2]);
        for (int k = 18; k >= 0; k -= 6) s.push_back(kDigits[(v >> k) & 63]);
    }
    // One or two bytes are left and '=' fills the group: "M" gives TQ== and "Ma" gives TWE=.
    if (i < bytes.size()) {
        uint32_t v = uint8_t(bytes[i]) << 16;
        if (i + 1 < bytes.size()) v |= uint8_t(bytes[i + 1]) << 8;
        s.push_back(kDigits[(v >> 18) & 63]);
        s.push_back(kDigits[(v >> 12) & 63]);
        s.push_back(i + 1 < bytes.size() ? kDigits[(v >> 6) & 63] : '=');
        s.push_back('=');
    }
    return s;
}

}  // namespace mwp1::host::pict
