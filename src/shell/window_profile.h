// The main window's own keys of section [ORV]: the listing's order and the
// folders opened last.
//
//   SortBy          "date", "subject descending", ... (listing_order.h);
//                   absent or anything else: the order of addition
//   RecentFolder1   the folder opened last (an absolute path), then
//   ...             the ones before it; empty or absent keys hold none
//   RecentFolder8
//   ColumnWidths    the listing's column widths in cells, "id=8 name=13
//                   ..." (listing_columns.h); absent: the columns' own
//   StartupHelp     "0": the start-up help stays closed at start ("Show at
//                   start-up" unticked); absent or anything else: it opens
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "foundation/listing_order.h"
#include "foundation/profile.h"
#include "shell/listing_columns.h"

namespace orv {

inline constexpr std::size_t kRecentFolderCount = 8;

SortOrder ReadSortOrder(const ProfileStore& profile);
Status WriteSortOrder(ProfileStore& profile, const SortOrder& order);

// Most recent first, without empty entries.
std::vector<std::string> ReadRecentFolders(const ProfileStore& profile);
// Writes the list (at most eight) over the old one; keys that keep their
// value are not written again.
Status WriteRecentFolders(ProfileStore& profile, const std::vector<std::string>& folders);

ColumnWidths ReadColumnWidths(const ProfileStore& profile);
Status WriteColumnWidths(ProfileStore& profile, const ColumnWidths& widths);

bool ReadShowStartupHelp(const ProfileStore& profile);
Status WriteShowStartupHelp(ProfileStore& profile, bool show);

// `folder` in front, no second time further down, at most eight.
std::vector<std::string> WithRecentFolder(std::vector<std::string> folders,
                                          const std::string& folder);

}  // namespace orv
