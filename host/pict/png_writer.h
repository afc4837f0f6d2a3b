// A PNG writer for the bitmaps of pictures: 8-bit RGB, no interlace, rows given top to bottom
// and compressed as they come (zlib's deflate where the build has zlib; stored blocks where
// it does not, which every PNG reader reads as well), so that only one row is held at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace mwp1::host::pict {

class PngWriter {
public:
    // Appends the PNG to `out`.
    PngWriter(std::string &out, int width, int height);
    ~PngWriter();
    PngWriter(const PngWriter &) = delete;
    PngWriter &operator=(const PngWriter &) = delete;

    // One row of width x 3 bytes. Rows past the height are ignored; rows missing at Finish are
    // written white.
    void Row(const uint8_t *rgb);
    void Finish();

private:
    struct Deflate;
    void Chunk(const char type[4], const uint8_t *data, size_t size);
    void Feed(const uint8_t *data, size_t size, bool last);

    std::string &out_;
    int width_, height_;
    int rows_ = 0;
    bool finished_ = false;
    std::unique_ptr<Deflate> deflate_;
};

// Base64 of `bytes`, for data: URLs.
std::string Base64(const std::string &bytes);

}  // namespace mwp1::host::pict
