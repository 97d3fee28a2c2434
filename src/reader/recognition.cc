#include "reader/recognition.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <tesseract/version.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "base/sha256.h"
#include "reader/reader_protocol.h"

namespace orv {

namespace {

constexpr char kEntryMagic[] = "ORVOCR1\n";

std::mutex settings_mutex;
std::string chosen_languages;  // empty: the default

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

std::string CacheDirectory() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  if (cache != nullptr && cache[0] == '/') return std::string(cache) + "/orvane";
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + "/.cache/orvane";
}

std::string HexSha(std::string_view data) {
  Sha256 hash;
  hash.Update(data);
  return HexText(hash.Finish());
}

bool MakeDirectories(const std::string& path) {
  for (std::size_t at = path.find('/', 1);; at = path.find('/', at + 1)) {
    const std::string prefix = path.substr(0, at);
    if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (at == std::string::npos) return true;
  }
}

}  // namespace

std::string RecognitionEngine() { return std::string("tesseract-") + TESSERACT_VERSION_STR; }

std::string DefaultRecognitionLanguages(std::string_view locale) {
  std::string code;
  for (char c : locale.substr(0, locale.find_first_of("_.@")))
    code.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  for (auto [iso, engine] : kLocaleLanguages)
    if (iso == code && engine != "eng") return std::string(engine) + "+eng";
  return "eng";
}

std::string RecognitionLanguages() {
  {
    std::lock_guard<std::mutex> lock(settings_mutex);
    if (!chosen_languages.empty()) return chosen_languages;
  }
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (const char* value = std::getenv(name); value != nullptr && value[0] != '\0')
      return DefaultRecognitionLanguages(value);
  return "eng";
}

bool SetRecognitionLanguages(std::string_view languages) {
  if (!languages.empty() && !ValidLanguages(languages)) return false;
  std::lock_guard<std::mutex> lock(settings_mutex);
  chosen_languages = std::string(languages);
  return true;
}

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

std::string LanguagePackage(std::string_view language) {
  std::string package = "tesseract-ocr-";
  for (char c : language) package.push_back(c == '_' ? '-' : static_cast<char>(std::tolower(c)));
  return package;
}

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

std::string RecognitionCacheFile(std::string_view bytes, std::string_view languages) {
  std::string sha = HexSha(bytes);
  return CacheDirectory() + "/recognised/" + sha.substr(0, 2) + "/" + sha + "-" +
         RecognitionEngine() + "-" + std::string(languages) + ".txt";
}

std::optional<ForeignDocument> CachedRecognition(std::string_view bytes,
                                                 std::string_view languages) {
  const std::string file = RecognitionCacheFile(bytes, languages);
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream all;
  all << in.rdbuf();
  const std::string entry = all.str();
  const std::size_t head = sizeof kEntryMagic - 1, hash_end = head + 64;
  ForeignDocument doc;
  bool whole = entry.size() > hash_end + 1 && entry.compare(0, head, kEntryMagic) == 0 &&
               entry[hash_end] == '\n';
  if (whole) {
    std::string_view payload = std::string_view(entry).substr(hash_end + 1);
    whole = entry.compare(head, 64, HexSha(payload)) == 0 &&
            DecodeAnswer(payload, &doc).ok() && doc.recognised;
  }
  if (!whole) {
    ::unlink(file.c_str());  // recognised afresh and written anew
    return std::nullopt;
  }
  return doc;
}

void KeepRecognition(std::string_view bytes, std::string_view languages,
                     const ForeignDocument& doc) {
  const std::string file = RecognitionCacheFile(bytes, languages);
  if (!MakeDirectories(file.substr(0, file.rfind('/')))) return;
  const std::string payload = EncodeAnswer(doc).substr(kFrameHeaderSize);
  const std::string entry = kEntryMagic + HexSha(payload) + "\n" + payload;
  const std::string temporary = file + ".new" + std::to_string(::getpid()) + "-" +
                                std::to_string(std::hash<std::thread::id>()(std::this_thread::get_id()));
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out.write(entry.data(), static_cast<std::streamsize>(entry.size())) || !out.flush()) {
      ::unlink(temporary.c_str());
      return;
    }
  }
  if (::rename(temporary.c_str(), file.c_str()) != 0) ::unlink(temporary.c_str());
}

}  // namespace orv
