// The file boxes' directory list and their name rules, shared by the Open
// Folder box and the Add command's file box.
//
// A list shows the files of one directory that match a pattern, the
// subdirectories as "[name]" (the parent as "[..]") and the mounted
// volumes as "[-name-]": the files first, then the directories ("[..]"
// first), then the volumes, each group in the user's locale's alphabetical
// order without regard to case ("Über" among the U's, "日本" among the
// names of its script, not before every other name). Listing a
// directory makes it the process's current directory, so that a name the
// user types without a directory is found in the directory last listed.
//
// Names use '/' between directories; a file pattern holds '*' and '?'
// and matches without regard to case, "*.*" matching every file.
#pragma once

#include <string>
#include <vector>

#include "base/paths.h"

namespace orv {

struct DirEntry {
  enum class Kind { kFile, kDirectory, kVolume };
  Kind kind = Kind::kFile;
  std::string text;    // as the list shows it: "LETTER.ORV", "[sub]", "[..]", "[-USB-]"
  std::string target;  // the file's or directory's name; a volume's root directory
};

struct Volume {
  std::string name;  // the label, or the mount directory when there is none
  std::string root;
};

// The mounted volumes of the running system.
std::vector<Volume> MountedVolumes();

struct DirListing {
  std::string directory;  // the full path listed (the directory display)
  std::vector<DirEntry> entries;
};

// DlgDirList: lists `path_and_pattern` ("/home/ann/*.ORV", "*.ORV",
// "sub/*.DOC"; a directory part alone lists every file) and makes its
// directory the current directory. False, and the current directory
// unchanged, when the directory cannot be listed.
bool DlgDirList(const std::string& path_and_pattern, const std::vector<Volume>& volumes,
                DirListing* out);

// DlgDirSelect: the text an entry puts in the name field, with
// `pattern` behind a directory or volume: "LETTER.ORV", "sub/*.ORV",
// "/media/ann/USB/*.ORV".
std::string DlgDirSelect(const DirEntry& entry, const std::string& pattern);

bool HasWildcard(const std::string& text);

// ChangeDefExt: when `name` has a '.' and the text from the first one on
// holds no wildcard, that text is the new extension; otherwise `ext` stays.
void ChangeDefExt(std::string* ext, const std::string& name);

// AddExt: `name` with `ext` appended when it holds no '.'.
std::string AddExt(const std::string& name, const std::string& ext);

// The longest pattern a file box keeps.
constexpr std::size_t kMaxPattern = 12;

}  // namespace orv
