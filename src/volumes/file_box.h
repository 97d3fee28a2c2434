// What the file boxes (Open Folder and Add's file box) remember between
// uses, and the rule for the text typed into their name field.
//
// The boxes take a FileBoxState and hand it back; the main window keeps it
// as part of the program's state and writes what the profile keeps.
#pragma once

#include <string>

namespace orv {

struct FileBoxState {
  std::string zsDefExt;   // extension added to a document name typed without one
  std::string zsDefSpec;  // pattern of the document file box
  // The folder file opened at start-up, then as the last file box left it:
  // the folder chosen in Open Folder or made by New Folder, or the
  // document chosen by the Add box.
  std::string zsOpenName;
  std::string zsPathName;  // the directory the last file box showed
  std::string zsDefPath;   // the directory the file boxes start in
  // The boxes' size in pixels as the user last left it ("FileBoxSize");
  // 0 for the template's.
  int box_width = 0;
  int box_height = 0;
};

// What the Open button of a file box does with the name field's text.
enum class FileBoxAction {
  kList,            // a pattern: zsDefSpec, zsDefPath and zsDefExt follow; list again
  kNoName,          // nothing typed: "No filename Specified."
  kPatternTooLong,  // a pattern longer than zsDefSpec keeps: PatternTooLongText
  kChosen,          // zsOpenName is the name, with zsDefExt when it had no '.'
};

// A text with '*' or '?' is a pattern: its name part becomes zsDefSpec
// (at most 12 characters), its directory part zsDefPath (a relative one
// taken from the current directory), and zsDefExt follows the pattern's
// extension unless it holds a wildcard.
FileBoxAction TypedFileName(FileBoxState& state, const std::string& typed);
std::string PatternTooLongText(const std::string& typed);
// "?No such file - <name>": a chosen name that names no file.
std::string NoSuchFileText(const std::string& typed);

// `path` made absolute from the current directory and cleaned of "." and
// ".." steps; an empty or absolute path stays as it is. The profile keeps
// full paths: a name typed relative to the directory last listed would
// name another file at the next start-up.
std::string AbsolutePath(const std::string& path);

}  // namespace orv
