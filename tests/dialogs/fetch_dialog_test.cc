// File, "Fetch Mail…" against a Dovecot server of the test's own: the form
// starts from the account the folder last fetched, lists the server's
// mailboxes, and a second fetch adds only what is new.
#include "dialogs/fetch_dialog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressDialog>
#include <QTimer>
#include <filesystem>
#include <memory>

#include "store/folder.h"
#include "support/dovecot_server.h"
#include "support/orvtool_run.h"
#include "support/temp_files.h"

namespace orv::ui {
namespace {

using test::DovecotServer;
using test::RunOrvtool;
using test::TempDir;

// Runs the mail fetch against a live IMAP server that each test owns, with the server's data and
// the folder file in one temporary directory. SetUp starts the server before a test body delivers
// messages and fetches them into the folder. One test goes through the form, the other builds its
// request by hand.
class FetchDialogTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // QApplication keeps references to argc and argv, so they are static and outlive this
    // function.
    static int argc = 1;
    static char name[] = "fetch_dialog_test";
    static char* argv[] = {name, nullptr};
    if (!qApp) new QApplication(argc, argv);
  }
  void SetUp() override {
    ::chmod(dir_.path().c_str(), 0755);
    // Gives the server a second mailbox, which the listing later shows as "Archive" beside INBOX.
    std::filesystem::create_directories(server_.maildir() + "/.Archive/cur");
    std::string why;
    // A fatal failure in SetUp skips the test body, so no test runs without a server.
    ASSERT_TRUE(server_.Start(&why)) << why;
  }
  TempDir dir_;
  // Must stay below dir_: its initializer calls dir_.path(), and members are built in order of
  // declaration.
  DovecotServer server_{dir_.path("server")};
};

TEST_F(FetchDialogTest, StartsFromTheLastAccountAndFetchesOnlyWhatIsNew) {
  const std::string folder_path = dir_.path("F.ORV");
  ASSERT_EQ(RunOrvtool({"new", folder_path}).status, 0);
  server_.DeliverMany(1, 5);
  dir_.Write("pw", "secret\n");
  // This fetch takes messages 1 to 5 and leaves in the folder the account that the form is
  // expected to start from.
  auto r = RunOrvtool({"fetch", folder_path, server_.Url(), "--password-command",
                       "cat '" + dir_.path("pw") + "'", "--cafile", server_.cafile()});
  ASSERT_EQ(r.status, 0) << r.err;
  server_.DeliverMany(6, 8);

  std::unique_ptr<Folder> folder;
  ASSERT_TRUE(Folder::Open(folder_path, &folder, {.access = FolderAccess::kDesktop}).ok());
  FetchMailDialog form(*folder);
  form.set_cafile(server_.cafile());
  EXPECT_EQ(form.findChild<QLineEdit*>("server")->text().toStdString(),
            "127.0.0.1:" + std::to_string(server_.imaps_port()));
  EXPECT_EQ(form.findChild<QLineEdit*>("user")->text(), "jo");
  auto* mailbox = form.findChild<QComboBox*>("mailbox");
  EXPECT_EQ(mailbox->currentText(), "INBOX");

  form.findChild<QLineEdit*>("password")->setText("secret");
  ASSERT_TRUE(form.ListMailboxes().ok());
  QStringList listed;
  for (int i = 0; i < mailbox->count(); ++i) listed << mailbox->itemText(i);
  EXPECT_EQ(listed, (QStringList{"Archive", "INBOX"}));
  // Filling the list must not move the choice away from INBOX.
  EXPECT_EQ(mailbox->currentText(), "INBOX");

  FetchRequest request;
  ASSERT_TRUE(form.Request(&request).ok());
  EXPECT_EQ(request.account.RecordKey(), server_.Url());
  std::string outcome;
  Status s = RunFetch(nullptr, *folder, request, &outcome);
  ASSERT_TRUE(s.ok()) << s.message();
  // Messages 6 to 8 make the 3 added; the five fetched earlier are not counted as skipped.
  EXPECT_EQ(outcome, "3 messages added to F.ORV from " + server_.Url() +
                         "; 0 already in the folder, skipped");

  // A wrong password: the server's message, nothing added.
  const std::size_t held = folder->docs().size();
  form.findChild<QLineEdit*>("password")->setText("wrong");
  // A wrong password still makes a valid request; the refusal only comes from the server during
  // RunFetch.
  ASSERT_TRUE(form.Request(&request).ok());
  s = RunFetch(nullptr, *folder, request, &outcome);
  EXPECT_FALSE(s.ok());
  EXPECT_NE(outcome.find("refused the login of jo"), std::string::npos) << outcome;
  EXPECT_EQ(folder->docs().size(), held);
}

// Cancel in the progress window stops the fetch; what came in whole is
// kept, and the next fetch brings the rest.
TEST_F(FetchDialogTest, CancelKeepsWhatCameInAndTheNextFetchBringsTheRest) {
  const std::string folder_path = dir_.path("F.ORV");
  ASSERT_EQ(RunOrvtool({"new", folder_path}).status, 0);
  server_.DeliverMany(1, 300);
  std::unique_ptr<Folder> folder;
  ASSERT_TRUE(Folder::Open(folder_path, &folder, {.access = FolderAccess::kDesktop}).ok());
  FetchRequest request;
  ASSERT_TRUE(fetch::ParseMailAccount(server_.Url(), &request.account).ok());
  request.password = "secret";
  request.cafile = server_.cafile();
  int shown = 0;
  QTimer cancel;
  // The timer fires only when RunFetch lets events through. Waiting for a value above 10 makes
  // sure some messages are in before the cancel.
  QObject::connect(&cancel, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* p = qobject_cast<QProgressDialog*>(w); p && p->isVisible() && p->value() > 10) {
        // Cancelling hides the window, so later ticks pass it by and the count stays at 1.
        ++shown;
        p->cancel();
      }
  });
  cancel.start(1);
  std::string outcome;
  Status s = RunFetch(nullptr, *folder, request, &outcome);
  // Left running, the timer would cancel the second fetch too.
  cancel.stop();
  EXPECT_EQ(s.message(), "Cancelled");
  EXPECT_EQ(shown, 1);
  EXPECT_NE(outcome.find(" (cancelled)"), std::string::npos) << outcome;
  const std::size_t kept = folder->docs().size();
  EXPECT_GT(kept, 10u);
  EXPECT_LT(kept, 300u);

  s = RunFetch(nullptr, *folder, request, &outcome);
  ASSERT_TRUE(s.ok()) << s.message();
  std::size_t messages = 0;
  // rfind with position 0 matches only at the start of the name, and each match adds 1. A total of
  // 300 means the second fetch neither missed a message nor stored one again.
  for (const DOC& d : folder->docs()) messages += d.cOldFileName.str().rfind("MSG", 0) == 0;
  EXPECT_EQ(messages, 300u);
}

}  // namespace
}  // namespace orv::ui
