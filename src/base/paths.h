// Path joining and splitting, the one set of these rules for the program.
//
// Paths are byte strings with '/' between directories, as the system has
// them; nothing here touches the file system.
#pragma once

#include <string>

namespace orv {

// `dir` and `name` joined by one '/': none is added when `dir` is empty or
// already ends with one.
std::string JoinPath(const std::string& dir, const std::string& name);

// `name` when it is absolute (starts with '/'), else JoinPath(dir, name).
std::string ResolvePath(const std::string& dir, const std::string& name);

// The last component: the text behind the last '/', or the whole path.
std::string BaseName(const std::string& path);

// The directory part, without a trailing '/': "." when the path has no
// '/', "/" for a name directly below the root.
std::string DirectoryOf(const std::string& path);

// `path` without the '/'s at its end; "/" stays "/".
std::string WithoutTrailingSlashes(std::string path);

// SeperateFile: splits at the last '/': the path up to and including it,
// the name behind it. Without one, the path is empty.
void SeperateFile(const std::string& source, std::string* path, std::string* name);

}  // namespace orv
