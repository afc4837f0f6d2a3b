// host/bid: files that plainly are something else, named by their first bytes.
//
// Any byte sequence is a stream of this format, so a file that carries another format's magic
// at its start is named as that format instead of scored. The rows whose magic starts with
// 0xFF or 0xFE come first: those bytes mean nothing in this format (0xFF is ignored), so a
// header there is decisive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace mwp1::host::bid {

struct OtherFormat {
    std::string name;        // e.g. "PDF document"
    bool plainText = false;  // text in some character set (a byte-order mark)
};

// What the first bytes say the file is; nothing when they say nothing.
std::optional<OtherFormat> PlainlyOther(const uint8_t *data, size_t size);

}  // namespace mwp1::host::bid
