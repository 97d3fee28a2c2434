// The date text of the details form ("3/15/92": month, day, years since
// 1900) and the date of a file's time stamp.
#pragma once

#include <string>
#include <string_view>

#include "store/doc.h"

namespace orv {

// Splits the text as strtok does: the first part runs to the first '/'
// (leading '/' passed over), the second to the next '/', the third is all
// that follows. Each part is read as a decimal number with optional
// leading blanks and sign, stopping at the first other character; a part
// that is missing or holds no number gives 0. No range check: "13/45/1992"
// gives month 13, day 45, year 1992.
date ParseDateText(std::string_view text);

// "%d/%d/%d" of month, day and year.
std::string FormatDateText(const date& day);

// The local date of a file's last modification; false when it cannot be read.
bool FileDate(const std::string& path, date* day);

}  // namespace orv
