/*
 * Measures lines in the list box's font by adding up character advances where that gives the right
 * width. The constructor fills a table for the characters below 0x100, then tests on a probe text
 * whether such sums match the font's own width. Width hands a line to WholeLine when they did not,
 * or when the line holds a character without a fixed advance.
 */
#include "dialogs/view_measure.h"

#include <QFontMetrics>
#include <cmath>

namespace orv::ui {

namespace {

// Characters whose advance does not depend on their neighbours once
// kerning and ligatures are off: Latin, Greek and Cyrillic letters without
// combining marks, punctuation, currency and letterlike symbols.
constexpr char32_t kCachedLimit = 0x2150;

bool HasFixedAdvance(char32_t c) {
  return c < 0x0300 || (c >= 0x0370 && c < 0x0483) || (c >= 0x048A && c < 0x0530) ||
         (c >= 0x2010 && c < 0x2028) || (c >= 0x2030 && c < 0x205F) ||
         (c >= 0x20A0 && c < 0x20D0) || (c >= 0x2100 && c < kCachedLimit);
}

bool ShownAsBlank(char32_t c) { return c == U'\t' || c == U'\v' || c == U'\f'; }

// Text in which kerning pairs and ligatures would show if they were on.
constexpr char16_t kProbe[] =
    u"AVATAWAYTo Ta Te Tr Wa We Yo LT L' P. F, r. y, ff fi fl ffi 11 \"Quoted\" "
    u"M\u00fcller \u201cDear Sir\u201d \u2014 \u20ac 5";

}  // namespace

QFont ViewListFont(const QFont& base) {
  QFont font = base;
  font.setKerning(false);
  font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
  return font;
}

QString ViewDisplayText(std::string_view utf8_line) {
  QString text = QString::fromUtf8(utf8_line.data(), static_cast<qsizetype>(utf8_line.size()));
  for (QChar& c : text)
    if (ShownAsBlank(c.unicode())) c = u' ';
  return text;
}

FontLineMeasure::FontLineMeasure(const QFont& font)
    : metrics_(font),
      average_(std::max(1, QFontMetrics(font).averageCharWidth())),
      cached_(false),
      advances_(kCachedLimit, -1.0) {
  for (char32_t c = 0; c < kLatin1; ++c) latin1_[c] = Advance(c);
  QString probe = QString::fromUtf16(kProbe);
  double sum = 0;
  for (QChar c : probe) sum += Advance(c.unicode());
  // The sum may differ from the width of the whole probe by less than half a pixel; otherwise
  // cached_ stays false and Width measures every line whole.
  cached_ = std::abs(sum - metrics_.horizontalAdvance(probe)) < 0.5;
}

double FontLineMeasure::Advance(char32_t c) {
  // There is no range check: c must be below kCachedLimit, which HasFixedAdvance ensures for
  // Width. A negative entry means not yet measured, since 0 can be a real advance.
  double& advance = advances_[c];
  if (advance < 0)
    advance = metrics_.horizontalAdvance(QChar(ShownAsBlank(c) ? u' ' : char16_t(c)));
  return advance;
}

double FontLineMeasure::WholeLine(std::u32string_view line) const {
  QString text;
  text.reserve(static_cast<qsizetype>(line.size()));
  for (char32_t c : line) {
    if (ShownAsBlank(c)) {
      text += u' ';
    } else {
      text += QString::fromUcs4(&c, 1);
    }
  }
  return metrics_.horizontalAdvance(text);
}

double FontLineMeasure::Width(std::u32string_view line) {
  if (!cached_) return WholeLine(line);
  double width = 0;
  for (char32_t c : line) {
    if (c < kLatin1) {
      width += latin1_[c];
    } else if (HasFixedAdvance(c)) {
      width += Advance(c);
    } else {
      // What was summed so far is dropped, since this character may change the widths of its
      // neighbours.
      return WholeLine(line);
    }
  }
  return width;
}

}  // namespace orv::ui
