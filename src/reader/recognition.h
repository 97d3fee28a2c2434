// Text recognition as the calling process sees it: which languages it
// uses, whether the engine has them, and the cache of recognised text.
//
// Recognised text is derived data. The folder keeps a scan's bytes as they
// are; what the engine read out of them is kept in the user's cache
// (~/.cache/orvane/recognised/), one file per document named by the
// SHA-256 of its bytes, the engine's version and the languages, so that an
// index made anew, the viewer and Find take it from there instead of
// recognising the pages again. An entry carries the SHA-256 of its own
// content and is used only when that holds and it decodes as a reader's
// answer; any other entry is recognised afresh and written anew.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reader/foreign_document.h"

namespace orv {

// The engine and its version, which every cache entry's name holds.
std::string RecognitionEngine();

// The languages recognition uses, as the engine names them ("deu+eng"):
// the setting when one was made, else the locale's language and English.
std::string RecognitionLanguages();
// Sets them (the desktop's Settings, orvtool's --lang); empty goes back
// to the default. Letters, digits and '_' between '+' only; false (and
// nothing changed) for any other text.
bool SetRecognitionLanguages(std::string_view languages);
// The default for the locale named by LC_ALL, LC_MESSAGES or LANG
// ("de_DE.UTF-8" gives "deu+eng", "C" gives "eng").
std::string DefaultRecognitionLanguages(std::string_view locale);

// Where the engine's language data lies: TESSDATA_PREFIX, else the
// system's directory.
std::string LanguageDataDirectory();
// The languages of `languages` without data in LanguageDataDirectory().
std::vector<std::string> MissingLanguages(std::string_view languages);
// The Debian package that brings a language ("tesseract-ocr-deu").
std::string LanguagePackage(std::string_view language);
// One sentence naming the missing languages' packages; empty when none.
std::string MissingLanguagesNote(std::string_view languages);

// True for the kinds whose reading may recognise text (IMAGE, PDF).
bool MayRecognise(Kind kind);

// The cache entry of `bytes` read with `languages`, when it is there and
// whole; none otherwise (a damaged entry is removed).
std::optional<ForeignDocument> CachedRecognition(std::string_view bytes,
                                                 std::string_view languages);
// Keeps `doc` (recognised from `bytes` with `languages`) in the cache; a
// cache that cannot be written is left as it is.
void KeepRecognition(std::string_view bytes, std::string_view languages,
                     const ForeignDocument& doc);
// The cache file of `bytes` with `languages` (the tests damage it).
std::string RecognitionCacheFile(std::string_view bytes, std::string_view languages);

// The line the viewer and orvtool show above recognised text.
inline constexpr char kRecognisedNote[] =
    "[This text was recognised from images of the pages and may hold errors.]";

}  // namespace orv
