/*
 * Wraps one libcrypto digest context for its whole life: the constructor allocates and starts it,
 * Update feeds it, Hex finishes it and the destructor frees it. Sha256Of runs that sequence over a
 * ByteSource, one 64 KB block at a time.
 */
#include "host/source/sha256.h"

#include <openssl/evp.h>

#include <vector>

namespace mwp1::host {

Sha256::Sha256() : context_(EVP_MD_CTX_new()) {
    EVP_DigestInit_ex(static_cast<EVP_MD_CTX *>(context_), EVP_sha256(), nullptr);
}

Sha256::~Sha256() { EVP_MD_CTX_free(static_cast<EVP_MD_CTX *>(context_)); }

void Sha256::Update(const void *data, size_t size) {
    EVP_DigestUpdate(static_cast<EVP_MD_CTX *>(context_), data, size);
}

std::string Sha256::Hex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // Finalising ends the context, so Hex is called once, after the last Update.
    EVP_DigestFinal_ex(static_cast<EVP_MD_CTX *>(context_), digest, &length);
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex.push_back(kDigits[digest[i] >> 4]);
        hex.push_back(kDigits[digest[i] & 15]);
    }
    return hex;
}

std::string Sha256Of(ByteSource &source) {
    Sha256 hash;
    std::vector<uint8_t> block(1 << 16);
    for (uint64_t at = 0;;) {
        const int64_t n = source.ReadAt(at, block.data(), block.size());
        if (n < 0) return "";
        // A short read does not end the loop: `at` moves on by what came, until a read gives
        // nothing.
        if (n == 0) break;
        hash.Update(block.data(), static_cast<size_t>(n));
        at += static_cast<uint64_t>(n);
    }
    return hash.Hex();
}

}  // namespace mwp1::host
