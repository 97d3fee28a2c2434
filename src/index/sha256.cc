/*
 * Wraps one libcrypto digest context that is fed in pieces, read out and used again.
 */
#include "index/sha256.h"

#include <openssl/evp.h>

#include <new>

namespace orv::index {

Sha256::Sha256() : ctx_(EVP_MD_CTX_new()) {
  if (ctx_ == nullptr || EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr) != 1)
    throw std::bad_alloc();
}

Sha256::~Sha256() { EVP_MD_CTX_free(ctx_); }

void Sha256::Update(ConstBytes bytes) { EVP_DigestUpdate(ctx_, bytes.data(), bytes.size()); }

Digest Sha256::Final() {
  Digest d{};
  unsigned int n = 0;
  EVP_DigestFinal_ex(ctx_, d.data(), &n);
  // A finalised context takes no more data until it is initialised again; this lets the same
  // object hash the next document.
  EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr);
  return d;
}

// High half first, so byte 0x0a becomes "0a" and a digest 64 characters.
std::string DigestHex(const Digest& d) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::uint8_t b : d) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

}  // namespace orv::index
