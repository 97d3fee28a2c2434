/*
 * Reads the text typed into a file box's name field as a new pattern or a chosen name, and changes
 * the FileBoxState only when it accepts the text.
 */
#include "volumes/file_box.h"

#include <QDir>
#include <QFile>

#include "volumes/dir_list.h"
#include "base/paths.h"

namespace orv {

std::string AbsolutePath(const std::string& path) {
  if (path.empty() || path.front() == '/') return path;
  QString abs = QDir::cleanPath(QDir::current().absoluteFilePath(QFile::decodeName(path.c_str())));
  return QFile::encodeName(abs).toStdString();
}

FileBoxAction TypedFileName(FileBoxState& state, const std::string& typed) {
  if (HasWildcard(typed)) {
    std::string dir, pattern;
    SeperateFile(typed, &dir, &pattern);
    if (pattern.size() > kMaxPattern) return FileBoxAction::kPatternTooLong;
    state.zsDefSpec = pattern;
    // cleanPath drops a trailing slash, so one is put back: with /home/ann current, "sub/" becomes
    // "/home/ann/sub/". An empty directory part stays empty.
    state.zsDefPath = dir.empty() || dir.front() == '/' ? dir : AbsolutePath(dir) + "/";
    ChangeDefExt(&state.zsDefExt, state.zsDefSpec);
    return FileBoxAction::kList;
  }
  if (typed.empty()) return FileBoxAction::kNoName;
  state.zsOpenName = AddExt(typed, state.zsDefExt);
  return FileBoxAction::kChosen;
}

std::string NoSuchFileText(const std::string& typed) { return "?No such file - " + typed; }

std::string PatternTooLongText(const std::string& typed) {
  return "?File pattern longer than 12 characters - " + typed;
}

}  // namespace orv
