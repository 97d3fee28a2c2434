#include "volumes/dir_list.h"

#include <dirent.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cctype>
#include <memory>
#include <set>
#include <string_view>

#include <unicode/ucol.h>
#include <QLocale>

#include "base/ascii.h"
#include "volumes/volume.h"

namespace orv {

namespace {

// '*' matches any run of characters, '?' any one; letters match without
// regard to case.
bool Matches(const std::string& pattern, const std::string& name) {
  std::size_t p = 0, n = 0, star = std::string::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() &&
        (pattern[p] == '?' || AsciiLower(pattern[p]) == AsciiLower(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (star != std::string::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool MatchesPattern(const std::string& pattern, const std::string& name) {
  return pattern.empty() || pattern == "*.*" || Matches(pattern, name);
}

// The collator of the user's locale at the strength that tells letters and
// accents apart but not case ("Über" beside "uber", after "Tal"); the
// C and POSIX locales take the root collation, which orders every script
// alphabetically too. Null when ICU has no collator to give.
struct CollatorCloser {
  void operator()(UCollator* c) const { ucol_close(c); }
};
std::unique_ptr<UCollator, CollatorCloser> NameCollator() {
  std::string locale = QLocale::system().name().toStdString();
  if (locale == "C" || locale == "POSIX") locale = "";
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UCollator, CollatorCloser> c(ucol_open(locale.c_str(), &status));
  if (U_FAILURE(status)) return nullptr;
  ucol_setStrength(c.get(), UCOL_SECONDARY);
  return c;
}

// The text a directory or volume is sorted by: without its brackets, so
// that "[Zeta]" sorts by "Zeta".
std::string_view SortName(const DirEntry& e) {
  std::string_view t = e.text;
  const std::size_t marks = e.kind == DirEntry::Kind::kVolume      ? 2
                            : e.kind == DirEntry::Kind::kDirectory ? 1
                                                                   : 0;
  if (marks > 0 && t.size() >= 2 * marks) t = t.substr(marks, t.size() - 2 * marks);
  return t;
}

// Files, then directories ("[..]" first), then volumes; each group in the
// collator's order, equal names by their bytes.
void SortEntries(std::vector<DirEntry>* entries) {
  auto collator = NameCollator();
  auto less = [&](const DirEntry& a, const DirEntry& b) {
    if (a.kind != b.kind) return a.kind < b.kind;
    const bool a_up = a.text == "[..]", b_up = b.text == "[..]";
    if (a_up != b_up) return a_up;
    std::string_view x = SortName(a), y = SortName(b);
    if (collator) {
      UErrorCode status = U_ZERO_ERROR;
      UCollationResult r =
          ucol_strcollUTF8(collator.get(), x.data(), static_cast<int32_t>(x.size()), y.data(),
                           static_cast<int32_t>(y.size()), &status);
      if (U_SUCCESS(status) && r != UCOL_EQUAL) return r == UCOL_LESS;
    }
    return a.text < b.text;
  };
  std::stable_sort(entries->begin(), entries->end(), less);
}

bool CanList(const QString& dir) {
  DIR* d = ::opendir(QFile::encodeName(dir).constData());
  if (!d) return false;
  ::closedir(d);
  return true;
}

std::string PathBytes(const QString& name) { return QFile::encodeName(name).toStdString(); }

}  // namespace

std::vector<Volume> MountedVolumes() {
  std::vector<Volume> out;
  std::set<std::string> roots;
  for (const MountedVolume& v : ListMountedVolumes()) {
    // The system's root and the volumes on block devices (disks, sticks,
    // cards); not the kernel's and the container's own file systems.
    if (!v.on_device || !roots.insert(v.root).second) continue;
    out.push_back({v.label.empty() ? v.root : v.label, v.root});
  }
  return out;
}

bool DlgDirList(const std::string& path_and_pattern, const std::vector<Volume>& volumes,
                DirListing* out) {
  std::string dir, pattern;
  SeperateFile(path_and_pattern, &dir, &pattern);
  QString qdir =
      QDir::cleanPath(QDir(QFile::decodeName(dir.empty() ? "." : dir.c_str())).absolutePath());
  if (!CanList(qdir) || !QDir::setCurrent(qdir)) return false;

  DirListing listing;
  listing.directory = PathBytes(qdir);
  QDir d(qdir);
  const QFileInfoList infos =
      d.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
  for (const QFileInfo& info : infos) {
    std::string name = PathBytes(info.fileName());
    if (info.isDir()) {
      listing.entries.push_back(
          {DirEntry::Kind::kDirectory, "[" + info.fileName().toStdString() + "]", name});
    } else if (MatchesPattern(pattern, name)) {
      listing.entries.push_back({DirEntry::Kind::kFile, info.fileName().toStdString(), name});
    }
  }
  if (!d.isRoot()) listing.entries.push_back({DirEntry::Kind::kDirectory, "[..]", ".."});
  for (const Volume& v : volumes)
    listing.entries.push_back({DirEntry::Kind::kVolume, "[-" + v.name + "-]", v.root});
  SortEntries(&listing.entries);
  *out = std::move(listing);
  return true;
}

std::string DlgDirSelect(const DirEntry& entry, const std::string& pattern) {
  if (entry.kind == DirEntry::Kind::kFile) return entry.target;
  return JoinPath(entry.target, pattern);
}

bool HasWildcard(const std::string& text) { return text.find_first_of("*?") != std::string::npos; }

void ChangeDefExt(std::string* ext, const std::string& name) {
  std::size_t dot = name.find('.');
  if (dot == std::string::npos) return;
  std::string from_dot = name.substr(dot);
  if (!HasWildcard(from_dot)) *ext = from_dot;
}

std::string AddExt(const std::string& name, const std::string& ext) {
  return name.find('.') == std::string::npos ? name + ext : name;
}

}  // namespace orv
