// libFuzzer entry point for the picture reader: every input is one picture's data (as a
// document embeds it, without the file header), read and drawn as SVG with its bitmaps as PNG.
// The reader must end on any input, read nothing outside it and stay within its budget.
#include <cstddef>
#include <cstdint>

#include "host/pict/svg_picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // A picture's data is at most 64 KB: its size in the document is a 16-bit number.
    if (size > 0xFFFF) return 0;
    mwp1::host::pict::PictToSvg(data, size, 100, 100, "f-");
    return 0;
}
