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

#include <QDialog>
#include <cstdint>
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

  // The document to add, after OK.
  const PendingDocument& pending() const { return pending_; }
  // The settings word after OK, as the check boxes left it: the caller
  // makes it the settings word (later additions start from it).
  std::uint16_t settings() const { return wSettingsWork_; }
  const AddDetailStart& start() const { return start_; }

 private:
  void Fill();
  void ShowChecks();
  void OnDeleteClicked();
  void OnExternalClicked();
  void OnOk();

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
// could not go in, or once the failure that kept the whole batch out.
void AddToFolder(QWidget* owner, Folder& folder, const std::vector<PendingDocument>& batch);

}  // namespace orv::ui
