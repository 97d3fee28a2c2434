// AddDetail: the details form of an addition (template "ADD"). It shows the
// ID the document will get, the file's full path, size and date, and the
// To, From and Subject read out of the file (add_rules.h), lets the user
// edit them and choose with two check boxes whether the file is deleted
// once it is in ("Delete Add File") or stays on its volume ("External
// Volumn"); the boxes exclude each other only when clicked.
//
// OK leaves the document to add in pending() and the settings word as the
// check boxes left it in settings(). Cancel changes nothing.
// The form adds nothing itself: the caller hands pending() to the folder.
#pragma once

#include "catalogue/catalogue.h"

#include <QDialog>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/ids.h"
#include "intake/add_rules.h"
#include "store/folder.h"

class QCheckBox;
class QLineEdit;

namespace orv::ui {

class AddDetail : public QDialog {
  Q_OBJECT

 public:
  // The form for the file `full_path` (AddFullPath of the file box's
  // directory and name, or a dropped file's path) to go into `folder`
  // (null: no folder is open), starting from the settings word
  // `wSettings`. `bClickDBL` is set after a double click in the file box
  // and for dropped files; `queued` as in StartAddDetail.
  AddDetail(Folder* folder, const std::string& full_path, std::uint16_t wSettings, bool bClickDBL,
            std::uint16_t queued, QWidget* owner);

  // Runs the form: accepted at once when the start says so, else shown
  // until OK or Cancel. 1 after OK, 0 otherwise. A start that failed (no
  // folder open, a path the system cannot use, an unreadable header)
  // shows its message and gives 0 without showing the form.
  int Run();

  // Asked at OK with the document to add, before anything changes: false
  // cancels the form (a document already in the folder, say).
  using Confirm = std::function<bool(QWidget* form, const PendingDocument& doc)>;
  void SetConfirm(Confirm confirm) { confirm_ = std::move(confirm); }

  // The document to add, after OK.
  const PendingDocument& pending() const { return pending_; }
  // The settings word after OK, as the check boxes left it: the caller
  // makes it the settings word (later additions start from it).
  std::uint16_t settings() const { return wSettingsWork_; }
  const AddDetailStart& start() const { return start_; }
  // What the user is told once the document is in when its reader failed
  // ("Could not read ..."), else empty: for AddToFolder's notes.
  std::string read_note() const { return ReadFailureText(start_.full_path, start_.info); }

 private:
  void Fill();
  void ShowChecks();
  void OnDeleteClicked();
  void OnExternalClicked();
  void OnOk();
  // The pending document from the fields, and the form accepted; a bad
  // date is shown and the form stays open (false).
  bool Accept();

  Confirm confirm_;
  Status start_status_;
  AddDetailStart start_;
  std::uint16_t wSettingsWork_;
  PendingDocument pending_;
  QLineEdit* date_ = nullptr;
  QLineEdit* to_ = nullptr;
  QLineEdit* from_ = nullptr;
  QLineEdit* subject_ = nullptr;
  QCheckBox* delete_ = nullptr;
  QCheckBox* external_ = nullptr;
};

// Adds the documents of one Add command or one drop to `folder` as one
// durable batch and shows what failed, owned by `owner`: each file that
// could not go in, or once the failure that kept the whole batch out; then
// for each document that went in its note, when `notes` has a non-empty
// one at its place. The files marked delete_source that went in are moved
// to the Trash afterwards, and the user is told so (or why one was kept).
// True when every document went in.
bool AddToFolder(QWidget* owner, Folder& folder, const std::vector<PendingDocument>& batch,
                 const std::vector<std::string>& notes = {});

// When `path` is an mbox file, asks "NAME holds N mail messages. Add each
// as a document of its own?". Yes adds each message as a document
// (intake/mbox_add.h) in a durable batch of its own, with a progress window
// whose Cancel stops the split before anything is committed; the mbox is
// moved to the Trash afterwards when `wSettings` says "Delete Add File" and every
// message went in. Returns true when it took the file (Yes); false when
// the file is no mbox or the answer was No: it is then added as one
// document, as any file. The messages' whole To, From and Subject that
// their entries cut go into the folder's catalogue: into *lost when it is
// given (the caller writes them with its own), else as one catalogue
// written after the messages.
bool OfferMboxSplit(QWidget* owner, Folder& folder, const std::string& path,
                    std::uint16_t wSettings, std::vector<catalogue::Line>* lost = nullptr);

}  // namespace orv::ui
