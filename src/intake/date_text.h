// The date text of the details form ("3/15/1992": month, day, full year)
// and the date of a file's time stamp.
#pragma once

#include <string>
#include <string_view>

#include "store/doc.h"
#include "base/status.h"

namespace orv {

// The date a person typed ("3/15/1992", "2026-12-24", "12/24"; see
// ReadTypedDate) as the stored numbers; an empty or blank text is no date
// (0/0/0). Else "?Bad date - <text>. ..." (kInvalidArgument) and *day is
// left alone.
Status ParseDateText(std::string_view text, date* day);

// The date as the form shows it: "3/15/1992", empty for no date, or the
// stored numbers of a date that is not a real one (ShownDate).
std::string FormatDateText(const date& day);

// The local date of a file's last modification; false when it cannot be read.
bool FileDate(const std::string& path, date* day);

}  // namespace orv
