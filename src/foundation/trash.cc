/*
 * Moves files to the desktop's trash and reports each outcome as text for the user. MoveToTrash
 * prepares the home trash, lets Qt do the move, and then has InsideTrash check where the file
 * really went, since Qt's answer alone does not settle that. TrashAddedFiles runs this over a list
 * and sums up.
 */
#include "foundation/trash.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace orv {

namespace {

// Makes `dir` and its missing parents with mode 0700.
bool MakeDirectories(const std::string& dir) {
  // The search starts at 1 to pass over the root: "/a/b" makes "/a", then "/a/b" once no further
  // slash is found.
  for (std::size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
    const std::string step = dir.substr(0, slash);
    if (::mkdir(step.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  // EEXIST is also the answer when a plain file has the name, so the last step is checked to be a
  // directory.
  struct stat st;
  return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A trash's "files" directory: the home trash's, or a top directory's
// ".Trash/UID" or ".Trash-UID".
bool InsideTrash(const std::string& trashed) {
  const std::string uid = std::to_string(::getuid());
  // The closing slash keeps a sibling such as "files2" from matching.
  const std::string home = HomeTrashDirectory() + "/files/";
  if (trashed.compare(0, home.size(), home) == 0) return true;
  const QFileInfo file(QFile::decodeName(trashed.c_str()));
  const QDir files = file.absoluteDir();
  if (files.dirName() != "files") return false;
  const QString trash = QFileInfo(files.absolutePath()).absolutePath();
  const QString name = QFileInfo(trash).fileName();
  const QString uid_q = QString::fromStdString(uid);
  // For user 1000, "/mnt/.Trash-1000/files/a" matches by the first test, and
  // "/mnt/.Trash/1000/files/a" by the second.
  return name == ".Trash-" + uid_q ||
         (name == uid_q && QFileInfo(QFileInfo(trash).absolutePath()).fileName() == ".Trash");
}

// Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is returned.
std::string BaseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

}  // namespace

std::string HomeTrashDirectory() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data != nullptr && data[0] == '/') return std::string(data) + "/Trash";
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + "/.local/share/Trash";
}

Status MoveToTrash(const std::string& path, std::string* trashed) {
  const std::string name = BaseName(path);
  struct stat st;
  // lstat looks at a symbolic link itself, so a link whose target is gone still passes.
  if (::lstat(path.c_str(), &st) != 0)
    return Status::IOError("?Kept " + name + ": " + std::strerror(errno));
  // Without them Qt may answer true and put the file in "./files/" of the
  // current directory.
  const std::string home_trash = HomeTrashDirectory();
  MakeDirectories(home_trash + "/files");
  MakeDirectories(home_trash + "/info");
  QString where;
  const QString source = QFile::decodeName(path.c_str());
  if (!QFile::moveToTrash(source, &where))
    return Status::IOError("?Kept " + name + ": no Trash can take it (" + home_trash +
                           " cannot be written, or lies on another file system)");
  const std::string went = QFile::encodeName(QFileInfo(where).absoluteFilePath()).toStdString();
  if (!InsideTrash(went)) {
    // Not a trash: the file goes back where it was, and what was made
    // beside it goes.
    QFile::rename(where, source);
    const QFileInfo stray(where);
    QDir top = stray.absoluteDir();
    top.cdUp();
    QFile::remove(top.filePath("info/" + stray.fileName() + ".trashinfo"));
    // rmdir removes only an empty directory, so folders that hold anything else stay.
    top.rmdir("info");
    top.rmdir("files");
    return Status::IOError("?Kept " + name + ": no Trash can take it (" + home_trash +
                           " cannot be made)");
  }
  if (trashed) *trashed = went;
  return Status::Ok();
}

// One failure does not stop the rest. With three paths of which one fails, the result is "Moved 2
// added files to the Trash." followed by the failure's message; if none moved, there are only
// messages.
std::vector<std::string> TrashAddedFiles(const std::vector<std::string>& paths) {
  std::vector<std::string> lines;
  std::vector<std::string> moved;
  for (const std::string& path : paths) {
    Status s = MoveToTrash(path);
    if (s.ok())
      moved.push_back(BaseName(path));
    else
      lines.push_back(s.message());
  }
  if (moved.size() == 1)
    lines.insert(lines.begin(), "Moved " + moved.front() + " to the Trash.");
  else if (moved.size() > 1)
    lines.insert(lines.begin(),
                 "Moved " + std::to_string(moved.size()) + " added files to the Trash.");
  return lines;
}

}  // namespace orv
