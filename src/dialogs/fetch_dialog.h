// File, "Fetch Mail…": an IMAP mailbox archived into the open folder
// (fetch/fetch_mailbox.h). The form takes the server, the connection's
// kind (TLS from the start, or STARTTLS), the user, the password, the
// mailbox (the server lists its mailboxes on request) and "since"; then a
// progress window with Cancel while the messages come in, and a message
// with what was added.
//
// It starts from the account the folder's catalogue names last, so fetching
// again a week later is Fetch at once. The password is kept only when
// "Remember the password" is ticked, and then in the desktop's secret
// service (qtkeychain), never in the profile; unticked, a kept one is
// removed once a fetch has logged in.
#pragma once

#include <QDialog>
#include <string>

#include "base/status.h"
#include "fetch/fetch_mailbox.h"
#include "fetch/mail_account.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;

namespace orv {
class Folder;
}

namespace orv::ui {

// What the form leaves.
struct FetchRequest {
  fetch::MailAccount account;
  std::string password;
  std::string cafile;  // empty: the system's store
  std::string since;   // an IMAP date, or empty
  bool remember = false;
};

class FetchMailDialog : public QDialog {
  Q_OBJECT

 public:
  FetchMailDialog(const Folder& folder, QWidget* parent = nullptr);
  ~FetchMailDialog() override;

  // The form's values as a request; a message when they name no mailbox.
  Status Request(FetchRequest* request) const;
  // Asks the server for its mailboxes and offers them in the mailbox box.
  Status ListMailboxes();

  // For tests: the certificates to trust instead of the system's.
  void set_cafile(const std::string& cafile) { cafile_ = cafile; }

 private:
  void Accept();
  void LoadKeptPassword();

  QLineEdit* server_;
  QComboBox* security_;
  QLineEdit* user_;
  QLineEdit* password_;
  QCheckBox* remember_;
  QComboBox* mailbox_;
  QCheckBox* use_since_;
  QDateEdit* since_;
  std::string cafile_;
};

// Runs the fetch of `request` into `folder` with a progress window with
// Cancel, modal to `owner`; keeps or removes the password as asked once
// the server took it. The text to show afterwards is *outcome.
Status RunFetch(QWidget* owner, Folder& folder, const FetchRequest& request, std::string* outcome);

// The whole command: the form, the fetch, the message.
void FetchMailCommand(QWidget* owner, Folder* folder);

// The secret service's entry of an account's password.
std::string KeychainKey(const fetch::MailAccount& account);

}  // namespace orv::ui
