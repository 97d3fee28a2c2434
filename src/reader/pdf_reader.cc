/*
 * Extracts the sender, subject, date and text of a PDF through poppler. XMP metadata is preferred
 * for the fields, with the information dictionary as the fallback. Page texts are gathered both
 * joined and separately, so that once pages without text have been recognised the whole can be put
 * together again in page order. The subject is settled last because it may have to come from that
 * text.
 */
#include "reader/pdf_reader.h"
#include "reader/pdf_pages.h"

#include "reader/office_reader.h"

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-page.h>

#include <QString>
#include <QXmlStreamReader>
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

// Installed as poppler's error callback, so that its messages about a document are dropped instead
// of printed.
void Quiet(const std::string&, void*) {}

// A field of the document information dictionary. poppler hands bytes of
// PDFDocEncoding back one to one as U+0000..U+00FF; those that differ from
// Latin-1 (0x18..0x1F, 0x80..0xA0) are mapped by the encoding's table.
std::string InfoField(const poppler::document& doc, const char* key) {
  static constexpr char16_t kHigh[] = {
      0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039, 0x203A, 0x2212,
      0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141,
      0x0152, 0x0160, 0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E, 0xFFFD, 0x20AC};
  static constexpr char16_t kLow[] = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
  poppler::ustring value = doc.info_key(key);
  QString text;
  for (auto unit : value) {
    char16_t c = static_cast<char16_t>(unit);
    // The table starts at 0x80, so 0xA0 gives index 32, its last entry, the euro sign U+20AC.
    if (c >= 0x80 && c <= 0xA0) c = kHigh[c - 0x80];
    else if (c >= 0x18 && c <= 0x1F) c = kLow[c - 0x18];
    text += QChar(c);
  }
  QByteArray utf8 = text.toUtf8();
  return std::string(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

// dc:title, dc:creator (their first entries) and xmp:CreateDate of the
// XMP metadata, as elements or attributes; empty where it has none.
struct Xmp {
  std::string title, creator, created;
};

// Walks the XML once with `field` pointing at the string being filled, or null between fields.
// Malformed XML or nesting deeper than 256 ends the walk, and what was found until then is
// returned.
Xmp ReadXmp(const poppler::document& doc) {
  Xmp xmp;
  poppler::byte_array utf8 = doc.metadata().to_utf8();
  if (utf8.empty()) return xmp;
  QXmlStreamReader reader(QByteArray(utf8.data(), static_cast<qsizetype>(utf8.size())));
  const QString dc = QStringLiteral("http://purl.org/dc/elements/1.1/");
  const QString xap = QStringLiteral("http://ns.adobe.com/xap/1.0/");
  std::string* field = nullptr;
  int depth = 0;
  QString value;
  while (!reader.atEnd() && depth <= 256) {
    switch (reader.readNext()) {
      case QXmlStreamReader::StartElement: {
        ++depth;
        QStringView ns = reader.namespaceUri(), name = reader.name();
        if (QStringView created = reader.attributes().value(xap, QStringLiteral("CreateDate"));
            !created.isEmpty() && xmp.created.empty())
          xmp.created = created.toString().toStdString();
        // Inside a field, nested elements such as rdf:Alt and rdf:li neither switch the field nor
        // clear the text collected so far.
        if (field) break;
        if (ns == dc && name == QLatin1String("title") && xmp.title.empty()) field = &xmp.title;
        if (ns == dc && name == QLatin1String("creator") && xmp.creator.empty()) field = &xmp.creator;
        if (ns == xap && name == QLatin1String("CreateDate") && xmp.created.empty())
          field = &xmp.created;
        value.clear();
        break;
      }
      case QXmlStreamReader::EndElement:
        --depth;
        // The first entry (rdf:li) of a list, or the element's own text.
        if (field && !value.trimmed().isEmpty()) {
          QByteArray b = value.trimmed().toUtf8();
          *field = std::string(b.constData(), static_cast<std::size_t>(b.size()));
          // Closing the field at the first entry with text makes later entries be ignored. For a
          // title holding rdf:li "Report" and then rdf:li "Bericht", the first closing tag stores
          // "Report".
          field = nullptr;
        } else if (field && (reader.name() == QLatin1String("title") ||
                             reader.name() == QLatin1String("creator") ||
                             reader.name() == QLatin1String("CreateDate"))) {
          // The field's own element ended without any text, so it must be let go, or text from
          // later elements would end up in it.
          field = nullptr;
        }
        break;
      case QXmlStreamReader::Characters:
        // The length is tested before appending, so this stops further growth but does not cut the
        // piece that crosses 4096.
        if (field && value.size() < 4096) value += reader.text();
        break;
      default:
        break;
    }
  }
  return xmp;
}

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
  // Gives the fallback when the text ends before the part does, and -1 when the part holds
  // something other than digits, which the range check below rejects. "D:202401" therefore becomes
  // 2024-01-01, while "D:2024xx" gives no date.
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
  // poppler takes the length as an int, so a larger size could not be passed on unchanged.
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return Status::Full("the PDF is too large");
  std::unique_ptr<poppler::document> doc(
      poppler::document::load_from_raw_data(bytes.data(), static_cast<int>(bytes.size())));
  if (!doc) return Status::Corruption("the PDF is damaged");
  // No password is passed when loading, so a document that needs one to open stays locked and is
  // refused before its fields are read.
  if (doc->is_locked()) return Status::InvalidArgument("the PDF is protected by a password");
  out->kind = Kind::kPdf;
  // The XMP metadata where it has a field, else the information dictionary.
  Xmp xmp = ReadXmp(*doc);
  out->from = !xmp.creator.empty() ? xmp.creator : InfoField(*doc, "Author");
  out->subject = !xmp.title.empty() ? xmp.title : InfoField(*doc, "Title");
  out->date = ParseIsoDate(xmp.created);
  if (!out->date.known()) out->date = ParsePdfDate(InfoField(*doc, "CreationDate"));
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
    // Stops once the limit is passed, so the remaining pages of a long document are not extracted.
    // The text is left over the limit on purpose: Tidy in parse_document.cc then cuts it and adds
    // the note.
    if (out->text.size() > kForeignTextMax) break;
  }
  if (RecognisePagesWithoutText(*doc, &page_texts)) {
    // Recognised pages can lie between pages with text, so the joined text is rebuilt from the
    // start to keep their order.
    out->text.clear();
    for (const std::string& text : page_texts) {
      out->text += text;
      if (!out->text.empty() && out->text.back() != '\n') out->text.push_back('\n');
    }
    out->recognised = true;
  }
  // Runs after recognition, so a scan without a title can take its subject from the recognised
  // text.
  if (out->subject.empty()) out->subject = FirstLine(out->text);
  return Status::Ok();
}

}  // namespace orv
