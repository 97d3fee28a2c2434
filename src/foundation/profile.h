// The profile: $XDG_CONFIG_HOME/orvane/orv.ini (default ~/.config/orvane/),
// section [ORV] with the program's keys, and the sections [windows] (key
// "device") and [Extensions] that printing and launching read.
//
// Reading never fails: a missing file or key gives the defaults, and values
// longer than their limits are cut. Writing changes one key and keeps every
// other line of the file (comments and backslashes included); the file is
// replaced atomically.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/settings.h"
#include "base/status.h"

namespace orv {

// The values of section [ORV], with their defaults.
struct Profile {
  std::string zsDefExt = ".DOC";                    // "extexsion", at most 12 characters
  std::string zsDefSpec = "*.DOC";                  // "DefaultSpecs", at most 12
  std::string zsDefFolderExt = ".ORV";              // "FolderExtension", at most 12
  std::uint16_t wSettings = settings::kNewProfile;  // "SETTINGS", unsigned decimal
                                                    //   0-65535; any other text
                                                    //   gives the default
  std::string zsOpenName;                           // "DefaultFolder", a path of any length
  std::string zsDefPath;                            // "DefaultPath", a path of any length
};

// The profile's sections and keys, each named once here.
namespace profile_key {
inline constexpr char kSection[] = "ORV";
inline constexpr char kDefExt[] = "extexsion";
inline constexpr char kDefSpec[] = "DefaultSpecs";
inline constexpr char kDefFolderExt[] = "FolderExtension";
inline constexpr char kSettings[] = "SETTINGS";
inline constexpr char kDefaultFolder[] = "DefaultFolder";
inline constexpr char kDefaultPath[] = "DefaultPath";
inline constexpr char kSortBy[] = "SortBy";              // the listing's order
// The languages text recognition uses ("deu+eng"); none: the locale's
// language and English (reader/recognition.h).
inline constexpr char kRecognitionLanguages[] = "RecognitionLanguages";
inline constexpr char kRecentFolder[] = "RecentFolder";  // + 1 to 8: the folders opened last
inline constexpr char kPrinterSection[] = "windows";
inline constexpr char kPrinterDevice[] = "device";
inline constexpr char kExtensionsSection[] = "Extensions";
}  // namespace profile_key

// Where a window was and how big, in pixels, as the keys of [ORV] that
// remember it hold them: "x,y,width,height" (a dialog keeps only its size,
// "width,height").
struct WindowPlace {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The keys that remember the windows' sizes.
inline constexpr const char* kMainWindowKey = "MainWindow";  // x,y,width,height
inline constexpr const char* kFileBoxKey = "FileBoxSize";    // width,height
inline constexpr const char* kViewerKey = "ViewerSize";      // width,height

// $XDG_CONFIG_HOME/orvane/orv.ini, or ~/.config/orvane/orv.ini.
std::string DefaultProfilePath();

class ProfileStore {
 public:
  explicit ProfileStore(std::string path = DefaultProfilePath());

  const std::string& path() const { return path_; }

  // GetWinIniFile: every key of [ORV], defaults for what is missing.
  Profile Read() const;
  // One key of any section, or nullopt when absent.
  std::optional<std::string> ReadKey(const std::string& section, const std::string& key) const;

  // [windows] "device", the printer entry; nullopt without the key.
  std::optional<std::string> ReadPrinterDevice() const;
  // [Extensions] `extension`: the application for that extension.
  std::optional<std::string> ReadExtension(const std::string& extension) const;

  // A remembered window place of [ORV]: `with_position` reads four numbers,
  // else two (x and y stay 0). Nullopt when the key is missing or is not
  // that many decimal numbers with a width and height from 1 to 100000.
  std::optional<WindowPlace> ReadPlace(const char* key, bool with_position) const;
  // Writes what ReadPlace reads back.
  Status WritePlace(const char* key, const WindowPlace& place, bool with_position);

  // WriteSettingsProfile: "SETTINGS" as "%u".
  Status WriteSettings(std::uint16_t settings);
  // "DefaultFolder" and "DefaultPath" of [ORV].
  Status WriteDefaultFolder(const std::string& path);
  Status WriteDefaultPath(const std::string& path);
  // Sets one key and keeps the rest of the file.
  Status WriteKey(const std::string& section, const std::string& key, const std::string& value);

 private:
  std::string path_;
};

}  // namespace orv
