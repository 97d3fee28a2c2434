/*
 * Converts typed text and a file's time stamp into stored month, day and year numbers, and those
 * numbers back into text.
 */
#include "intake/date_text.h"

#include <sys/stat.h>

#include <ctime>

#include "foundation/dates.h"

namespace orv {

Status ParseDateText(std::string_view text, date* day) {
  if (text.find_first_not_of(" \t") == std::string_view::npos) {
    *day = {};  // no date
    return Status::Ok();
  }
  std::optional<TypedDate> typed = ReadTypedDate(text);
  if (!typed) return Status::InvalidArgument(BadDateText(text));
  day->m = static_cast<std::int16_t>(typed->month);
  day->d = static_cast<std::int16_t>(typed->day);
  day->y = static_cast<std::int16_t>(typed->stored_year);
  return Status::Ok();
}

std::string FormatDateText(const date& day) { return ShownDate(day.m, day.d, day.y); }

bool FileDate(const std::string& path, date* day) {
  struct stat st;
  // stat follows a symbolic link, so the date is the target's; *day is written only after both
  // calls succeed.
  if (::stat(path.c_str(), &st) != 0) return false;
  std::tm tm{};
  if (!::localtime_r(&st.st_mtime, &tm)) return false;
  day->d = static_cast<std::int16_t>(tm.tm_mday);
  // tm_mon counts from 0 and tm_year from 1900: March 1992 arrives as 2 and 92, stored as 3 and
  // 92.
  day->m = static_cast<std::int16_t>(tm.tm_mon + 1);
  day->y = static_cast<std::int16_t>(tm.tm_year);
  return true;
}

}  // namespace orv
