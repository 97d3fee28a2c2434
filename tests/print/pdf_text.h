// Reading a printed PDF back: pdftotext -layout, page by page.
#pragma once

#include <QProcess>
#include <QString>
#include <sstream>
#include <string>
#include <vector>

namespace orv::test {

// The words of `text` joined by single blanks: pdftotext places the words
// of a line by their position, not by the blanks that were printed.
inline std::string Squeezed(const std::string& text) {
  std::istringstream in(text);
  std::string word, out;
  while (in >> word) out += (out.empty() ? "" : " ") + word;
  return out;
}

// The PDF's pages, each the list of its non-empty lines, squeezed.
inline std::vector<std::vector<std::string>> PdfPages(const std::string& path) {
  QProcess p;
  p.start("pdftotext", {"-layout", QString::fromStdString(path), "-"});
  p.waitForFinished();
  std::istringstream pages_in(p.readAllStandardOutput().toStdString());
  std::vector<std::vector<std::string>> pages;
  for (std::string page; std::getline(pages_in, page, '\f');) {
    std::vector<std::string> lines;
    std::istringstream lines_in(page);
    for (std::string line; std::getline(lines_in, line);)
      if (!Squeezed(line).empty()) lines.push_back(Squeezed(line));
    if (!lines.empty()) pages.push_back(lines);
  }
  return pages;
}

// A word of a PDF page as pdftotext -bbox places it, in points from the
// page's top left corner, with the page's size.
struct PdfWord {
  int page = 0;  // from 1
  double page_width = 0, page_height = 0;
  double x_min = 0, y_min = 0, x_max = 0, y_max = 0;
  std::string text;
};

// The number after `name="` in `tag`.
inline double Attribute(const std::string& tag, const std::string& name) {
  std::size_t at = tag.find(" " + name + "=\"");
  return at == std::string::npos ? -1 : std::stod(tag.substr(at + name.size() + 3));
}

inline std::vector<PdfWord> PdfWords(const std::string& path) {
  QProcess p;
  p.start("pdftotext", {"-bbox", QString::fromStdString(path), "-"});
  p.waitForFinished();
  const std::string html = p.readAllStandardOutput().toStdString();
  std::vector<PdfWord> words;
  PdfWord page;
  for (std::size_t at = html.find('<'); at != std::string::npos; at = html.find('<', at + 1)) {
    const std::size_t end = html.find('>', at);
    const std::string tag = html.substr(at, end - at);
    if (tag.rfind("<page ", 0) == 0) {
      ++page.page;
      page.page_width = Attribute(tag, "width");
      page.page_height = Attribute(tag, "height");
    } else if (tag.rfind("<word ", 0) == 0) {
      PdfWord w = page;
      w.x_min = Attribute(tag, "xMin");
      w.y_min = Attribute(tag, "yMin");
      w.x_max = Attribute(tag, "xMax");
      w.y_max = Attribute(tag, "yMax");
      w.text = html.substr(end + 1, html.find('<', end) - end - 1);
      words.push_back(w);
    }
  }
  return words;
}

}  // namespace orv::test
