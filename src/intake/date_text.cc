#include "intake/date_text.h"

#include <sys/stat.h>

#include <cctype>
#include <ctime>

namespace orv {

namespace {

// atoi: blanks, an optional sign, digits. The value wraps to 16 bits as a
// C int stored in a short does.
std::int16_t LeadingNumber(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  std::uint32_t value = 0;
  for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i)
    value = value * 10 + static_cast<std::uint32_t>(s[i] - '0');
  if (negative) value = 0u - value;
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
}

// strtok(text, "/"): the next token after skipping delimiters, or nothing.
bool NextToken(std::string_view& rest, std::string_view* token) {
  std::size_t start = rest.find_first_not_of('/');
  if (start == std::string_view::npos) {
    rest = {};
    return false;
  }
  std::size_t end = rest.find('/', start);
  *token = rest.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
  rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
  return true;
}

}  // namespace

date ParseDateText(std::string_view text) {
  date day;
  std::string_view rest = text, part;
  if (NextToken(rest, &part)) day.m = LeadingNumber(part);
  if (NextToken(rest, &part)) day.d = LeadingNumber(part);
  if (!rest.empty()) day.y = LeadingNumber(rest);
  return day;
}

std::string FormatDateText(const date& day) {
  return std::to_string(day.m) + "/" + std::to_string(day.d) + "/" + std::to_string(day.y);
}

bool FileDate(const std::string& path, date* day) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  std::tm tm{};
  if (!::localtime_r(&st.st_mtime, &tm)) return false;
  day->d = static_cast<std::int16_t>(tm.tm_mday);
  day->m = static_cast<std::int16_t>(tm.tm_mon + 1);
  day->y = static_cast<std::int16_t>(tm.tm_year);
  return true;
}

}  // namespace orv
