// Documents of today's kinds made by the tests themselves: PDFs written
// with Qt's PDF writer, DOCX and ODT archives written with libzip, and a
// few mails.
#pragma once

#include <zip.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <string>
#include <utility>
#include <vector>

namespace orv::test {

// A PDF with the given title, author and one page per text (each a list
// of lines). Qt's writer records no author, only a creator: its key is
// renamed in place ("/Creator" to "/Author " keeps every offset).
inline std::string MakePdf(const std::string& title, const std::string& author,
                           const std::vector<std::vector<std::string>>& pages) {
  static int argc = 1;
  static char name[] = "reader_test";
  static char* argv[] = {name, nullptr};
  if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter writer(&buffer);
  writer.setTitle(QString::fromStdString(title));
  writer.setCreator(QString::fromStdString(author));
  writer.setPageSize(QPageSize(QPageSize::A4));
  QPainter painter(&writer);
  painter.setFont(QFont("DejaVu Sans", 12));
  for (std::size_t p = 0; p < pages.size(); ++p) {
    if (p > 0) writer.newPage();
    int y = 400;
    for (const std::string& line : pages[p]) {
      painter.drawText(400, y, QString::fromStdString(line));
      y += 400;
    }
  }
  painter.end();
  QByteArray b = buffer.data();
  std::string pdf(b.constData(), static_cast<std::size_t>(b.size()));
  if (std::size_t at = pdf.find("/Creator"); at != std::string::npos)
    pdf.replace(at, 8, "/Author ");
  return pdf;
}

// A PDF written as text: the given objects (their bodies, numbered from 1;
// object 1 the catalog) with a cross-reference table at the right offsets.
inline std::string MakePdfOfObjects(const std::vector<std::string>& objects,
                                    const std::string& trailer_extra = "") {
  std::string pdf = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  std::size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t at : offsets) {
    std::string n = std::to_string(at);
    pdf += std::string(10 - n.size(), '0') + n + " 00000 n \n";
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R " +
         trailer_extra + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

// One page of text in a CID font that is not embedded, addressed through
// the predefined CMap UniJIS-UCS2-H: `ucs2_hex` is the text's UTF-16 code
// units in hex. Its text comes out only where poppler finds its CMaps.
inline std::string MakeCidFontPdf(const std::string& ucs2_hex) {
  std::string content = "BT /F1 24 Tf 72 700 Td <" + ucs2_hex + "> Tj ET";
  return MakePdfOfObjects({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> "
      ">> /Contents 5 0 R >>",
      "<< /Type /Font /Subtype /Type0 /BaseFont /HeiseiMin-W3 /Encoding /UniJIS-UCS2-H "
      "/DescendantFonts [6 0 R] >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
          "\nendstream",
      "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /HeiseiMin-W3 /CIDSystemInfo << "
      "/Registry (Adobe) /Ordering (Japan1) /Supplement 2 >> /FontDescriptor 7 0 R /DW 1000 >>",
      "<< /Type /FontDescriptor /FontName /HeiseiMin-W3 /Flags 6 /FontBBox [0 -141 1000 859] "
      "/ItalicAngle 0 /Ascent 859 /Descent -141 /CapHeight 709 /StemV 69 >>",
  });
}

// A zip archive of (name, content) entries in this order; the first one is
// stored uncompressed when `store_first`, the others deflated.
inline std::string MakeZip(const std::vector<std::pair<std::string, std::string>>& entries,
                           bool store_first) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_source_keep(out);
  zip_t* z = zip_open_from_source(out, ZIP_TRUNCATE, &error);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string& data = entries[i].second;
    zip_source_t* s = zip_source_buffer(z, data.data(), data.size(), 0);
    zip_int64_t index = zip_file_add(z, entries[i].first.c_str(), s, ZIP_FL_OVERWRITE);
    zip_set_file_compression(z, static_cast<zip_uint64_t>(index),
                             i == 0 && store_first ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
  }
  zip_close(z);
  std::string bytes;
  zip_source_open(out);
  char chunk[65536];
  for (zip_int64_t n; (n = zip_source_read(out, chunk, sizeof chunk)) > 0;)
    bytes.append(chunk, static_cast<std::size_t>(n));
  zip_source_close(out);
  zip_source_free(out);
  zip_error_fini(&error);
  return bytes;
}

inline std::string MakeDocx(const std::vector<std::string>& paragraphs, const std::string& title,
                            const std::string& creator, const std::string& created) {
  std::string body =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document "
      "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>";
  for (const std::string& p : paragraphs)
    body += "<w:p><w:r><w:t xml:space=\"preserve\">" + p + "</w:t></w:r></w:p>";
  body += "</w:body></w:document>";
  std::string core =
      "<?xml version=\"1.0\"?><cp:coreProperties "
      "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\">"
      "<dc:title>" +
      title + "</dc:title><dc:creator>" + creator + "</dc:creator><dcterms:created>" + created +
      "</dcterms:created></cp:coreProperties>";
  return MakeZip({{"[Content_Types].xml", "<Types/>"},
                  {"word/document.xml", body},
                  {"docProps/core.xml", core}},
                 false);
}

inline std::string MakeOdt(const std::string& content_body, const std::string& meta_body) {
  std::string content =
      "<?xml version=\"1.0\"?><office:document-content "
      "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
      "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:text>" +
      content_body + "</office:text></office:body></office:document-content>";
  std::string meta =
      "<?xml version=\"1.0\"?><office:document-meta "
      "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
      "xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\" "
      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><office:meta>" +
      meta_body + "</office:meta></office:document-meta>";
  return MakeZip({{"mimetype", "application/vnd.oasis.opendocument.text"},
                  {"content.xml", content},
                  {"meta.xml", meta}},
                 true);
}

// A plain mail with the given extra headers and body (LF line ends).
inline std::string MakeMail(const std::string& headers, const std::string& body) {
  return "Date: Mon, 15 Jan 2024 10:00:00 +0100\nMessage-ID: <1@example.org>\n" + headers + "\n" +
         body;
}

}  // namespace orv::test
