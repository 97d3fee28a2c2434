// The Extract dialog ("EXTRACT", ExDlg): shows one document's index fields
// and asks for the output file name.
//
// It edits a working copy of the settings word ("Launch to Application",
// bit 0x0100); the caller takes settings() after exec() whichever way the
// dialog ended, so a changed mark is kept even when the user cancels.
#pragma once

#include <QDialog>
#include <cstdint>
#include <string>

#include "foundation/ids.h"
#include "store/doc.h"

class QCheckBox;
class QLineEdit;

namespace orv::ui {

class ExDlg : public QDialog {
  Q_OBJECT

 public:
  // `doc` is shown; `output_name` fills the name field; `wSettings` is the
  // settings word the working copy starts from.
  ExDlg(const DOC& doc, const std::string& output_name, std::uint16_t wSettings,
        QWidget* parent = nullptr);

  // The name field's text.
  std::string OutputName() const;
  // The working copy of the settings word.
  std::uint16_t settings() const { return wSettingsWork_; }

 private:
  void OnLaunchClicked();

  std::uint16_t wSettingsWork_;
  QLineEdit* name_ = nullptr;
  QCheckBox* launch_ = nullptr;
};

}  // namespace orv::ui
