// The framing of requests to the reader helper and of its answers, both
// ways over a pipe. Every frame is
//
//   tag      4 bytes  "ORQ1" for a request, "ORA1" for an answer
//   length   8 bytes  little-endian size of the payload
//   payload  length bytes
//
// A request's payload is the kind (1 byte, its number in the table of
// kinds, kinds.h), the flags (1
// byte: kRequestFieldsOnly, the answer's text is left empty and nothing is
// recognised; kRequestLanguages, the languages follow), with
// kRequestLanguages the languages text recognition uses (1 byte, its
// length, then at most kLanguagesMax bytes such as "deu+eng"), and the
// document's bytes (the rest). An answer's payload is one byte 0 (read), 1 (failed)
// or 2 (for orv-reader: the mail helper met a part it has no reader for,
// and nothing follows), then for a failure one string, the reason; for a read document the kind
// (1 byte, as in the request), the date (year 2 bytes, month 1, day 1; year 0 for none),
// the answer's flags (1 byte: kAnswerRecognised, some text was recognised
// from images), the strings to, from, subject, text, a mail's whole From and
// its whole To, and the length of the text's header block (4 bytes,
// little-endian, at most the text's length). A string is a 4-byte
// little-endian length and that many bytes of UTF-8.
//
// Example: the answer "failed: it is damaged" is
//   "ORA1" 12 00 00 00 00 00 00 00 | 01 | 0d 00 00 00 "it is damaged"
//
// Decoding checks every length against the payload and the bounds below,
// and a kind byte against the table: a frame that breaks them is refused,
// never trusted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "reader/foreign_document.h"
#include "base/status.h"

namespace orv {

inline constexpr char kRequestTag[] = "ORQ1";
inline constexpr char kAnswerTag[] = "ORA1";
inline constexpr std::size_t kFrameHeaderSize = 4 + 8;
inline constexpr std::size_t kFailureTextMax = 4096;
inline constexpr std::size_t kLanguagesMax = 64;
inline constexpr std::uint64_t kRequestPayloadMax = 2 + 1 + kLanguagesMax + kForeignInputMax;
inline constexpr std::uint8_t kRequestFieldsOnly = 1;
inline constexpr std::uint8_t kRequestLanguages = 2;
inline constexpr std::uint8_t kAnswerRecognised = 1;
inline constexpr std::uint64_t kAnswerPayloadMax =
    1 + 1 + 4 + 1 + 6 * 4 + 5 * kForeignFieldMax + kForeignTextMax + 4;

// The frame header of a request for `size` document bytes of `kind`, one
// the helper reads (ReadByHelper); the bytes follow. Non-empty `languages`
// (at most kLanguagesMax bytes) add kRequestLanguages.
std::string EncodeRequestHeader(Kind kind, std::uint8_t flags, std::uint64_t size,
                                std::string_view languages = {});

// A frame header's payload length when its tag is `tag` and the length is
// at most `max`; false otherwise.
bool DecodeFrameHeader(std::string_view header, const char* tag, std::uint64_t max,
                       std::uint64_t* length);

// A request's payload into kind, flags, languages (empty without
// kRequestLanguages; letters, digits, '_' and '+' only) and bytes (views
// into `payload`).
Status DecodeRequest(std::string_view payload, Kind* kind, std::uint8_t* flags,
                     std::string_view* bytes, std::string_view* languages = nullptr);

// Whole answer frames.
std::string EncodeAnswer(const ForeignDocument& doc);
std::string EncodeFailure(std::string_view reason);
std::string EncodeForFullReader();

// An answer's payload: ok with *doc filled, the helper's own failure (a
// Corruption with its reason), or an IOError when the payload is
// malformed. An answer for orv-reader sets *for_full_reader (a Corruption
// that says so); without `for_full_reader` it is malformed.
Status DecodeAnswer(std::string_view payload, ForeignDocument* doc,
                    bool* for_full_reader = nullptr);

}  // namespace orv
