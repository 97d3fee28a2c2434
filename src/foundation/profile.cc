/*
 * Reads and changes the program's INI file. Nothing is cached: each read loads the whole file
 * again through Slurp and looks the key up in a fresh parse, so it sees what was last written. The
 * write methods all end in WriteKey, which reads the file, has Rewrite build the new text in
 * memory, and only then replaces the file. Values come back as text, and ParseSettings and
 * ParseNumbers check those that must be numbers.
 */
#include "foundation/profile.h"

#ifndef SI_CONVERT_ICU
#define SI_CONVERT_ICU
#endif
#include <SimpleIni.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "base/text_codec.h"

namespace orv {

namespace {

constexpr const char* kSection = profile_key::kSection;
constexpr std::size_t kSpecLimit = 12;  // extensions and patterns

// The file's bytes; false when it exists but cannot be read. A missing
// file reads as empty.
bool Slurp(const std::string& path, std::string* bytes) {
  bytes->clear();
  QFileInfo info(QFile::decodeName(path.c_str()));
  // Success with no bytes lets WriteKey create the file the first time, while a directory or other
  // special file at this path is a failure.
  if (!info.exists()) return true;
  if (!info.isFile()) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), {});
  return !in.bad();
}

bool IsCommentOrBlank(const std::string& line) {
  std::size_t i = line.find_first_not_of(" \t\r");
  return i == std::string::npos || line[i] == ';' || line[i] == '#';
}

// Splits at '\n' and drops one '\r' before it, so "a\r\nb\n" gives "a" and "b"; the final line
// break makes no empty line of its own.
std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t nl = bytes.find('\n', pos);
    if (nl == std::string::npos) nl = bytes.size();
    std::string line = bytes.substr(pos, nl - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    pos = nl + 1;
  }
  return lines;
}

// The INI library keeps a comment that precedes a section or key, and the
// file's first comment block; comment lines after the last entry it drops.
// This gives the file's text with `key` set, with those comments kept: at
// the end when the file has entries, and before the new section when the
// file holds nothing but comments.
bool Rewrite(const std::string& bytes, const std::string& section, const std::string& key,
             const std::string& value, std::string* out) {
  std::vector<std::string> lines = Lines(bytes);
  // lines.size() stands for "no entry found", which also covers an empty file.
  std::size_t last_entry = lines.size();
  for (std::size_t i = lines.size(); i-- > 0;)
    if (!IsCommentOrBlank(lines[i])) {
      last_entry = i;
      break;
    }
  CSimpleIniA ini;
  ini.SetSpaces(false);
  std::string tail;
  if (last_entry == lines.size()) {
    for (const std::string& line : lines) *out += line + "\n";
  } else {
    if (ini.LoadData(bytes) < 0) return false;
    // Blank lines after the last entry are not carried over.
    for (std::size_t i = last_entry + 1; i < lines.size(); ++i)
      if (lines[i].find_first_not_of(" \t") != std::string::npos) tail += lines[i] + "\n";
  }
  if (ini.SetValue(section.c_str(), key.c_str(), value.c_str()) < 0) return false;
  std::string saved;
  if (ini.Save(saved) < 0) return false;
  *out += saved + tail;
  return true;
}

// The limit counts bytes, not characters; a value within it is returned unchanged.
std::string Cut(std::string value, std::size_t limit) {
  return value.size() <= limit ? value : CutUtf8(value, limit);
}

// "SETTINGS" holds an unsigned decimal number up to 65535; anything else
// is not a settings word and gives the default.
std::uint16_t ParseSettings(const char* text, std::uint16_t fallback) {
  if (!text || !*text) return fallback;
  // strtoul would accept leading blanks and a sign, and turn "-1" into a huge number, so only
  // digits get as far as the call.
  for (const char* p = text; *p; ++p)
    if (*p < '0' || *p > '9') return fallback;
  // strtoul sets errno on overflow but does not reset it, so an earlier error must be cleared
  // first. "65535" is taken; "65536" gives the fallback.
  errno = 0;
  unsigned long n = std::strtoul(text, nullptr, 10);
  if (errno != 0 || n > 0xFFFF) return fallback;
  return static_cast<std::uint16_t>(n);
}

// Comma-separated decimal numbers, each optionally signed; false on
// anything else.
bool ParseNumbers(const std::string& text, std::vector<long>* out) {
  out->clear();
  std::size_t pos = 0;
  // "-8,20,640,480" gives four numbers. An empty part is refused, so "640," and "1,,2" fail, as
  // does a lone "-". On failure `out` may hold the parts read so far.
  for (;;) {
    std::size_t comma = text.find(',', pos);
    std::string part =
        text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
    std::size_t digits = (!part.empty() && part[0] == '-') ? 1 : 0;
    // At most nine characters, the sign included, keep the value below a billion, so that stol
    // cannot overflow even a 32-bit long.
    if (part.size() == digits || part.size() > 9) return false;
    for (std::size_t i = digits; i < part.size(); ++i)
      if (part[i] < '0' || part[i] > '9') return false;
    out->push_back(std::stol(part));
    if (comma == std::string::npos) return true;
    pos = comma + 1;
  }
}

std::string WriteFailed(const std::string& path, const QString& why) {
  return "?Can't write the profile " + path + " (" + why.toStdString() + ")";
}

}  // namespace

std::string DefaultProfilePath() {
  QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
  // The XDG rules tell programs to ignore a relative path here, so it is treated like an unset
  // variable.
  if (base.isEmpty() || QDir::isRelativePath(base)) base = QDir::homePath() + "/.config";
  return QFile::encodeName(base + "/orvane/orv.ini").toStdString();
}

ProfileStore::ProfileStore(std::string path) : path_(std::move(path)) {}

Profile ProfileStore::Read() const {
  Profile p;
  std::string bytes;
  CSimpleIniA ini;
  if (Slurp(path_, &bytes)) ini.LoadData(bytes);
  p.zsDefExt = Cut(ini.GetValue(kSection, profile_key::kDefExt, ".DOC"), kSpecLimit);
  p.zsDefSpec = Cut(ini.GetValue(kSection, profile_key::kDefSpec, "*"), kSpecLimit);
  p.zsDefFolderExt = Cut(ini.GetValue(kSection, profile_key::kDefFolderExt, ".ORV"), kSpecLimit);
  // p.wSettings still holds the default from the struct at this point and is passed as the
  // fallback for a missing or malformed word.
  p.wSettings = ParseSettings(ini.GetValue(kSection, profile_key::kSettings, nullptr), p.wSettings);
  p.zsOpenName = ini.GetValue(kSection, profile_key::kDefaultFolder, "");
  p.zsDefPath = ini.GetValue(kSection, profile_key::kDefaultPath, "");
  return p;
}

std::optional<std::string> ProfileStore::ReadKey(const std::string& section,
                                                 const std::string& key) const {
  std::string bytes;
  // An unreadable file looks the same to the caller as a missing key.
  if (!Slurp(path_, &bytes)) return std::nullopt;
  CSimpleIniA ini;
  ini.LoadData(bytes);
  const char* value = ini.GetValue(section.c_str(), key.c_str(), nullptr);
  if (!value) return std::nullopt;
  // The pointer refers to memory owned by `ini`, so the text is copied before that goes out of
  // scope.
  return std::string(value);
}

std::optional<std::string> ProfileStore::ReadPrinterDevice() const {
  return ReadKey(profile_key::kPrinterSection, profile_key::kPrinterDevice);
}

std::optional<std::string> ProfileStore::ReadExtension(const std::string& extension) const {
  return ReadKey(profile_key::kExtensionsSection, extension);
}

std::optional<WindowPlace> ProfileStore::ReadPlace(const char* key, bool with_position) const {
  std::optional<std::string> text = ReadKey(profile_key::kSection, key);
  std::vector<long> n;
  if (!text || !ParseNumbers(*text, &n) || n.size() != (with_position ? 4u : 2u))
    return std::nullopt;
  constexpr long kMaxSide = 100000;
  // Width and height are the last two numbers in both forms: "10,20,640,480" takes them from n[2]
  // and n[3], "640,480" from n[0] and n[1]. The position has no range check, so a window may lie
  // at negative coordinates.
  long width = n[n.size() - 2], height = n[n.size() - 1];
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return std::nullopt;
  WindowPlace place;
  if (with_position) {
    place.x = static_cast<int>(n[0]);
    place.y = static_cast<int>(n[1]);
  }
  place.width = static_cast<int>(width);
  place.height = static_cast<int>(height);
  return place;
}

// The numbers are written as given; the range of the sides is checked only when ReadPlace reads
// them.
Status ProfileStore::WritePlace(const char* key, const WindowPlace& place, bool with_position) {
  std::string text = std::to_string(place.width) + "," + std::to_string(place.height);
  if (with_position) text = std::to_string(place.x) + "," + std::to_string(place.y) + "," + text;
  return WriteKey(profile_key::kSection, key, text);
}

Status ProfileStore::WriteSettings(std::uint16_t settings) {
  return WriteKey(kSection, profile_key::kSettings, std::to_string(settings));
}

Status ProfileStore::WriteDefaultFolder(const std::string& path) {
  return WriteKey(kSection, profile_key::kDefaultFolder, path);
}

Status ProfileStore::WriteDefaultPath(const std::string& path) {
  return WriteKey(kSection, profile_key::kDefaultPath, path);
}

Status ProfileStore::WriteKey(const std::string& section, const std::string& key,
                              const std::string& value) {
  // An entry takes one line of the file, so a value with a line break is refused before anything
  // is read or written.
  if (value.find_first_of("\r\n") != std::string::npos)
    return Status::InvalidArgument(WriteFailed(path_, "a value may not span lines"));
  std::string bytes;
  // A profile that exists but cannot be read is not replaced by one that
  // holds only this key.
  if (!Slurp(path_, &bytes)) return Status::IOError(WriteFailed(path_, "it cannot be read"));
  std::string out;
  if (!Rewrite(bytes, section, key, value, &out))
    return Status::IOError(WriteFailed(path_, "out of memory"));

  QString file = QFile::decodeName(path_.c_str());
  QString dir = QFileInfo(file).absolutePath();
  if (!QDir().mkpath(dir)) return Status::IOError(WriteFailed(path_, "cannot make " + dir));
  // QSaveFile writes to a temporary file that takes the profile's place only at commit. Any return
  // before that discards it and leaves the old profile as it was.
  QSaveFile save(file);
  if (!save.open(QIODevice::WriteOnly))
    return Status::IOError(WriteFailed(path_, save.errorString()));
  if (save.write(out.data(), static_cast<qint64>(out.size())) != static_cast<qint64>(out.size()) ||
      !save.commit())
    return Status::IOError(WriteFailed(path_, save.errorString()));
  return Status::Ok();
}

}  // namespace orv
