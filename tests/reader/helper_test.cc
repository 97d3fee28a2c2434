// The helper programs through their client: a batch is served by one
// helper of each program it needs (mails by the mail helper), restarted
// after a crash or time-out; the sandbox holds in both; the framing
// refuses malformed answers.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <QByteArray>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "reader/fixtures.h"
#include "reader/parse_document.h"
#include "support/sanitized.h"
#include "reader/reader_client.h"
#include "reader/reader_protocol.h"
#include "reader/sandbox.h"
#include "reader/sandbox_limits.h"
#include "reader/recognition.h"
#include "reader/scan_fixtures.h"

namespace orv {
namespace {

const std::string kTestHelper = std::string(ORV_BIN_DIR) + "/orv-reader-test";

const std::string kMail = test::MakeMail("From: Anna <a@example.org>\nSubject: Hello\n", "Hi.\n");

TEST(ReaderClient, BatchGoesOnPastEveryFailure) {
  std::string pdf = test::MakePdf("Report", "Jo", {{"Page text"}});
  std::string bomb = test::MakeZip({{"word/document.xml", std::string(65u << 20, 'a')}}, false);
  std::string many = "Date: x\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n";
  for (int i = 0; i < 10000; ++i) many += "--b\n\np\n";
  struct Case {
    const char* name;
    Kind kind;
    std::string bytes;
    std::string failure;  // how the reason starts; empty: read
  } cases[] = {
      {"mail", Kind::kMail, kMail, ""},
      {"crash", Kind::kMail, kMail + "ORV-READER-CRASH\n",
       "the reader crashed ("},  // the signal's name follows (a sanitizer aborts)
      {"pdf after the restart", Kind::kPdf, pdf, ""},
      {"zip bomb", Kind::kDocx, bomb, "the archive's word/document.xml expands past 64 MB"},
      {"cut-off pdf", Kind::kPdf, pdf.substr(0, pdf.size() / 3), "?"},
      {"megabyte header line", Kind::kMail,
       test::MakeMail("Subject: " + std::string(1 << 20, 's') + "\n", "x\n"), ""},
      {"ten thousand parts", Kind::kMail, many, ""},
      {"last mail", Kind::kMail, kMail, ""},
  };
  ReaderClient client(kTestHelper);
  for (const Case& c : cases) {
    ForeignDocument doc;
    Status s = client.Read(c.kind, c.bytes, &doc);
    if (c.failure.empty()) {
      EXPECT_TRUE(s.ok()) << c.name << ": " << s.message();
    } else if (c.failure != "?") {
      EXPECT_EQ(s.message().substr(0, c.failure.size()), c.failure) << c.name;
    }
  }
  // The mail helper, one after its crash, and orv-reader for the others.
  EXPECT_EQ(client.starts(), 3);
  ForeignDocument doc;
  ASSERT_TRUE(client.Read(Kind::kMail, kMail, &doc).ok());
  EXPECT_EQ(doc.from, "Anna");
  EXPECT_EQ(doc.subject, "Hello");
}

TEST(ReaderClient, AHangingReaderIsKilledAtTheWallClockLimit) {
  ReaderClient client(kTestHelper, 2);
  ForeignDocument doc;
  EXPECT_EQ(client.Read(Kind::kPdf, "%PDF-1.4 ORV-READER-HANG", &doc).message(),
            "reading took longer than 2 seconds");
  EXPECT_TRUE(client.Read(Kind::kMail, kMail, &doc).ok());
  EXPECT_EQ(client.starts(), 2);
}

TEST(ReaderClient, SandboxRefusesWritingNetworkAndNewProcesses) {
  // A mail is probed in the mail helper, a PDF in orv-reader: one sandbox.
  for (auto [kind, bytes] : {std::pair{Kind::kMail, "ORV-READER-PROBE"},
                             std::pair{Kind::kPdf, "%PDF-1.4 ORV-READER-PROBE"}}) {
    ReaderClient client(kTestHelper);
    ForeignDocument doc;
    ASSERT_TRUE(client.Read(kind, bytes, &doc).ok()) << KindName(kind);
    // Files outside the libraries' data are refused where Landlock holds.
    std::string read = LandlockAbi() > 0 ? "0" : "1";
    EXPECT_EQ(doc.text,
              "write=0\nsocket=0\nfork=0\nread=" + read +
                  "\ndata-dir=1\ntmpfile=0\ntiocsti=0\ntcgets=1\nprlimit-other=0\n"
                  "raise-limit=0\nlower-limit=1\nsignal-other=0\n")
        << KindName(kind);
  }
}

std::string WithAttachment(const std::string& type, const std::string& bytes) {
  return test::MakeMail(
      "From: Anna <a@example.org>\nTo: Bo <b@example.org>\nSubject: Papers\n"
      "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n",
      "--b\nContent-Type: text/plain\n\nSee the attachment.\n--b\nContent-Type: " + type +
          "; name=part\nContent-Disposition: attachment; filename=part\n"
          "Content-Transfer-Encoding: base64\n\n" +
          QByteArray::fromStdString(bytes).toBase64().toStdString() + "\n--b--\n");
}

// Mails and mboxes are read by the mail helper, which has the mail readers
// only: a part of another kind sends the whole document to orv-reader.
// Either way the answer is the readers' own, field for field.
TEST(ReaderClient, MailsAreReadByTheMailHelperAndPartsItLacksByOrvReader) {
  EXPECT_EQ(MailReaderProgram(kTestHelper), std::string(ORV_BIN_DIR) + "/orv-reader-mail-test");
  EXPECT_EQ(MailReaderProgram(ReaderProgram()), std::string(ORV_BIN_DIR) + "/orv-reader-mail");
  EXPECT_EQ(MailReaderProgram("/nonexistent/orv-reader"), "/nonexistent/orv-reader");
  const std::string pdf = test::MakePdf("Invoice", "Acme", {{"Amount due 42"}});
  const std::string with_pdf = WithAttachment("application/pdf", pdf);
  struct Case {
    const char* name;
    Kind kind;
    std::string bytes;
    int starts;  // helpers started once it is read
  } cases[] = {
      {"plain mail", Kind::kMail, kMail, 1},
      {"mbox", Kind::kMbox, "From a@example.org Mon Jan 15 10:00:00 2024\n" + kMail, 1},
      {"attached text", Kind::kMail, WithAttachment("text/plain", "Notes\n"), 1},
      {"attached PDF", Kind::kMail, with_pdf, 2},
      {"attached DOCX", Kind::kMail,
       WithAttachment("application/octet-stream", test::MakeDocx({"Minutes"}, "", "", "")), 2},
      {"PDF in an attached mail", Kind::kMail, WithAttachment("message/rfc822", with_pdf), 2},
      {"PDF in an mbox", Kind::kMbox, "From a@example.org Mon Jan 15 10:00:00 2024\n" + with_pdf,
       2},
      {"PDF of its own", Kind::kPdf, pdf, 2},
      {"plain mail after them", Kind::kMail, kMail, 2},
  };
  ReaderClient client(kTestHelper);
  for (const Case& c : cases) {
    for (bool want_text : {true, false}) {
      ForeignDocument got, want;
      ASSERT_TRUE(client.Read(c.kind, c.bytes, &got, want_text).ok()) << c.name;
      ASSERT_TRUE(ReadForeign(c.kind, c.bytes, 0, &want).ok()) << c.name;
      if (!want_text) want.text.clear(), want.header_end = 0;  // fields only
      EXPECT_EQ(got.kind, want.kind) << c.name;
      EXPECT_EQ(got.to, want.to) << c.name;
      EXPECT_EQ(got.from, want.from) << c.name;
      EXPECT_EQ(got.subject, want.subject) << c.name;
      EXPECT_EQ(got.text, want.text) << c.name;
      EXPECT_EQ(got.from_header, want.from_header) << c.name;
      EXPECT_EQ(got.to_header, want.to_header) << c.name;
      EXPECT_EQ(got.header_end, want.header_end) << c.name;
      EXPECT_EQ(got.recognised, want.recognised) << c.name;
      EXPECT_EQ(std::tie(got.date.year, got.date.month, got.date.day),
                std::tie(want.date.year, want.date.month, want.date.day))
          << c.name;
    }
    EXPECT_EQ(client.starts(), c.starts) << c.name;
  }
  ForeignDocument doc;
  ASSERT_TRUE(client.Read(Kind::kMail, with_pdf, &doc).ok());
  EXPECT_NE(doc.text.find("[Attachment: part (application/pdf)]\nAmount due 42"),
            std::string::npos)
      << doc.text;
}

TEST(ReaderClient, PdfWithACidFontThatIsNotEmbeddedGivesItsText) {
  // Its CMap is read from poppler's data directory, in the sandbox.
  ReaderClient client(kTestHelper);
  ForeignDocument doc;
  ASSERT_TRUE(
      client.Read(Kind::kPdf, test::MakeCidFontPdf("65E5672C8A9E30C630AD30B930C8"), &doc)
          .ok());
  EXPECT_EQ(doc.text.substr(0, doc.text.find_first_of("\n\f")), "日本語テキスト");
}

TEST(ReaderClient, RunsOfSpacesAreBoundedAsTheyGrow) {
  // 59 MB of content.xml in one paragraph, a thousand spaces each element.
  std::string body = "<text:p>start";
  for (int i = 0; i < 2'560'000; ++i) body += "<text:s text:c=\"1000\"/>";
  std::string odt = test::MakeOdt(body + "</text:p>", "");
  ASSERT_LT(odt.size(), 1u << 20);
  // A parse that grew without bound would not end: the suite's time limit
  // for a test (scripts/test.sh) stops it; no clock is read here.
  ForeignDocument doc;
  {
    ReaderClient client(kTestHelper);
    ASSERT_TRUE(client.Read(Kind::kOdt, odt, &doc).ok());
  }
  ASSERT_LE(doc.text.size(), kForeignTextMax);
  EXPECT_EQ(doc.text.substr(0, 5), "start");
  EXPECT_EQ(doc.text.substr(doc.text.size() - (sizeof kTextCutNote - 1)), kTextCutNote);
  // The largest process this test has waited for, the helper's children
  // among them (their parent waited for them).
  rusage children{};
  getrusage(RUSAGE_CHILDREN, &children);
  EXPECT_LT(children.ru_maxrss, (test::kSanitized ? 1024 : 512) * 1024);  // KiB
}

TEST(ReaderClient, TheHelpersTogetherTakeAtMostHalfTheMemory) {
  std::uint64_t memory = static_cast<std::uint64_t>(sysconf(_SC_PHYS_PAGES)) *
                         static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
  EXPECT_LE(ReaderAddressSpace() * static_cast<std::uint64_t>(ReaderHelpersMax()), memory / 2);
  EXPECT_LE(ReaderHelpersFor(1'000'000), ReaderHelpersMax());
}

TEST(ReaderClient, TheHelpersStandardErrorIsAPipeWhoseLastLineIsPassedOnCleaned) {
  ReaderClient client(kTestHelper);
  ForeignDocument doc;
  Status s = client.Read(Kind::kMail, "ORV-READER-NOISE", &doc);
  EXPECT_EQ(s.message().substr(0, 20), "the reader crashed (");
  // 500 KB of warnings: the pipe's room is kept, the helper not held up.
  std::string said = s.message().substr(s.message().find(';'));
  EXPECT_EQ(said.substr(0, 26), "; it said: warning: red ww");
  EXPECT_EQ(said.size(), 11u + 200u);
  EXPECT_EQ(CleanLine("a\nb \x1b[1mbold\x1b[0m \xc3\xa9\t\x07\n"), "b bold ??");
  EXPECT_EQ(CleanLine(std::string(1000, 'x')).size(), 200u);
}

TEST(ReaderClient, MissingProgramIsAFailureNotACrash) {
  ReaderClient client("/nonexistent/orv-reader");
  ForeignDocument doc;
  Status s = client.Read(Kind::kMail, kMail, &doc);
  EXPECT_EQ(s.message(),
            "the reader program /nonexistent/orv-reader cannot be started (No such file or "
            "directory)");
}

TEST(ReaderPool, ResultsInRequestOrder) {
  std::vector<std::string> mails;
  for (int i = 0; i < 40; ++i)
    mails.push_back(
        test::MakeMail("Subject: n" + std::to_string(i) + "\n", i == 7 ? "ORV-READER-CRASH" : "x"));
  std::vector<ReadRequest> requests;
  for (const std::string& m : mails) requests.push_back({Kind::kMail, m});
  ReaderPool pool(4, kTestHelper);
  std::vector<ReadResult> results = pool.ReadAll(requests);
  ASSERT_EQ(results.size(), 40u);
  for (int i = 0; i < 40; ++i) {
    if (i == 7) {
      EXPECT_FALSE(results[i].status.ok());
    } else {
      ASSERT_TRUE(results[i].status.ok()) << i << results[i].status.message();
      EXPECT_EQ(results[i].doc.subject, "n" + std::to_string(i));
    }
  }
}

TEST(ReaderProtocol, AnswersRoundTripAndMalformedOnesAreRefused) {
  ForeignDocument doc{Kind::kOdt, "to", "from", "subject", {2024, 2, 29}, "text\n",
                      "From <f@x>", "To <t@x>", 2};
  std::string frame = EncodeAnswer(doc);
  std::uint64_t length = 0;
  ASSERT_TRUE(
      DecodeFrameHeader(frame.substr(0, kFrameHeaderSize), kAnswerTag, kAnswerPayloadMax, &length));
  std::string payload = frame.substr(kFrameHeaderSize);
  ASSERT_EQ(length, payload.size());
  ForeignDocument back;
  ASSERT_TRUE(DecodeAnswer(payload, &back).ok());
  EXPECT_EQ(back.subject, "subject");
  EXPECT_EQ(back.date.day, 29);
  EXPECT_EQ(back.text, "text\n");
  EXPECT_EQ(back.from_header, "From <f@x>");
  EXPECT_EQ(back.to_header, "To <t@x>");
  EXPECT_EQ(back.header_end, 2u);

  // Only the mail helper's client takes "for orv-reader".
  const std::string onward = EncodeForFullReader().substr(kFrameHeaderSize);
  bool for_full_reader = false;
  EXPECT_EQ(DecodeAnswer(onward, &back).message(), "the reader's answer is malformed");
  EXPECT_EQ(DecodeAnswer(onward + "x", &back, &for_full_reader).message(),
            "the reader's answer is malformed");
  EXPECT_FALSE(for_full_reader);
  EXPECT_FALSE(DecodeAnswer(onward, &back, &for_full_reader).ok());
  EXPECT_TRUE(for_full_reader);

  std::string failure = EncodeFailure("it is damaged");
  EXPECT_EQ(failure.substr(0, kFrameHeaderSize), std::string("ORA1\x12\0\0\0\0\0\0\0", 12));
  EXPECT_EQ(DecodeAnswer(failure.substr(kFrameHeaderSize), &back).message(), "it is damaged");

  std::string bad_kind = payload, bad_date = payload, bad_utf8 = payload, bad_end = payload;
  bad_kind[1] = 9;
  bad_date[4] = 13;
  bad_utf8[bad_utf8.size() - 6] = '\xff';  // in the whole To
  bad_end[bad_end.size() - 4] = 6;         // past the text
  for (const std::string& p : {payload.substr(0, payload.size() - 1), payload + "x", bad_kind,
                               bad_date, bad_utf8, bad_end, std::string()})
    EXPECT_EQ(DecodeAnswer(p, &back).message(), "the reader's answer is malformed");
  EXPECT_FALSE(DecodeFrameHeader(std::string("ORA1\xff\xff\xff\xff\xff\xff\xff\xff", 12),
                                 kAnswerTag, kAnswerPayloadMax, &length));
}

// Every kind the helper reads goes out and comes back as itself; a kind
// byte the table does not give is refused both ways.
TEST(ReaderProtocol, KindBytesAreTheTables) {
  for (const KindRow& row : KindTable()) {
    if (!ReadByHelper(row.kind)) continue;
    std::string request = EncodeRequestHeader(row.kind, 0, 1).substr(kFrameHeaderSize) + "x";
    Kind kind = Kind::kText;
    std::uint8_t flags = 1;
    std::string_view bytes;
    ASSERT_TRUE(DecodeRequest(request, &kind, &flags, &bytes).ok()) << row.name;
    EXPECT_EQ(kind, row.kind) << row.name;
    ForeignDocument doc, back;
    doc.kind = row.kind;
    ASSERT_TRUE(DecodeAnswer(EncodeAnswer(doc).substr(kFrameHeaderSize), &back).ok()) << row.name;
    EXPECT_EQ(back.kind, row.kind) << row.name;
  }
  for (int number = 0; number < 256; ++number) {
    if (KindOfNumber(static_cast<std::uint8_t>(number))) continue;
    std::string request = {static_cast<char>(number), '\0', 'x'};
    Kind kind;
    std::uint8_t flags;
    std::string_view bytes;
    EXPECT_FALSE(DecodeRequest(request, &kind, &flags, &bytes).ok()) << number;
    ForeignDocument doc, back;
    std::string answer = EncodeAnswer(doc).substr(kFrameHeaderSize);
    answer[1] = static_cast<char>(number);
    EXPECT_FALSE(DecodeAnswer(answer, &back).ok()) << number;
  }
  ForeignDocument doc;
  EXPECT_EQ(ReaderClient().Read(Kind::kDoc1, "\x9B\xA5", &doc).code(),
            Status::Code::kInvalidArgument);
}

TEST(ReaderClient, OneCallEntryRecognisesAndReads) {
  // The helper is found beside the running program (here, the test).
  ForeignDocument doc;
  EXPECT_EQ(ReadDocumentBytes("plain letter", &doc).code(), Status::Code::kNotFound);
  ASSERT_TRUE(ReadDocumentBytes(kMail, &doc).ok());
  EXPECT_EQ(doc.kind, Kind::kMail);
  EXPECT_NE(doc.text.find("Subject: Hello\n\nHi.\n"), std::string::npos);
}

// Recognition in the sandboxed helper (its threads, the engine's data),
// kept in the cache by the bytes, engine and languages: the next read
// needs no helper at all, and a damaged entry is never taken.
TEST(ReaderClient, RecognisedTextIsCachedAndADamagedEntryRecognisedAgain) {
  ASSERT_TRUE(SetRecognitionLanguages("eng"));
  const std::string fax = test::FaxTiff({{"Dinner on Friday at eight"}, {"Bring the cake"}}, 204, 196);
  const std::string cache = RecognitionCacheFile(fax, "eng");
  std::remove(cache.c_str());
  ForeignDocument first, cached, again;
  ReaderClient helper(kTestHelper);
  Status s = helper.Read(Kind::kImage, fax, &first);
  ASSERT_TRUE(s.ok()) << s.message();
  EXPECT_TRUE(first.recognised);
  EXPECT_NE(first.text.find("Friday"), std::string::npos) << first.text;
  EXPECT_NE(first.text.find("cake"), std::string::npos) << first.text;

  ReaderClient none("/nonexistent/orv-reader");
  ASSERT_TRUE(none.Read(Kind::kImage, fax, &cached).ok());
  EXPECT_EQ(cached.text, first.text);
  EXPECT_EQ(none.starts(), 0);
  // Another language set is another entry.
  ASSERT_TRUE(SetRecognitionLanguages("deu+eng"));
  EXPECT_FALSE(none.Read(Kind::kImage, fax, &cached).ok());
  ASSERT_TRUE(SetRecognitionLanguages("eng"));

  std::string entry;
  {
    std::ifstream in(cache, std::ios::binary);
    entry.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_GT(entry.size(), 100u);
  for (std::size_t at : {std::size_t{3}, entry.size() / 2, entry.size() - 1}) {
    std::string damaged = entry;
    damaged[at] ^= 0x20;
    std::ofstream(cache, std::ios::binary | std::ios::trunc) << damaged;
    EXPECT_FALSE(none.Read(Kind::kImage, fax, &cached).ok()) << at;
    ASSERT_TRUE(helper.Read(Kind::kImage, fax, &again).ok()) << at;
    EXPECT_EQ(again.text, first.text) << at;
  }
  // An entry that others may write, or a link, is not trusted either: it
  // could have been planted.
  std::ofstream(cache, std::ios::binary | std::ios::trunc) << entry;
  ASSERT_TRUE(none.Read(Kind::kImage, fax, &cached).ok());  // the user's own, closed: taken
  ASSERT_EQ(::chmod(cache.c_str(), 0666), 0);
  EXPECT_FALSE(none.Read(Kind::kImage, fax, &cached).ok());
  const std::string planted = cache + ".planted";
  std::ofstream(planted, std::ios::binary) << entry;
  ASSERT_EQ(::chmod(planted.c_str(), 0600), 0);
  ASSERT_EQ(::symlink(planted.c_str(), cache.c_str()), 0);
  EXPECT_FALSE(none.Read(Kind::kImage, fax, &cached).ok());
  std::remove(planted.c_str());
  ASSERT_TRUE(helper.Read(Kind::kImage, fax, &again).ok());
  // The Add form, which wants only the fields, takes the cache's text.
  ForeignDocument fields;
  ASSERT_TRUE(none.Read(Kind::kImage, fax, &fields, false).ok());
  EXPECT_EQ(fields.kind, Kind::kImage);
  ASSERT_TRUE(SetRecognitionLanguages(""));
}

TEST(Recognition, LanguagesFromTheLocaleAndMissingOnesNamed) {
  struct Case {
    const char* locale;
    const char* languages;
  } cases[] = {{"de_DE.UTF-8", "deu+eng"}, {"en_GB.UTF-8", "eng"}, {"C", "eng"},
               {"fr_FR@euro", "fra+eng"},  {"", "eng"},            {"pt_BR", "por+eng"}};
  for (const Case& c : cases) EXPECT_EQ(DefaultRecognitionLanguages(c.locale), c.languages) << c.locale;
  for (const char* bad : {"eng+", "+eng", "en g", "eng++deu", "../x"})
    EXPECT_FALSE(SetRecognitionLanguages(bad)) << bad;
  EXPECT_EQ(MissingLanguagesNote("deu+eng"), "");
  EXPECT_EQ(MissingLanguagesNote("xyz+eng"),
            "The text recognition has no data for xyz: install tesseract-ocr-xyz to recognise it.");

  // Through the sandboxed helper, PNG and JPEG alike; the missing
  // language is named in the text, the others recognise it.
  ASSERT_TRUE(SetRecognitionLanguages("xyz+eng"));
  for (const char* format : {"PNG", "JPG"}) {
    ForeignDocument doc;
    Status s = ReaderClient(kTestHelper)
                   .Read(Kind::kImage, test::PngOf(test::DrawPage({"Hello world"}, 300, 300), format), &doc);
    ASSERT_TRUE(s.ok()) << format << ": " << s.message();
    EXPECT_NE(doc.text.find("Hello"), std::string::npos) << format << ": " << doc.text;
    EXPECT_NE(doc.text.find("install tesseract-ocr-xyz"), std::string::npos) << doc.text;
  }
  ASSERT_TRUE(SetRecognitionLanguages(""));
}

TEST(ReaderProtocol, LanguagesTravelWithTheRequest) {
  std::string request = EncodeRequestHeader(Kind::kImage, 0, 1, "deu+eng").substr(kFrameHeaderSize) + "x";
  Kind kind;
  std::uint8_t flags = 0;
  std::string_view bytes, languages;
  ASSERT_TRUE(DecodeRequest(request, &kind, &flags, &bytes, &languages).ok());
  EXPECT_EQ(languages, "deu+eng");
  EXPECT_EQ(bytes, "x");
  for (std::string bad : {request.substr(0, 4), request.replace(5, 1, "/")})
    EXPECT_FALSE(DecodeRequest(bad, &kind, &flags, &bytes, &languages).ok());
  ForeignDocument doc, back;
  doc.recognised = true;
  ASSERT_TRUE(DecodeAnswer(EncodeAnswer(doc).substr(kFrameHeaderSize), &back).ok());
  EXPECT_TRUE(back.recognised);
  std::string answer = EncodeAnswer(doc).substr(kFrameHeaderSize);
  answer[6] = 2;  // a flag no answer has
  EXPECT_FALSE(DecodeAnswer(answer, &back).ok());
}

}  // namespace
}  // namespace orv
