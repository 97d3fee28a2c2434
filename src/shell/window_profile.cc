/*
 * Converts the main window's settings to and from the text values of one profile section. Readers
 * turn an absent key into a default text and let the parsers interpret it; writers return the
 * profile's Status. WithRecentFolder only reorders a list in memory, which WriteRecentFolders then
 * has to store.
 */
#include "shell/window_profile.h"

#include <algorithm>

namespace orv {

namespace {

using profile_key::kSection;

std::string RecentKey(std::size_t i) { return profile_key::kRecentFolder + std::to_string(i + 1); }

}  // namespace

SortOrder ReadSortOrder(const ProfileStore& profile) {
  return ParseSortOrder(profile.ReadKey(kSection, profile_key::kSortBy).value_or(""));
}

Status WriteSortOrder(ProfileStore& profile, const SortOrder& order) {
  return profile.WriteKey(kSection, profile_key::kSortBy, SortOrderText(order));
}

std::vector<std::string> ReadRecentFolders(const ProfileStore& profile) {
  std::vector<std::string> folders;
  for (std::size_t i = 0; i < kRecentFolderCount; ++i) {
    std::string f = profile.ReadKey(kSection, RecentKey(i)).value_or("");
    // Empty slots are skipped, so the list closes up and an index in it need not match the key's
    // number.
    if (!f.empty()) folders.push_back(f);
  }
  return folders;
}

Status WriteRecentFolders(ProfileStore& profile, const std::vector<std::string>& folders) {
  Status s;
  // Stops at the first failed write, leaving the later keys with their old values.
  for (std::size_t i = 0; i < kRecentFolderCount && s.ok(); ++i) {
    // Slots past the end of a shorter list become empty, which clears the old entries there.
    std::string now = i < folders.size() ? folders[i] : "";
    std::optional<std::string> was = profile.ReadKey(kSection, RecentKey(i));
    if (was.value_or("") == now && (was || now.empty())) continue;
    s = profile.WriteKey(kSection, RecentKey(i), now);
  }
  return s;
}

std::vector<std::string> WithRecentFolder(std::vector<std::string> folders,
                                          const std::string& folder) {
  // Removed before it is inserted, so reopening C in A, B, C gives C, A, B. The comparison is of
  // exact text.
  std::erase(folders, folder);
  folders.insert(folders.begin(), folder);
  if (folders.size() > kRecentFolderCount) folders.resize(kRecentFolderCount);
  return folders;
}

ColumnWidths ReadColumnWidths(const ProfileStore& profile) {
  return ParseColumnWidths(profile.ReadKey(kSection, "ColumnWidths").value_or(""));
}

Status WriteColumnWidths(ProfileStore& profile, const ColumnWidths& widths) {
  return profile.WriteKey(kSection, "ColumnWidths", ColumnWidthsText(widths));
}

bool ReadShowStartupHelp(const ProfileStore& profile) {
  return profile.ReadKey(profile_key::kSection, "StartupHelp").value_or("1") != "0";
}

Status WriteShowStartupHelp(ProfileStore& profile, bool show) {
  // Ticking the choice again writes "1" over an earlier "0".
  return profile.WriteKey(profile_key::kSection, "StartupHelp", show ? "1" : "0");
}

}  // namespace orv
