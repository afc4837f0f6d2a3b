// A picture that is one bitmap filling its frame (as image programs write pictures: a
// PackBitsRect or DirectBitsRect and nothing drawn besides) as a PNG of the bitmap's pixels,
// for readers that do not read pictures themselves. Pictures with anything else drawn in them
// have no such form: drawing them as pixels is left to readers that read them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace mwp1::host::pict {

struct BitmapPng {
    std::string png;  // empty: the picture is not one bitmap filling its frame
    int width = 0;    // pixels
    int height = 0;
};

BitmapPng PictBitmapAsPng(const uint8_t *data, size_t size);

}  // namespace mwp1::host::pict
