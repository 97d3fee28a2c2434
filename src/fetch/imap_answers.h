// The few untagged answer lines of an IMAP server that a fetch reads, as
// libcurl hands them over: "* OK [UIDVALIDITY n]" of EXAMINE, "* SEARCH
// 2 3 5" of UID SEARCH and "* LIST (...) "/" NAME" of LIST. They are
// outside bytes: an answer is collected up to a bound (AnswerText) and
// each reader looks at whole lines only, never past the text it is given,
// and takes numbers only when they fit in 32 bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv::fetch {

// The most bytes of one command's untagged answer that are kept: a SEARCH
// of a million UIDs fits.
inline constexpr std::size_t kMaxAnswerBytes = 16u << 20;
// The longest mailbox name taken from a LIST line.
inline constexpr std::size_t kMaxMailboxName = 1000;

// One command's answer, collected up to `limit` bytes; what comes after is
// dropped and the answer counts as overflowed.
class AnswerText {
 public:
  explicit AnswerText(std::size_t limit = kMaxAnswerBytes) : limit_(limit) {}
  // False once the bound is passed.
  bool Append(std::string_view bytes);
  const std::string& text() const { return text_; }
  bool overflowed() const { return overflowed_; }

 private:
  std::size_t limit_;
  std::string text_;
  bool overflowed_ = false;
};

// The UIDVALIDITY of an EXAMINE or SELECT answer, if a line gives one.
std::optional<std::uint32_t> FindUidValidity(std::string_view answer);

// The number of messages of an EXAMINE or SELECT answer ("* 3 EXISTS").
std::optional<std::uint32_t> FindExists(std::string_view answer);

// The UIDs of the "* SEARCH" lines of an answer, in their order; false when
// such a line holds anything but UIDs (numbers 1 to 2^32-1).
bool ReadSearch(std::string_view answer, std::vector<std::uint32_t>* uids);

// The names of the mailboxes of the "* LIST" lines that can be selected
// (no \Noselect or \NonExistent), in their order. A name given as a literal
// or longer than kMaxMailboxName, or a line of another form, is left out.
std::vector<std::string> ReadList(std::string_view answer);

}  // namespace orv::fetch
