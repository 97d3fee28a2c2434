#include "retrieval/view_lines.h"

#include <algorithm>

#include "base/text_codec.h"

namespace orv {

namespace {

// A break looks back this far for white space before it cuts a word.
constexpr std::size_t kBreakReach = 10;

}  // namespace

std::string_view ViewLines::operator[](std::size_t i) const {
  std::size_t begin = i == 0 ? 0 : ends_[i - 1];
  return std::string_view(text_).substr(begin, ends_[i] - begin);
}

void ViewLines::Add(std::u32string_view line) {
  if (std::all_of(line.begin(), line.end(), [](char32_t c) { return c < 0x80; })) {
    text_.append(line.begin(), line.end());
  } else {
    for (char32_t c : line) AppendUtf8(c, text_);
  }
  ends_.push_back(text_.size());
}

void ViewLines::AddUtf8(std::string_view line) {
  text_ += line;
  ends_.push_back(text_.size());
}

void ViewLines::Clear() {
  text_.clear();
  ends_.clear();
}

LineBreaker::LineBreaker(const ViewLimits& limits, const LineMeasure& measure, ViewLines* out)
    : limit_(static_cast<std::size_t>(std::max(limits.line_characters, 1))),
      width_(limits.width),
      measure_(measure),
      out_(out) {
  line_.reserve(limit_ + 1);
}

void LineBreaker::Put(char32_t c) {
  Read(c);
  // Characters given back are read again, in their order, before the next one.
  while (!returned_.empty()) {
    char32_t r = returned_.back();
    returned_.pop_back();
    Read(r);
  }
}

void LineBreaker::Put(std::u32string_view text) {
  for (char32_t c : text) {
    // Most characters are printable ASCII joining a line that has room.
    if (c >= 0x20 && c < 0x7F && line_.size() < limit_) {
      line_.push_back(c);
    } else {
      Put(c);
    }
  }
}

void LineBreaker::Finish() {
  while (!line_.empty()) {
    EndLine(false, std::nullopt);
    // A last line broken further leaves characters to read again; they
    // make the next last line.
    while (!returned_.empty()) {
      char32_t r = returned_.back();
      returned_.pop_back();
      Read(r);
    }
  }
}

void LineBreaker::Read(char32_t c) {
  if (c == U'\n' && !line_.empty()) {
    EndLine(false, U'\n');
  } else if (line_.size() >= limit_) {
    // Whatever c is, it does not fit: the line breaks before it.
    Return(c);
    EndLine(true, std::nullopt);
  } else if (MayStandInLine(c)) {
    line_ += c;
  }
}

void LineBreaker::EndLine(bool breaking, std::optional<char32_t> ending) {
  // The ending as a flag and a character: an optional that this loop resets
  // and sets again makes GCC 12 warn, wrongly, that it may be read unset.
  bool ended = ending.has_value();
  char32_t end_char = ending.value_or(0);
  std::size_t moved = 0;
  for (;;) {
    if (breaking) {
      while (line_.size() > 1 && !IsBreakSpace(line_.back()) && moved < kBreakReach) {
        Return(line_.back());
        line_.pop_back();
        ++moved;
      }
      ended = line_.size() > 1 && IsBreakSpace(line_.back());
      if (ended) {
        end_char = line_.back();  // the white space at a break is not shown
        line_.pop_back();
      }
    }
    if (line_.size() <= 1 || measure_(line_) <= width_) {
      out_->Add(line_);
      line_.clear();
      return;
    }
    // Too wide: break again further left. The character the line ended at
    // goes back first and counts as one of the characters moved.
    moved = 0;
    if (ended) {
      Return(end_char);
      moved = 1;
    }
    breaking = true;
  }
}

ViewLines BreakText(std::u32string_view text, const ViewLimits& limits,
                    const LineMeasure& measure) {
  ViewLines lines;
  LineBreaker breaker(limits, measure, &lines);
  breaker.Put(text);
  breaker.Finish();
  return lines;
}

double CountCharacters(std::u32string_view line) { return static_cast<double>(line.size()); }

}  // namespace orv
