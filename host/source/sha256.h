// SHA-256 digests for the batch report, from OpenSSL's libcrypto (Debian's libssl-dev).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/source/byte_source.h"

namespace mwp1::host {

// Hashes bytes as they are written; Hex() ends it and gives 64 lower-case hex digits.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256 &) = delete;
    Sha256 &operator=(const Sha256 &) = delete;
    void Update(const void *data, size_t size);
    std::string Hex();

private:
    void *context_;  // EVP_MD_CTX
};

// The digest of a whole source, read in blocks (memory stays constant); "" on a read error.
std::string Sha256Of(ByteSource &source);

}  // namespace mwp1::host
