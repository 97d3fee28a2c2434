// SHA-256 of a document's bytes (OpenSSL's libcrypto), fed in pieces.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "store/coding.h"

struct evp_md_ctx_st;

namespace orv::index {

using Digest = std::array<std::uint8_t, 32>;

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void Update(ConstBytes bytes);
  // The digest of everything fed; the hash starts anew afterwards.
  Digest Final();

 private:
  evp_md_ctx_st* ctx_;
};

std::string DigestHex(const Digest& d);

}  // namespace orv::index
