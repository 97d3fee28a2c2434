// orvtool fetch against a Dovecot server the tests start (dovecot_server.h):
// the first fetch, the later ones, a fetch killed and run again, a
// mailbox numbered anew, a folder salvaged between fetches, --since, and
// each way it must fail.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QProcess>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <thread>

#include "catalogue/catalogue.h"
#include "fetch/imap_session.h"
#include "store/folder.h"
#include "store/read_at.h"
#include "store/stored_hash.h"
#include "support/dovecot_server.h"
#include "support/orvtool_run.h"
#include "support/temp_files.h"

namespace orv {
namespace {

using test::DovecotServer;
using test::ReadFile;
using test::RunOrvtool;
using test::SetBytes;
using test::TempDir;

class FetchToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::chmod(dir_.path().c_str(), 0755);  // for the server's own users
    std::string why;
    ASSERT_TRUE(server_.Start(&why)) << why;
    ASSERT_EQ(RunOrvtool({"new", folder_}).status, 0);
    dir_.Write("pw", "secret\n");
  }

  void TearDown() override {
    if (HasFailure()) std::cerr << "The server's log:\n" << server_.Log();
  }

  std::vector<std::string> FetchArgs(const std::string& url, std::vector<std::string> more = {}) {
    std::vector<std::string> args{
        "fetch",    folder_,         url, "--password-command", "cat '" + dir_.path("pw") + "'",
        "--cafile", server_.cafile()};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }
  test::ToolRun Fetch(std::vector<std::string> more = {}) {
    return RunOrvtool(FetchArgs(server_.Url(), std::move(more)));
  }

  // The Message-ID of each mail document, counted, the number of mail
  // documents and of catalogue documents, and the catalogues' text.
  struct Held {
    std::map<std::string, int> ids;
    int messages = 0, catalogues = 0;
    std::string lines;
  };
  Held Holds() {
    Held held;
    std::unique_ptr<Folder> folder;
    EXPECT_TRUE(Folder::Open(folder_, &folder, {.access = FolderAccess::kRead}).ok());
    if (!folder) return held;
    ReadAtFn read = ReaderOf(*folder);
    for (const DOC& doc : folder->docs()) {
      std::string name = doc.cOldFileName.str();
      if (name.rfind("MSG", 0) == 0) {
        ++held.messages;
        ++held.ids[fetch::MessageIdOf(ReadStoredRange(read, doc, 0, doc.ulByteCount))];
      } else if (catalogue::IsCatalogueEntry(doc)) {
        ++held.catalogues;
        held.lines += ReadStoredRange(read, doc, 0, doc.ulByteCount);
      }
    }
    return held;
  }

  TempDir dir_;
  std::string folder_ = dir_.path("F.ORV");
  DovecotServer server_{dir_.path("server")};
};

std::string Summary(int added, int skipped, const std::string& url) {
  return std::to_string(added) + (added == 1 ? " message" : " messages") + " added to F.ORV from " +
         url + "; " + std::to_string(skipped) + " already in the folder, skipped";
}

TEST_F(FetchToolTest, FirstFetchTakesEveryMessageThenOnlyTheNewOnes) {
  server_.DeliverMany(1, 2000);
  auto r = Fetch();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, Summary(2000, 0, server_.Url()) + "\n");
  Held held = Holds();
  EXPECT_EQ(held.messages, 2000);
  EXPECT_EQ(held.ids.size(), 2000u);
  EXPECT_EQ(held.catalogues, 4);      // one a batch of 500
  EXPECT_EQ(server_.SeenCount(), 0);  // read without marking anything seen
  // Each message's line names its document by ID and hash.
  {
    std::unique_ptr<Folder> folder;
    ASSERT_TRUE(Folder::Open(folder_, &folder, {.access = FolderAccess::kRead}).ok());
    const DOC& first = folder->docs()[0];
    Sha256Value sha{};
    ASSERT_TRUE(HashStoredBytes(ReaderOf(*folder), first, &sha).ok());
    const std::string line = "\n1 " + HexText(sha) + " fetched: " + server_.Url() + " ";
    const std::size_t at = held.lines.find(line);
    ASSERT_NE(at, std::string::npos) << held.lines.substr(0, 400);
    const std::size_t from = at + line.size();
    const std::string rest = held.lines.substr(from, held.lines.find('\n', from) - from);
    // UIDVALIDITY, UID, Message-ID.
    const std::string id =
        fetch::MessageIdOf(ReadStoredRange(ReaderOf(*folder), first, 0, first.ulByteCount));
    EXPECT_EQ(std::count(rest.begin(), rest.end(), ' '), 2) << rest;
    EXPECT_EQ(rest.substr(rest.rfind(' ') + 1), id) << rest;
  }
  // Every line counts.
  EXPECT_EQ(RunOrvtool({"check", folder_}).out, "ok\n");

  // The fields come from the reader, as for an .eml file; the catalogues
  // are not listed.
  auto list = RunOrvtool({"list", folder_});
  EXPECT_NE(list.out.find("MSG00001EML"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("Letter 1 "), std::string::npos);
  EXPECT_NE(list.out.find("Anna Bell"), std::string::npos);
  EXPECT_EQ(list.out.find("CATALOG"), std::string::npos);

  r = Fetch();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, Summary(0, 0, server_.Url()) + "\n");
  EXPECT_EQ(Holds().messages, 2000);

  server_.DeliverMany(2001, 2010);
  r = Fetch();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, Summary(10, 0, server_.Url()) + "\n");
  held = Holds();
  EXPECT_EQ(held.messages, 2010);
  EXPECT_EQ(held.ids.size(), 2010u);
}

TEST_F(FetchToolTest, KilledFetchRunAgainHoldsEveryMessageOnce) {
  server_.DeliverMany(1, 2000);
  auto size = [&] {
    struct stat st {};
    ::stat(folder_.c_str(), &st);
    return static_cast<std::uint64_t>(st.st_size);
  };
  const std::uint64_t empty = size();
  QProcess p;
  QStringList args;
  for (const std::string& a : FetchArgs(server_.Url())) args << QString::fromStdString(a);
  p.start(QStringLiteral(ORV_BIN_DIR "/orvtool"), args);
  ASSERT_TRUE(p.waitForStarted());
  // Killed once the first batch of 500 is in (its bytes, its record and
  // its entries), while later ones are on their way.
  std::uint64_t first_batch = empty + 200 * 1024;  // its record and entries
  for (int n = 1; n <= 500; ++n) first_batch += DovecotServer::Message(n).size() + 1;
  for (int i = 0; i < 20000 && size() < first_batch; ++i)
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
  p.waitForFinished();
  Held before = Holds();
  EXPECT_GT(before.messages, 0);
  EXPECT_LT(before.messages, 2000);

  // A fetch into another folder of the directory, running beside it.
  const std::string others = ".orv-fetch-0123456789abcdef-Zq81xY";
  ASSERT_TRUE(std::filesystem::create_directory(dir_.path(others)));
  dir_.Write(others + "/1", DovecotServer::Message(1));

  auto r = Fetch();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, Summary(2000 - before.messages, 0, server_.Url()) + "\n");
  Held held = Holds();
  EXPECT_EQ(held.messages, 2000);
  EXPECT_EQ(held.ids.size(), 2000u);
  // The messages the killed fetch had waiting beside the folder are gone;
  // the other fetch's are not.
  for (const auto& e : std::filesystem::directory_iterator(dir_.path())) {
    const std::string name = e.path().filename().string();
    if (name == others) continue;
    EXPECT_NE(name.rfind(".orv-fetch-", 0), 0u) << e.path();
  }
  EXPECT_TRUE(std::filesystem::exists(dir_.path(others + "/1")));
}

TEST_F(FetchToolTest, MailboxNumberedAnewIsComparedByMessageId) {
  server_.DeliverMany(1, 20);
  ASSERT_EQ(Fetch().status, 0);
  server_.Stop();
  server_.ForgetUids();
  server_.DeliverMany(21, 23);
  std::string why;
  ASSERT_TRUE(server_.Start(&why)) << why;
  auto r = Fetch();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, Summary(3, 20, server_.Url()) +
                       " (the mailbox was numbered anew: compared by Message-ID)\n");
  // The skipped ones were recorded under the new numbers: nothing is asked again.
  r = Fetch();
  EXPECT_EQ(r.out, Summary(0, 0, server_.Url()) + "\n");
  Held held = Holds();
  EXPECT_EQ(held.messages, 23);
  EXPECT_EQ(held.ids.size(), 23u);
}

// Fetched lines count only where they name a stored mail document by its
// ID and bytes. A user's file of the catalogue's name and form is an
// ordinary document; a catalogue's lines naming the IDs the messages get
// but other bytes, or a document that holds no mail, count for nothing
// (had any counted, the mailbox would be taken as numbered anew).
TEST_F(FetchToolTest, LinesNamingNoStoredMailCountForNothing) {
  server_.DeliverMany(1, 5);
  auto value = [&](int uid) {
    return server_.Url() + " 1 " + std::to_string(uid) + " <" + std::to_string(uid) +
           ".fetch@orvane.test>";
  };
  std::string text = std::string(catalogue::kFirstLine) + "\n";
  for (int uid = 1; uid <= 5; ++uid)
    text += std::to_string(uid + 2) + " " + std::string(64, 'a') + " fetched: " + value(uid) + "\n";
  dir_.Write("_CATALOG.TXT", text);
  auto r = RunOrvtool({"add", folder_, dir_.path("_CATALOG.TXT"), "--to", "T", "--from", "Orvane",
                       "--subject", "S", "--date", "1/1/2024"});
  ASSERT_EQ(r.status, 0) << r.err;
  {
    std::unique_ptr<Folder> folder;
    ASSERT_TRUE(Folder::Open(folder_, &folder).ok());
    std::vector<catalogue::Line> lines;
    for (int uid = 1; uid <= 5; ++uid) {
      catalogue::Line line{
          static_cast<std::uint16_t>(uid + 2), {}, catalogue::Field::kFetched, false, value(uid)};
      line.hash.fill(0xAA);
      lines.push_back(line);
    }
    catalogue::Line of_no_mail;
    ASSERT_TRUE(catalogue::LineFor(folder->docs()[0], ReaderOf(*folder), catalogue::Field::kFetched,
                                   value(1), &of_no_mail)
                    .ok());
    lines.push_back(of_no_mail);
    ASSERT_TRUE(catalogue::WriteCatalogue(*folder, lines).ok());
  }
  r = Fetch();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, Summary(5, 0, server_.Url()) + "\n");
  EXPECT_EQ(Holds().messages, 5);
  r = Fetch();
  EXPECT_EQ(r.out, Summary(0, 0, server_.Url()) + "\n");
}

// Salvage renumbers the documents behind a lost one; the fetched lines
// follow them, so the next fetch takes only what is new.
TEST_F(FetchToolTest, SalvagedFolderFetchesOnlyWhatIsNew) {
  server_.DeliverMany(1, 20);
  ASSERT_EQ(Fetch().status, 0);
  std::string lost_id;
  {
    std::unique_ptr<Folder> folder;
    ASSERT_TRUE(Folder::Open(folder_, &folder, {.access = FolderAccess::kRead}).ok());
    const DOC first = folder->docs()[0];
    lost_id = fetch::MessageIdOf(ReadStoredRange(ReaderOf(*folder), first, 0, first.ulByteCount));
    folder.reset();
    SetBytes(folder_, first.lpPointer + first.ulByteCount, "X");  // its end byte
  }
  auto r = RunOrvtool({"salvage", folder_, dir_.path("NEW")});
  ASSERT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.out.find("saved 2 as 1\n"), std::string::npos) << r.out;
  std::filesystem::rename(dir_.path("NEW.ORV"), folder_);
  server_.DeliverMany(21, 22);
  r = Fetch();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, Summary(2, 0, server_.Url()) + "\n");
  Held held = Holds();
  EXPECT_EQ(held.messages, 21);
  EXPECT_EQ(held.ids.size(), 21u);
  EXPECT_EQ(held.ids.count(lost_id), 0u) << lost_id;  // lost, and not asked for again
}

TEST_F(FetchToolTest, AMessageAlreadyInTheFolderIsSkipped) {
  // The same Message-ID twice, and the same bytes without one twice.
  server_.Deliver("a", DovecotServer::Message(1));
  server_.Deliver("b", DovecotServer::Message(1) + "(resent)\r\n");
  server_.Deliver("c", DovecotServer::Message(2, 0, false));
  server_.Deliver("d", DovecotServer::Message(2, 0, false));
  server_.Deliver("e", DovecotServer::Message(3, 0, false));
  auto r = Fetch();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, Summary(3, 2, server_.Url()) + "\n");
  // The same mailbox by STARTTLS is another mailbox to the record, but its
  // messages are the folder's already.
  std::string starttls = "imap://jo@127.0.0.1:" + std::to_string(server_.imap_port()) + "/INBOX";
  r = RunOrvtool(FetchArgs(starttls));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, Summary(0, 5, starttls) + "\n");
  EXPECT_EQ(Holds().messages, 3);
}

TEST_F(FetchToolTest, SinceTakesTheMessagesOfThatDayAndLater) {
  for (int day = 0; day < 10; ++day)
    server_.Deliver("m" + std::to_string(day), DovecotServer::Message(day, day), day);
  auto r = Fetch({"--since", "1/7/2024"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, Summary(4, 0, server_.Url()) + "\n");
  Held held = Holds();
  EXPECT_EQ(held.ids.count("<6.fetch@orvane.test>"), 1u);
  EXPECT_EQ(held.ids.count("<5.fetch@orvane.test>"), 0u);
  r = Fetch({"--since", "2/30/2024"});
  EXPECT_EQ(r.status, 1);
}

// Without --password-command the password is asked for on the terminal
// (here a pseudo-terminal of script(1)), with the echo off.
TEST_F(FetchToolTest, PasswordAskedOnTheTerminalIsNotEchoed) {
  server_.DeliverMany(1, 3);
  const std::string command = "'" ORV_BIN_DIR "/orvtool' fetch '" + folder_ + "' '" +
                              server_.Url() + "' --cafile '" + server_.cafile() + "'";
  QProcess p;
  p.start("script", {"-qec", QString::fromStdString(command), "/dev/null"});
  QByteArray out;
  while (!out.contains("Password for") && p.waitForReadyRead(20000))
    out += p.readAllStandardOutput();
  p.write("secret\n");  // typed once the prompt shows
  ASSERT_TRUE(p.waitForFinished(60000));
  out += p.readAllStandardOutput();
  test::ToolRun r{p.exitCode(), out.toStdString(), p.readAllStandardError().toStdString()};
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("Password for jo@127.0.0.1: "), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("secret"), std::string::npos) << r.out;
  EXPECT_EQ(Holds().messages, 3);
}

TEST_F(FetchToolTest, EachFailureSaysWhyAndAddsNothing) {
  server_.DeliverMany(1, 5);
  DovecotServer plain(dir_.path("plain"), /*tls=*/false);
  std::string why;
  ASSERT_TRUE(plain.Start(&why)) << why;
  const std::string port = std::to_string(server_.imaps_port());
  const std::string none = std::to_string(test::FreePort());
  dir_.Write("wrong", "not the password\n");
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {"wrong password",
       {"fetch", folder_, server_.Url(), "--password-command", "cat '" + dir_.path("wrong") + "'",
        "--cafile", server_.cafile()},
       "?The mail server 127.0.0.1:" + port + " refused the login of jo"},
      {"certificate for another name", FetchArgs("imaps://jo@localhost:" + port + "/INBOX"),
       "?The certificate of localhost does not verify"},
      {"certificate of no authority the system knows",
       {"fetch", folder_, server_.Url(), "--password-command", "cat '" + dir_.path("pw") + "'"},
       "?The certificate of 127.0.0.1 does not verify"},
      {"STARTTLS refused",
       FetchArgs("imap://jo@127.0.0.1:" + std::to_string(plain.imap_port()) + "/INBOX"),
       "does not offer STARTTLS; the password is never sent in plain text"},
      {"no such mailbox", FetchArgs(server_.Url("Archive")),
       "?There is no mailbox Archive for jo@127.0.0.1"},
      {"unreachable", FetchArgs("imaps://jo@127.0.0.1:" + none + "/INBOX"),
       "?Cannot reach the mail server 127.0.0.1:" + none},
      {"failing password command",
       {"fetch", folder_, server_.Url(), "--password-command", "exit 3"},
       "?The password command failed"},
  };
  const std::string before = ReadFile(folder_);
  for (const Case& c : cases) {
    auto r = RunOrvtool(c.args);
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.out, "") << c.what;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.what << ": " << r.err;
    EXPECT_EQ(ReadFile(folder_), before) << c.what;
  }
  // A password in the address is refused before anything is sent.
  auto r = RunOrvtool({"fetch", folder_, "imaps://jo:secret@127.0.0.1:" + port + "/INBOX"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("a password does not belong in the address"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace orv
