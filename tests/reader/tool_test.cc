// orvtool with documents of today's kinds, run as the user runs it: info,
// add (and its --split of an mbox), view and search.
#include <gtest/gtest.h>

#include <algorithm>

#include "reader/fixtures.h"
#include "reader/recognition.h"
#include "reader/scan_fixtures.h"
#include "store/folder_format.h"
#include "support/orvtool_run.h"
#include "support/temp_files.h"

namespace orv {
namespace {

using test::RunOrvtool;
using test::ToolRun;

// One message that needs three decodings: a UTF-8 base64 word for the sender, an ISO-8859-1 quoted
// word for the subject, and a base64 body. The tests below compare with the decoded forms and also
// look for R2VoZWlt, the start of the raw body, where it must not turn up. A change to the body
// has to be carried into them.
const std::string kMail =
    "Received: from mx.example.org\r\nDate: Tue, 5 Mar 2024 10:00:00 +0100\r\n"
    "From: =?UTF-8?B?SsO8cmdlbg==?= <j@example.org>\r\nTo: \"Smith, Anna\" <a@example.org>\r\n"
    "Subject: =?ISO-8859-1?Q?R=E9union_de_lundi_et_de_mardi_et_plus?=\r\nMIME-Version: 1.0\r\n"
    "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n\r\n"
    "R2VoZWltZXIgU2NoYXR6IGltIEfDpHJ0Y2hlbg==\r\n";

// Several names say nothing or mislead, such as mail called message.txt or a PDF called scan, so
// the expected kind has to come from the bytes. To, from and subject are printed even when empty;
// a document without a date has no date line at all.
TEST(ReaderToolTest, InfoRecognisesByContentAfterTheOlderIdentifiers) {
  test::TempDir dir;
  // The two leading bytes must win over the PDF marker right behind them: this case expects DOC2,
  // not PDF.
  std::string doc2 = "\xdb\xa5%PDF-1.4 " + std::string(400, '\0');
  struct Case {
    std::string name, bytes, out;
  } cases[] = {
      {"message.txt", kMail,
       "kind=MAIL\nto=Smith, Anna\nfrom=Jürgen\nsubject=Réunion de lundi et de mardi et plus\n"
       "date=3/5/2024\n"},
      {"scan", test::MakePdf("Quarterly report", "Jo Miller", {{"text"}}), ""},
      {"offer.docx", test::MakeDocx({"Dear Sir,"}, "Offer", "Anna", "2023-11-05T09:00:00Z"),
       "kind=DOCX\nto=\nfrom=Anna\nsubject=Offer\ndate=11/5/2023\n"},
      {"minutes.odt", test::MakeOdt("<text:p>Minutes of the meeting</text:p>", ""),
       "kind=ODT\nto=\nfrom=\nsubject=Minutes of the meeting\n"},
      {"box",
       "From a@x Mon Jan  1 00:00:00 2024\nDate: Mon, 1 Jan 2024 10:00:00 +0000\n"
       "Subject: first\n\nbody\n",
       "kind=MBOX\nto=\nfrom=\nsubject=first\ndate=1/1/2024\n"},
      {"letter.txt", "To: J. Jones\r\nFrom: A. Smith\r\nSubject: Offer\r\n\r\nDear...",
       "kind=TEXT\nto=J. Jones           \nfrom=A. Smith           \n"
       "subject=Offer                                  \n"},
      {"LETTER.DOC", doc2, "kind=DOC2\nto=\nfrom=\nsubject=\n"},
  };
  // An empty `out` marks the PDF case, where the date is checked only for being there.
  for (const Case& c : cases) {
    ToolRun r = RunOrvtool({"info", dir.Write(c.name, c.bytes)});
    EXPECT_EQ(r.status, 0) << c.name << r.err;
    if (c.out.empty()) {
      // Without a date line, find gives npos and substr keeps the whole output, so this comparison
      // alone could pass; the check after it rules that out.
      EXPECT_EQ(r.out.substr(0, r.out.find("date=")),
                "kind=PDF\nto=\nfrom=Jo Miller\nsubject=Quarterly report\n");
      EXPECT_NE(r.out.find("date="), std::string::npos);
    } else {
      // Compared whole, so the spaces that pad the plain-text fields count too.
      EXPECT_EQ(r.out, c.out) << c.name;
    }
  }
}

TEST(ReaderToolTest, AddViewAndSearchTheDecodedText) {
  test::TempDir dir;
  std::string folder = dir.path("MAIL.ORV");
  ASSERT_EQ(RunOrvtool({"new", folder}).status, 0);
  std::string mail = dir.Write("message.eml", kMail);
  std::string pdf = test::MakePdf("T", "A", {{"text"}});
  // The new start is as long as the nine bytes that substr skips, and at most 50 bytes of the real
  // PDF follow, so the file still begins like a PDF but cannot be read as one. The planted To line
  // supplies the name that the list must show.
  std::string damaged = dir.Write("scan.pdf", "%PDF-1.4\rTo: J. Jones\r" + pdf.substr(9, 50));
  ToolRun add = RunOrvtool({"add", folder, mail, damaged});
  // A document that cannot be read is reported but not refused: the status stays 0 and it still
  // gets ID 2.
  EXPECT_EQ(add.status, 0);
  EXPECT_EQ(add.out, "added 1\nadded 2\n");
  EXPECT_EQ(add.err,
            "Could not read scan.pdf: the PDF is damaged. It was added with empty fields.\n");
  ToolRun list = RunOrvtool({"list", folder});
  EXPECT_NE(list.out.find(" 3/ 5/2024 Smith, Anna          Jürgen "), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("J. Jones"), std::string::npos) << list.out;

  ToolRun view = RunOrvtool({"view", folder, "1"});
  EXPECT_NE(view.out.find("Geheimer Schatz im Gärtchen"), std::string::npos) << view.out;
  // The line between the headers and the body holds a single space, and the body follows in
  // decoded form.
  EXPECT_NE(view.out.find("Subject: Réunion de lundi et de mardi et plus\n \nGeheimer"),
            std::string::npos)
      << view.out;
  EXPECT_EQ(view.out.find("R2VoZWlt"), std::string::npos);
  // The ID is right-aligned in eight columns, hence seven spaces before the 1.
  EXPECT_EQ(RunOrvtool({"search", folder, "Schatz", "--text"}).out.substr(0, 8), "       1");
  // The raw base64 is in the stored file, so a match here would mean that the search reads
  // undecoded bytes.
  EXPECT_EQ(RunOrvtool({"search", folder, "R2VoZWlt", "--text"}).out, ".... No Match ....\n");
}

// Messages are numbered from 1, and the number is also the day in January, so keep `messages` at
// 31 or below for real dates. The body's quoted ">From" line must not start a new message and has
// to lose its ">" when extracted.
std::string Mbox(int messages) {
  std::string mbox;
  for (int i = 1; i <= messages; ++i)
    mbox += "From a@x Mon Jan  1 00:00:00 2024\nDate: Mon, " + std::to_string(i) +
            " Jan 2024 10:00:00 +0000\nSubject: msg " + std::to_string(i) +
            "\n\n>From the start\nbody\n\n";
  return mbox;
}

TEST(ReaderToolTest, SplitAddsEachMessageAndDeletesTheMboxOnlyWhenAllWentIn) {
  test::TempDir dir;
  std::string folder = dir.path("BOX.ORV");
  ASSERT_EQ(RunOrvtool({"new", folder}).status, 0);
  std::string mbox = dir.Write("box.mbox", Mbox(3));
  ToolRun add = RunOrvtool({"add", folder, mbox, "--split", "--delete"});
  EXPECT_EQ(add.status, 0) << add.err;
  // All three messages went in, which is the condition for deleting the mbox checked next.
  EXPECT_EQ(add.out, "added 1\nadded 2\nadded 3\n");
  EXPECT_FALSE(test::FileExists(mbox));
  // Whatever the fields of its first message; a file that is no mbox is refused.
  mbox = dir.Write("plain.mbox", "From a@x Mon Jan  1 00:00:00 2024\nSubject: msg 4\n\nbody\n");
  add = RunOrvtool({"add", folder, mbox, "--split"});
  EXPECT_EQ(add.out, "added 4\n") << add.err;
  EXPECT_EQ(RunOrvtool({"extract", folder, "4", dir.path("four.eml")}).status, 0);
  // The "From " separator line belongs to the mbox, not to the message, so the extracted file
  // starts at the first header.
  EXPECT_EQ(test::ReadFile(dir.path("four.eml")), "Subject: msg 4\n\nbody\n");
  const std::string letter = dir.Write("letter.txt", "To: Jo\nFrom: Anna\n\nDear Jo\n");
  add = RunOrvtool({"add", folder, letter, "--split"});
  EXPECT_EQ(add.status, 1);
  EXPECT_EQ(add.err, "?Not an mbox - " + letter + "\n");
  ToolRun list = RunOrvtool({"list", folder});
  // The third message is listed under a made-up name with its number, 3, and the extension in a
  // column of its own without a dot.
  EXPECT_NE(list.out.find("MSG00003EML"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("msg 3"), std::string::npos);
  ToolRun extract = RunOrvtool({"extract", folder, "2", dir.path("two.eml")});
  // Message 2 comes back without its separator line, without the ">" before "From the start", and
  // without the blank line that stood before the next message.
  EXPECT_EQ(test::ReadFile(dir.path("two.eml")),
            "Date: Mon, 2 Jan 2024 10:00:00 +0000\nSubject: msg 2\n\nFrom the start\nbody\n");

  // A folder two IDs short of the last: refused before anything is written.
  std::string full = dir.path("FULL.ORV");
  ASSERT_EQ(RunOrvtool({"new", full}).status, 0);
  // Only the header's last ID is moved, to two below the maximum. That leaves two IDs for three
  // messages without having to fill the folder.
  test::SetBytes(full, kLastIdOffset, test::Le16(kMaxDocumentId - 2));
  std::string before = test::ReadFile(full);
  mbox = dir.Write("box.mbox", Mbox(3));
  add = RunOrvtool({"add", full, mbox, "--split", "--delete"});
  EXPECT_EQ(add.status, 1);
  EXPECT_EQ(add.err, "?Folder is full - box.mbox holds 3 mail messages; 2 fit in FULL.ORV\n");
  // Unchanged bytes show that the count was checked before the first message was written; adding
  // two and then failing would show here. The mbox must survive too, despite --delete.
  EXPECT_EQ(test::ReadFile(full), before);
  EXPECT_TRUE(test::FileExists(mbox));
}

// A faxed TIFF, a photographed letter and a scan kept as PDF: their
// words are found by a query, by Find and in the viewer, under the line
// that says the text was recognised.
TEST(ReaderToolTest, ScannedLettersAreRecognisedShownAndFound) {
  test::TempDir dir;
  const std::string folder = dir.path("SCANS.ORV");
  ASSERT_EQ(RunOrvtool({"new", folder}).status, 0);
  // The two resolutions differ, so DrawPage presses the page from 816 rows to 784 (816 × 196 /
  // 204) and its pixels are not square. Having two pages sends it through the multipage writer.
  const std::string fax = dir.Write(
      "fax.tif", test::FaxTiff({{"Delivery of the walnut table"}, {"Signed by the carpenter"}}, 204, 196));
  const std::string photo =
      dir.Write("letter.png", test::PngOf(test::DrawPage({"Meeting about the harbour bridge"}, 300, 300)));
  const std::string scan = dir.Write(
      "scan.pdf", test::ImageOnlyPdf(test::DrawPage({"Report on lighthouse repairs"}, 300, 300)));
  EXPECT_EQ(RunOrvtool({"info", fax}).out.substr(0, 11), "kind=IMAGE\n");
  ToolRun add = RunOrvtool({"add", folder, fax, photo, scan});
  ASSERT_EQ(add.status, 0) << add.err;
  ToolRun index = RunOrvtool({"index", folder});
  ASSERT_EQ(index.status, 0) << index.err;

  const std::string none = ".... No Match ....\n";
  struct Case {
    const char* word;
    // IDs follow the order of the add: fax 1, photo 2, PDF 3. The fax has a word from each of its
    // pages, so recognising only the first page would fail.
    int id;
  } cases[] = {{"walnut", 1}, {"carpenter", 1}, {"harbour", 2}, {"lighthouse", 3}};
  for (const Case& c : cases) {
    ToolRun query = RunOrvtool({"query", folder, c.word});
    // Needed beside the line count below, because the No Match message is itself one line.
    EXPECT_NE(query.out, none) << c.word;
    EXPECT_EQ(std::count(query.out.begin(), query.out.end(), '\n'), 1) << c.word << query.out;
    ToolRun search = RunOrvtool({"search", folder, c.word, "--text"});
    EXPECT_EQ(search.out.substr(0, 8), "       " + std::to_string(c.id)) << c.word << search.out;
    ToolRun view = RunOrvtool({"view", folder, std::to_string(c.id), "--width", "200"});
    // Position 0 is required: the note has to come before any recognised text.
    EXPECT_EQ(view.out.find(kRecognisedNote), 0u) << view.out;
    EXPECT_NE(view.out.find(c.word), std::string::npos) << view.out;
  }
  // The fax and the photo count as images; the scan inside a PDF does not, hence 2.
  ToolRun images = RunOrvtool({"query", folder, "kind:image"});
  EXPECT_EQ(std::count(images.out.begin(), images.out.end(), '\n'), 2) << images.out;

  ToolRun ocr = RunOrvtool({"ocr", fax, "--lang", "deu+eng"});
  EXPECT_EQ(ocr.status, 0) << ocr.err;
  EXPECT_EQ(ocr.out.find(std::string(kRecognisedNote) + "\n\n— Page 1 of 2 —\n\nDelivery"), 0u) << ocr.out;
  // A language that is not installed gives a hint on how to install it, and recognition goes on
  // with the rest. A malformed name such as x/y is refused with status 2 instead.
  ToolRun missing = RunOrvtool({"ocr", photo, "--lang", "xyz+eng"});
  EXPECT_EQ(missing.status, 0);
  EXPECT_NE(missing.err.find("install tesseract-ocr-xyz"), std::string::npos) << missing.err;
  EXPECT_NE(missing.out.find("harbour"), std::string::npos) << missing.out;
  EXPECT_EQ(RunOrvtool({"ocr", fax, "--lang", "x/y"}).status, 2);

  // The Add form never waits for recognition; once the text is there, its
  // fields come from the plain-text rules on it.
  const std::string memo_bytes = test::PngOf(test::DrawPage(
      {"To: J. Jones", "From: A. Smith", "Subject: Garden fence", "", "The fence is ready."}, 300, 300));
  const std::string memo = dir.Write("memo.png", memo_bytes);
  // The cache file is found by the image's bytes and the languages, so the same drawing in a later
  // run leads to the same file. Left in place, it would fill the fields that the next check
  // expects empty. A file that is not there is no error here.
  std::remove(RecognitionCacheFile(memo_bytes, RecognitionLanguages()).c_str());  // an earlier run's
  EXPECT_EQ(RunOrvtool({"info", memo}).out, "kind=IMAGE\nto=\nfrom=\nsubject=\n");
  // This run leaves the recognised text behind for the next process: the same info command that
  // gave empty fields above now has to fill them.
  ASSERT_EQ(RunOrvtool({"ocr", memo}).status, 0);
  ToolRun info = RunOrvtool({"info", memo});
  EXPECT_NE(info.out.find("to=J. Jones"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("subject=Garden fence"), std::string::npos) << info.out;
  // Plain text has nothing to recognise, and ocr fails on it with status 1.
  EXPECT_EQ(RunOrvtool({"ocr", dir.Write("note.txt", "plain")}).status, 1);
}

}  // namespace
}  // namespace orv
