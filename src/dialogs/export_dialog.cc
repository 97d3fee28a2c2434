/*
 * Asks for a directory, exports the folder into it one document at a time, and reports how it
 * ended. ExportFolderCommand runs two dialogs in turn: ExportFolder supplies the path, then
 * ExportProgress drives a FolderExport, handling events between documents so that Cancel is
 * noticed. Each way out of Run sets the outcome text, which the command shows afterwards.
 */
#include "dialogs/export_dialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/paths.h"
#include "retrieval/export.h"
#include "store/folder.h"
#include "base/text_codec.h"
#include "ui/message_box.h"

namespace orv::ui {

namespace {
QString Text(const std::string& bytes) { return QString::fromStdString(DisplayText(bytes)); }
}  // namespace

std::string SuggestedExportDirectory(const std::string& folder_path) {
  const std::string name = BaseName(folder_path);
  // The dot is sought in the file name alone, so one in a directory's name does not count. For
  // /d/tax.orv the name has 7 of the 10 bytes and its dot is at 3, so 10 - 7 + 3 = 6 bytes stay:
  // /d/tax. A name with no dot, or only a leading one, gets " export" added, which keeps the
  // result apart from the folder file's own path.
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return folder_path + " export";
  return folder_path.substr(0, folder_path.size() - name.size() + dot);
}

ExportFolder::ExportFolder(const std::string& suggested, QWidget* parent) : QDialog(parent) {
  setWindowTitle("Export Folder");
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Export every document into the directory:", this));
  auto* row = new QHBoxLayout;
  field_ = new QLineEdit(QFile::decodeName(suggested.c_str()), this);
  field_->setObjectName("directory");
  field_->setMinimumWidth(field_->fontMetrics().averageCharWidth() * 50);
  auto* browse = new QPushButton("&Browse…", this);
  row->addWidget(field_);
  row->addWidget(browse);
  layout->addLayout(row);
  auto* buttons = new QHBoxLayout;
  auto* ok = new QPushButton("OK", this);
  auto* cancel = new QPushButton("Cancel", this);
  ok->setDefault(true);
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(browse, &QPushButton::clicked, this, &ExportFolder::Browse);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  field_->selectAll();
}

std::string ExportFolder::directory() const {
  // Reverses the decodeName of the constructor, so the path goes back to the bytes the file system
  // uses.
  return QFile::encodeName(field_->text()).toStdString();
}

void ExportFolder::Browse() {
  QString dir = QFileDialog::getExistingDirectory(this, "Export Folder", field_->text());
  // An empty result means the chooser was cancelled, and the field keeps its text.
  if (!dir.isEmpty()) field_->setText(dir);
}

ExportProgress::ExportProgress(const Folder& folder, std::string dir, QWidget* owner)
    : QProgressDialog(owner), folder_(folder), dir_(std::move(dir)) {
  setWindowTitle("Export Folder");
  setLabelText("Exporting to " + Text(dir_));
  setCancelButtonText("Cancel");
  setWindowModality(Qt::WindowModal);
  setMinimumDuration(0);
  // With these two on, reaching the maximum would reset and hide the window from inside setValue,
  // before Finish has written the manifest.
  setAutoClose(false);
  setAutoReset(false);
}

ExportProgress::~ExportProgress() = default;

Status ExportProgress::Run() {
  std::unique_ptr<FolderExport> e;
  Status s = FolderExport::Start(folder_, dir_, &e);
  if (!s.ok()) {
    outcome_ = Text(s.message());
    return s;
  }
  setRange(0, static_cast<int>(e->total()));
  show();
  QApplication::processEvents();
  while (s.ok() && !e->finished() && !wasCanceled()) {
    s = e->ExportNext();
    if (!s.ok()) break;
    const int done = static_cast<int>(e->done());
    setValue(done);
    emit exported(done);
    QApplication::processEvents();
  }
  // The manifest of the documents written, also after Cancel or a failure.
  Status written = e->Finish();
  hide();
  // A failed document outranks a failed manifest: the manifest's status counts only when the loop
  // met no error.
  if (s.ok()) s = written;
  const QString count = QString::number(e->done());
  // finished() decides, not wasCanceled(), so a Cancel clicked during the last document still
  // reports a full export. A cancelled export leaves s ok, and the command shows it as
  // information.
  if (!s.ok())
    outcome_ = Text(s.message());
  else if (!e->finished())
    outcome_ = "Export cancelled: " + count + " of " + QString::number(e->total()) +
               " documents were written to " + Text(dir_) + ", with their manifest.";
  else
    outcome_ = "Exported " + count + " documents to " + Text(dir_) + ".";
  if (s.ok() && e->missing() > 0)
    outcome_ += " " + QString::number(e->missing()) +
                " external documents are on volumes that are not mounted; the manifest lists "
                "them as missing.";
  return s;
}

void ExportFolderCommand(QWidget* owner, const Folder* folder) {
  if (!folder) {
    ShowMessage(owner, QString("?No folder is open."), MessageIcon::kExclamation);
    return;
  }
  ExportFolder ask(SuggestedExportDirectory(folder->path()), owner);
  if (ask.exec() != QDialog::Accepted) return;
  ExportProgress progress(*folder, ask.directory(), owner);
  Status s = progress.Run();
  ShowMessage(owner, progress.outcome(), s.ok() ? MessageIcon::kInformation : MessageIcon::kStop);
}

}  // namespace orv::ui
