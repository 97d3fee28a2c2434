#include "reader/office_reader.h"

#include <zip.h>

#include <QString>
#include <QXmlStreamReader>
#include <algorithm>
#include <cctype>
#include <memory>

namespace orv {

namespace {

struct ZipCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct FileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

class Archive {
 public:
  Status Open(std::string_view bytes) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (!source) return Status::Corruption("the archive cannot be read");
    zip_.reset(zip_open_from_source(source, ZIP_RDONLY, &error));
    zip_error_fini(&error);
    if (!zip_) {
      zip_source_free(source);
      return Status::Corruption("the archive is damaged");
    }
    if (zip_get_num_entries(zip_.get(), 0) > static_cast<zip_int64_t>(kZipMaxEntries))
      return Status::Full("the archive holds more than " + std::to_string(kZipMaxEntries) +
                          " entries");
    return Status::Ok();
  }

  // The entry's uncompressed bytes, read in chunks up to the bound; an
  // entry that is missing gives NotFound.
  Status Read(const char* name, std::string* out) {
    out->clear();
    zip_int64_t index = zip_name_locate(zip_.get(), name, 0);
    if (index < 0) return Status::NotFound(std::string("the archive has no ") + name);
    std::unique_ptr<zip_file_t, FileCloser> file(
        zip_fopen_index(zip_.get(), static_cast<zip_uint64_t>(index), 0));
    if (!file) return Status::Corruption(std::string("the archive's ") + name + " is damaged");
    char chunk[65536];
    for (;;) {
      zip_int64_t n = zip_fread(file.get(), chunk, sizeof chunk);
      if (n < 0) return Status::Corruption(std::string("the archive's ") + name + " is damaged");
      if (n == 0) return Status::Ok();
      if (out->size() + static_cast<std::size_t>(n) > kZipMaxEntryBytes)
        return Status::Full(std::string("the archive's ") + name + " expands past " +
                            std::to_string(kZipMaxEntryBytes >> 20) + " MB");
      out->append(chunk, static_cast<std::size_t>(n));
    }
  }

 private:
  std::unique_ptr<zip_t, ZipCloser> zip_;
};

std::string Utf8(const QString& s) {
  QByteArray b = s.toUtf8();
  return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

// What one XML part contributes: paragraphs, or named metadata.
struct XmlNames {
  QString namespace_uri;   // of the paragraph and text elements
  QStringList paragraphs;  // local names that end a line
  QString text;            // local name whose characters are the text ("t" in DOCX); empty: all
  QString tab, line_break, space;
};

// The paragraphs of a document part, one line each.
Status ReadParagraphs(const std::string& xml, const XmlNames& names, std::string* text,
                      std::string* first) {
  QXmlStreamReader reader(QByteArray::fromRawData(xml.data(), static_cast<qsizetype>(xml.size())));
  QString line;
  int in_text = 0, in_paragraph = 0;
  auto end_line = [&] {
    if (first->empty() && !line.trimmed().isEmpty()) *first = Utf8(line.trimmed());
    *text += Utf8(line);
    text->push_back('\n');
    line.clear();
  };
  while (!reader.atEnd()) {
    switch (reader.readNext()) {
      case QXmlStreamReader::StartElement:
        if (reader.namespaceUri() != names.namespace_uri) break;
        if (names.paragraphs.contains(reader.name())) ++in_paragraph;
        if (reader.name() == names.text) ++in_text;
        if (reader.name() == names.tab) line += '\t';
        if (reader.name() == names.line_break) line += '\n';
        if (!names.space.isEmpty() && reader.name() == names.space) {
          int count = reader.attributes().value(names.namespace_uri, QStringLiteral("c")).toInt();
          line += QString(std::clamp(count, 1, 1000), ' ');
        }
        break;
      case QXmlStreamReader::EndElement:
        if (reader.namespaceUri() != names.namespace_uri) break;
        if (reader.name() == names.text && in_text > 0) --in_text;
        if (names.paragraphs.contains(reader.name()) && in_paragraph > 0) {
          --in_paragraph;
          end_line();
        }
        break;
      case QXmlStreamReader::Characters:
        if (in_paragraph > 0 && (names.text.isEmpty() || in_text > 0)) line += reader.text();
        break;
      default:
        break;
    }
    if (text->size() > kForeignTextMax) break;
  }
  if (!line.isEmpty()) end_line();
  if (reader.hasError() && reader.error() != QXmlStreamReader::PrematureEndOfDocumentError)
    return Status::Corruption("its text is not well-formed XML");
  return Status::Ok();
}

// The text of the first element of each wanted (namespace, local name).
struct MetaField {
  const char* namespace_uri;
  const char* name;
  std::string* value;
};

void ReadMeta(const std::string& xml, std::initializer_list<MetaField> fields) {
  QXmlStreamReader reader(QByteArray::fromRawData(xml.data(), static_cast<qsizetype>(xml.size())));
  while (!reader.atEnd()) {
    if (reader.readNext() != QXmlStreamReader::StartElement) continue;
    for (const MetaField& f : fields) {
      if (f.value->empty() && reader.namespaceUri() == QLatin1String(f.namespace_uri) &&
          reader.name() == QLatin1String(f.name)) {
        *f.value = Utf8(reader.readElementText(QXmlStreamReader::IncludeChildElements).trimmed());
        break;
      }
    }
  }
}

constexpr char kDc[] = "http://purl.org/dc/elements/1.1/";

}  // namespace

ForeignDate ParseIsoDate(std::string_view text) {
  if (text.size() < 10 || text[4] != '-' || text[7] != '-') return {};
  auto number = [&](std::size_t at, std::size_t len) {
    int v = 0;
    for (std::size_t i = at; i < at + len; ++i) {
      if (!std::isdigit(static_cast<unsigned char>(text[i]))) return -1;
      v = v * 10 + (text[i] - '0');
    }
    return v;
  };
  int year = number(0, 4), month = number(5, 2), day = number(8, 2);
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > 31) return {};
  return {year, month, day};
}

Status ReadDocx(std::string_view bytes, int /*depth*/, ForeignDocument* out) {
  Archive archive;
  std::string xml;
  Status s = archive.Open(bytes);
  if (s.ok()) s = archive.Read("word/document.xml", &xml);
  if (!s.ok()) return s;
  out->kind = Kind::kDocx;
  XmlNames names{QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main"),
                 {QStringLiteral("p")},
                 QStringLiteral("t"),
                 QStringLiteral("tab"),
                 QStringLiteral("br"),
                 {}};
  std::string first;
  s = ReadParagraphs(xml, names, &out->text, &first);
  if (!s.ok()) return s;
  std::string created;
  if (archive.Read("docProps/core.xml", &xml).ok()) {
    ReadMeta(xml, {{kDc, "creator", &out->from},
                   {kDc, "title", &out->subject},
                   {"http://purl.org/dc/terms/", "created", &created}});
  }
  out->date = ParseIsoDate(created);
  if (out->subject.empty()) out->subject = first;
  return Status::Ok();
}

Status ReadOdt(std::string_view bytes, int /*depth*/, ForeignDocument* out) {
  Archive archive;
  std::string xml;
  Status s = archive.Open(bytes);
  if (s.ok()) s = archive.Read("content.xml", &xml);
  if (!s.ok()) return s;
  out->kind = Kind::kOdt;
  XmlNames names{QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0"),
                 {QStringLiteral("p"), QStringLiteral("h")},
                 {},
                 QStringLiteral("tab"),
                 QStringLiteral("line-break"),
                 QStringLiteral("s")};
  std::string first;
  s = ReadParagraphs(xml, names, &out->text, &first);
  if (!s.ok()) return s;
  std::string initial, creator, created;
  if (archive.Read("meta.xml", &xml).ok()) {
    constexpr char kMeta[] = "urn:oasis:names:tc:opendocument:xmlns:meta:1.0";
    ReadMeta(xml, {{kMeta, "initial-creator", &initial},
                   {kDc, "creator", &creator},
                   {kDc, "title", &out->subject},
                   {kMeta, "creation-date", &created}});
  }
  out->from = initial.empty() ? creator : initial;
  out->date = ParseIsoDate(created);
  if (out->subject.empty()) out->subject = first;
  return Status::Ok();
}

}  // namespace orv
