// Dates as a person reads and writes them. A folder keeps a date as three
// bytes (month, day, years since 1900), so the years it can hold are
// 1900-2155; everything shown to a person has the full year.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orv {

// The first and last year a stored date can hold.
inline constexpr int kFirstYear = 1900;
inline constexpr int kLastYear = 1900 + 255;

// Whether month/day is a day of the calendar in year 1900 + `stored_year`
// (0-255): month 1-12, day 1 to the month's last (29 February in leap
// years only).
// (Inline: every listing line asks.)
inline bool IsRealDate(int month, int day, int stored_year) {
  if (stored_year < 0 || stored_year > 255 || month < 1 || month > 12 || day < 1) return false;
  constexpr unsigned char kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int year = kFirstYear + stored_year;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= (month == 2 && leap ? 29 : kDays[month - 1]);
}

// 0/0/0: a document stored without a date (an empty date field).
inline bool IsNoDate(int month, int day, int stored_year) {
  return month == 0 && day == 0 && stored_year == 0;
}

// "m/d/yyyy" of a real date ("12/22/2026"), empty for no date (0/0/0).
// Anything else, as older forms stored it, shows its numbers with the year
// as stored ("2/30/92"), so that nothing is invented.
std::string ShownDate(int month, int day, int stored_year);

// A month/day/year a person typed, as the stored numbers.
struct TypedDate {
  int month = 0;
  int day = 0;
  int stored_year = 0;  // years since 1900, 0-255
};

// Reads "month/day/year": three decimal numbers (blanks around each
// allowed) with a real month and day. The year may be written in full
// (1900-2155), with two digits (69-99 as 19xx, 00-68 as 20xx) or as the
// years since 1900 (100-255); without it ("12/24") it is this year. ISO
// 8601's "yyyy-mm-dd" (2026-12-24) is read too. Nullopt for anything else.
// This year (local time) as years since 1900.
int ThisStoredYear();

std::optional<TypedDate> ReadTypedDate(std::string_view text);

// "?Bad date - <text>. Write month/day/year, for example 3/15/1992."
std::string BadDateText(std::string_view text);

}  // namespace orv
