// The Mount Volume dialog ("MV"): asks where the volume that holds an
// external document is mounted.
//
// It shows the document's external volume record; its field holds the
// volume's mount directory. OK is refused with a message, and the dialog
// stays open, while the field names no existing directory.
#pragma once

#include <QDialog>
#include <string>

#include "foundation/ids.h"

class QLineEdit;

namespace orv::ui {

class MountVolume : public QDialog {
  Q_OBJECT

 public:
  // `record` is the external volume record text; `mount_dir` fills the
  // field (the root of a mounted volume with the record's label, or empty).
  MountVolume(const std::string& record, const std::string& mount_dir, QWidget* parent = nullptr);

  // The field's text; after acceptance an existing directory.
  std::string directory() const;

  void accept() override;

 private:
  QLineEdit* field_ = nullptr;
};

}  // namespace orv::ui
