/*
 * Wires the file box's list and buttons to FileBoxOpenStep, which works on state_; the box closes
 * as accepted only when that returns true, and otherwise stays open for another step.
 */
#include "dialogs/add_open.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace orv::ui {

AddOpen::AddOpen(FileBoxState state, QWidget* owner, std::vector<Volume> volumes)
    : QDialog(owner), state_(std::move(state)), volumes_(std::move(volumes)) {
  box_ = BuildOpenBox(this, "Add Document to Folder", &state_);
  UpdateOpenListBox(box_, state_.zsDefPath, state_.zsDefSpec, volumes_);
  FocusEdit(box_.name);

  connect(box_.list, &QListWidget::itemSelectionChanged, this, &AddOpen::OnSelectionChanged);
  connect(box_.list, &QListWidget::itemDoubleClicked, this, &AddOpen::OnDoubleClick);
  connect(box_.ok, &QPushButton::clicked, this, &AddOpen::OnOpen);
  connect(box_.cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void AddOpen::OnSelectionChanged() { ShowSelectedEntry(box_, state_.zsDefSpec); }

void AddOpen::OnDoubleClick() {
  // Set before OpenStep, which may end the box; OnOpen clears it, so the last step tried decides.
  bClickDBL_ = true;
  OpenStep();
}

void AddOpen::OnOpen() {
  bClickDBL_ = false;
  OpenStep();
}

void AddOpen::OpenStep() {
  if (FileBoxOpenStep(this, box_, state_, volumes_)) accept();
}

}  // namespace orv::ui
