/*
 * Asks for a folder name and makes the folder from it, either new or filled from a damaged one.
 * Each change of the name updates the directory line, and OK runs the one operation that
 * salvage_from_ selects. The box closes after a single attempt, whether it worked or not.
 */
#include "shell/new_dialog.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "shell/app_state.h"
#include "ui/dialog_template.h"
#include "ui/message_box.h"

namespace orv::ui {

New::New(AppState* state, QWidget* owner, std::string salvage_from)
    : QDialog(owner), state_(state), salvage_from_(std::move(salvage_from)) {
  DialogTemplate t(this, 150, 56, "New Folder");
  t.Static(100, "New Folder Name", 2, 6, 62, 10);
  name_ = t.Edit(802, 66, 4, 80, 12);
  directory_ = t.Static(kNewIdDirectory, {}, 2, 20, 146, 10);
  QPushButton* ok = t.Button(kIdOk, "OK", 26, 36, 35, 15, true);
  QPushButton* cancel = t.Button(kIdCancel, "Cancel", 78, 36, 35, 15);
  name_->setFocus();
  connect(name_, &QLineEdit::textChanged, this, &New::ShowDirectory);
  // textChanged comes only with a change, so the line is filled once here for the empty name.
  ShowDirectory();
  connect(ok, &QPushButton::clicked, this, &New::OnOk);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void New::ShowDirectory() {
  const std::string dir = NewFolderDirectory(QFile::encodeName(name_->text()).toStdString());
  const QString text = "In " + QFile::decodeName(dir.c_str());
  directory_->setToolTip(text);
  // A long path is shortened in the middle to fit the label; the tooltip has it whole.
  directory_->setText(
      directory_->fontMetrics().elidedText(text, Qt::ElideMiddle, directory_->width()));
}

void New::OnOk() {
  const std::string typed = QFile::encodeName(name_->text()).toStdString();
  std::vector<SalvagedDocument> documents;
  Status s = salvage_from_.empty() ? NewFolder(*state_, typed)
                                   : SalvageFolder(*state_, salvage_from_, typed, &documents);
  // The result follows from whether a folder is open, not from the status, so an error can be
  // shown and the box still end as Accepted.
  bool made = state_->folder_open();
  if (!documents.empty()) {
    std::string lines;
    for (const SalvagedDocument& d : documents) lines += SalvageLine(d) + "\n";
    ShowMessage(this, lines, MessageIcon::kInformation);
  }
  if (!s.ok()) ShowMessage(this, s.message());
  done(made ? Accepted : Rejected);
}

}  // namespace orv::ui
