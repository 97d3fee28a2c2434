/*
 * Turns typed text into a stored month, day and year, and stored numbers back into text.
 * ReadTypedDate chooses the form by whether a slash occurs, cuts the text at its separators, reads
 * the parts with ReadPart and maps the year with StoredYear. IsRealDate then accepts or refuses
 * the result. Only a date typed without a year depends on the clock.
 */
#include "foundation/dates.h"

#include <ctime>

namespace orv {

namespace {

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A part of 1-4 decimal digits, with its digit count; false otherwise.
bool ReadPart(std::string_view part, int* value, int* digits) {
  part = Trimmed(part);
  // Four digits at most keep the value within 9999, so the sum below cannot overflow.
  if (part.empty() || part.size() > 4) return false;
  *value = 0;
  for (char c : part) {
    if (c < '0' || c > '9') return false;
    *value = *value * 10 + (c - '0');
  }
  *digits = static_cast<int>(part.size());
  return true;
}

// The year as written, as years since 1900; -1 when no rule reads it.
int StoredYear(int value, int digits) {
  // The digit count matters as well as the value: "92" gives 92 (1992) and "26" gives 126 (2026),
  // while "099" has three digits, fits no rule and gives -1.
  if (digits <= 2) return value >= 69 ? value : value + 100;
  if (value >= 100 && value <= 255) return value;
  if (value >= kFirstYear && value <= kLastYear) return value - kFirstYear;
  return -1;
}

}  // namespace

std::string ShownDate(int month, int day, int stored_year) {
  if (IsNoDate(month, day, stored_year)) return {};
  const int year = IsRealDate(month, day, stored_year) ? kFirstYear + stored_year : stored_year;
  return std::to_string(month) + "/" + std::to_string(day) + "/" + std::to_string(year);
}

int ThisStoredYear() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return tm.tm_year;
}

std::optional<TypedDate> ReadTypedDate(std::string_view text) {
  int month, day, year, digits;
  TypedDate typed;
  if (text.find('/') == std::string_view::npos) {
    // ISO 8601: yyyy-mm-dd, the year in full.
    std::size_t first = text.find('-');
    // Without a first dash the search must not go on: npos + 1 wraps to 0 and would start again at
    // the beginning.
    std::size_t second = first == std::string_view::npos ? first : text.find('-', first + 1);
    if (second == std::string_view::npos ||
        !ReadPart(text.substr(0, first), &year, &digits) || digits != 4 ||
        !ReadPart(text.substr(first + 1, second - first - 1), &month, &digits) ||
        !ReadPart(text.substr(second + 1), &day, &digits))
      return std::nullopt;
    typed = {month, day, StoredYear(year, 4)};
  } else {
    std::size_t first = text.find('/');
    std::size_t second = text.find('/', first + 1);
    // A third slash stays in the year part, where ReadPart refuses it.
    if (!ReadPart(text.substr(0, first), &month, &digits) ||
        !ReadPart(text.substr(first + 1, second == std::string_view::npos
                                             ? std::string_view::npos
                                             : second - first - 1),
                  &day, &digits))
      return std::nullopt;
    if (second == std::string_view::npos)
      typed = {month, day, ThisStoredYear()};  // month/day: this year
    else if (ReadPart(text.substr(second + 1), &year, &digits))
      typed = {month, day, StoredYear(year, digits)};
    else
      return std::nullopt;
  }
  // Both forms meet here, so a year of -1 from StoredYear is refused along with days such as 2/30.
  if (!IsRealDate(typed.month, typed.day, typed.stored_year)) return std::nullopt;
  return typed;
}

std::string BadDateText(std::string_view text) {
  return "?Bad date - " + std::string(text) + ". Write month/day/year, for example 3/15/1992.";
}

}  // namespace orv
