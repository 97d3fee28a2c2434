/*
 * Asks for the directory where an external document's volume is mounted. OK leads to the accept()
 * override, which closes the dialog only once CheckMountDirectory passes, so after Accepted the
 * caller can build a path from directory(). Cancel skips the check.
 */
#include "dialogs/mount_volume.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "retrieval/extract_volume.h"
#include "base/text_codec.h"
#include "ui/dialog_template.h"
#include "ui/message_box.h"

namespace orv::ui {

MountVolume::MountVolume(const std::string& record, const std::string& mount_dir, QWidget* parent)
    : QDialog(parent) {
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  // Wider than a drive letter needs: the field holds a directory.
  DialogTemplate t(this, 300, 50, "Mount Volume");
  t.PlaceOnOwner(parent, 20, 28);

  field_ = t.Edit(kMvIdDirectory, 105, 15, 190, 12);
  field_->setText(QString::fromStdString(DisplayText(mount_dir)));
  t.Static(kMvIdRecord, QString::fromStdString(DisplayText(record)), 5, 5, 290, 10,
           Qt::AlignHCenter);
  QPushButton* ok = t.Button(kIdOk, "OK", 115, 30, 30, 15, true);
  QPushButton* cancel = t.Button(kIdCancel, "CANCEL", 155, 30, 30, 15);
  t.Static(kMvIdLabel, "Mount Volume in Drive", 5, 17, 95, 10, Qt::AlignRight);

  connect(ok, &QPushButton::clicked, this, &MountVolume::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  field_->setFocus();
  field_->selectAll();
}

std::string MountVolume::directory() const { return field_->text().toStdString(); }

void MountVolume::accept() {
  Status s = CheckMountDirectory(directory());
  if (!s.ok()) {
    ShowMessage(this, s.message(), MessageIcon::kExclamation);
    // The refused text stays, selected, so that typing replaces it.
    field_->setFocus();
    field_->selectAll();
    return;
  }
  // The base call is what ends exec() with Accepted. It needs the QDialog:: prefix: a plain
  // accept() would call this override again without end.
  QDialog::accept();
}

}  // namespace orv::ui
