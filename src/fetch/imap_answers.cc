/*
 * Collects untagged IMAP answers up to a bound and picks out of them the few values a fetch needs.
 * Each reader has EachLine cut the text into lines, matches the start of a line without regard to
 * case, and then eats the line from the front, with TakeNumber and TakeQuoted for its values.
 * These two move the view only when they succeed. FindUidValidity, FindExists and ReadList pass
 * over a line that does not fit, while ReadSearch turns it into a failure.
 */
#include "fetch/imap_answers.h"

#include <algorithm>

#include "base/ascii.h"

namespace orv::fetch {

namespace {

// Calls `line` with each line of `answer`, without its CR LF.
template <class Fn>
void EachLine(std::string_view answer, Fn&& line) {
  while (!answer.empty()) {
    std::size_t end = answer.find('\n');
    std::string_view l = answer.substr(0, end);
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    line(l);
    if (end == std::string_view::npos) break;
    answer.remove_prefix(end + 1);
  }
}

// `prefix` must be given in capitals, because only the letters of `text` are raised before the
// comparison.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != prefix[i]) return false;
  }
  return true;
}

// A number of 1 to 2^32-1 at the start of `text`, which is advanced past it.
std::optional<std::uint32_t> TakeNumber(std::string_view* text) {
  std::uint64_t value = 0;
  std::size_t n = 0;
  while (n < text->size() && (*text)[n] >= '0' && (*text)[n] <= '9') {
    value = value * 10 + static_cast<std::uint64_t>((*text)[n] - '0');
    // Tested after each digit, so `value` is at most 4294967295 before the next one and ten times
    // that still fits in 64 bits. A long run of digits therefore cannot wrap round to a small
    // number.
    if (value > 0xFFFFFFFFull) return std::nullopt;
    ++n;
  }
  if (n == 0 || value == 0) return std::nullopt;
  text->remove_prefix(n);
  return static_cast<std::uint32_t>(value);
}

// A quoted string at the start of `text` (advanced past it), unescaped.
std::optional<std::string> TakeQuoted(std::string_view* text) {
  if (text->empty() || (*text)[0] != '"') return std::nullopt;
  std::string out;
  for (std::size_t i = 1; i < text->size(); ++i) {
    char c = (*text)[i];
    if (c == '"') {
      text->remove_prefix(i + 1);
      return out;
    }
    if (c == '\\') {
      // The byte after a backslash is taken as it is, so an escaped quote does not end the string.
      if (++i == text->size()) return std::nullopt;
      c = (*text)[i];
    }
    out += c;
  }
  return std::nullopt;
}

}  // namespace

bool AnswerText::Append(std::string_view bytes) {
  if (overflowed_) return false;
  // text_ never grows past limit_, so the subtraction cannot wrap. A piece that does not fit is
  // dropped whole: with a limit of 10 and 8 bytes held, 3 more leave the 8 as they are.
  if (bytes.size() > limit_ - text_.size()) {
    overflowed_ = true;
    return false;
  }
  text_.append(bytes);
  return true;
}

std::optional<std::uint32_t> FindUidValidity(std::string_view answer) {
  std::optional<std::uint32_t> found;
  EachLine(answer, [&](std::string_view line) {
    if (found || !StartsWithNoCase(line, "* OK [UIDVALIDITY ")) return;
    line.remove_prefix(18);
    std::optional<std::uint32_t> n = TakeNumber(&line);
    if (n && !line.empty() && line[0] == ']') found = n;
  });
  return found;
}

std::optional<std::uint32_t> FindExists(std::string_view answer) {
  std::optional<std::uint32_t> found;
  EachLine(answer, [&](std::string_view line) {
    if (found || line.substr(0, 2) != "* ") return;
    line.remove_prefix(2);
    // TakeNumber refuses 0, yet an empty mailbox is a good answer, so this case is matched as
    // text.
    if (line == "0 EXISTS" || line == "0 exists") {
      found = 0;
      return;
    }
    std::optional<std::uint32_t> n = TakeNumber(&line);
    if (n && StartsWithNoCase(line, " EXISTS") && line.size() == 7) found = n;
  });
  return found;
}

// UIDs are added to what `uids` already holds, and those read before a bad entry stay there when
// the result is false. A bare "* SEARCH" is good and adds none.
bool ReadSearch(std::string_view answer, std::vector<std::uint32_t>* uids) {
  bool good = true;
  EachLine(answer, [&](std::string_view line) {
    if (!good || !StartsWithNoCase(line, "* SEARCH")) return;
    line.remove_prefix(8);
    while (good && !line.empty()) {
      if (line[0] != ' ') {
        good = false;
        break;
      }
      line.remove_prefix(1);
      if (line.empty()) break;  // a trailing blank
      std::optional<std::uint32_t> n = TakeNumber(&line);
      if (n)
        uids->push_back(*n);
      else
        good = false;
    }
  });
  return good;
}

std::vector<std::string> ReadList(std::string_view answer) {
  std::vector<std::string> names;
  EachLine(answer, [&](std::string_view line) {
    if (!StartsWithNoCase(line, "* LIST (")) return;
    line.remove_prefix(8);
    std::size_t close = line.find(')');
    if (close == std::string_view::npos) return;
    const std::string flags = AsciiLower(line.substr(0, close));
    if (flags.find("\\noselect") != std::string::npos ||
        flags.find("\\nonexistent") != std::string::npos)
      return;
    // With * LIST (\HasChildren) "/" "Sent Items" the view now starts at the blank before "/", and
    // the name that comes out is Sent Items.
    line.remove_prefix(close + 1);
    if (line.empty() || line[0] != ' ') return;
    line.remove_prefix(1);
    // The hierarchy delimiter: a quoted character or NIL.
    if (StartsWithNoCase(line, "NIL")) {
      line.remove_prefix(3);
    } else if (!TakeQuoted(&line)) {
      return;
    }
    if (line.empty() || line[0] != ' ') return;
    line.remove_prefix(1);
    std::string name;
    if (!line.empty() && line[0] == '"') {
      std::optional<std::string> q = TakeQuoted(&line);
      if (!q || !line.empty()) return;
      name = std::move(*q);
    } else {
      if (line.empty() || line[0] == '{') return;  // a literal: not read
      for (char c : line)
        if (static_cast<unsigned char>(c) <= ' ' || c == '"' || c == '(' || c == ')') return;
      name = std::string(line);
    }
    if (name.empty() || name.size() > kMaxMailboxName) return;
    names.push_back(std::move(name));
  });
  return names;
}

}  // namespace orv::fetch
