// host/bid: identify: how likely bytes are this format, other formats named, findings as data.
//
// How likely a file is a Mac WordPerfect 1.0 document: a format "bid" made from the bytes alone,
// without the filter.
//
// Any byte sequence is a valid stream of this format (plain text is one), so validity proves
// nothing. The bid weighs evidence instead: a MacBinary header with a document type; function
// codes whose frames close with their code byte, whose 32-bit lengths land on a matching closing
// byte and whose sub-documents end where their lengths say; character attributes switched on and
// off again. Against it count frames that do not close, and the marks of ordinary text files:
// valid UTF-8 multi-byte sequences, 0x93 ... 0x94 pairs (quotation marks in Windows-1252, but
// strike-out off / underline on in this format), apostrophes 0x92 between letters, and control
// bytes that no document holds. Files that plainly are something else (a WordPerfect 5 file with
// its FF "WPC" header, a password-protected Mac WordPerfect file, PDF, ZIP, RTF, HTML, images,
// ...) are named as such instead of scored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace mwp1::host {

struct Bid {
    bool isMacWordPerfect1 = false;
    int score = 0;                     // 0..100: how sure the bid is that this is the format
    std::string verdict;               // one line, e.g. "Mac WordPerfect 1.0 document (93%)"
    std::vector<std::string> reasons;  // the evidence, one finding a line
    std::string otherFormat;           // what else the file plainly is, or empty
    bool plainText = false;            // that is plain text, in some character set
    // A password-locked document (host/lock/locked_document.h): the verdict then comes from its
    // unlocked bytes when they could be unlocked, by `unlockedBy` ("the password given", "a
    // recovered password"); "" when they could not.
    bool locked = false;
    std::string unlockedBy;
};

// Pure: looks only at the bytes given, never fails, linear in `size`.
Bid IdentifyBytes(const uint8_t *data, size_t size);
// The same for the first `size` bytes of a file of `fileSize` bytes (a bounded window, so that
// the check costs the same for any file): a code that runs past the window is not counted as
// damage; the bid weighs the bytes before it.
Bid IdentifyBytes(const uint8_t *data, size_t size, uint64_t fileSize);

// Score at or above which a file is judged a Mac WordPerfect 1.0 document.
constexpr int kBidThreshold = 50;

}  // namespace mwp1::host
