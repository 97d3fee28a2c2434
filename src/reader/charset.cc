/*
 * Turns bytes in a labelled character set, and header text made of encoded words, into UTF-8.
 * DecodeCharset tidies the label, then tries in turn the Windows-1252 aliases, the UTF-8 aliases,
 * the ISO 8859-16 table and, after renaming the label as browsers do, Qt's converter; what none of
 * them takes goes to DisplayText. DecodeHeaderText unfolds the header, has ParseEncodedWord pick
 * out encoded words, and sends their bytes back through DecodeCharset. No state outlives a call,
 * so calls may come in any order.
 */
#include "reader/charset.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <utility>

#include "base/ascii.h"
#include "base/text_codec.h"

namespace orv {

namespace {

// Quotes go along with blanks, so a label copied with its quotes still matches the tables. The
// result points into the caller's bytes.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '"'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '"')) s.remove_suffix(1);
  return s;
}

// The labels that browsers read as Windows-1252.
bool IsWindows1252Label(const std::string& l) {
  // Entries must be lower case: the label has been lowered by then and the match is exact.
  static constexpr std::array<std::string_view, 20> kLabels = {
      "ansi_x3.4-1968", "ascii",           "cp1252",     "cp819",     "csisolatin1",
      "ibm819",         "iso-8859-1",      "iso-ir-100", "iso8859-1", "iso88591",
      "iso_8859-1",     "iso_8859-1:1987", "l1",         "latin1",    "us-ascii",
      "windows-1252",   "x-cp1252",        "us",         "iso646-us", "ansi_x3.4-1986"};
  return std::find(kLabels.begin(), kLabels.end(), l) != kLabels.end();
}

bool IsUtf8Label(const std::string& l) {
  // Kept out of BrowserEncoding because valid UTF-8 needs no converter at all.
  return l == "utf-8" || l == "utf8" || l == "unicode-1-1-utf-8" || l == "x-unicode20utf8";
}

std::string Windows1252ToUtf8(std::string_view bytes) {
  std::string out;
  // Bytes from 0x80 up take two or three bytes in UTF-8; the extra quarter only saves regrowth and
  // sets no limit.
  out.reserve(bytes.size() + bytes.size() / 4);
  for (char c : bytes) {
    // char may be signed: without the cast 0xE9 would be negative and pass for ASCII below.
    auto b = static_cast<std::uint8_t>(c);
    if (b < 0x80)
      out.push_back(c);
    else
      AppendUtf8(Windows1252Char(b), out);
  }
  return out;
}

// Labels whose meaning the Encoding Standard (the table browsers use)
// gives otherwise than their names: the decoder to use instead, by the
// name the system's converters know.
std::string_view BrowserEncoding(std::string_view label) {
  // Keys must be lower case. A label that is not listed gives an empty result, and DecodeCharset
  // then keeps the label as it is.
  static constexpr std::pair<std::string_view, std::string_view> kLabels[] = {
      // GBK is decoded as gb18030, its superset.
      {"chinese", "gb18030"}, {"csgb2312", "gb18030"}, {"csiso58gb231280", "gb18030"},
      {"gb2312", "gb18030"}, {"gb_2312", "gb18030"}, {"gb_2312-80", "gb18030"},
      {"gbk", "gb18030"}, {"iso-ir-58", "gb18030"}, {"x-gbk", "gb18030"},
      {"big5", "big5-hkscs"}, {"cn-big5", "big5-hkscs"}, {"csbig5", "big5-hkscs"},
      {"x-x-big5", "big5-hkscs"},
      {"cseuckr", "windows-949"}, {"csksc56011987", "windows-949"}, {"euc-kr", "windows-949"},
      {"iso-ir-149", "windows-949"}, {"korean", "windows-949"}, {"ks_c_5601-1987", "windows-949"},
      {"ks_c_5601-1989", "windows-949"}, {"ksc5601", "windows-949"}, {"ksc_5601", "windows-949"},
      {"csshiftjis", "windows-31j"}, {"ms932", "windows-31j"}, {"ms_kanji", "windows-31j"},
      {"shift-jis", "windows-31j"}, {"shift_jis", "windows-31j"}, {"sjis", "windows-31j"},
      {"windows-31j", "windows-31j"}, {"x-sjis", "windows-31j"},
      {"dos-874", "windows-874"}, {"iso-8859-11", "windows-874"}, {"iso8859-11", "windows-874"},
      {"iso885911", "windows-874"}, {"tis-620", "windows-874"},
      {"csisolatin5", "windows-1254"}, {"iso-8859-9", "windows-1254"}, {"iso-ir-148", "windows-1254"},
      {"iso8859-9", "windows-1254"}, {"iso88599", "windows-1254"}, {"iso_8859-9", "windows-1254"},
      {"iso_8859-9:1989", "windows-1254"}, {"l5", "windows-1254"}, {"latin5", "windows-1254"},
      {"koi", "koi8-r"}, {"koi8", "koi8-r"}, {"koi8_r", "koi8-r"}, {"cskoi8r", "koi8-r"},
      {"koi8-ru", "koi8-u"},
      {"x-mac-ukrainian", "x-mac-cyrillic"}, {"csmacintosh", "macintosh"}, {"mac", "macintosh"},
      {"x-mac-roman", "macintosh"},
      {"csiso88598i", "iso-8859-8"}, {"iso-8859-8-i", "iso-8859-8"}, {"logical", "iso-8859-8"},
  };
  for (const auto& [from, to] : kLabels)
    if (from == label) return to;
  return {};
}

// ISO 8859-16 (Romanian and others), which the system's converters may
// lack: where it differs from Latin-1.
std::string Iso885916ToUtf8(std::string_view bytes) {
  // A byte not listed keeps its own value as the code point, as in Latin-1: 0xE9 stays U+00E9,
  // while 0xA4 becomes U+20AC.
  static constexpr std::pair<std::uint8_t, char32_t> kDiffer[] = {
      {0xA1, 0x0104}, {0xA2, 0x0105}, {0xA3, 0x0141}, {0xA4, 0x20AC}, {0xA5, 0x201E},
      {0xA6, 0x0160}, {0xA8, 0x0161}, {0xAA, 0x0218}, {0xAC, 0x0179}, {0xAE, 0x017A},
      {0xAF, 0x017B}, {0xB2, 0x010C}, {0xB3, 0x0142}, {0xB4, 0x017D}, {0xB5, 0x201D},
      {0xB8, 0x017E}, {0xB9, 0x010D}, {0xBA, 0x0219}, {0xBC, 0x0152}, {0xBD, 0x0153},
      {0xBE, 0x0178}, {0xBF, 0x017C}, {0xC3, 0x0102}, {0xC5, 0x0106}, {0xD0, 0x0110},
      {0xD1, 0x0143}, {0xD5, 0x0150}, {0xD7, 0x015A}, {0xD8, 0x0170}, {0xDD, 0x0118},
      {0xDE, 0x021A}, {0xE3, 0x0103}, {0xE5, 0x0107}, {0xF0, 0x0111}, {0xF1, 0x0144},
      {0xF5, 0x0151}, {0xF7, 0x015B}, {0xF8, 0x0171}, {0xFD, 0x0119}, {0xFE, 0x021B}};
  std::string out;
  for (char c : bytes) {
    auto b = static_cast<std::uint8_t>(c);
    char32_t u = b;
    // Compares with b, not u, so a replaced value is never looked up a second time.
    for (const auto& [from, to] : kDiffer)
      if (from == b) u = to;
    AppendUtf8(u, out);
  }
  return out;
}

// Goes through Qt's UTF-16 text and back. Decoding changes the decoder's state, so callers make a
// new one for each string. Sizes are passed along, so a zero byte does not end the text.
std::string WithDecoder(QStringDecoder& decoder, std::string_view bytes) {
  QString text = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  QByteArray utf8 = text.toUtf8();
  return std::string(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

}  // namespace

std::string DecodeCharset(std::string_view bytes, std::string_view label) {
  std::string l = AsciiLower(Trim(label));
  // "iso-8859-1*en" is cut to "iso-8859-1"; a label that is only "*en" becomes empty and takes the
  // next line's way out.
  if (auto star = l.find('*'); star != std::string::npos) l.resize(star);  // RFC 2231 language
  if (l.empty()) return DisplayText(bytes);
  if (IsWindows1252Label(l)) return Windows1252ToUtf8(bytes);
  if (IsUtf8Label(l)) {
    // Valid input is returned byte for byte; only broken input pays for the decoder, which marks
    // the bad places.
    if (IsValidUtf8(bytes)) return std::string(bytes);
    QStringDecoder utf8(QStringDecoder::Utf8);
    return WithDecoder(utf8, bytes);
  }
  if (l == "iso-8859-16" || l == "iso8859-16" || l == "iso885916" || l == "latin10" ||
      l == "l10" || l == "iso_8859-16")
    return Iso885916ToUtf8(bytes);
  // Comes after the tests above, which look for the label as it was given, and before the
  // converter lookup, which needs the new name.
  if (std::string_view to = BrowserEncoding(l); !to.empty()) l = std::string(to);
  // The label comes from the document, so only a short name of letters, digits and a few marks is
  // passed to the converter lookup.
  bool plain = std::all_of(l.begin(), l.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.' ||
           c == ':';
  });
  if (plain && l.size() < 64) {
    // The decoder is not valid when Qt knows no converter of that name; the bytes then fall
    // through to DisplayText.
    QStringDecoder decoder(l.c_str());
    if (decoder.isValid()) return WithDecoder(decoder, bytes);
  }
  return DisplayText(bytes);
}

namespace {

// -1 marks a character that is no hex digit; DecodeQ tests for it before using the value.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// "=E9" gives 14 * 16 + 9 = 233, the byte 0xE9. An "=" without two hex digits after it, as in "=4"
// at the end, is kept as it stands. The result is still in the word's own character set.
std::string DecodeQ(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '_') {
      out.push_back(' ');
    } else if (s[i] == '=' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 &&
               HexValue(s[i + 2]) >= 0) {
      out.push_back(static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2])));
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

// Collects six bits a character and writes a byte as soon as eight are there. "TWFu" is 19, 22, 5,
// 46: after W there are 12 bits, which give "M" and leave 4; F gives "a" and leaves 2; u gives "n"
// and leaves none. Bits left over at the end, as in "TQ==", are dropped.
std::string DecodeB(std::string_view s) {
  std::string out;
  std::uint32_t acc = 0;
  int bits = 0;
  for (char c : s) {
    int v = Base64Value(c);
    if (v < 0) continue;  // padding and stray characters
    // Bits already written stay in acc and shift out at the top, which is well defined for an
    // unsigned type; at most 12 bits are still wanted.
    acc = (acc << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((acc >> bits) & 0xFF));
    }
  }
  return out;
}

// One "=?charset?E?text?=" at the start of s: its length, charset and
// decoded bytes.
struct EncodedWord {
  // Counts from "=?" through the closing "?=", so the caller can step over the whole word.
  std::size_t length = 0;
  std::string charset;
  std::string bytes;
};

// In "=?utf-8?Q?a=20b?=" q1 is 7, the payload is the five bytes from 10, end is 15 and length 17;
// the bytes are "a b". Anything malformed gives nullopt, and the caller keeps it as plain text.
std::optional<EncodedWord> ParseEncodedWord(std::string_view s) {
  if (s.size() < 8 || s[0] != '=' || s[1] != '?') return std::nullopt;
  std::size_t q1 = s.find('?', 2);
  if (q1 == std::string_view::npos || q1 + 2 >= s.size() || s[q1 + 2] != '?') return std::nullopt;
  char encoding = static_cast<char>(std::toupper(static_cast<unsigned char>(s[q1 + 1])));
  if (encoding != 'Q' && encoding != 'B') return std::nullopt;
  // The search starts past the "?" that follows the encoding letter; otherwise a payload beginning
  // with "=", as in "?Q?=41?=", would seem to end at once.
  std::size_t end = s.find("?=", q1 + 3);
  if (end == std::string_view::npos) return std::nullopt;
  std::string_view payload = s.substr(q1 + 3, end - q1 - 3);
  if (payload.find_first_of(" \t") != std::string_view::npos) return std::nullopt;
  EncodedWord w;
  w.length = end + 2;
  w.charset = AsciiLower(s.substr(2, q1 - 2));
  w.bytes = encoding == 'Q' ? DecodeQ(payload) : DecodeB(payload);
  return w;
}

// Header text outside encoded words: UTF-8 when valid, else in the
// declared charset, else Windows-1252.
std::string RawText(std::string_view bytes, std::string_view declared) {
  if (declared.empty() || IsValidUtf8(bytes)) return DisplayText(bytes);
  return DecodeCharset(bytes, declared);
}

// Only the line end goes; the blank that begins a continuation line stays and keeps the words
// apart.
std::string Unfold(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  for (char c : raw) {
    if (c == '\r' || c == '\n') continue;
    out.push_back(c == '\t' ? ' ' : c);
  }
  return out;
}

}  // namespace

std::string DecodeHeaderText(std::string_view raw, std::string_view declared) {
  std::string text = Unfold(raw);
  // s points into text, which must stay unchanged while the loop runs.
  std::string_view s = text;
  // `pending` holds the bytes of adjacent encoded words of one character
  // set, `plain` the text read since the last encoded word.
  std::string out, plain, pending, pending_charset;
  bool had_word = false;
  // Must run before pending_charset is changed, since it decodes the collected bytes by the old
  // one.
  auto flush_pending = [&] {
    if (had_word) out += DecodeCharset(pending, pending_charset);
    pending.clear();
  };
  std::size_t i = 0;
  while (i < s.size()) {
    std::optional<EncodedWord> w;
    // When the parse fails only this "=" becomes plain text, and the scan goes on at the next
    // character.
    if (s[i] == '=' && i + 1 < s.size() && s[i + 1] == '?') w = ParseEncodedWord(s.substr(i));
    if (!w) {
      plain.push_back(s[i++]);
      continue;
    }
    if (w->charset.empty()) w->charset = "utf-8";
    // Also true when two words touch. Before the first word it is false, so leading blanks are
    // kept as text.
    bool blank_gap = had_word && plain.find_first_not_of(' ') == std::string::npos;
    // Words "=C3" and "=A9", both utf-8, collect to C3 A9 and decode to one character, U+00E9. A
    // change of charset decodes what was collected first, though a blank gap is dropped all the
    // same.
    if (!blank_gap || w->charset != pending_charset) {
      flush_pending();
      if (!blank_gap) out += RawText(plain, declared);
    }
    plain.clear();
    pending_charset = w->charset;
    pending += w->bytes;
    had_word = true;
    i += w->length;
  }
  // The last words are decoded before the text that follows them, which keeps the header's order.
  flush_pending();
  out += RawText(plain, declared);
  return out;
}

}  // namespace orv
