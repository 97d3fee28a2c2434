/*
 * Shows one document's index fields as fixed text and lets the user change the output name and the
 * launch mark. The constructor builds the whole form from the DOC and keeps no reference to it. OK
 * and Cancel end the dialog without checking the name, so the caller has to deal with one that
 * cannot be created. After exec() the caller reads OutputName() and settings(), the latter after a
 * cancel too.
 */
#include "dialogs/extract_dialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "foundation/dates.h"
#include "foundation/settings.h"
#include "retrieval/extract.h"
#include "base/text_codec.h"
#include "ui/dialog_template.h"

namespace orv::ui {

namespace {

QString Text(const std::string& bytes) { return QString::fromStdString(DisplayText(bytes)); }

}  // namespace

ExDlg::ExDlg(const DOC& doc, const std::string& output_name, std::uint16_t wSettings,
             QWidget* parent)
    : QDialog(parent), wSettingsWork_(wSettings) {
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  DialogTemplate t(this, 230, 108, "Extract Document");
  t.PlaceOnOwner(parent, 3, 11);

  t.Static(102, "Document ID", 10, 6, 70, 8);
  t.Static(902, QString::number(doc.iUDI), 84, 6, 54, 8);
  t.Static(104, "Stored File Name", 10, 14, 66, 8);
  t.Static(903, Text(DisplayName(doc.cOldFileName)), 84, 14, 56, 8);
  t.Static(106, "File Size", 10, 22, 68, 8);
  t.Static(904, QString::number(doc.ulByteCount), 84, 22, 58, 8);
  t.Static(108, "Date", 10, 30, 68, 10);
  t.Static(905, QString::fromStdString(ShownDate(doc.iMonth, doc.iDay, doc.iYear)), 84, 30, 62, 8);
  t.Static(110, "To", 10, 38, 68, 8);
  t.Static(906, Text(doc.zsTo), 84, 38, 86, 8);
  t.Static(112, "From", 10, 46, 68, 8);
  t.Static(907, Text(doc.zsFrom), 84, 46, 78, 8);
  t.Static(114, "Subject", 10, 54, 68, 8);
  t.Static(908, Text(doc.zsSubject), 84, 54, 134, 8);
  t.Static(116, "Extract to File Name", 10, 66, 72, 8);
  name_ = t.Edit(kExIdName, 84, 64, 94, 12);
  name_->setText(Text(output_name));
  QPushButton* ok = t.Button(kIdOk, "OK", 190, 62, 32, 16, true);
  QPushButton* cancel = t.Button(kIdCancel, "Cancel", 190, 84, 32, 16);
  launch_ = t.Check(kExIdLaunch, "Launch to Application", 20, 82, 85, 10);
  launch_->setChecked(wSettingsWork_ & settings::kLaunch);
  QCheckBox* keep = t.Check(kExIdDelete, "Delete if NOT Modified", 20, 92, 85, 10);
  keep->setEnabled(false);  // nothing compares or deletes an extracted file

  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Connected to clicked, not toggled: setChecked() does not emit clicked, so the handler can set
  // the box without calling itself.
  connect(launch_, &QCheckBox::clicked, this, &ExDlg::OnLaunchClicked);

  name_->setFocus();
  name_->selectAll();
}

std::string ExDlg::OutputName() const { return name_->text().toStdString(); }

void ExDlg::OnLaunchClicked() {
  // The word leads and the box follows. The XOR flips the launch bit alone: with 0x0100, 0xFFFF
  // becomes 0xFEFF and back at the next click.
  wSettingsWork_ ^= settings::kLaunch;
  launch_->setChecked(wSettingsWork_ & settings::kLaunch);
  name_->setFocus();
  name_->selectAll();
}

}  // namespace orv::ui
