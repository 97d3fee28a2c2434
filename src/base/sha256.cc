/*
 * Wraps an OpenSSL digest context that the constructor makes ready, Update feeds and Finish makes
 * ready again, so one object can hash several inputs in turn. HashRestOfFile runs it over a
 * descriptor; HexText and ParseHexValue turn a value into text and back.
 */
#include "base/sha256.h"

#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <new>
#include <vector>

namespace orv {

namespace {

// The digest's implementation, fetched once: EVP_sha256() is fetched again
// at every initialisation, under a lock that threads hashing side by side
// wait for.
const EVP_MD* Sha256Method() {
  // The language runs this initialiser once, even when several threads arrive together. The method
  // is kept for the life of the process, so it is not freed.
  static const EVP_MD* const method = [] {
    const EVP_MD* fetched = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return fetched ? fetched : EVP_sha256();
  }();
  return method;
}

}  // namespace

Sha256::Sha256() : ctx_(EVP_MD_CTX_new()) {
  if (!ctx_ || EVP_DigestInit_ex(ctx_, Sha256Method(), nullptr) != 1) throw std::bad_alloc();
}

Sha256::~Sha256() { EVP_MD_CTX_free(ctx_); }

void Sha256::Update(ConstBytes data) { EVP_DigestUpdate(ctx_, data.data(), data.size()); }

void Sha256::Update(std::string_view data) { EVP_DigestUpdate(ctx_, data.data(), data.size()); }

Sha256Value Sha256::Finish() {
  Sha256Value value{};
  unsigned int size = 0;
  EVP_DigestFinal_ex(ctx_, value.data(), &size);
  // A finalised context takes no more data until it is initialised again.
  EVP_DigestInit_ex(ctx_, Sha256Method(), nullptr);
  return value;
}

// Starts at the descriptor's current offset; *value is written only on success.
bool HashRestOfFile(int fd, Sha256Value* value) {
  Sha256 hash;
  // Not cleared: a small file would pay for clearing all of it.
  constexpr std::size_t kBlock = 1 << 20;
  const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kBlock);
  for (;;) {
    ssize_t n = ::read(fd, buffer.get(), kBlock);
    // The signal came before any byte was read, so reading again loses nothing.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    // A short read is not the end; only 0 is.
    if (n == 0) break;
    hash.Update(ConstBytes(buffer.get(), static_cast<std::size_t>(n)));
  }
  *value = hash.Finish();
  return true;
}

std::string HexText(const Sha256Value& value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (std::uint8_t b : value) {
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
  }
  return text;
}

bool ParseHexValue(std::string_view text, Sha256Value* value) {
  if (text.size() != 2 * value->size()) return false;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < value->size(); ++i) {
    // "a7" gives 10 * 16 + 7 = 167. A bad digit further on leaves the earlier bytes of *value
    // already overwritten.
    int high = digit(text[2 * i]), low = digit(text[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    (*value)[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return true;
}

}  // namespace orv
