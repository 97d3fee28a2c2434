#include "shell/open_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace orv::ui {

Open::Open(FileBoxState state, QWidget* owner, std::vector<Volume> volumes)
    : QDialog(owner), state_(std::move(state)), volumes_(std::move(volumes)) {
  box_ = BuildOpenBox(this, "Open Folder", &state_);
  old_spec_ = state_.zsDefSpec;
  old_ext_ = state_.zsDefExt;
  state_.zsDefExt = ".ORV";
  state_.zsDefSpec = "*.ORV";
  box_.title->setText("Open Folder");
  SetTypedName(box_, state_.zsDefSpec);
  UpdateOpenListBox(box_, state_.zsDefPath, state_.zsDefSpec, volumes_);
  // Listed once more with a '/' between, so that with no start directory
  // the list ends at the root directory.
  ListInto(box_, state_.zsDefPath + "/" + state_.zsDefSpec, volumes_);
  FocusEdit(box_.name);

  connect(box_.list, &QListWidget::itemSelectionChanged, this, &Open::OnSelectionChanged);
  connect(box_.list, &QListWidget::itemDoubleClicked, this, &Open::OnOpen);
  connect(box_.ok, &QPushButton::clicked, this, &Open::OnOpen);
  connect(box_.cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void Open::OnSelectionChanged() { ShowSelectedEntry(box_, state_.zsDefSpec); }

void Open::OnOpen() {
  if (FileBoxOpenStep(this, box_, state_, volumes_)) accept();
}

// Both ways out give the pattern and extension of before back.
void Open::done(int result) {
  state_.zsDefSpec = old_spec_;
  state_.zsDefExt = old_ext_;
  QDialog::done(result);
}

}  // namespace orv::ui
