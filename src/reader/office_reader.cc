/*
 * Reads DOCX and ODT files held in memory into a ForeignDocument. Both readers open the zip
 * through Archive, unpack one XML part at a time into a string, and stream it through
 * ReadParagraphs, which is steered by an XmlNames table so that one loop serves both formats. The
 * text goes through BoundedText, which stops it with a note when the bound is reached. ReadMeta
 * then picks author, title and date from the metadata part. A document without its main part
 * fails, one without metadata does not: its subject then falls back to the first line with text.
 */
#include "reader/office_reader.h"

#include <zip.h>

#include <QString>
#include <QXmlStreamReader>
#include <algorithm>
#include <cctype>
#include <memory>

#include "base/text_codec.h"

namespace orv {

namespace {

// zip_discard closes without writing anything back, and frees the source the archive took over.
struct ZipCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct FileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// A zip archive read in place: the bytes given to Open are not copied, so they must outlive this
// object.
class Archive {
 public:
  Status Open(std::string_view bytes) {
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves the buffer with the caller; libzip will not free it.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (!source) return Status::Corruption("the archive cannot be read");
    zip_.reset(zip_open_from_source(source, ZIP_RDONLY, &error));
    zip_error_fini(&error);
    if (!zip_) {
      // The archive takes over the source only when the open succeeds, so after a failure it has
      // to be freed here.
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
    // The readers pass this on for a document's main part and carry on without an optional one.
    if (index < 0) return Status::NotFound(std::string("the archive has no ") + name);
    std::unique_ptr<zip_file_t, FileCloser> file(
        zip_fopen_index(zip_.get(), static_cast<zip_uint64_t>(index), 0));
    if (!file) return Status::Corruption(std::string("the archive's ") + name + " is damaged");
    char chunk[65536];
    for (;;) {
      zip_int64_t n = zip_fread(file.get(), chunk, sizeof chunk);
      if (n < 0) return Status::Corruption(std::string("the archive's ") + name + " is damaged");
      if (n == 0) return Status::Ok();
      // Counts the bytes really unpacked, not the size the entry declares, and checks before
      // appending, so `out` stays within the bound.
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
  // Elements that stand for a tab, a line break and a run of spaces; the run's length is in the
  // attribute "c". An empty `space` switches that case off, as for DOCX.
  QString tab, line_break, space;
  QStringList skipped;     // local names whose content is no text (tab stops, citations)
  QStringList line_starts; // local names that end the line before them (a note's anchor)
  QString hyphen;          // local name that stands for "-" (a no-break hyphen)
  QString other_namespace; // of `other_skipped`
  QStringList other_skipped;  // (a second branch of alternative content)
};

Status TooDeep(const char* part) {
  return Status::Full(std::string("its ") + part + " nests deeper than " +
                      std::to_string(kXmlMaxDepth) + " elements");
}

// The text as it grows: a line gathered in UTF-16 and moved into the
// UTF-8 text in pieces, each addition checked against the bound first.
class BoundedText {
 public:
  // Both strings are borrowed. `first` receives the first line that is not blank, trimmed, and
  // must be empty at the start for that.
  BoundedText(std::string* text, std::string* first) : text_(text), first_(first) {}

  // False once the bound is reached (the text then ends with the note).
  bool Add(const QString& s) { return Room(static_cast<std::size_t>(s.size())) && Put(s); }
  bool AddRepeated(QChar c, int count) {
    return Room(static_cast<std::size_t>(count)) && Put(QString(count, c));
  }
  void EndLine() {
    Flush();
    if (!first_done_ && !first_->empty()) first_done_ = true;
    if (!cut_) text_->push_back('\n');
  }
  bool cut() const { return cut_; }

 private:
  // Room for the note is kept back, so it can still be added when the text is cut.
  static constexpr std::size_t kBudget = kForeignTextMax - sizeof kTextCutNote;
  // In UTF-16 units: a very long paragraph is moved on piece by piece instead of being gathered
  // whole.
  static constexpr qsizetype kPiece = 1 << 14;

  // A UTF-16 unit takes at most 3 bytes of UTF-8.
  bool Room(std::size_t units) {
    if (cut_) return false;
    // A worst-case estimate that avoids converting on each call: 1000 gathered units count as 3000
    // bytes even if all are ASCII. A surrogate pair is two units and takes 4 bytes, within the 6
    // reckoned. The 1 is for the line end.
    if (text_->size() + 3 * (static_cast<std::size_t>(line_.size()) + units) + 1 <= kBudget)
      return true;
    // The estimate failed, so the gathered line is converted and counted at its real size (those
    // 1000 ASCII units now cost 1000 bytes) before the text is given up as full.
    Flush();
    if (text_->size() + 3 * units + 1 <= kBudget) return true;
    *text_ += kTextCutNote;
    // Makes each later Room call return at once, so the note is added a single time.
    cut_ = true;
    return false;
  }
  bool Put(const QString& s) {
    line_ += s;
    if (line_.size() >= kPiece) Flush();
    return true;
  }
  void Flush() {
    if (line_.isEmpty()) return;
    // Blank pieces are passed over. A line longer than one piece gives just the piece flushed
    // first, not its whole length.
    if (!first_done_ && first_->empty() && !line_.trimmed().isEmpty())
      *first_ = Utf8(line_.trimmed());
    *text_ += Utf8(line_);
    line_.clear();
  }

  std::string* text_;
  std::string* first_;
  QString line_;
  bool first_done_ = false, cut_ = false;
};

// The paragraphs of a document part, one line each.
Status ReadParagraphs(const std::string& xml, const XmlNames& names, const char* part,
                      std::string* text, std::string* first) {
  // fromRawData makes no copy: `xml` must stay unchanged while the reader lives. The callers reuse
  // their string for the next part only after this returns.
  QXmlStreamReader reader(QByteArray::fromRawData(xml.data(), static_cast<qsizetype>(xml.size())));
  BoundedText out(text, first);
  // Text and paragraphs are counted, not flagged, because paragraphs nest (a note or text box
  // inside one). `skip_below` is the depth of the element being skipped, 0 for none.
  int in_text = 0, in_paragraph = 0, depth = 0, skip_below = 0;
  bool open_line = false;
  while (!reader.atEnd() && !out.cut()) {
    QXmlStreamReader::TokenType token = reader.readNext();
    if (skip_below > 0) {
      if (token == QXmlStreamReader::StartElement && ++depth > kXmlMaxDepth) return TooDeep(part);
      // For an element skipped at depth 5, a child goes to 6 and back to 5, which is not below 5;
      // its own end tag gives 4 and ends the skip. Depth is still counted and limited meanwhile.
      if (token == QXmlStreamReader::EndElement && --depth < skip_below) skip_below = 0;
      continue;
    }
    switch (token) {
      case QXmlStreamReader::StartElement:
        if (++depth > kXmlMaxDepth) return TooDeep(part);
        // Tested before the namespace check below, which would pass over this element and let its
        // content be read.
        if (!names.other_namespace.isEmpty() && reader.namespaceUri() == names.other_namespace &&
            names.other_skipped.contains(reader.name())) {
          skip_below = depth;
          break;
        }
        // Other namespaces' elements count for depth alone; their children are still visited.
        if (reader.namespaceUri() != names.namespace_uri) break;
        // In DOCX the stops inside `tabs` are themselves named `tab`, and would each add a tab
        // character if not skipped here.
        if (names.skipped.contains(reader.name())) {
          skip_below = depth;
          break;
        }
        // An ODT paragraph "ab", a note with the paragraph "cd", then "ef" gives three lines: ab,
        // cd, ef. Without open text before the note, no empty line is added.
        if (names.line_starts.contains(reader.name()) && open_line) {
          out.EndLine();
          open_line = false;
        }
        if (!names.hyphen.isEmpty() && reader.name() == names.hyphen)
          open_line = out.Add(QStringLiteral("-"));
        if (names.paragraphs.contains(reader.name())) ++in_paragraph;
        if (reader.name() == names.text) ++in_text;
        if (reader.name() == names.tab) open_line = out.Add(QStringLiteral("\t"));
        if (reader.name() == names.line_break) open_line = out.Add(QStringLiteral("\n"));
        if (!names.space.isEmpty() && reader.name() == names.space) {
          // A missing or unreadable count converts to 0 and becomes one space; a huge one is held
          // to 1000.
          int count = reader.attributes().value(names.namespace_uri, QStringLiteral("c")).toInt();
          open_line = out.AddRepeated(QLatin1Char(' '), std::clamp(count, 1, 1000));
        }
        break;
      case QXmlStreamReader::EndElement:
        --depth;
        if (reader.namespaceUri() != names.namespace_uri) break;
        if (reader.name() == names.text && in_text > 0) --in_text;
        if (names.paragraphs.contains(reader.name()) && in_paragraph > 0) {
          --in_paragraph;
          out.EndLine();
          open_line = false;
        }
        break;
      case QXmlStreamReader::Characters:
        // DOCX needs a text element inside a paragraph; ODT, with `text` empty, takes all
        // characters of a paragraph. White space between paragraphs is dropped either way.
        if (in_paragraph > 0 && (names.text.isEmpty() || in_text > 0))
          open_line = out.Add(reader.text().toString());
        break;
      default:
        break;
    }
  }
  // Input that breaks off inside a paragraph still gets its last line ended.
  if (open_line) out.EndLine();
  if (out.cut()) return Status::Ok();
  // XML that merely stops early keeps the text read so far; other errors fail the read, with
  // `text` already partly filled.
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

// Fills all wanted fields in one pass, whatever their order in the part.
Status ReadMeta(const std::string& xml, const char* part,
                std::initializer_list<MetaField> fields) {
  QXmlStreamReader reader(QByteArray::fromRawData(xml.data(), static_cast<qsizetype>(xml.size())));
  int depth = 0, field_depth = 0;
  std::string* field = nullptr;
  QString value;
  while (!reader.atEnd()) {
    switch (reader.readNext()) {
      case QXmlStreamReader::StartElement:
        if (++depth > kXmlMaxDepth) return TooDeep(part);
        // Inside a wanted element no other is looked for, but the characters of its children are
        // still gathered.
        if (field) break;
        for (const MetaField& f : fields) {
          // An empty value means "not found yet", so a blank element leaves the field open to a
          // later one of the same name.
          if (f.value->empty() && reader.namespaceUri() == QLatin1String(f.namespace_uri) &&
              reader.name() == QLatin1String(f.name)) {
            field = f.value;
            field_depth = depth;
            break;
          }
        }
        break;
      case QXmlStreamReader::EndElement:
        // Compared before `depth` is lowered, since `field_depth` was noted after it was raised; a
        // child's end tag is deeper and does not match.
        if (field && depth == field_depth) {
          *field = Utf8(value.trimmed());
          field = nullptr;
          value.clear();
        }
        --depth;
        break;
      case QXmlStreamReader::Characters:
        // Bounds the memory, not the exact length: with a limit of 10, 9 units held and 10 more
        // give 19.
        if (field && value.size() < static_cast<qsizetype>(kForeignFieldMax))
          value += reader.text().left(static_cast<qsizetype>(kForeignFieldMax));
        break;
      default:
        break;
    }
  }
  // Malformed XML just ends the loop: metadata is optional, and fields completed before the damage
  // are kept.
  return Status::Ok();
}

constexpr char kDc[] = "http://purl.org/dc/elements/1.1/";

}  // namespace

// Reads the first ten bytes and ignores what follows: "2024-03-09T10:00:00Z" gives 2024, 3, 9.
// Text of another shape gives an empty date.
ForeignDate ParseIsoDate(std::string_view text) {
  if (text.size() < 10 || text[4] != '-' || text[7] != '-') return {};
  // A non-digit gives -1, which the range checks below refuse.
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
  // Tab stops (w:tabs) and field codes are no text; of alternative content
  // (a text box drawn two ways) only the first branch is read.
  XmlNames names{QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main"),
                 {QStringLiteral("p")},
                 QStringLiteral("t"),
                 QStringLiteral("tab"),
                 QStringLiteral("br"),
                 {},
                 {QStringLiteral("tabs"), QStringLiteral("instrText"), QStringLiteral("delText")},
                 {},
                 QStringLiteral("noBreakHyphen"),
                 QStringLiteral("http://schemas.openxmlformats.org/markup-compatibility/2006"),
                 {QStringLiteral("Fallback")}};
  std::string first;
  s = ReadParagraphs(xml, names, "word/document.xml", &out->text, &first);
  if (!s.ok()) return s;
  // Footnotes, endnotes and comments follow the body, each paragraph a line.
  for (const char* notes : {"word/footnotes.xml", "word/endnotes.xml", "word/comments.xml"}) {
    // At least one byte must be left: the separating newline may take it, and the subtraction
    // below then gives 0 instead of wrapping around.
    if (out->text.size() >= kForeignTextMax - sizeof kTextCutNote) break;
    // A notes part that is absent or cannot be unpacked is passed over, but one that unpacks to
    // malformed XML fails the document.
    if (!archive.Read(notes, &xml).ok()) continue;
    // Read into a string of its own, so that a part with nothing but empty paragraphs can be
    // dropped without leaving blank lines.
    std::string text, unused;
    s = ReadParagraphs(xml, names, notes, &text, &unused);
    if (!s.ok()) return s;
    if (text.find_first_not_of('\n') == std::string::npos) continue;
    out->text += "\n";
    out->text += CutUtf8(text, kForeignTextMax - sizeof kTextCutNote - out->text.size());
  }
  std::string created;
  if (archive.Read("docProps/core.xml", &xml).ok()) {
    s = ReadMeta(xml, "docProps/core.xml",
                 {{kDc, "creator", &out->from},
                  {kDc, "title", &out->subject},
                  {"http://purl.org/dc/terms/", "created", &created}});
    if (!s.ok()) return s;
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
  // A note's citation is no text; its body's paragraphs follow, each a
  // line, what of its anchoring paragraph precedes it.
  XmlNames names{QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0"),
                 {QStringLiteral("p"), QStringLiteral("h")},
                 {},
                 QStringLiteral("tab"),
                 QStringLiteral("line-break"),
                 QStringLiteral("s"),
                 {QStringLiteral("note-citation")},
                 {QStringLiteral("note")},
                 {},
                 {},
                 {}};
  std::string first;
  s = ReadParagraphs(xml, names, "content.xml", &out->text, &first);
  if (!s.ok()) return s;
  std::string initial, creator, created;
  if (archive.Read("meta.xml", &xml).ok()) {
    constexpr char kMeta[] = "urn:oasis:names:tc:opendocument:xmlns:meta:1.0";
    s = ReadMeta(xml, "meta.xml",
                 {{kMeta, "initial-creator", &initial},
                  {kDc, "creator", &creator},
                  {kDc, "title", &out->subject},
                  {kMeta, "creation-date", &created}});
    if (!s.ok()) return s;
  }
  // Whoever first wrote the document is preferred to the `creator` entry; both are gathered first
  // because either may come earlier in the part.
  out->from = initial.empty() ? creator : initial;
  out->date = ParseIsoDate(created);
  if (out->subject.empty()) out->subject = first;
  return Status::Ok();
}

}  // namespace orv
