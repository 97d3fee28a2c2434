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

}  // namespace orv::test
