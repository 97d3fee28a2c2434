/*
 * Settles which languages text recognition uses, tells which of their data files are absent, and
 * keeps recognised documents in the user's cache; the recognition itself is not done here. A cache
 * entry is found by the hash of the document's bytes, the engine version and the languages, so a
 * change in any of them leads to another file. KeepRecognition writes an entry as a magic, a hash
 * and an encoded answer, and CachedRecognition accepts it only if all three hold. The chosen
 * languages are shared by all threads under a mutex.
 */
#include "reader/recognition.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <tesseract/version.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "base/ascii.h"
#include "base/sha256.h"
#include "base/user_cache.h"
#include "base/unique_fd.h"
#include "reader/reader_protocol.h"

namespace orv {

namespace {

// The first 8 bytes of an entry. An entry that starts otherwise is deleted on lookup, so changing
// this value drops the entries already kept.
constexpr char kEntryMagic[] = "ORVOCR1\n";

std::mutex settings_mutex;
std::string chosen_languages;  // empty: the default

// Starts as if after a '+', so a leading, doubled or trailing '+' fails: "deu+eng" passes, "+eng",
// "deu++eng" and "deu+" do not. Neither '/' nor '.' gets through, which matters because the
// languages become part of file names.
bool ValidLanguages(std::string_view text) {
  if (text.empty() || text.size() > kLanguagesMax) return false;
  bool after_plus = true;
  for (char c : text) {
    if (c == '+') {
      if (after_plus) return false;
      after_plus = true;
    } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
      after_plus = false;
    } else {
      return false;
    }
  }
  return !after_plus;
}

std::vector<std::string> Split(std::string_view languages) {
  std::vector<std::string> out;
  while (!languages.empty()) {
    std::size_t plus = languages.find('+');
    out.emplace_back(languages.substr(0, plus));
    if (plus == std::string_view::npos) break;
    languages.remove_prefix(plus + 1);
  }
  return out;
}

// ISO 639-1, as locales name languages, to the engine's ISO 639-2 names.
constexpr std::pair<std::string_view, std::string_view> kLocaleLanguages[] = {
    {"en", "eng"}, {"de", "deu"}, {"fr", "fra"}, {"es", "spa"}, {"it", "ita"}, {"nl", "nld"},
    {"pt", "por"}, {"da", "dan"}, {"sv", "swe"}, {"nb", "nor"}, {"nn", "nor"}, {"no", "nor"},
    {"fi", "fin"}, {"pl", "pol"}, {"cs", "ces"}, {"sk", "slk"}, {"hu", "hun"}, {"ro", "ron"},
    {"el", "ell"}, {"ru", "rus"}, {"uk", "ukr"}, {"tr", "tur"}, {"ja", "jpn"}, {"zh", "chi_sim"},
    {"ko", "kor"}, {"ar", "ara"}, {"he", "heb"}, {"ca", "cat"}, {"hr", "hrv"}, {"sl", "slv"},
};

// Gives 64 hex digits, the width that CachedRecognition counts on when it splits an entry.
std::string HexSha(std::string_view data) {
  Sha256 hash;
  hash.Update(data);
  return HexText(hash.Finish());
}

// The directory of a cache entry, made when missing: each level from the
// cache directory down must be the user's own and closed to others, so that
// no one else can read the text or plant an entry.
bool MakeEntryDirectory(const std::string& dir) {
  const std::string top = UserCacheDirectory();
  if (dir.compare(0, top.size(), top) != 0) return false;
  // Goes from the top down, as a directory needs its parent first. With top "/c" and dir
  // "/c/recognised/ab" it handles "/c", "/c/recognised" and then, when no slash is left, the whole
  // path.
  for (std::size_t at = top.size();; at = dir.find('/', at + 1)) {
    if (MakePrivateDirectory(dir.substr(0, at)) != PrivateDirectory::kOk) return false;
    if (at == std::string::npos) return true;
  }
}

// The whole of a cache entry, when it is a regular file of the user's own
// that no one else may write (else nothing: it is not trusted).
std::optional<std::string> ReadPrivateFile(const std::string& file) {
  // O_NOFOLLOW refuses a symbolic link as the last part of the path, and O_NONBLOCK keeps the open
  // from hanging on a pipe without a writer. The ownership check uses the open descriptor, so it
  // concerns the very file that is read.
  UniqueFd fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  if (!fd || !IsPrivateFile(fd.get())) return std::nullopt;
  std::string bytes;
  char chunk[65536];
  for (ssize_t n; (n = ::read(fd.get(), chunk, sizeof chunk)) != 0;) {
    // A read error drops the whole content, so a caller never gets part of an entry.
    if (n < 0) return std::nullopt;
    bytes.append(chunk, static_cast<std::size_t>(n));
  }
  return bytes;
}

}  // namespace

// The version is a macro from the headers, fixed when this code is built.
std::string RecognitionEngine() { return std::string("tesseract-") + TESSERACT_VERSION_STR; }

// Cuts the locale at the first '_', '.' or '@': "de_DE.UTF-8" becomes "de" and gives "deu+eng".
// English, "C" and languages not in the table give plain "eng".
std::string DefaultRecognitionLanguages(std::string_view locale) {
  const std::string code = AsciiLower(locale.substr(0, locale.find_first_of("_.@")));
  for (auto [iso, engine] : kLocaleLanguages)
    if (iso == code && engine != "eng") return std::string(engine) + "+eng";
  return "eng";
}

// Returns a copy made under the lock, so a later SetRecognitionLanguages cannot change it in the
// caller's hands.
std::string RecognitionLanguages() {
  {
    std::lock_guard<std::mutex> lock(settings_mutex);
    if (!chosen_languages.empty()) return chosen_languages;
  }
  // The order is that of POSIX, where LC_ALL overrides LC_MESSAGES and that overrides LANG; an
  // empty variable counts as unset.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (const char* value = std::getenv(name); value != nullptr && value[0] != '\0')
      return DefaultRecognitionLanguages(value);
  return "eng";
}

// An empty string goes back to the default from the locale. A refused value leaves the earlier
// choice in place.
bool SetRecognitionLanguages(std::string_view languages) {
  if (!languages.empty() && !ValidLanguages(languages)) return false;
  std::lock_guard<std::mutex> lock(settings_mutex);
  chosen_languages = std::string(languages);
  return true;
}

// The result ends in a slash, since MissingLanguages appends the file name directly.
std::string LanguageDataDirectory() {
  if (const char* prefix = std::getenv("TESSDATA_PREFIX"); prefix != nullptr && prefix[0] != '\0') {
    std::string dir = prefix;
    return dir.back() == '/' ? dir : dir + "/";
  }
  return "/usr/share/tesseract-ocr/5/tessdata/";
}

std::vector<std::string> MissingLanguages(std::string_view languages) {
  std::vector<std::string> missing;
  const std::string dir = LanguageDataDirectory();
  for (const std::string& language : Split(languages))
    if (::access((dir + language + ".traineddata").c_str(), R_OK) != 0) missing.push_back(language);
  return missing;
}

// Debian package names allow neither capitals nor underscores, so "chi_sim" becomes
// "tesseract-ocr-chi-sim".
std::string LanguagePackage(std::string_view language) {
  std::string package = "tesseract-ocr-" + AsciiLower(language);
  std::replace(package.begin(), package.end(), '_', '-');
  return package;
}

// With "deu" and "fra" missing, the names read "deu, fra" and the packages "tesseract-ocr-deu
// tesseract-ocr-fra", separated by a blank as on an install command line. Empty when nothing is
// missing.
std::string MissingLanguagesNote(std::string_view languages) {
  std::vector<std::string> missing = MissingLanguages(languages);
  if (missing.empty()) return {};
  std::string names, packages;
  for (const std::string& m : missing) {
    names += (names.empty() ? "" : ", ") + m;
    packages += (packages.empty() ? "" : " ") + LanguagePackage(m);
  }
  return "The text recognition has no data for " + names + ": install " + packages +
         " to recognise " + (missing.size() == 1 ? "it." : "them.");
}

bool MayRecognise(Kind kind) { return kind == Kind::kImage || kind == Kind::kPdf; }

// The first two hex digits name a subdirectory, which spreads the entries over at most 256 of
// them. The languages are used as written, so "deu+eng" and "eng+deu" have separate entries.
std::string RecognitionCacheFile(std::string_view bytes, std::string_view languages) {
  std::string sha = HexSha(bytes);
  return UserCacheDirectory() + "/recognised/" + sha.substr(0, 2) + "/" + sha + "-" +
         RecognitionEngine() + "-" + std::string(languages) + ".txt";
}

std::optional<ForeignDocument> CachedRecognition(std::string_view bytes,
                                                 std::string_view languages) {
  // Looking makes nothing: an entry is taken only as a file of the user's
  // own that no one else may write (no one else can make one, nor put one
  // in its place), wherever it lies.
  const std::string file = RecognitionCacheFile(bytes, languages);
  std::optional<std::string> read = ReadPrivateFile(file);
  if (!read) {
    ::unlink(file.c_str());  // none, or one not to be trusted: recognised afresh
    return std::nullopt;
  }
  const std::string& entry = *read;
  // The magic takes bytes 0 to 7, the hash 8 to 71, the newline is byte 72 and the payload starts
  // at 73.
  const std::size_t head = sizeof kEntryMagic - 1, hash_end = head + 64;
  ForeignDocument doc;
  // The size test must come first, as it guards the access to entry[hash_end].
  bool whole = entry.size() > hash_end + 1 && entry.compare(0, head, kEntryMagic) == 0 &&
               entry[hash_end] == '\n';
  if (whole) {
    std::string_view payload = std::string_view(entry).substr(hash_end + 1);
    // The hash is compared before decoding, so a truncated or altered payload never reaches
    // DecodeAnswer. An entry whose document is not marked as recognised is dropped as well.
    whole = entry.compare(head, 64, HexSha(payload)) == 0 &&
            DecodeAnswer(payload, &doc).ok() && doc.recognised;
  }
  if (!whole) {
    ::unlink(file.c_str());  // recognised afresh and written anew
    return std::nullopt;
  }
  return doc;
}

// Reports no failure: when a step fails there is simply no new entry, and the next lookup misses.
void KeepRecognition(std::string_view bytes, std::string_view languages,
                     const ForeignDocument& doc) {
  const std::string file = RecognitionCacheFile(bytes, languages);
  if (!MakeEntryDirectory(file.substr(0, file.rfind('/')))) return;
  // The frame header is cut off because DecodeAnswer expects the payload alone.
  const std::string payload = EncodeAnswer(doc).substr(kFrameHeaderSize);
  const std::string entry = kEntryMagic + HexSha(payload) + "\n" + payload;
  // Process and thread are in the name to keep simultaneous writers apart. It lies in the entry's
  // own directory, as rename cannot cross file systems.
  const std::string temporary = file + ".new" + std::to_string(::getpid()) + "-" +
                                std::to_string(std::hash<std::thread::id>()(std::this_thread::get_id()));
  UniqueFd out(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!out) return;
  bool written = true;
  // write may take fewer bytes than offered, so the loop goes on from where it stopped.
  for (std::size_t done = 0; written && done < entry.size();) {
    ssize_t n = ::write(out.get(), entry.data() + done, entry.size() - done);
    written = n > 0;
    if (written) done += static_cast<std::size_t>(n);
  }
  // The rename runs only after a successful close and complete writes. It replaces the entry in
  // one step, so a reader sees the old file or the whole new one.
  if (!out.Close() || !written || ::rename(temporary.c_str(), file.c_str()) != 0)
    ::unlink(temporary.c_str());
}

}  // namespace orv
