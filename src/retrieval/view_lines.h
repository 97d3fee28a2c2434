// The viewer's line breaker: a document's text becomes lines that fit the
// width of the viewer's list box.
//
// The breaker takes the text one character at a time, as it is read, and
// never looks ahead. A line ends
//   - at a line feed (LF), which is its ending character and is not shown;
//   - when it holds `line_characters` characters and another one arrives:
//     the line is then broken at its last white space (blank, tab, vertical
//     tab or form feed) within its last 10 characters, that white space
//     being its ending character; with none there, the last 10 characters
//     go to the next line (a long word is cut);
//   - at the end of the text.
// Each finished line is measured; one wider than `width` is broken again
// further to the left until it fits. Characters that go to the next line
// are read again as they stood, so nothing is lost but the characters at
// which lines end and the characters that may not stand in a line (control
// characters other than tab, vertical tab and form feed; CR among them).
// An LF on an empty line is dropped, so blank lines do not show.
//
// A break never moves a line's first character: a line of one character
// is shown even when it is wider than `width`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

// The width of a line's text, in the unit of ViewLimits::width (pixels in
// the viewer, characters in orvtool). Called once per finished line and
// again for each further break of it.
using LineMeasure = std::function<double(std::u32string_view line)>;

struct ViewLimits {
  int line_characters = 56;  // no line holds more characters (iLineCharacters); at least 1
  double width = 56;         // no line measures wider, unless it is one character
};

// White space at which a line may be broken.
inline bool IsBreakSpace(char32_t c) { return c == U' ' || c == U'\t' || c == U'\v' || c == U'\f'; }

// Whether `c` may stand in a line: printable characters, blank, tab,
// vertical tab and form feed. C0 and C1 control characters (CR and LF
// among them) and DEL may not.
inline bool MayStandInLine(char32_t c) {
  if (c < 0x20) return c == U'\t' || c == U'\v' || c == U'\f';
  return c < 0x7F || c > 0x9F;
}

// Lines of text kept in one UTF-8 buffer: hundreds of thousands of them
// cost little more than the text itself.
class ViewLines {
 public:
  std::size_t size() const { return ends_.size(); }
  bool empty() const { return ends_.empty(); }
  // Line i (0-based) as UTF-8.
  std::string_view operator[](std::size_t i) const;

  void Add(std::u32string_view line);
  void AddUtf8(std::string_view line);
  void Clear();

 private:
  std::string text_;
  std::vector<std::size_t> ends_;  // end of line i in text_
};

class LineBreaker {
 public:
  // `measure` and `out` must outlive the breaker; finished lines are
  // appended to `out`.
  LineBreaker(const ViewLimits& limits, const LineMeasure& measure, ViewLines* out);

  // The next character, or the next characters, of the text.
  void Put(char32_t c);
  void Put(std::u32string_view text);
  // The text has ended: a last line without LF is finished.
  void Finish();

 private:
  void Read(char32_t c);
  // Ends the current line: `breaking` when a character did not fit (the
  // break step first), else at an LF (`ending`) or at the end of the text.
  void EndLine(bool breaking, std::optional<char32_t> ending);
  void Return(char32_t c) { returned_.push_back(c); }

  std::size_t limit_;
  double width_;
  const LineMeasure& measure_;
  ViewLines* out_;
  std::u32string line_;
  // Characters given back to the input; the last one is read next.
  std::u32string returned_;
};

// Breaks a whole text at once.
ViewLines BreakText(std::u32string_view text, const ViewLimits& limits, const LineMeasure& measure);

// A measure that counts characters (orvtool, tests).
double CountCharacters(std::u32string_view line);

}  // namespace orv
