// The viewer's font and the measure of its lines in that font.
//
// The list box shows its lines in ViewListFont, and the line breaker
// measures them with a FontLineMeasure of the same font, so a line that
// measures as fitting is shown whole. The font has kerning and ligatures
// turned off: a line's width is then the sum of its characters' advances,
// which are measured once per character and kept. Lines with characters
// of scripts that need shaping (combining marks and the like), and fonts
// whose advances do not add up after all, are measured whole.
//
// Tab, vertical tab and form feed stay single characters of a line; the
// list box shows each as one blank and they are measured as one.
#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QString>
#include <string_view>
#include <vector>

namespace orv::ui {

// `base` with kerning and shaping turned off.
QFont ViewListFont(const QFont& base);

// A line of the breaker as the list box shows it.
QString ViewDisplayText(std::string_view utf8_line);

class FontLineMeasure {
 public:
  explicit FontLineMeasure(const QFont& font);

  // The width of `line` in pixels.
  double Width(std::u32string_view line);
  // The font's average character width (for the line limit), at least 1.
  int average_char_width() const { return average_; }

 private:
  double Advance(char32_t c);
  double WholeLine(std::u32string_view line) const;

  QFontMetricsF metrics_;
  int average_;
  bool cached_;
  static constexpr char32_t kLatin1 = 0x100;
  double latin1_[kLatin1];        // the advances most lines need, measured at once
  std::vector<double> advances_;  // by character; negative until measured
};

}  // namespace orv::ui
