/*
 * Runs the details form for one file to add, puts finished documents into the folder, and splits
 * an mbox into one document per message. The form's constructor fills its controls from
 * StartAddDetail; Run shows the form unless it accepts itself, and Accept turns the fields and the
 * settings word into pending_. AddToFolder does the adding, and OfferMboxSplit goes through it
 * too. Source files go to the Trash only after the addition, so a failed one leaves them in place.
 */
#include "dialogs/add_detail.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <climits>

#include "base/paths.h"
#include "foundation/settings.h"
#include "foundation/trash.h"
#include "intake/date_text.h"
#include "intake/mbox_add.h"
#include "reader/mbox_split.h"
#include "store/read_at.h"
#include "reader/kinds.h"
#include "base/text_codec.h"
#include "ui/dialog_template.h"
#include "ui/message_box.h"

namespace orv::ui {

namespace {

QString Shown(const std::string& bytes) { return QString::fromStdString(DisplayText(bytes)); }

std::string Typed(const QLineEdit* edit) { return edit->text().toUtf8().toStdString(); }

// What became of the added files "Delete Add File" takes away.
void ShowTrashed(QWidget* owner, const std::vector<std::string>& lines) {
  for (const std::string& line : lines)
    ShowMessage(owner, line,
                line[0] == '?' ? MessageIcon::kExclamation : MessageIcon::kInformation);
}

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

  // A constructor cannot return a failure, so it is kept in start_status_ for Run to show. Without
  // a folder StartAddDetail is not called, as it needs one by reference.
  if (!folder)
    start_status_ = NoFolderOpen();
  else
    start_status_ = StartAddDetail(*folder, queued, full_path, bClickDBL, &start_);
  if (start_status_.ok()) Fill();

  connect(ok, &QPushButton::clicked, this, &AddDetail::OnOk);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // The boxes use clicked, which setChecked does not emit, so ShowChecks can set them without
  // running these handlers again.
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
  // A form that cannot accept itself (a file dated past what a folder
  // holds) says why and is shown.
  if (!start_.accept_at_once || !Accept()) exec();
  // accept() sets the result even on a form that was never shown, so this one test covers both the
  // form that accepted itself and the one run by exec().
  return result() == Accepted ? 1 : 0;
}

// The boxes do not tick themselves: their marks follow the working word.
void AddDetail::ShowChecks() {
  delete_->setChecked(wSettingsWork_ & settings::kDeleteAdded);
  external_->setChecked(wSettingsWork_ & settings::kExternal);
}

void AddDetail::OnDeleteClicked() {
  // Qt has already flipped the clicked box; setting both from the new word undoes that where the
  // word disagrees, and updates the other box.
  wSettingsWork_ = ClickDeleteAdded(wSettingsWork_);
  ShowChecks();
}

void AddDetail::OnExternalClicked() {
  wSettingsWork_ = ClickExternal(wSettingsWork_);
  ShowChecks();
}

void AddDetail::OnOk() { Accept(); }

bool AddDetail::Accept() {
  Status s = AcceptAddDetail(start_, {Typed(date_), Typed(to_), Typed(from_), Typed(subject_)},
                             wSettingsWork_, &pending_);
  if (!s.ok()) {
    ShowMessage(this, s.message());
    date_->setFocus();
    date_->selectAll();
    return false;
  }
  // Asked only once pending_ is filled, so the callback judges the very document that would be
  // added.
  if (confirm_ && !confirm_(this, pending_)) {
    reject();
    return false;
  }
  accept();
  return true;
}

bool AddToFolder(QWidget* owner, Folder& folder, const std::vector<PendingDocument>& batch,
                 const std::vector<std::string>& notes) {
  // The files to delete go to the Trash once the batch is durable.
  std::vector<PendingDocument> kept = batch;
  // AddDocuments gets copies with the delete mark cleared; batch keeps the marks for the Trash
  // step below.
  for (PendingDocument& doc : kept) doc.delete_source = false;
  std::vector<Status> results;
  Status s = folder.AddDocuments(kept, &results);
  std::string shown;
  bool all_in = s.ok() && results.size() == batch.size();
  for (const Status& r : results) {
    all_in = all_in && r.ok();
    // Only a message equal to the last one shown is skipped: failures A, A, B, A show A, B, A. A
    // success in between does not reset shown, so A, success, A shows A once.
    if (r.ok() || r.message() == shown) continue;
    shown = r.message();
    // A volume without a label is asked about with OK and Cancel; either
    // answer leaves the document out.
    if (r.code() == Status::Code::kNoVolumeLabel)
      AskOkCancel(owner, QString::fromStdString(shown), MessageIcon::kNone);
    else
      ShowMessage(owner, shown);
  }
  for (std::size_t i = 0; i < results.size() && i < notes.size(); ++i)
    if (results[i].ok() && !notes[i].empty())
      ShowMessage(owner, notes[i], MessageIcon::kInformation);
  std::vector<std::string> added;
  // results and batch are matched by index. An external document's file is not trashed whatever
  // its mark, since the folder holds no copy of its bytes.
  for (std::size_t i = 0; i < results.size() && i < batch.size(); ++i)
    if (results[i].ok() && batch[i].delete_source && !batch[i].external)
      added.push_back(batch[i].path);
  ShowTrashed(owner, TrashAddedFiles(added));
  return all_in;
}

bool OfferMboxSplit(QWidget* owner, Folder& folder, const std::string& path,
                    std::uint16_t wSettings, std::vector<catalogue::Line>* lost) {
  std::uint64_t count = 0;
  // The kind is tested first, so a file of another kind is not scanned for messages. A count that
  // fails or is 0 also leaves the file to the caller as one document.
  if (KindOfFile(path) != Kind::kMbox || !CountMboxMessages(path, &count).ok() || count == 0)
    return false;
  QString name = QFile::decodeName(BaseName(path).c_str());
  QString question = QStringLiteral("%1 holds %2 mail messages. Add each as a document of its own?")
                         .arg(name)
                         .arg(count);
  if (!AskYesNo(owner, question)) return false;

  QProgressDialog progress(QStringLiteral("Splitting %1").arg(name), QStringLiteral("Cancel"), 0,
                           static_cast<int>(std::min<std::uint64_t>(count, INT_MAX)), owner);
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(500);
  int done = 0;
  // SplitMboxForAdd calls this to learn whether to stop. Each call moves the bar one step, and
  // processEvents lets a click on Cancel arrive before it is tested.
  auto cancelled = [&] {
    progress.setValue(++done);
    QCoreApplication::processEvents();
    return progress.wasCanceled();
  };
  MboxMessages messages;
  Status s = SplitMboxForAdd(folder, 0, path, cancelled, &messages);
  // A cancelled split is not reported, as the user asked for it. The result is true even so: the
  // file was taken, and false would have it added whole.
  if (!s.ok()) {
    if (!progress.wasCanceled()) ShowMessage(owner, s.message());
    return true;
  }
  progress.setLabelText(QStringLiteral("Reading %1").arg(name));
  QCoreApplication::processEvents();
  std::vector<DocumentInfo> infos = GetDocumentInfos(messages.paths());
  if (progress.wasCanceled()) return true;
  // Closing a progress dialog counts as cancelling it in Qt, so the last test of wasCanceled has
  // to come before this.
  progress.close();
  std::vector<PendingDocument> batch;
  std::vector<std::string> notes;
  for (std::size_t i = 0; i < infos.size(); ++i) {
    PendingDocument doc;
    doc.path = messages.paths()[i];
    doc.to = FormField(infos[i].to, kToWidth);
    doc.from = FormField(infos[i].from, kFromWidth);
    doc.subject = FormField(infos[i].subject, kSubjectWidth);
    // A message without a date of its own gets the mbox file's date, not that of the file it was
    // split into.
    if (infos[i].dated)
      doc.day = infos[i].own_date;
    else
      FileDate(path, &doc.day);
    batch.push_back(doc);
    std::string note = ReadFailureText(doc.path, infos[i]);
    if (std::string date_note = DateNoteText(doc.path, infos[i]); !date_note.empty())
      note += (note.empty() ? "" : " ") + date_note;
    notes.push_back(note);
  }
  const std::size_t before = folder.docs().size();
  bool all_in = AddToFolder(owner, folder, batch, notes);
  // New entries are taken to follow the old ones in batch order: with before at 40 and 3 messages,
  // docs()[41] belongs to batch[1]. The size test guards that pairing, without which lines could
  // name the wrong documents.
  if (all_in && folder.docs().size() - before == batch.size()) {
    std::vector<catalogue::Line> lines;
    for (std::size_t i = 0; i < batch.size(); ++i)
      catalogue::LostLines(folder.docs()[before + i], batch[i], infos[i].WholeTo(),
                           infos[i].WholeFrom(), infos[i].WholeSubject(), ReaderOf(folder),
                           &lines);
    if (lost)
      lost->insert(lost->end(), lines.begin(), lines.end());
    else if (Status c = catalogue::WriteCatalogue(folder, lines); !c.ok())
      ShowMessage(owner, c.message());
  }
  // The mbox goes only when every message is in, since it may hold the sole copy of one that
  // failed. The external setting overrides the delete setting.
  if (all_in && (wSettings & settings::kDeleteAdded) && !(wSettings & settings::kExternal))
    ShowTrashed(owner, TrashAddedFiles({path}));
  return true;
}

}  // namespace orv::ui
