// A text of at most N bytes held inline, for the index fields of a DOC.
//
// A folder's whole document list is loaded when it opens; with tens of
// thousands of documents, one heap allocation per field would cost more
// than reading the file. FixedText keeps the bytes in the record itself and
// reads like a string: it converts to std::string_view and std::string,
// compares with text, and a longer value given to it is cut to N bytes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>

namespace orv {

// Asks for a record whose texts are about to be set from a file, so their
// buffers are not cleared first (see DOC).
struct Unset {};

template <std::size_t N>
class FixedText {
  static_assert(N < 256);

 public:
  FixedText() : size_(0) { std::memset(data_, 0, sizeof data_); }
  // The bytes and the size are set by AssignField before any use: nothing
  // is written here.
  explicit FixedText(Unset) {}
  FixedText(std::string_view text) { assign(text); }    // NOLINT: reads like a string
  FixedText(const std::string& text) { assign(text); }  // NOLINT
  FixedText(const char* text) { assign(text); }         // NOLINT

  FixedText& operator=(std::string_view text) { return assign(text); }
  FixedText& operator=(const std::string& text) { return assign(text); }
  FixedText& operator=(const char* text) { return assign(text); }

  static constexpr std::size_t capacity() { return N; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const char* data() const { return data_; }
  const char* c_str() const { return data_; }  // NUL-terminated
  char operator[](std::size_t i) const { return data_[i]; }
  const char* begin() const { return data_; }
  const char* end() const { return data_ + size_; }

  // Sets the text to the first `length` of N readable bytes at `field`,
  // copying all N at once (a fixed-size copy is cheaper than a sized one).
  void AssignField(const char* field, std::size_t length) {
    std::memcpy(data_, field, N);
    size_ = static_cast<std::uint8_t>(std::min(length, N));
    data_[size_] = '\0';
    data_[N] = '\0';
  }

  std::string_view view() const { return {data_, size_}; }
  std::string str() const { return std::string(data_, size_); }
  operator std::string_view() const { return view(); }  // NOLINT
  operator std::string() const { return str(); }        // NOLINT

  std::string substr(std::size_t pos, std::size_t n = std::string::npos) const {
    return std::string(view().substr(pos, n));
  }
  std::size_t find(std::string_view s, std::size_t pos = 0) const { return view().find(s, pos); }

  friend bool operator==(const FixedText& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const FixedText& a, const char* b) { return a.view() == b; }
  friend bool operator==(const FixedText& a, const std::string& b) { return a.view() == b; }
  friend bool operator==(const FixedText& a, const FixedText& b) { return a.view() == b.view(); }
  friend std::string operator+(const std::string& a, const FixedText& b) { return a + b.str(); }
  friend std::string operator+(const FixedText& a, const std::string& b) { return a.str() + b; }
  friend std::string operator+(const char* a, const FixedText& b) { return a + b.str(); }
  friend std::string operator+(const FixedText& a, const char* b) { return a.str() + b; }
  friend std::ostream& operator<<(std::ostream& out, const FixedText& t) { return out << t.view(); }

 private:
  FixedText& assign(std::string_view text) {
    size_ = static_cast<std::uint8_t>(std::min(text.size(), N));
    // An empty view may carry no pointer at all, which memcpy may not take.
    if (size_ > 0) std::memcpy(data_, text.data(), size_);
    std::memset(data_ + size_, 0, sizeof data_ - size_);
    return *this;
  }

  // size_ bytes, then a NUL. Every byte is set (NULs, or a field's stored
  // bytes past its text), so the whole buffer may be copied or scanned at
  // once; a plain copy of the record copies it whole.
  char data_[N + 1];
  std::uint8_t size_;  // set by every constructor but the Unset one
};

}  // namespace orv
