// SHA-256 (OpenSSL's libcrypto), fed in pieces: for the digest of a folder,
// the hashes in an export's manifest and the duplicates the index names.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/coding.h"

struct evp_md_ctx_st;

namespace orv {

using Sha256Value = std::array<std::uint8_t, 32>;

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void Update(ConstBytes data);
  void Update(std::string_view data);
  // The hash of everything fed so far; the object starts afresh.
  Sha256Value Finish();

 private:
  evp_md_ctx_st* ctx_;
};

// The hash of what is left of the open file `fd`, read to its end; false,
// with errno set, when a read fails.
bool HashRestOfFile(int fd, Sha256Value* value);

// 64 lower-case hexadecimal digits.
std::string HexText(const Sha256Value& value);

// The value written as 64 hexadecimal digits (either case); false for any
// other text.
bool ParseHexValue(std::string_view text, Sha256Value* value);

}  // namespace orv
