/*
 * Builds and runs the contents of a file opening box: a name field, a list of entries, the current
 * directory and two buttons. BuildOpenBox creates the controls, and the other functions take the
 * resulting OpenBox to fill the list, read the selection and act on the typed name. The label
 * showing the directory also stores its full path, which later steps read back as the current
 * directory. FileBoxOpenStep evaluates one attempt to open and returns true only when an existing
 * file that is no directory was named.
 */
#include "ui/open_box.h"

#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>
#include <utility>

#include "base/text_codec.h"
#include "ui/dialog_template.h"
#include "ui/message_box.h"

namespace orv::ui {

namespace {

constexpr int kKindRole = Qt::UserRole;
constexpr int kTargetRole = Qt::UserRole + 1;
constexpr const char* kPathProperty = "path";

// A path longer than the display loses its start, not its end: the last
// directories tell the user where the box is. The tooltip has it whole.
void ShowDirectory(QLabel* label, const std::string& dir) {
  QString text = QFile::decodeName(dir.c_str());
  label->setText(label->fontMetrics().elidedText(text, Qt::ElideLeft, label->width()));
  label->setToolTip(text);
  // The exact bytes are kept beside the display text, since the path cannot be recovered from a
  // shortened text.
  label->setProperty(kPathProperty, QByteArray::fromStdString(dir));
}

// Lays the box out again at each resize: the template's geometry plus what
// the dialog grew by.
class OpenBoxResizer : public QObject {
 public:
  // The geometry recorded here is the base for each later layout, so the controls must be in place
  // and the dialog still at its template size. `remembered` may be null; otherwise it must last as
  // long as resizes can arrive.
  OpenBoxResizer(QDialog* dialog, const OpenBox& box, FileBoxState* remembered)
      : QObject(dialog), dialog_(dialog), box_(box), remembered_(remembered) {
    base_ = dialog->size();
    for (QWidget* w : {static_cast<QWidget*>(box.list), static_cast<QWidget*>(box.name),
                       static_cast<QWidget*>(box.directory), static_cast<QWidget*>(box.ok),
                       static_cast<QWidget*>(box.cancel)})
      placed_.push_back({w, w->geometry()});
    dialog->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == dialog_ && event->type() == QEvent::Resize) Relayout();
    return QObject::eventFilter(watched, event);
  }

 private:
  // Positions are computed from the recorded geometry, not the current one, so repeated resizes do
  // not add up. If the dialog is 40 pixels wider and 30 taller than its base, the list grows by
  // both, the buttons move right by 40, and the name field and directory widen by 40.
  void Relayout() {
    const int dw = std::max(dialog_->width() - base_.width(), 0);
    const int dh = std::max(dialog_->height() - base_.height(), 0);
    for (const auto& [w, r] : placed_) {
      if (w == box_.list)
        w->setGeometry(r.adjusted(0, 0, dw, dh));
      else if (w == box_.ok || w == box_.cancel)
        w->setGeometry(r.translated(dw, 0));
      else
        w->setGeometry(r.adjusted(0, 0, dw, 0));
    }
    // The label's width has changed, so the path is shortened afresh from the stored bytes.
    ShowDirectory(box_.directory,
                  box_.directory->property(kPathProperty).toByteArray().toStdString());
    // The template's own size is not remembered until the user has
    // given the box another.
    if (remembered_ && (dialog_->size() != base_ || remembered_->box_width > 0)) {
      // Once a width is stored, a return to the template's size is recorded as well, replacing the
      // larger one.
      remembered_->box_width = dialog_->width();
      remembered_->box_height = dialog_->height();
    }
  }

  QDialog* dialog_;
  OpenBox box_;
  FileBoxState* remembered_;
  QSize base_;
  std::vector<std::pair<QWidget*, QRect>> placed_;
};

}  // namespace

OpenBox BuildOpenBox(QDialog* dialog, const QString& caption, FileBoxState* remembered) {
  DialogTemplate t(dialog, 138, 98, caption);
  OpenBox box;
  // Created in the template's tab order.
  box.title = t.Static(kOpenIdTitle, "Open File &Name", 10, 3, 128, 10);
  box.list = t.List(kOpenIdList, 10, 42, 62, 49);
  box.list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  box.name = t.Edit(kOpenIdName, 10, 15, 85, 12);
  QLabel* files_in = t.Static(kOpenIdFilesIn, "&Files in", 10, 30, 37, 10);
  box.ok = t.Button(kIdOk, "&Open", 90, 55, 35, 15, true);
  box.cancel = t.Button(kIdCancel, "&Cancel", 90, 75, 35, 15);
  box.directory = t.Static(kOpenIdDirectory, "Text", 50, 30, 83, 10);
  // With these buddies, the mnemonics N and F move the focus to the name field and to the list.
  box.title->setBuddy(box.name);
  files_in->setBuddy(box.list);
  ShowDirectory(box.directory, QFile::encodeName(QDir::currentPath()).toStdString());
  // The template's size (widened for the caption) is the least; the user
  // may make the box larger.
  const QSize least = dialog->size();
  dialog->setMinimumSize(least);
  // DialogTemplate fixes the size, which sets the minimum and maximum alike, so the maximum has to
  // be lifted before the box can grow.
  dialog->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  dialog->setSizeGripEnabled(true);
  // The dialog owns the resizer as its parent. It is made before the remembered size is applied,
  // so that it records the template's layout.
  new OpenBoxResizer(dialog, box, remembered);
  if (remembered && remembered->box_width > 0 && remembered->box_height > 0)
    dialog->resize(QSize(remembered->box_width, remembered->box_height).expandedTo(least));
  return box;
}

bool ListInto(const OpenBox& box, const std::string& path_and_pattern,
              const std::vector<Volume>& volumes) {
  DirListing listing;
  // The listing is read before the list is cleared, so a failure leaves the old entries and
  // directory on show.
  if (!DlgDirList(path_and_pattern, volumes, &listing)) return false;
  box.list->clear();
  for (const DirEntry& e : listing.entries) {
    auto* item = new QListWidgetItem(QString::fromStdString(e.text), box.list);
    item->setData(kKindRole, static_cast<int>(e.kind));
    // The target travels with the item as raw bytes, and CurrentEntry reads it back the same way.
    item->setData(kTargetRole, QByteArray::fromStdString(e.target));
  }
  ShowDirectory(box.directory, listing.directory);
  return true;
}

void UpdateOpenListBox(const OpenBox& box, const std::string& dir, const std::string& pattern,
                       const std::vector<Volume>& volumes) {
  ListInto(box, JoinPath(dir, pattern), volumes);
  SetTypedName(box, pattern);
}

// Rebuilds the entry from what ListInto stored in the current item; with no current item the
// result is a default DirEntry.
DirEntry CurrentEntry(const OpenBox& box) {
  DirEntry e;
  QListWidgetItem* item = box.list->currentItem();
  if (!item) return e;
  e.kind = static_cast<DirEntry::Kind>(item->data(kKindRole).toInt());
  e.text = item->text().toStdString();
  e.target = item->data(kTargetRole).toByteArray().toStdString();
  return e;
}

std::string ShownDirectory(const OpenBox& box) {
  return box.directory->property(kPathProperty).toByteArray().toStdString();
}

std::string TypedName(const OpenBox& box) {
  // Converts with the file name encoding, the reverse of SetTypedName, so the result can be used
  // as a path.
  return QFile::encodeName(box.name->text()).toStdString();
}

void SetTypedName(const OpenBox& box, const std::string& bytes) {
  box.name->setText(QFile::decodeName(bytes.c_str()));
}

void FocusEdit(QLineEdit* edit) {
  edit->setFocus();
  edit->selectAll();
}

void ShowSelectedEntry(const OpenBox& box, const std::string& pattern) {
  if (!box.list->currentItem()) return;
  SetTypedName(box, DlgDirSelect(CurrentEntry(box), pattern));
  box.name->selectAll();
}

bool FileBoxOpenStep(QDialog* dialog, const OpenBox& box, FileBoxState& state,
                     const std::vector<Volume>& volumes) {
  std::string typed = TypedName(box);
  // The shown directory goes into the state first, because TypedFileName is given that state along
  // with the typed text.
  state.zsPathName = ShownDirectory(box);
  switch (TypedFileName(state, typed)) {
    case FileBoxAction::kList:
      UpdateOpenListBox(box, state.zsDefPath, state.zsDefSpec, volumes);
      FocusEdit(box.name);
      return false;
    case FileBoxAction::kPatternTooLong:
      ShowMessage(dialog, PatternTooLongText(typed));
      FocusEdit(box.name);
      return false;
    case FileBoxAction::kNoName:
      ShowMessage(dialog, QString("No filename Specified."));
      return false;
    case FileBoxAction::kChosen: {
      // A name that names no file (mistyped, most often) is told here,
      // with the box still open to put it right.
      QFileInfo chosen(QFile::decodeName(ResolvePath(state.zsPathName, state.zsOpenName).c_str()));
      // A directory exists too, so it is ruled out separately.
      if (!chosen.exists() || chosen.isDir()) {
        ShowMessage(dialog, NoSuchFileText(DisplayText(state.zsOpenName)));
        FocusEdit(box.name);
        return false;
      }
      // Only an accepted file gets here; the path its name was resolved against becomes the
      // default path.
      state.zsDefPath = state.zsPathName;
      return true;
    }
  }
  return false;
}

}  // namespace orv::ui
