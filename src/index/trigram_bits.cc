#include "index/trigram_bits.h"

#include <bit>

namespace orv::index {

namespace {

// A run's bytes (at most twelve) packed and mixed into 64 bits.
std::uint64_t Hash(const char* p, std::size_t n) {
  std::uint64_t h = 0xCBF29CE484222325ull;
  for (std::size_t i = 0; i < n; ++i) h = (h ^ static_cast<std::uint8_t>(p[i])) * 0x100000001B3ull;
  return h * 0x9E3779B97F4A7C15ull;
}

bool Continues(char c) { return (static_cast<std::uint8_t>(c) & 0xC0) == 0x80; }

// Calls f(hash) for each run of three characters without a line feed.
template <typename F>
void ForEachRun(std::string_view text, F f) {
  std::size_t start[3] = {0, 0, 0};  // where the last three characters began
  int have = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (Continues(text[i])) continue;
    if (text[i] == '\n') {
      if (have == 3) f(Hash(text.data() + start[0], i - start[0]));
      have = 0;
      continue;
    }
    if (have == 3) {
      f(Hash(text.data() + start[0], i - start[0]));
      start[0] = start[1];
      start[1] = start[2];
      start[2] = i;
    } else {
      start[have++] = i;
    }
  }
  if (have == 3) f(Hash(text.data() + start[0], text.size() - start[0]));
}

// Bit index of a hash in a set of 2^log2 bits: its top bits.
std::size_t BitOf(std::uint64_t hash, int log2) {
  return static_cast<std::size_t>(hash >> (64 - log2));
}

}  // namespace

std::vector<std::uint64_t> TrigramHashes(std::string_view text) {
  std::vector<std::uint64_t> hashes;
  ForEachRun(text, [&](std::uint64_t h) { hashes.push_back(h); });
  return hashes;
}

std::vector<std::uint8_t> TrigramBits(std::string_view text) {
  const std::size_t bits = std::bit_ceil(std::max<std::size_t>(1024, text.size()));
  const int log2 = std::countr_zero(bits);
  std::vector<std::uint8_t> set(bits / 8, 0);
  ForEachRun(text, [&](std::uint64_t h) {
    std::size_t b = BitOf(h, log2);
    set[b >> 3] |= static_cast<std::uint8_t>(1u << (b & 7));
  });
  return set;
}

bool HasAll(const std::uint8_t* bits, std::size_t size, const std::vector<std::uint64_t>& hashes) {
  const std::size_t count = size * 8;
  if (count < 1024 || !std::has_single_bit(count)) return true;  // not a set of ours: no help
  const int log2 = std::countr_zero(count);
  for (std::uint64_t h : hashes) {
    std::size_t b = BitOf(h, log2);
    if ((bits[b >> 3] & (1u << (b & 7))) == 0) return false;
  }
  return true;
}

}  // namespace orv::index
