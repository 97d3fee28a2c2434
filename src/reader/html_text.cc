/*
 * Turns HTML into plain text in one forward pass, without building a tree, and finds the charset
 * that a page declares. HtmlToText splits its input into references, comments, tags and plain
 * characters; what is to be shown goes to TextOut, which alone decides where blanks and line ends
 * are written. MetaCharset is independent of that pass and keeps nothing between calls.
 */
#include "reader/html_text.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <cctype>
#include <utility>

#include "base/ascii.h"
#include "base/text_codec.h"

namespace orv {

namespace {

bool IsBlockTag(std::string_view name) {
  static constexpr std::string_view kBlocks[] = {
      "p",       "br",      "div",    "li",         "tr",       "h1",         "h2",
      "h3",      "h4",      "h5",     "h6",         "ul",       "ol",         "table",
      "blockquote", "pre",  "hr",     "section",    "article",  "dd",         "dt",
      "title",   "dl",      "header", "footer",     "main",     "nav",        "aside",
      "address", "figure",  "figcaption", "fieldset", "form",   "details",    "summary",
      "caption", "thead",   "tbody",  "tfoot",      "menu",     "center",     "legend",
      "hgroup",  "search",  "dialog", "option",     "body",     "html"};
  for (std::string_view b : kBlocks)
    if (EqualsIgnoringAsciiCase(name, b)) return true;
  return false;
}

// Elements whose content stands apart from its neighbours on a line.
bool IsCellTag(std::string_view name) {
  for (std::string_view b : {"td", "th", "img", "input", "button", "select", "textarea"})
    if (EqualsIgnoringAsciiCase(name, b)) return true;
  return false;
}

struct NamedReference {
  std::string_view name;
  char32_t first, second;  // second 0 when it stands for one character
};

// Every HTML5 name, sorted by its bytes.
constexpr NamedReference kNamedReferences[] = {
#include "html_entities.inc"
};

// The reference of that name, or null.
const NamedReference* FindNamed(std::string_view name) {
  const NamedReference* end = std::end(kNamedReferences);
  // The binary search relies on the table's byte order; an entry out of place could be missed.
  // Names are matched with their case.
  const NamedReference* at = std::lower_bound(
      std::begin(kNamedReferences), end, name,
      [](const NamedReference& r, std::string_view n) { return r.name < n; });
  return at != end && at->name == name ? at : nullptr;
}

// Decodes the reference at html[i] ("&...;") into out; returns the bytes
// it took, 0 when it is no reference.
std::size_t DecodeReference(std::string_view html, std::size_t i, std::string& out) {
  std::size_t semi = html.find(';', i + 1);
  // Stops a bare "&" from pairing with a distant ";": the name between them may have at most 33
  // bytes.
  if (semi == std::string_view::npos || semi - i > 34) return 0;
  std::string_view body = html.substr(i + 1, semi - i - 1);
  char32_t c = 0;
  if (body.size() > 1 && body[0] == '#') {
    bool hex = body[1] == 'x' || body[1] == 'X';
    std::string_view digits = body.substr(hex ? 2 : 1);
    if (digits.empty()) return 0;
    for (char d : digits) {
      int v = std::isdigit(static_cast<unsigned char>(d))           ? d - '0'
              : hex && std::isxdigit(static_cast<unsigned char>(d)) ? AsciiLower(d) - 'a' + 10
                                                                    : -1;
      if (v < 0) return 0;
      // "#x41" gives 4 * 16 + 1 = 65, an "A". The limit is tested after each digit, so c cannot
      // overflow however many digits follow.
      c = c * (hex ? 16 : 10) + static_cast<char32_t>(v);
      if (c > 0x10FFFF) return 0;
    }
    // Surrogates have no valid UTF-8 form, and a zero is not wanted in the text.
    if (c == 0 || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  } else {
    const NamedReference* named = FindNamed(body);
    if (!named) return 0;
    c = named->first;
    if (named->second != 0) {
      AppendUtf8(c, out);
      AppendUtf8(named->second, out);
      return semi - i + 1;
    }
  }
  // A no-break space becomes a plain blank, so that TextOut joins it with its neighbours.
  AppendUtf8(c == 0xA0 ? U' ' : c, out);
  return semi - i + 1;
}

// Appends text, runs of blanks and line ends made one blank.
class TextOut {
 public:
  // A blank is only noted here and written before the next visible character, so no line begins or
  // ends with one.
  void Char(char c) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
      blank_ = !text_.empty() && text_.back() != '\n';
      return;
    }
    if (blank_) text_.push_back(' ');
    blank_ = false;
    text_.push_back(c);
  }
  void Bytes(std::string_view s) {
    for (char c : s) Char(c);
  }
  void Blank() { blank_ = !text_.empty() && text_.back() != '\n'; }
  // Drops a noted blank and never adds a second line end, so nested or empty blocks make no empty
  // lines.
  void NewLine() {
    blank_ = false;
    if (!text_.empty() && text_.back() != '\n') text_.push_back('\n');
  }
  // Text that is not empty ends with one line end. The text is moved out, so this is the last
  // call.
  std::string Take() {
    NewLine();
    return std::move(text_);
  }

 private:
  std::string text_;
  bool blank_ = false;
};

}  // namespace

std::string HtmlToText(std::string_view html) {
  TextOut out;
  std::size_t i = 0;
  while (i < html.size()) {
    char c = html[i];
    if (c == '&') {
      std::string decoded;
      // Decoded text goes straight to the output, so "&lt;" shows "<" and cannot open a tag. An
      // "&" that starts no reference falls through and is written as it is.
      if (std::size_t n = DecodeReference(html, i, decoded)) {
        out.Bytes(decoded);
        i += n;
        continue;
      }
    }
    if (c != '<') {
      out.Char(c);
      ++i;
      continue;
    }
    // Tested before tags, because a comment may hold ">" itself. One that is never closed takes
    // the rest of the input.
    if (html.substr(i, 4) == "<!--") {
      std::size_t end = html.find("-->", i + 4);
      i = end == std::string_view::npos ? html.size() : end + 3;
      continue;
    }
    std::size_t end = html.find('>', i + 1);
    if (end == std::string_view::npos) break;
    std::string_view tag = html.substr(i + 1, end - i - 1);
    bool closing = !tag.empty() && tag[0] == '/';
    if (closing) tag.remove_prefix(1);
    std::size_t name_end = 0;
    // The name stops at the first other character: "br/" gives "br", and "!DOCTYPE" gives an empty
    // name, which no list holds.
    while (name_end < tag.size() && (std::isalnum(static_cast<unsigned char>(tag[name_end]))))
      ++name_end;
    std::string_view name = tag.substr(0, name_end);
    i = end + 1;
    if (!closing &&
        (EqualsIgnoringAsciiCase(name, "script") || EqualsIgnoringAsciiCase(name, "style") ||
         EqualsIgnoringAsciiCase(name, "title"))) {
      // Skip to the matching end tag, whatever lies between.
      std::string close = "</" + std::string(name);
      std::size_t j = i;
      while (j < html.size()) {
        j = html.find("</", j);
        if (j == std::string_view::npos ||
            EqualsIgnoringAsciiCase(html.substr(j, close.size()), close))
          break;
        // The end tag of another element: step past it, or find would return the same place
        // forever.
        j += 2;
      }
      // With no matching end tag the rest of the input belongs to the element and is dropped.
      if (j == std::string_view::npos) break;
      std::size_t close_end = html.find('>', j);
      i = close_end == std::string_view::npos ? html.size() : close_end + 1;
      continue;
    }
    // Opening and closing tags count alike: "<p>a</p><p>b</p>" gives "a", "b", each on its own
    // line.
    if (IsBlockTag(name)) out.NewLine();
    else if (IsCellTag(name)) out.Blank();
  }
  return out.Take();
}

std::string MetaCharset(std::string_view html) {
  const std::string head = AsciiLower(html.substr(0, 1024));
  for (std::size_t at = head.find("<meta"); at != std::string::npos;
       at = head.find("<meta", at + 5)) {
    std::size_t end = head.find('>', at);
    // A tag that the 1024-byte cut leaves unfinished is not used.
    if (end == std::string::npos) break;
    std::string_view tag = std::string_view(head).substr(at, end - at);
    // One search serves both forms of the tag, as each has "charset" followed by "=".
    std::size_t c = tag.find("charset");
    if (c == std::string_view::npos) continue;
    c += 7;
    while (c < tag.size() && (tag[c] == ' ' || tag[c] == '\t')) ++c;
    if (c >= tag.size() || tag[c] != '=') continue;
    ++c;
    while (c < tag.size() && (tag[c] == ' ' || tag[c] == '"' || tag[c] == '\'')) ++c;
    std::size_t e = c;
    // For content="text/html; charset=gb2312" c stands on the "g" and e stops at the closing
    // quote, giving "gb2312".
    while (e < tag.size() && tag[e] != '"' && tag[e] != '\'' && tag[e] != ';' && tag[e] != ' ' &&
           tag[e] != '/')
      ++e;
    // An empty or overlong name is passed over, and the next meta tag is tried.
    if (e > c && e - c < 40) return std::string(tag.substr(c, e - c));
  }
  return {};
}

}  // namespace orv
