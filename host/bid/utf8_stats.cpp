#include "host/bid/utf8_stats.h"

#include "host/text/utf8.h"

namespace mwp1::host::bid {

Utf8Stats ScanUtf8(const uint8_t *d, size_t n) {
    Utf8Stats s;
    size_t i = 0;
    while (i < n) {
        if (d[i] < 0x80) {
            i = PastAscii(d, i + 1, n);
            continue;
        }
        const size_t length = Utf8SequenceLength(d + i, n - i);
        if (length > 0) {
            ++s.multiByte;
            i += length;
        } else {
            s.invalid = true;
            return s;
        }
    }
    return s;
}

ByteStats CountBytes(const uint8_t *d, size_t n) {
    // A histogram first (one increment a byte), then the classes from it. Four histograms,
    // one for each byte of four: a run of one byte value (spaces, a rule of dashes) would
    // otherwise wait on its own last increment at every byte.
    size_t histograms[4][256] = {};
    size_t i = 0;
    for (; n - i >= 4; i += 4) {
        ++histograms[0][d[i]];
        ++histograms[1][d[i + 1]];
        ++histograms[2][d[i + 2]];
        ++histograms[3][d[i + 3]];
    }
    for (; i < n; ++i) ++histograms[0][d[i]];
    ByteStats s;
    for (int b = 0; b < 256; ++b) {
        const size_t count =
            histograms[0][b] + histograms[1][b] + histograms[2][b] + histograms[3][b];
        if (b >= 0x20 && b < 0x7F) s.printable += count;
        else if (b == 0x09 || b == 0x0A || b == 0x0C || b == 0x0D) s.whitespace += count;
        else if (b < 0x80) s.control += count;
        else {
            s.high += count;
            // Windows-1252 quotes, dashes and the ellipsis.
            if ((b >= 0x91 && b <= 0x97) || b == 0x85) s.windowsPunctuation += count;
        }
    }
    return s;
}

}  // namespace mwp1::host::bid
