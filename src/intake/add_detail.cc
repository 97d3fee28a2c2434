/*
 * Drives the details form from two pieces of state: what was read from the file, and a working
 * settings word. The constructor builds the controls and does the reading, keeping any failure;
 * Run then reports that failure, accepts without showing the form, or runs it modally. Clicks on
 * the check boxes change the working word first, and the marks are redrawn from it. Adding to the
 * folder is a separate step for a whole batch, with failures shown afterwards.
 */
#include "intake/add_detail.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "foundation/settings.h"
#include "intake/date_text.h"
#include "store/text_codec.h"
#include "ui/dialog_template.h"
#include "ui/message_box.h"

namespace orv::ui {

namespace {

// Fields are filled through DisplayText because KeptField compares the typed text with DisplayText
// of the bytes read; a match keeps the document's own bytes.
QString Shown(const std::string& bytes) { return QString::fromStdString(DisplayText(bytes)); }

std::string Typed(const QLineEdit* edit) { return edit->text().toUtf8().toStdString(); }

}  // namespace

AddDetail::AddDetail(Folder* folder, const std::string& full_path, std::uint16_t wSettings,
                     bool bClickDBL, std::uint16_t queued, QWidget* owner)
    : QDialog(owner), wSettingsWork_(wSettings) {
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  DialogTemplate t(this, 275, 132, "Add Document to Folder");
  // Created in the template's tab order.
  t.Static(102, "Document ID", 6, 6, 65, 10);
  t.Static(103, "FileName", 6, 16, 65, 10);
  t.Static(104, "File Size", 6, 26, 65, 10);
  t.Static(105, "Document Information", 4, 36, 260, 10, Qt::AlignHCenter);
  t.Static(106, "Date", 6, 48, 65, 10);
  t.Static(107, "To", 6, 62, 65, 10);
  t.Static(108, "From", 6, 76, 65, 10);
  t.Static(109, "Subject", 6, 90, 65, 10);
  date_ = t.Edit(kAddIdDate, 74, 48, 44, 12);
  to_ = t.Edit(kAddIdTo, 74, 62, 70, 12);
  from_ = t.Edit(kAddIdFrom, 74, 76, 70, 12);
  subject_ = t.Edit(kAddIdSubject, 74, 90, 150, 12);
  QPushButton* ok = t.Button(kIdOk, "OK", 234, 86, 30, 15, true);
  QPushButton* cancel = t.Button(kIdCancel, "Cancel", 234, 110, 30, 15);
  t.Static(kAddIdNumber, "Text", 74, 6, 65, 10);
  t.Static(kAddIdPath, "Text", 74, 16, 194, 10);
  t.Static(kAddIdSize, "Text", 74, 26, 68, 10);
  delete_ = t.Check(kAddIdDelete, "Delete Add File", 30, 118, 70, 10);
  external_ = t.Check(kAddIdExternal, "External Volumn", 30, 106, 92, 12);
  ShowChecks();

  // A failure here shows nothing yet: it waits in start_status_ until Run, and Fill is skipped.
  if (!folder)
    start_status_ = NoFolderOpen();
  else
    start_status_ = StartAddDetail(*folder, queued, full_path, bClickDBL, &start_);
  if (start_status_.ok()) Fill();

  connect(ok, &QPushButton::clicked, this, &AddDetail::OnOk);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // The boxes use clicked, not toggled: setChecked in ShowChecks can emit toggled, which would run
  // the handler again.
  connect(delete_, &QCheckBox::clicked, this, &AddDetail::OnDeleteClicked);
  connect(external_, &QCheckBox::clicked, this, &AddDetail::OnExternalClicked);
  date_->setFocus();
}

void AddDetail::Fill() {
  Control<QLabel>(this, kAddIdNumber)->setText(QString::fromStdString(start_.id_text));
  // A path too long for its line loses its start: the file's name stays
  // in view. The tooltip has it whole.
  QString path = QFile::decodeName(start_.full_path.c_str());
  auto* shown = Control<QLabel>(this, kAddIdPath);
  shown->setText(shown->fontMetrics().elidedText(path, Qt::ElideLeft, shown->width()));
  shown->setToolTip(path);
  if (!start_.size_text.empty())
    Control<QLabel>(this, kAddIdSize)->setText(QString::fromStdString(start_.size_text));
  if (!start_.dated) return;  // the date and the fields stay empty
  date_->setText(QString::fromStdString(FormatDateText(start_.day)));
  to_->setText(Shown(start_.info.to));
  from_->setText(Shown(start_.info.from));
  subject_->setText(Shown(start_.info.subject));
}

int AddDetail::Run() {
  if (!start_status_.ok()) {
    ShowMessage(parentWidget(), start_status_.message());
    return 0;
  }
  if (start_.accept_at_once)
    OnOk();
  else
    exec();
  // accept() sets the result even when exec() was not called, so both paths meet in this test;
  // Escape rejects the form and gives 0.
  return result() == Accepted ? 1 : 0;
}

// The boxes do not tick themselves: their marks follow the working word.
void AddDetail::ShowChecks() {
  delete_->setChecked(wSettingsWork_ & settings::kDeleteAdded);
  external_->setChecked(wSettingsWork_ & settings::kExternal);
}

// With 0x2000 alone in the word, a click gives 0x0080 alone; with both bits set, it clears 0x0080
// and leaves 0x2000.
void AddDetail::OnDeleteClicked() {
  wSettingsWork_ = ClickDeleteAdded(wSettingsWork_);
  ShowChecks();
}

// A click with 0x0080 alone gives 0x2000 alone, so ShowChecks has to refresh both boxes, not just
// the one clicked.
void AddDetail::OnExternalClicked() {
  wSettingsWork_ = ClickExternal(wSettingsWork_);
  ShowChecks();
}

void AddDetail::OnOk() {
  pending_ = AcceptAddDetail(start_, {Typed(date_), Typed(to_), Typed(from_), Typed(subject_)},
                             wSettingsWork_);
  accept();
}

void AddToFolder(QWidget* owner, Folder& folder, const std::vector<PendingDocument>& batch) {
  std::vector<Status> results;
  folder.AddDocuments(batch, &results);
  std::string shown;
  for (const Status& r : results) {
    // Only a message equal to the last one shown is skipped: failures A, A, B, A show A, B, A, and
    // successes in between change nothing. A failure repeated for each document of the batch
    // appears once.
    if (r.ok() || r.message() == shown) continue;
    shown = r.message();
    // A volume without a label is asked about with OK and Cancel; either
    // answer leaves the document out.
    if (r.code() == Status::Code::kNoVolumeLabel)
      AskOkCancel(owner, QString::fromStdString(shown), MessageIcon::kNone);
    else
      ShowMessage(owner, shown);
  }
}

}  // namespace orv::ui
