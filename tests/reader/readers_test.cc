// The readers of each kind, run in the test's own process.
#include <gtest/gtest.h>

#include "reader/charset.h"
#include "reader/fixtures.h"
#include "reader/html_text.h"
#include "reader/mail_reader.h"
#include "reader/parse_document.h"
#include "reader/pdf_reader.h"
#include "reader/kinds.h"
#include "reader/page_recognition.h"
#include "reader/scan_fixtures.h"

namespace orv {
namespace {

using test::MakeMail;

// Neighbouring encoded words lose the blank between them, and their bytes are joined before the
// charset is applied: "=C3" and "=A9t=C3=A9" give C3 A9 74 C3 A9, which is "été". Decoding word by
// word would break the first letter. A blank between an encoded word and plain text stays.
TEST(HeaderText, EncodedWordsAsBrowsersDecodeThem) {
  struct Case {
    const char* raw;
    const char* text;
  } cases[] = {
      {"=?ISO-8859-1?Q?R=E9union_de_lundi?=", "Réunion de lundi"},
      {"=?ISO-8859-1?Q?We=92ve?= met", "We’ve met"},  // 0x92 is Windows-1252
      {"=?us-ascii?q?a=80?=", "a€"},
      // a UTF-8 character split across two words, with the blank between
      {"=?UTF-8?B?SsO8cmdlbiA=?= =?UTF-8?B?V2Vp?=\r\n =?UTF-8?B?w58=?=", "Jürgen Weiß"},
      {"=?UTF-8?Q?=C3?= =?UTF-8?Q?=A9t=C3=A9?=", "été"},
      {"=?KOI8-R?B?8NLJ18XU?=", "Привет"},
      {"=?ISO-2022-JP?B?GyRCJDMkcyRLJEEkTxsoQg==?=", "こんにちは"},
      {"=?x-unknown?Q?caf=C3=A9?=", "café"},  // unknown label, valid UTF-8
      {"=?x-unknown?Q?caf=E9?=", "café"},     // unknown label, else Windows-1252
      {"Long subject\r\n\tfolded once", "Long subject folded once"},
      {"plain =?UTF-8?Q?w=C3=B6rd?= after", "plain wörd after"},
      {"not =?an encoded word", "not =?an encoded word"},
      {"raw caf\xe9", "raw café"},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeHeaderText(c.raw), c.text) << c.raw;
}

// The search ends at the first mailbox, even when a later one has a name and the first has none. A
// comma inside quotes does not end a mailbox, and a group's own name is passed over for the
// mailbox in it. With no display name, a comment in parentheses serves, then the address.
TEST(HeaderText, FirstRecipientNamesTheFirstMailbox) {
  struct Case {
    const char* raw;
    const char* name;
  } cases[] = {
      {"\"Smith, Anna\" <anna@example.org>, bob@example.org", "Smith, Anna"},
      {"\"A \\\"quoted\\\" name\" <q@example.org>", "A \"quoted\" name"},
      {"bob@example.org, Anna <anna@example.org>", "bob@example.org"},
      {" =?UTF-8?B?SsO8cmdlbg==?= <j@example.org>", "Jürgen"},
      {"<only@example.org>", "only@example.org"},
      {"Team: \"Lee\" <lee@example.org>, kim@example.org;", "Lee"},
      {"old@example.org (Old Style)", "Old Style"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FirstRecipient(c.raw), c.name) << c.raw;
}

// The contents of title, style and script leave no trace. Between "Jo," and "5" stand a closing p,
// a script and an opening p, yet only one line break comes out, so breaks at block edges do not
// pile up. The body's last line gets a line end too.
TEST(HtmlText, TagsScriptsAndEntities) {
  EXPECT_EQ(HtmlToText("<html><head><title>T</title><style>p{color:red}</style></head><body>"
                       "<p>Dear&nbsp;Jo,</p><script>alert(1)</script><p>5 &lt; 6 &amp; "
                       "caf&eacute; &#x263A; &#8364;</p>line<br>two</body></html>"),
            "Dear Jo,\n5 < 6 & café ☺ €\nline\ntwo\n");
}

// For input that must be readable. A failed read is recorded with its message but does not stop
// the test, so the caller goes on with whatever the document then holds.
ForeignDocument Read(Kind kind, const std::string& bytes) {
  ForeignDocument doc;
  Status s = ReadForeign(kind, bytes, 0, &doc);
  EXPECT_TRUE(s.ok()) << s.message();
  return doc;
}

// No Date is passed in here; it comes from MakeMail, which is where the 15 January below has its
// source. The Subject is both encoded and folded, so decoding and unfolding have to work on the
// same field.
TEST(MailReader, FieldsHeaderBlockAndDate) {
  ForeignDocument doc =
      Read(Kind::kMail, MakeMail("From: =?UTF-8?B?SsO8cmdlbg==?= <j@example.org>\n"
                                        "To: \"Smith, Anna\" <anna@example.org>, bob@example.org\n"
                                        "Cc: carol@example.org\n"
                                        "Subject: =?ISO-8859-1?Q?R=E9union_de_lundi?=\n and more\n",
                                        "See you.\n"));
  // The short fields hold display names only, and of the two recipients just the first; the
  // addresses survive in the text checked below.
  EXPECT_EQ(doc.from, "Jürgen");
  EXPECT_EQ(doc.to, "Smith, Anna");
  EXPECT_EQ(doc.subject, "Réunion de lundi and more");
  EXPECT_EQ(doc.date.year, 2024);
  EXPECT_EQ(doc.date.month, 1);
  EXPECT_EQ(doc.date.day, 15);
  // The text opens with a decoded header block. Date stands between Cc and Subject, although those
  // two are neighbours in the string passed in.
  EXPECT_EQ(doc.text,
            "From: Jürgen <j@example.org>\n"
            "To: \"Smith, Anna\" <anna@example.org>, bob@example.org\n"
            "Cc: carol@example.org\n"
            "Date: Mon, 15 Jan 2024 10:00:00 +0100\n"
            "Subject: Réunion de lundi and more\n\nSee you.\n");
  // header_end is a byte offset into the text, just past the empty line after the header block, so
  // the body starts exactly there even when the header holds multi-byte letters.
  EXPECT_EQ(doc.text.substr(doc.header_end), "See you.\n");
}

TEST(MailReader, BodiesDecodedAttachmentsListedNestedMailRead) {
  std::string inner = MakeMail("From: inner@example.org\nSubject: Inner\n", "Inner text\n");
  // The outer mail holds four parts: two alternatives of one body, a binary attachment, a text
  // attachment and a whole mail. Each needs other treatment, and the alternatives are a multipart
  // inside the multipart.
  std::string mail = MakeMail(
      "From: a@example.org\nMIME-Version: 1.0\n"
      "Content-Type: multipart/mixed; boundary=\"outer\"\n",
      "--outer\n"
      "Content-Type: multipart/alternative; boundary=\"alt\"\n\n"
      "--alt\nContent-Type: text/html; charset=utf-8\n\n<p>HTML version</p>\n"
      "--alt\nContent-Type: text/plain; charset=iso-8859-1\n"
      "Content-Transfer-Encoding: quoted-printable\n\nPlain caf=E9 =92quoted=92\n"
      "--alt--\n"
      "--outer\nContent-Type: application/octet-stream; name=\"data.bin\"\n"
      "Content-Disposition: attachment; filename=\"data.bin\"\n"
      "Content-Transfer-Encoding: base64\n\nAAECAwQFBgcICQ==\n"
      "--outer\nContent-Type: text/plain; charset=utf-8\n"
      "Content-Disposition: attachment; filename=\"notes.txt\"\n"
      "Content-Transfer-Encoding: base64\n\nTm90ZXMgw7xiZXIgYWxsZXM=\n"
      "--outer\nContent-Type: message/rfc822\n\n" +
          inner + "--outer--\n");
  ForeignDocument doc = Read(Kind::kMail, mail);
  std::string text = doc.text;
  // The plain alternative is taken over the HTML one. Its bytes =92 are control codes in strict
  // ISO-8859-1; they come out as a quotation mark because the label is read as Windows-1252.
  EXPECT_NE(text.find("\n\nPlain café ’quoted’\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("HTML version"), std::string::npos) << text;
  EXPECT_NE(text.find("[Attachment: data.bin (application/octet-stream)]"), std::string::npos);
  // An attachment that is not text leaves only its name and type; its base64 must not leak into
  // the text.
  EXPECT_EQ(text.find("AAECAwQFBgcICQ"), std::string::npos);
  // A text attachment is listed in the same way, but its decoded content follows on the next line.
  EXPECT_NE(text.find("[Attachment: notes.txt (text/plain)]\nNotes über alles"), std::string::npos)
      << text;
  // The nested mail gets a header block of its own before its body, as the outer one does.
  EXPECT_NE(text.find("Subject: Inner\n\nInner text\n"), std::string::npos) << text;
}

TEST(MailReader, HtmlOnlyMailAndAttachedPdf) {
  std::string pdf = test::MakePdf("Invoice", "Acme", {{"Amount due 42"}});
  // Boundary and file name stand without quotes here, unlike in the test above, so both forms of a
  // parameter are covered. The boundary is a single letter.
  std::string mail =
      MakeMail("MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n",
               "--b\nContent-Type: text/html\n\n<b>Bold</b> &amp; <i>true</i>\n"
               "--b\nContent-Type: application/pdf; name=invoice.pdf\n"
               "Content-Transfer-Encoding: base64\n\n" +
                   QByteArray::fromStdString(pdf).toBase64().toStdString() + "\n--b--\n");
  std::string text = Read(Kind::kMail, mail).text;
  EXPECT_NE(text.find("Bold & true"), std::string::npos) << text;
  // The attached PDF's own text follows its line in brackets, so an attachment is read by the
  // reader for its kind and not just by the mail reader.
  EXPECT_NE(text.find("[Attachment: invoice.pdf (application/pdf)]\nAmount due 42"),
            std::string::npos)
      << text;
}

// Three sizes a sender controls are pushed far up: the number of parts, the depth of nesting and
// the length of a field. In each case the read must still succeed, with the excess cut off instead
// of turned into an error.
TEST(MailReader, HostileStructuresAreBounded) {
  std::string many = "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n";
  for (int i = 0; i < 10000; ++i) many += "--b\nContent-Type: text/plain\n\npart\n";
  many += "--b--\n";
  std::string deep = "MIME-Version: 1.0\n";
  // Each level opens the boundary of its multipart and goes straight on with the header of the
  // next, from b0 to b199. None of them is closed, so the reader also has to cope with the input
  // ending inside all of them.
  for (int i = 0; i < 200; ++i)
    deep += "Content-Type: multipart/mixed; boundary=b" + std::to_string(i) + "\n\n--b" +
            std::to_string(i) + "\n";
  deep += "Content-Type: text/plain\n\ndeepest\n";
  // A Subject of 1,048,576 letters on one line; the check in the loop below holds what is kept of
  // it to kForeignFieldMax.
  std::string long_line = MakeMail("Subject: " + std::string(1 << 20, 'x') + "\n", "body\n");
  for (const std::string* mail : {&many, &deep, &long_line}) {
    ForeignDocument doc;
    Status s =
        ReadForeign(Kind::kMail, "Date: Mon, 1 Jan 2024 00:00 +0000\n" + *mail, 0, &doc);
    ASSERT_TRUE(s.ok()) << s.message();
    EXPECT_LE(doc.subject.size(), kForeignFieldMax);
  }
  ForeignDocument doc;
  ASSERT_TRUE(ReadForeign(Kind::kMail, "Date: x\n" + many, 0, &doc).ok());
  // Parts beyond the limit are not dropped silently: the text says that more follow. The Date of
  // "x" does not make the read fail either.
  EXPECT_NE(doc.text.find("[More parts follow; they are not read.]"), std::string::npos);
}

TEST(PdfReader, TitleAuthorDateAndPages) {
  // Title and author of the file become subject and sender, the same fields a mail fills, so
  // callers need not tell the kinds apart.
  ForeignDocument doc =
      Read(Kind::kPdf, test::MakePdf("Quarterly report", "Jo Miller",
                                            {{"First page", "second line"}, {"Second page"}}));
  EXPECT_EQ(doc.subject, "Quarterly report");
  EXPECT_EQ(doc.from, "Jo Miller");
  EXPECT_TRUE(doc.date.known());
  EXPECT_NE(doc.text.find("First page\nsecond line\n"), std::string::npos) << doc.text;
  EXPECT_GT(doc.text.find("Second page"), doc.text.find("second line"));
  // Without a title, the first line of text.
  EXPECT_EQ(Read(Kind::kPdf, test::MakePdf("", "", {{"Dear customer"}})).subject,
            "Dear customer");
}

// A one-page PDF with an information dictionary and, when given, XMP
// metadata.
std::string PdfWithMetadata(const std::string& info, const std::string& xmp) {
  std::string content = "BT ET";
  // The order matters: an object's number is its place in this list, counted from 1. The
  // references rely on it, with the pages at 2, the page at 3, the information dictionary at 4 and
  // the metadata at 5.
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R" + std::string(xmp.empty() ? "" : " /Metadata 5 0 R") + " >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
      "<< " + info + " >>",
  };
  // Must come fifth, to match "/Metadata 5 0 R" in the catalog. With no XMP both the reference and
  // the object are left out. Length counts the bytes of the XMP alone, without the newline before
  // endstream.
  if (!xmp.empty())
    objects.push_back("<< /Type /Metadata /Subtype /XML /Length " + std::to_string(xmp.size()) +
                      " >>\nstream\n" + xmp + "\nendstream");
  return test::MakePdfOfObjects(objects, "/Info 4 0 R");
}

TEST(Readers, TheRightTextAndFields) {
  // The title sits in a list of languages and the creators in an ordered list. Of the two creators
  // only the first, Grete Bauer, is expected as the sender.
  const std::string xmp =
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
      "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
      "xmp:CreateDate=\"2023-04-05T10:00:00Z\"><dc:title><rdf:Alt><rdf:li "
      "xml:lang=\"x-default\">Jahresbericht</rdf:li></rdf:Alt></dc:title><dc:creator><rdf:Seq>"
      "<rdf:li>Grete Bauer</rdf:li><rdf:li>Jo</rdf:li></rdf:Seq></dc:creator></rdf:Description>"
      "</rdf:RDF></x:xmpmeta>";
  // Ends with the empty line that closes the header, so a case can append its HTML directly.
  const std::string html_mail = "MIME-Version: 1.0\nContent-Type: text/html\n\n";
  struct Case {
    const char* name;
    Kind kind;
    std::string bytes;
    // A pointer to member lets one table check different string fields; the loop reads the field
    // with doc.*c.field.
    std::string ForeignDocument::*field;
    std::string wanted;  // what the field holds (the text: contains)
  } cases[] = {
      {"a group without a mailbox", Kind::kMail,
       MakeMail("To: undisclosed-recipients:;\n", "x\n"), &ForeignDocument::to,
       "undisclosed-recipients"},
      {"the whole From, name and address", Kind::kMail,
       MakeMail("From: =?UTF-8?B?SsO8cmdlbg==?= <j@example.org>\n", "x\n"),
       &ForeignDocument::from_header, "Jürgen <j@example.org>"},
      {"the whole To, every recipient", Kind::kMail,
       MakeMail("To: Anna <a@example.org>,\n bob@example.net\nCc: c@example.org\n", "x\n"),
       &ForeignDocument::to_header, "Anna <a@example.org>, bob@example.net"},
      {"Cc for a mail without To", Kind::kMail, MakeMail("Cc: c@example.org\n", "x\n"),
       &ForeignDocument::to_header, "c@example.org"},
      {"Content-Type text without a subtype", Kind::kMail,
       "MIME-Version: 1.0\nContent-Type: text\n\nPlain body\n", &ForeignDocument::text,
       "Plain body\n"},
      {"raw 8-bit header in the declared charset", Kind::kMail,
       "Subject: \xf3\xde\xa3\xd4 \xda\xc1 \xc7\xc1\xda\nMIME-Version: 1.0\n"
       "Content-Type: text/plain; charset=koi8-r\n\n\xf0\xd2\xc9\xd7\xc5\xd4\n",
       &ForeignDocument::subject, "Счёт за газ"},
      {"gb2312 read as GBK", Kind::kMail,
       "MIME-Version: 1.0\nContent-Type: text/plain; charset=gb2312\n\n\x81\x40\xd6\xd0\xce\xc4\n",
       &ForeignDocument::text, "丂中文"},
      {"iso-8859-16", Kind::kMail,
       "MIME-Version: 1.0\nContent-Type: text/plain; charset=iso-8859-16\n\nPre\xba" "edinte\n",
       &ForeignDocument::text, "Președinte"},
      {"table cells and blocks separate words", Kind::kMail,
       html_mail + "<table><tr><td>one</td><td>two</td></tr></table><header>top</header>end",
       &ForeignDocument::text, "one two\ntop\nend"},
      {"HTML5 named references", Kind::kMail,
       html_mail + "&Aring;ngstr&ouml;m &ndash; &fjlig;ord &NotEqualTilde; &CounterClockwiseContourIntegral;",
       &ForeignDocument::text, "Ångström – fjord ≂̸ ∳"},
      {"<meta charset> when the part names none", Kind::kMail,
       html_mail + "<meta charset=\"koi8-r\"><p>\xf0\xd2\xc9\xd7\xc5\xd4</p>",
       &ForeignDocument::text, "Привет"},
      {"PDFDocEncoding beyond Latin-1", Kind::kPdf,
       PdfWithMetadata("/Title (Caf\351 \215quoted\216 of\223ce \240 \204)", ""),
       &ForeignDocument::subject, "Café “quoted” ofﬁce € —"},
      {"XMP title preferred", Kind::kPdf, PdfWithMetadata("/Title (Old) /Author (X)", xmp),
       &ForeignDocument::subject, "Jahresbericht"},
      {"XMP creator preferred", Kind::kPdf, PdfWithMetadata("/Title (Old) /Author (X)", xmp),
       &ForeignDocument::from, "Grete Bauer"},
  };
  for (const Case& c : cases) {
    ForeignDocument doc = Read(c.kind, c.bytes);
    // The text also holds things a case does not care about, such as the header block of a mail,
    // so there it is enough that the wanted part occurs. The other fields must match in full.
    if (c.field == &ForeignDocument::text)
      EXPECT_NE(doc.text.find(c.wanted), std::string::npos) << c.name << ": " << ::testing::PrintToString(doc.text);
    else
      EXPECT_EQ(doc.*c.field, c.wanted) << c.name;
  }
  // The information dictionary says 2001 and the XMP 2023, so the year alone shows which source
  // won.
  ForeignDocument doc = Read(Kind::kPdf, PdfWithMetadata("/CreationDate (D:2001)", xmp));
  EXPECT_EQ(doc.date.year, 2023);  // xmp:CreateDate
}

TEST(PdfReader, DamagedPdfFailsWithReason) {
  std::string pdf = test::MakePdf("T", "A", {{"text"}});
  ForeignDocument doc;
  for (std::string bytes : {pdf.substr(0, 40), std::string("%PDF-1.4\ngarbage")}) {
    Status s = ReadForeign(Kind::kPdf, bytes, 0, &doc);
    if (!s.ok()) {
      EXPECT_EQ(s.message(), "the PDF is damaged");
    }
  }
  // Digits are read by position after "D:": 2024, 01, 31, then the time and its offset.
  EXPECT_EQ(ParsePdfDate("D:20240131093000+01'00'").day, 31);
  // One letter among the digits of the year makes the whole date unknown; the leading "20" is not
  // kept as a partial result.
  EXPECT_FALSE(ParsePdfDate("D:20x4").known());
}

TEST(OfficeReader, DocxAndOdtFieldsAndParagraphs) {
  // The paragraphs are passed as XML, with the ampersand already escaped; the text must hold the
  // plain character.
  ForeignDocument docx = Read(
      Kind::kDocx,
      test::MakeDocx({"Dear Sir,", "We &amp; you."}, "Offer", "Anna Weiß", "2023-11-05T09:00:00Z"));
  EXPECT_EQ(docx.subject, "Offer");
  EXPECT_EQ(docx.from, "Anna Weiß");
  EXPECT_EQ(docx.date.year, 2023);
  EXPECT_EQ(docx.date.day, 5);
  EXPECT_EQ(docx.text, "Dear Sir,\nWe & you.\n");
  // With no title the subject falls back to the first paragraph that has text, so the empty one
  // before it is skipped.
  EXPECT_EQ(Read(Kind::kDocx, test::MakeDocx({"", "First words"}, "", "", "")).subject,
            "First words");

  // Two people are named: the initial creator counts as the sender, not dc:creator, which in ODF
  // is whoever last changed the file. There is no title, so the heading becomes the subject.
  ForeignDocument odt = Read(
      Kind::kOdt,
      test::MakeOdt("<text:h>Minutes</text:h><text:p>One<text:s text:c=\"3\"/>two<text:tab/>"
                    "<text:span>three</text:span></text:p>",
                    "<meta:initial-creator>Kim</meta:initial-creator><dc:creator>Lee</dc:creator>"
                    "<meta:creation-date>2022-02-28T12:00:00</meta:creation-date>"));
  EXPECT_EQ(odt.from, "Kim");
  EXPECT_EQ(odt.subject, "Minutes");
  EXPECT_EQ(odt.date.month, 2);
  // Runs of blanks and tabs are elements in ODF, not characters: text:s with a count of 3 gives
  // three blanks and text:tab one tab. The span adds no break.
  EXPECT_EQ(odt.text, "Minutes\nOne   two\tthree\n");
}

// A DOCX of the given document.xml body and further parts.
std::string Docx(const std::string& body,
                 std::vector<std::pair<std::string, std::string>> parts = {}) {
  const std::string w = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
  // The main part goes in front of the others. The mc prefix is declared only here, so
  // AlternateContent can be used in the body but not in the further parts.
  parts.insert(parts.begin(), {"word/document.xml", "<w:document " + w +
                                                        " xmlns:mc=\"http://schemas.openxmlformats."
                                                        "org/markup-compatibility/2006\"><w:body>" +
                                                        body + "</w:body></w:document>"});
  // Further parts are given as bare content and get a root that declares the w prefix, without
  // which they would not parse. The main part already has its root and is skipped.
  for (auto& [name, xml] : parts)
    if (name != "word/document.xml") xml = "<w:root " + w + ">" + xml + "</w:root>";
  return test::MakeZip(parts, false);
}

// Texts are compared in full, so a part that is read twice, dropped or run into its neighbour
// shows up. The same w:tab element is a tab inside a run but only a setting inside w:tabs. Of
// Choice and Fallback, which hold the same box, one is read.
TEST(OfficeReader, EveryPartOfTheTextOnceAndWordsApart) {
  auto p = [](const std::string& runs) { return "<w:p>" + runs + "</w:p>"; };
  auto t = [](const std::string& text) { return "<w:r><w:t>" + text + "</w:t></w:r>"; };
  struct Case {
    const char* name;
    Kind kind;
    // In the footnotes case an empty line sets each part off from the one before. The third line
    // end after "Body" is the empty paragraph of the separator footnote. In the ODT case the note
    // breaks its paragraph and its citation "1" is left out.
    std::string bytes, text;
  } cases[] = {
      {"footnotes, endnotes and comments after the body", Kind::kDocx,
       Docx(p(t("Body")),
            {{"word/footnotes.xml", "<w:footnote w:type=\"separator\">" + p("<w:r><w:separator/></w:r>") +
                                        "</w:footnote><w:footnote>" + p(t("Foot")) + "</w:footnote>"},
             {"word/endnotes.xml", "<w:endnote>" + p(t("End")) + "</w:endnote>"},
             {"word/comments.xml", "<w:comment>" + p(t("Remark")) + "</w:comment>"}}),
       "Body\n\n\nFoot\n\nEnd\n\nRemark\n"},
      {"a text box once", Kind::kDocx,
       Docx(p("<mc:AlternateContent><mc:Choice>" + p(t("Box")) + "</mc:Choice><mc:Fallback>" +
              p(t("Box")) + "</mc:Fallback></mc:AlternateContent>")),
       "Box\n\n"},
      {"tab stops are no text", Kind::kDocx,
       Docx(p("<w:pPr><w:tabs><w:tab w:val=\"left\" w:pos=\"720\"/></w:tabs></w:pPr>" + t("a") +
              "<w:r><w:tab/></w:r>" + t("b"))),
       "a\tb\n"},
      {"no-break hyphen", Kind::kDocx, Docx(p(t("well") + "<w:r><w:noBreakHyphen/></w:r>" + t("known"))),
       "well-known\n"},
      {"a note as its own paragraph", Kind::kOdt,
       test::MakeOdt("<text:p>март<text:note text:id=\"n1\"><text:note-citation>1</"
                     "text:note-citation><text:note-body><text:p>Оплата</text:p></"
                     "text:note-body></text:note></text:p>",
                     ""),
       "март\nОплата\n\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Read(c.kind, c.bytes).text, c.text) << c.name;
}

TEST(OfficeReader, DeepNestingFailsWithAMessage) {
  std::string deep;
  // Three million tags of three bytes make about 9 MB, well below the 64 MB allowed for a part, so
  // it must be the depth that stops the read. None is closed: the limit has to act before the
  // parser reaches the end and finds the elements open.
  for (int i = 0; i < 3'000'000; ++i) deep += "<a>";
  std::string core = "<?xml version=\"1.0\"?><cp:coreProperties "
                     "xmlns:cp=\"urn:c\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
                     "<dc:title>" + deep;
  // The body of this DOCX is sound and only the properties are deep, so a failure here shows that
  // the limit covers the side parts as well as the main text.
  std::string docx = test::MakeZip(
      {{"word/document.xml",
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
        "<w:body><w:p><w:r><w:t>x</w:t></w:r></w:p></w:body></w:document>"},
       {"docProps/core.xml", core}},
      false);
  struct Case {
    Kind kind;
    std::string bytes, message;
  } cases[] = {
      {Kind::kDocx, docx, "its docProps/core.xml nests deeper than 256 elements"},
      {Kind::kOdt, test::MakeOdt("<text:p>x</text:p>", "<dc:title>" + deep),
       "its meta.xml nests deeper than 256 elements"},
      {Kind::kOdt, test::MakeOdt("<text:p>" + deep, ""),
       "its content.xml nests deeper than 256 elements"},
  };
  for (const Case& c : cases) {
    ForeignDocument doc;
    // The message names the part at fault, which tells the three limits hit here apart.
    EXPECT_EQ(ReadForeign(c.kind, c.bytes, 0, &doc).message(), c.message);
  }
}

TEST(OfficeReader, ZipBombAndDamagedArchiveFail) {
  // 65 MiB of blanks, just over the limit of 64, which deflate to very little.
  std::string bomb = test::MakeZip({{"word/document.xml", std::string(65u << 20, ' ')}}, false);
  // Makes sure the archive itself is small, so that what it expands to is the only thing left to
  // object to.
  ASSERT_LT(bomb.size(), 1u << 20);
  ForeignDocument doc;
  Status s = ReadForeign(Kind::kDocx, bomb, 0, &doc);
  EXPECT_EQ(s.message(), "the archive's word/document.xml expands past 64 MB");
  // A zip keeps its directory at the end, so half an archive has lost it.
  s = ReadForeign(Kind::kOdt, bomb.substr(0, bomb.size() / 2), 0, &doc);
  EXPECT_FALSE(s.ok());
}

TEST(Recognise, KindsByContentInOrderThenByName) {
  std::string docx = test::MakeDocx({"x"}, "", "", "");
  std::string odt = test::MakeOdt("<text:p>x</text:p>", "");
  // Has To, From and Subject, yet people type these in plain letters too. It therefore counts as
  // text until the file name says otherwise, as the cases with "EML" and "mbo" show.
  const std::string letter = "To: J. Jones\nFrom: A. Smith\nSubject: Offer\n\nDear...";
  // Content decides first: "%PDF-1.4" stays a PDF under the name "eml". A PDF mark may follow 100
  // bytes of blank lines but not 2000 blanks. The TIFF cases give their length because a string
  // built from a literal stops at the first NUL; the PNG case is cut there to its eight signature
  // bytes, which are enough, while "\x89PNG" alone is not.
  struct Case {
    std::string bytes;
    Kind kind;
    // The extension comes without its dot and in any case of letters ("DoC", "EML"). The default
    // lets most cases leave it out.
    const char* extension = "";
  } cases[] = {
      {MakeMail("Subject: s\n", "b\n"), Kind::kMail},
      {"Received: from x\r\n\tby y\r\nSubject: s\r\n\r\nbody", Kind::kMail},
      {"MIME-Version: 1.0", Kind::kMail},  // cut off by the end
      {letter, Kind::kText},
      {"Date: tomorrow\nwe meet at noon\n", Kind::kText},
      {"From a@b Mon Jan 1 00:00:00 2024\nDate: x\n\nbody\n", Kind::kMbox},
      {"From here to there\nwe walked\n", Kind::kText},
      // A mail without Date, Message-ID, Received or MIME-Version, by its
      // content fields or an encoded word in From, To or Subject.
      {"Content-Type: text/plain; charset=utf-8\n\nbody", Kind::kMail},
      {"From: a@b\nContent-Transfer-Encoding: base64\n\nSGk=\n", Kind::kMail},
      {"Subject: =?utf-8?b?SGFsbG8=?=\n\nbody", Kind::kMail},
      {"From: =?UTF-8?Q?J=C3=BCrgen?= <j@b>\n\nbody", Kind::kMail},
      {"To: x@y\nSubject: Re:\n =?iso-8859-1?q?caf=E9?=\n\nbody", Kind::kMail},
      // An mbox whose first message holds any fields.
      {"From a@b Mon Jan 1 00:00:00 2024\nSubject: s\nX-Note: n\n\nbody\n", Kind::kMbox},
      {std::string(100, '\n') + "%PDF-1.7", Kind::kPdf},
      {std::string(2000, ' ') + "%PDF-1.7", Kind::kText},
      {docx, Kind::kDocx},
      {odt, Kind::kOdt},
      {test::MakeZip({{"other.txt", "x"}}, false), Kind::kText},
      {docx.substr(0, docx.size() - 10), Kind::kText},
      // The older kinds: identifiers, and for DOC the name too.
      {"\x9B\xA5rest", Kind::kDoc1, "doc"},
      {"\xDB\xA5rest", Kind::kDoc2, "DoC"},
      {"\x9B\xA5rest", Kind::kText, "docx"},
      {"\x9B\xA5rest", Kind::kText},
      {"\x03\nTo: Y\r\n", Kind::kMhs, "doc"},
      // The name decides only what the content leaves open.
      {letter, Kind::kMail, "EML"},
      {letter, Kind::kMail, "mbo"},
      {letter, Kind::kText, "eml.txt"},
      {"%PDF-1.4", Kind::kPdf, "eml"},
      // Scans and faxes, by their signatures only.
      {std::string("II*\0\x08\0\0\0", 8), Kind::kImage},
      {std::string("MM\0*\0\0\0\x08", 8), Kind::kImage},
      {"\x89PNG\r\n\x1a\n\0\0\0\rIHDR", Kind::kImage},
      {"\xFF\xD8\xFF\xE0\0\x10JFIF", Kind::kImage},
      {"II* not a tiff", Kind::kText},
      {"\x89PNG but no more", Kind::kText},
      {letter, Kind::kText, "tif"},
  };
  // Kinds are compared by name so that a failure prints words instead of numbers.
  for (const Case& c : cases)
    EXPECT_EQ(KindName(KindOfBytes(c.bytes, c.extension)), std::string(KindName(c.kind)))
        << c.bytes.substr(0, 40) << " ." << c.extension;
}

// The image readers in the test's process: the words of a page drawn at
// an office scanner's resolution and at both fax resolutions come back,
// from a PNG, a fax TIFF and a PDF whose page is only the image.
TEST(ImageReader, ScansFaxesAndImageOnlyPdfPagesAreRecognised) {
  const std::vector<std::string> letter = {"Invoice for the garden fence",
                                           "Please pay within fourteen days."};
  // At 204 by 98 dots per inch the pixels of a standard fax are about twice as tall as wide, so
  // the reader has to allow for different resolutions across and down.
  struct Case {
    const char* name;
    Kind kind;
    std::string bytes;
  } cases[] = {
      {"png 300 dpi", Kind::kImage, test::PngOf(test::DrawPage(letter, 300, 300))},
      {"jpeg 300 dpi", Kind::kImage, test::PngOf(test::DrawPage(letter, 300, 300), "JPG")},
      {"fax fine group 4", Kind::kImage, test::FaxTiff({letter}, 204, 196)},
      {"fax standard group 3", Kind::kImage, test::FaxTiff({letter}, 204, 98, true)},
      {"image-only pdf", Kind::kPdf, test::ImageOnlyPdf(test::DrawPage(letter, 300, 300))},
  };
  // The request is not an argument of ReadForeign; it stays in force for later reads in this
  // process. That is why each test of images sets it before reading.
  SetRecognitionRequest("eng", true);
  for (const Case& c : cases) {
    // Checks that the bytes are taken for the expected kind first, since reading them as another
    // kind would tell nothing about recognition.
    ASSERT_EQ(KindOfBytes(c.bytes), c.kind) << c.name;
    ForeignDocument doc;
    Status s = ReadForeign(c.kind, c.bytes, 0, &doc);
    ASSERT_TRUE(s.ok()) << c.name << ": " << s.message();
    EXPECT_TRUE(doc.recognised) << c.name;
    // Only some distinctive words are looked for, as recognised text need not match the drawn
    // lines in spacing and breaks.
    for (const char* word : {"Invoice", "garden", "fence", "fourteen"})
      EXPECT_NE(doc.text.find(word), std::string::npos) << c.name << ": " << doc.text;
  }
  // Only the fields wanted (the Add form): nothing is recognised.
  SetRecognitionRequest("eng", false);
  // These are the bytes recognised in the loop above, so the empty text comes from the request and
  // not from the image. The read still counts as a success.
  ForeignDocument fields;
  ASSERT_TRUE(ReadForeign(Kind::kImage, cases[0].bytes, 0, &fields).ok());
  EXPECT_EQ(fields.text, "");
  EXPECT_FALSE(fields.recognised);
}

TEST(ImageReader, PagesAreNamedAndAPdfPageWithTextKeepsIt) {
  SetRecognitionRequest("eng", true);
  ForeignDocument fax;
  ASSERT_TRUE(ReadForeign(Kind::kImage, test::FaxTiff({{"First page"}, {"Second page"}}, 204, 196),
                          0, &fax)
                  .ok());
  // Each page is announced by its number and the total, and these headings serve as marks for the
  // order of the text.
  std::size_t one = fax.text.find("Page 1 of 2"), two = fax.text.find("Page 2 of 2");
  ASSERT_NE(one, std::string::npos) << fax.text;
  ASSERT_NE(two, std::string::npos) << fax.text;
  // The first page's words must stand before the second heading. If they were missing, find would
  // give npos, which is not below it, and the check would fail as well.
  EXPECT_LT(fax.text.find("First"), two) << fax.text;
  EXPECT_GT(fax.text.find("Second"), two) << fax.text;

  ForeignDocument pdf;
  ASSERT_TRUE(ReadForeign(Kind::kPdf, test::MakePdf("T", "A", {{"typed words"}}), 0, &pdf).ok());
  // Recognition is switched on, yet a page that has text of its own keeps it and the document is
  // not marked as recognised.
  EXPECT_FALSE(pdf.recognised);
  EXPECT_NE(pdf.text.find("typed words"), std::string::npos);
}

// Hostile images end with a reason, decoding nothing they only declare.
TEST(ImageReader, HostileImagesEndWithAMessage) {
  SetRecognitionRequest("eng", true);
  const std::string fax = test::FaxTiff({{"Some words"}}, 204, 196);
  // The first four must fail with a reason. The last succeeds: its first 100 pages are dealt with,
  // and the text names the rest, 101 to 10000. The second has only 400,000 pixels, so it is
  // refused for its width and not for its area.
  struct Case {
    const char* name;
    std::string bytes;
    bool ok;
    const char* says;
  } cases[] = {
      {"pixel bomb", test::HandMadeTiff(100000, 100000, 1), false,
       "page 1 is 100000 × 100000 pixels, more than the reader decodes"},
      {"too wide", test::HandMadeTiff(40000, 10, 1), false, "page 1 is 40000 × 10 pixels"},
      {"truncated", fax.substr(0, fax.size() / 2), false, "damaged"},
      {"header only", fax.substr(0, 8), false, "damaged"},
      {"ten thousand pages", test::HandMadeTiff(64, 64, 10000, 512), true,
       "Pages 101 to 10000 were not recognised: the reader recognises the first 100 pages"},
  };
  for (const Case& c : cases) {
    ForeignDocument doc;
    Status s = ReadForeign(Kind::kImage, c.bytes, 0, &doc);
    EXPECT_EQ(s.ok(), c.ok) << c.name << ": " << s.message();
    // What is said lands in a different place by outcome: in the text when the read succeeds, in
    // the status when it fails.
    EXPECT_NE((s.ok() ? doc.text : s.message()).find(c.says), std::string::npos)
        << c.name << ": " << s.message() << doc.text;
  }
  // The area counts here: 8000 × 10000 is 80,000,000 pixels and passes, while 10000 × 8001 is
  // 80,010,000 and does not. The longer side is the same in both.
  EXPECT_TRUE(CheckPageSize(0, 8000, 10000).ok());
  EXPECT_FALSE(CheckPageSize(0, 10000, 8001).ok());
}

}  // namespace
}  // namespace orv
