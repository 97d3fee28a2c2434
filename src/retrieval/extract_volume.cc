#include "retrieval/extract_volume.h"
#include "base/paths.h"

#include <dirent.h>
#include <sys/stat.h>

#include <QString>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "retrieval/extract.h"
#include "store/folder.h"
#include "store/folder_format.h"
#include "base/text_codec.h"
#include "volumes/volume.h"

namespace orv {

namespace {

// The record's directory parts: the text from its first backslash on, split
// at backslashes (and at slashes, which no directory name here can hold).
std::vector<std::string> DirectoryParts(const std::string& record) {
  std::vector<std::string> parts;
  std::size_t pos = record.find('\\');
  if (pos == std::string::npos) return parts;
  std::string part;
  for (std::size_t i = pos; i <= record.size(); ++i) {
    if (i == record.size() || record[i] == '\\' || record[i] == '/') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += record[i];
    }
  }
  return parts;
}

// The size of the regular file at `path`, or nullopt for anything else.
std::optional<std::uint64_t> RegularFileSize(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

// The stored name as folders written before the base was cut to 8 have it:
// a longer base ran on into the extension's place ("CORRESPONDEN").
std::string OlderStoredName(std::string_view file_name) {
  std::size_t dot = file_name.find('.');
  std::string name(file_name.substr(0, dot));
  if (name.size() < 8) name.resize(8, ' ');
  if (dot != std::string_view::npos) name += file_name.substr(dot + 1);
  name.resize(kNameWidth, ' ');
  return name;
}

// The only regular file in `dir` whose stored name is `stored`, by the
// rule of now or by the older one, when its size is the document's
// `byte_count`: a file renamed or replaced beside it is never taken for it.
std::optional<std::string> FindByStoredName(const std::string& dir, const std::string& stored,
                                            std::uint64_t byte_count) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return std::nullopt;
  std::optional<std::string> found;
  int matches = 0;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == ".." ||
        (StoredName(name) != stored && OlderStoredName(name) != stored))
      continue;
    std::string path = JoinPath(dir, name);
    auto size = RegularFileSize(path);
    if (!size) continue;
    if (*size == byte_count) found = path;
    ++matches;
  }
  ::closedir(d);
  if (matches != 1) return std::nullopt;
  return found;
}

// `path` with every symbolic link resolved, or nullopt when it does not exist.
std::optional<std::string> Resolved(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return std::nullopt;
  std::string out(real);
  std::free(real);
  return out;
}

// Whether `path`, when it exists, resolves to `root` or a place below it.
bool ResolvesInside(const std::string& root, const std::string& path) {
  auto real_path = Resolved(path);
  if (!real_path) return true;  // nothing there to read; opening it fails on its own
  auto real_root = Resolved(root);
  if (!real_root) return false;
  if (*real_root == "/") return true;
  return *real_path == *real_root || real_path->rfind(*real_root + "/", 0) == 0;
}

}  // namespace

Status ReadVolumeRecord(const Folder& folder, const DOC& doc, std::string* text) {
  VolumeRecord record;
  Status s = folder.ReadVolumeRecord(doc, &record);
  *text = std::move(record.text);
  return s;
}

std::string RecordLabel(const std::string& record) { return record.substr(0, record.find('\\')); }

Status ExternalSourcePath(const std::string& mount_dir, const std::string& record, const DOC& doc,
                          std::string* path) {
  std::string dir = WithoutTrailingSlashes(mount_dir);
  bool outside = false;
  for (const std::string& part : DirectoryParts(record)) {
    if (part == "." || part == "..") outside = true;
    if (dir != "/") dir += '/';
    dir += part;
  }
  *path = JoinPath(dir, DisplayName(doc.cOldFileName));
  if (outside) return Status::NotFound("Failed to open EXTERNAL file - " + *path);

  struct stat st {};
  if (::lstat(path->c_str(), &st) != 0 && errno == ENOENT) {
    if (auto found = FindByStoredName(dir, doc.cOldFileName, doc.ulByteCount)) *path = *found;
  }
  // A symbolic link on the volume may lead off it: the place the path
  // resolves to must lie below the mount directory.
  if (!ResolvesInside(mount_dir, dir) || !ResolvesInside(mount_dir, *path))
    return Status::NotFound("?No such directory - " + dir);
  return Status::Ok();
}

std::optional<std::string> MountedVolumeRoot(const std::string& label) {
  if (label.empty()) return std::nullopt;
  QString wanted = QString::fromStdString(DisplayText(label));
  std::optional<std::string> loose;
  for (const MountedVolume& volume : ListMountedVolumes()) {
    QString name = QString::fromStdString(volume.label);
    if (name == wanted) return volume.root;
    if (!loose && name.compare(wanted, Qt::CaseInsensitive) == 0) loose = volume.root;
  }
  return loose;
}

Status CheckMountDirectory(const std::string& text) {
  struct stat st {};
  if (text.empty() || ::stat(text.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return Status::NotFound("?No such directory - " + text);
  return Status::Ok();
}

}  // namespace orv
