/*
 * Takes a mail fetch from the form to the closing message. FetchMailCommand shows the form, reads
 * it into a FetchRequest and passes that to RunFetch, which does the work under a progress window
 * and then stores or removes the password. Request() is the one place where the fields become an
 * account, so the mailbox list, the password lookup and the fetch itself agree on it. Everything
 * runs on the GUI thread; nested event loops and processEvents() keep the windows alive meanwhile.
 */
#include "dialogs/fetch_dialog.h"

#include <qt6keychain/keychain.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QVBoxLayout>

#include "fetch/imap_session.h"
#include "foundation/ids.h"
#include "store/folder.h"
#include "ui/message_box.h"

namespace orv::ui {

namespace {

// Part of the address of each kept password: with another text here, entries stored earlier are no
// longer found.
constexpr char kKeychainService[] = "Orvane mail";

// Runs a keychain job to its end.
void Wait(QKeychain::Job* job) {
  // Keychain jobs finish asynchronously. The local loop makes the call look synchronous while
  // events still get through, and quit is connected before start() so that the end of the job is
  // not missed.
  QEventLoop loop;
  QObject::connect(job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
  // The callers keep their jobs on the stack and read them after the wait, so the job must not
  // delete itself.
  job->setAutoDelete(false);
  job->start();
  loop.exec();
}

// An error, a missing entry included, gives an empty string, which LoadKeptPassword takes as
// nothing kept.
QString KeptPassword(const fetch::MailAccount& account) {
  QKeychain::ReadPasswordJob job(QString::fromUtf8(kKeychainService));
  job.setKey(QString::fromStdString(KeychainKey(account)));
  Wait(&job);
  return job.error() == QKeychain::NoError ? job.textData() : QString();
}

// The job's error is not looked at, so a keyring that refuses does not change the result of the
// fetch.
void KeepPassword(const fetch::MailAccount& account, const std::string& password, bool keep) {
  if (keep) {
    QKeychain::WritePasswordJob job(QString::fromUtf8(kKeychainService));
    job.setKey(QString::fromStdString(KeychainKey(account)));
    job.setTextData(QString::fromStdString(password));
    Wait(&job);
  } else {
    QKeychain::DeletePasswordJob job(QString::fromUtf8(kKeychainService));
    job.setKey(QString::fromStdString(KeychainKey(account)));
    Wait(&job);
  }
}

}  // namespace

// The mailbox is cleared in a copy first, so all mailboxes of one account on a server share one
// password entry.
std::string KeychainKey(const fetch::MailAccount& account) {
  fetch::MailAccount server = account;
  server.mailbox.clear();
  std::string key = server.RecordKey();
  return key.substr(0, key.size() - 1);  // without the mailbox's '/'
}

FetchMailDialog::FetchMailDialog(const Folder& folder, QWidget* parent) : QDialog(parent) {
  setWindowTitle("Fetch Mail");
  auto* form = new QFormLayout;
  server_ = new QLineEdit(this);
  server_->setObjectName("server");
  server_->setPlaceholderText("mail.example.org");
  security_ = new QComboBox(this);
  security_->setObjectName("security");
  security_->addItems({"TLS (port 993)", "STARTTLS (port 143)"});
  user_ = new QLineEdit(this);
  user_->setObjectName("user");
  password_ = new QLineEdit(this);
  password_->setObjectName("password");
  password_->setEchoMode(QLineEdit::Password);
  remember_ = new QCheckBox("&Remember the password in the desktop's keyring", this);
  remember_->setObjectName("remember");
  mailbox_ = new QComboBox(this);
  mailbox_->setObjectName("mailbox");
  mailbox_->setEditable(true);
  mailbox_->addItem("INBOX");
  auto* list = new QPushButton("&List", this);
  list->setObjectName("list");
  auto* mailbox_row = new QHBoxLayout;
  mailbox_row->addWidget(mailbox_, 1);
  mailbox_row->addWidget(list);
  use_since_ = new QCheckBox("Only messages &since", this);
  use_since_->setObjectName("use_since");
  since_ = new QDateEdit(QDate::currentDate().addDays(-7), this);
  since_->setObjectName("since");
  since_->setCalendarPopup(true);
  // Matches the unticked box; the toggled connection below keeps the two in step from here on.
  since_->setEnabled(false);
  auto* since_row = new QHBoxLayout;
  since_row->addWidget(use_since_);
  since_row->addWidget(since_, 1);
  form->addRow("Ser&ver:", server_);
  form->addRow("Co&nnection:", security_);
  form->addRow("&User:", user_);
  form->addRow("&Password:", password_);
  form->addRow(QString(), remember_);
  form->addRow("&Mailbox:", mailbox_row);
  form->addRow(QString(), since_row);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton("&Fetch", QDialogButtonBox::AcceptRole);
  ok->setObjectName(QString::number(kIdOk));
  ok->setDefault(true);
  buttons->addButton(QDialogButtonBox::Cancel)->setObjectName(QString::number(kIdCancel));
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
  connect(use_since_, &QCheckBox::toggled, since_, &QWidget::setEnabled);
  connect(list, &QPushButton::clicked, this, [this] {
    Status s = ListMailboxes();
    if (!s.ok()) ShowMessage(this, s.message(), MessageIcon::kStop);
  });
  connect(buttons, &QDialogButtonBox::accepted, this, &FetchMailDialog::Accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  fetch::MailAccount last;
  // Without a recorded account the fields keep their defaults and no password is looked up.
  if (fetch::LastRecordedAccount(folder, &last)) {
    // The usual port is left out of the field: 993 with TLS, 143 with STARTTLS. Port 1993 would
    // show as host:1993. An IPv6 host such as ::1 is put in brackets, since its own colons would
    // otherwise run into the one before the port.
    const bool default_port = last.port == (last.implicit_tls ? 993 : 143);
    server_->setText(QString::fromStdString(last.host.find(':') != std::string::npos
                                                ? "[" + last.host + "]"
                                                : last.host) +
                     (default_port ? QString() : ":" + QString::number(last.port)));
    security_->setCurrentIndex(last.implicit_tls ? 0 : 1);
    user_->setText(QString::fromStdString(last.user));
    mailbox_->setCurrentText(QString::fromStdString(last.mailbox));
    // Must follow the lines above: it finds the entry from the server and user now in the fields.
    LoadKeptPassword();
  }
}

FetchMailDialog::~FetchMailDialog() = default;

void FetchMailDialog::LoadKeptPassword() {
  FetchRequest r;
  if (!Request(&r).ok()) return;
  QString kept = KeptPassword(r.account);
  if (kept.isEmpty()) return;
  password_->setText(kept);
  // The tick goes with the password. Left off, the next fetch that logs in would remove the kept
  // entry.
  remember_->setChecked(true);
}

// Fills *request only on success. An empty password passes here, because the lookup of a kept one
// runs before there is any; Accept() asks for it.
Status FetchMailDialog::Request(FetchRequest* request) const {
  const std::string server = server_->text().trimmed().toStdString();
  const std::string user = user_->text().trimmed().toStdString();
  if (server.empty()) return Status::InvalidArgument("?Give the mail server.");
  if (user.empty()) return Status::InvalidArgument("?Give the user name.");
  std::string mailbox = mailbox_->currentText().toStdString();
  // User and mailbox are escaped because '@' and '/' separate the parts of the URL. The server
  // goes in as typed, so that its port and brackets are parsed as such.
  const std::string url = std::string(security_->currentIndex() == 0 ? "imaps://" : "imap://") +
                          fetch::EscapeUrlPart(user, false) + "@" + server + "/" +
                          fetch::EscapeUrlPart(mailbox, true);
  FetchRequest r;
  Status s = fetch::ParseMailAccount(url, &r.account);
  if (!s.ok()) return s;
  r.password = password_->text().toStdString();
  r.cafile = cafile_;
  r.remember = remember_->isChecked();
  if (use_since_->isChecked()) {
    QDate d = since_->date();
    // The year counts from 1900, so 2024 is passed as 124; the month stays 1 to 12 as QDate gives
    // it.
    r.since = fetch::ImapDate(date{static_cast<std::int16_t>(d.day()),
                                   static_cast<std::int16_t>(d.month()),
                                   static_cast<std::int16_t>(d.year() - 1900)});
  }
  *request = std::move(r);
  return Status::Ok();
}

Status FetchMailDialog::ListMailboxes() {
  FetchRequest r;
  Status s = Request(&r);
  if (!s.ok()) return s;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  fetch::ImapSession session(r.account, r.password, {.cafile = r.cafile});
  std::vector<std::string> names;
  s = session.ListMailboxes(&names);
  // Restored before the status is checked, so a failure does not leave the hourglass on.
  QApplication::restoreOverrideCursor();
  if (!s.ok()) return s;
  // clear() also empties the edit text, so the user's choice is saved and put back, even when the
  // server does not list it. After a failure the box is not touched at all.
  const QString chosen = mailbox_->currentText();
  mailbox_->clear();
  for (const std::string& n : names) mailbox_->addItem(QString::fromStdString(n));
  mailbox_->setCurrentText(chosen);
  return Status::Ok();
}

void FetchMailDialog::Accept() {
  FetchRequest r;
  Status s = Request(&r);
  if (s.ok() && r.password.empty()) s = Status::InvalidArgument("?Give the password.");
  if (!s.ok()) {
    ShowMessage(this, s.message(), MessageIcon::kExclamation);
    return;
  }
  accept();
}

Status RunFetch(QWidget* owner, Folder& folder, const FetchRequest& request, std::string* outcome) {
  // The range 0 to 0 shows a busy bar until the first progress call brings the total.
  QProgressDialog progress("Fetching " + QString::fromStdString(request.account.RecordKey()) + "…",
                           "Cancel", 0, 0, owner);
  progress.setWindowTitle("Fetch Mail");
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(0);
  progress.show();
  // The fetch occupies the GUI thread, so a click on Cancel only arrives when events are processed
  // here. The session and the fetch options both get this check. It refers to the local progress
  // window, which outlives them.
  auto cancelled = [&progress] {
    QApplication::processEvents();
    return progress.wasCanceled();
  };
  fetch::ImapSession session(request.account, request.password,
                             {.cafile = request.cafile, .cancelled = cancelled});
  fetch::FetchOptions options;
  options.since = request.since;
  options.cancelled = cancelled;
  options.progress = [&progress](std::size_t done, std::size_t total) {
    progress.setMaximum(static_cast<int>(total));
    progress.setValue(static_cast<int>(done));
  };
  fetch::FetchSummary summary;
  Status s = fetch::FetchMailbox(folder, session, request.account, options, &summary);
  // Hides the window before the keyring job below starts its own event loop.
  progress.reset();
  // The server took the password when the fetch went through or added anything.
  if (s.ok() || summary.added || summary.skipped)
    KeepPassword(request.account, request.password, request.remember);
  *outcome = fetch::SummaryText(summary, folder.path(), request.account);
  // A cancel is a failed Status known by this exact message, which FetchMailCommand compares as
  // well, so the texts must stay equal. The summary is kept in each case: a cancel adds a suffix,
  // another failure puts its message on the line above.
  if (s.message() == "Cancelled")
    *outcome += " (cancelled)";
  else if (!s.ok())
    *outcome = s.message() + "\n" + *outcome;
  return s;
}

void FetchMailCommand(QWidget* owner, Folder* folder) {
  if (!folder) {
    ShowMessage(owner, QString("?No folder is open."), MessageIcon::kExclamation);
    return;
  }
  FetchMailDialog form(*folder, owner);
  if (form.exec() != QDialog::Accepted) return;
  FetchRequest request;
  // Accept() has already passed these same fields; the closed form still holds them.
  if (!form.Request(&request).ok()) return;
  std::string outcome;
  Status s = RunFetch(owner, *folder, request, &outcome);
  ShowMessage(
      owner, outcome,
      s.ok() || s.message() == "Cancelled" ? MessageIcon::kInformation : MessageIcon::kStop);
}

}  // namespace orv::ui
