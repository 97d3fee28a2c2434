#include "reader/pdf_reader.h"
#include "reader/pdf_pages.h"

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-page.h>

#include <cctype>
#include <climits>
#include <memory>
#include <vector>

namespace orv {

namespace {

std::string Utf8(const poppler::ustring& s) {
  poppler::byte_array bytes = s.to_utf8();
  return std::string(bytes.begin(), bytes.end());
}

void Quiet(const std::string&, void*) {}

std::string FirstLine(const std::string& text) {
  std::size_t b = text.find_first_not_of(" \t\r\n\f");
  if (b == std::string::npos) return {};
  std::size_t e = text.find_first_of("\r\n\f", b);
  std::string line = text.substr(b, e == std::string::npos ? std::string::npos : e - b);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
  return line;
}

}  // namespace

ForeignDate ParsePdfDate(std::string_view text) {
  if (text.substr(0, 2) == "D:") text.remove_prefix(2);
  if (text.size() < 4) return {};
  auto number = [&](std::size_t at, std::size_t len, int fallback) {
    if (text.size() < at + len) return fallback;
    int v = 0;
    for (std::size_t i = at; i < at + len; ++i) {
      if (!std::isdigit(static_cast<unsigned char>(text[i]))) return -1;
      v = v * 10 + (text[i] - '0');
    }
    return v;
  };
  int year = number(0, 4, -1), month = number(4, 2, 1), day = number(6, 2, 1);
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > 31) return {};
  return {year, month, day};
}

Status ReadPdf(std::string_view bytes, int /*depth*/, ForeignDocument* out) {
  poppler::set_debug_error_function(Quiet, nullptr);
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return Status::Full("the PDF is too large");
  std::unique_ptr<poppler::document> doc(
      poppler::document::load_from_raw_data(bytes.data(), static_cast<int>(bytes.size())));
  if (!doc) return Status::Corruption("the PDF is damaged");
  if (doc->is_locked()) return Status::InvalidArgument("the PDF is protected by a password");
  out->kind = Kind::kPdf;
  out->from = Utf8(doc->info_key("Author"));
  out->subject = Utf8(doc->info_key("Title"));
  out->date = ParsePdfDate(Utf8(doc->info_key("CreationDate")));
  int pages = doc->pages();
  std::vector<std::string> page_texts;  // pages without text recognised (pdf_pages.h)
  for (int i = 0; i < pages; ++i) {
    std::unique_ptr<poppler::page> page(doc->create_page(i));
    if (!page) continue;
    std::string text =
        Utf8(page->text(poppler::rectf(), poppler::page::non_raw_non_physical_layout));
    page_texts.push_back(text);
    out->text += text;
    if (!out->text.empty() && out->text.back() != '\n') out->text.push_back('\n');
    if (out->text.size() > kForeignTextMax) break;
  }
  if (RecognisePagesWithoutText(*doc, &page_texts)) {
    out->text.clear();
    for (const std::string& text : page_texts) {
      out->text += text;
      if (!out->text.empty() && out->text.back() != '\n') out->text.push_back('\n');
    }
    out->recognised = true;
  }
  if (out->subject.empty()) out->subject = FirstLine(out->text);
  return Status::Ok();
}

}  // namespace orv
