// The main window's side of the folder's catalogue (catalogue_state.h):
// the tags dialog, the catalogue documents shown or not, the viewer's
// notes and the pending edits written together.
#include <QAction>
#include <QCoreApplication>
#include <QTimer>

#include "dialogs/tags_dialog.h"
#include "shell/main_window.h"
#include "store/read_at.h"
#include "ui/message_box.h"

namespace orv::ui {

// Adds the lines to the pending edits and restarts a single-shot timer, so a run of edits is
// written together once kPendingDelay has passed without another. An empty list returns at once
// and leaves a running delay as it is.
void MainWindow::KeepCatalogueLines(const std::vector<catalogue::Line>& lines) {
  if (lines.empty()) return;
  state_.catalogue.Keep(lines);
  // The timer is made with the first edit and is null until then, which is why
  // WritePendingCatalogue tests it.
  if (!catalogue_timer_) {
    catalogue_timer_ = new QTimer(this);
    catalogue_timer_->setObjectName("catalogueTimer");
    catalogue_timer_->setSingleShot(true);
    connect(catalogue_timer_, &QTimer::timeout, this, &MainWindow::WritePendingCatalogue);
  }
  catalogue_timer_->start(std::chrono::milliseconds(kPendingDelay));
  RepaintListing();
}

void MainWindow::WaitForCatalogue() {
  catalogue_reader_.Stop();
  // Delivers the events already queued for this window now, rather than at the next turn of the
  // event loop.
  QCoreApplication::sendPostedEvents(this);
}

void MainWindow::WritePendingCatalogue() {
  // A call that comes ahead of the timeout cancels it, so the same edits do not bring a second
  // run.
  if (catalogue_timer_) catalogue_timer_->stop();
  if (!state_.folder || !state_.catalogue.pending()) return;
  ShowStatus(state_.catalogue.Write(*state_.folder));
  FolderChanged();
  RepaintListing();
}

void MainWindow::onTags() {
  if (!state_.folder_open()) {
    ShowMessage(this, std::string("?No Folder is open"));
    return;
  }
  if (RefuseReadOnly()) return;
  const DocList& docs = state_.folder->docs();
  // The selected document; with the filter in use, every document shown.
  std::vector<std::size_t> chosen;
  // The filter goes before the selection: with 12 documents shown and one of them selected, the
  // tags of all 12 are edited.
  if (state_.rows.matches())
    chosen = state_.rows.Shown(docs);
  else if (SelectedRecord() >= 0)
    chosen.push_back(static_cast<std::size_t>(SelectedRecord()));
  if (chosen.empty()) {
    ShowMessage(this, std::string("?Select a document first"));
    return;
  }
  TagsDialog dialog(static_cast<int>(chosen.size()), CommonTags(state_.catalogue, docs, chosen),
                    state_.catalogue.catalogue().Tags(), this);
  if (dialog.exec() != QDialog::Accepted) return;
  // Lines are gathered for every chosen document before any is kept, so a failure at the third of
  // five leaves none of them pending.
  std::vector<catalogue::Line> lines;
  for (std::size_t p : chosen) {
    Status s = TagEditLines(*state_.folder, docs[p], dialog.words(), &lines);
    if (!s.ok()) {
      ShowStatus(s);
      return;
    }
  }
  KeepCatalogueLines(lines);
}

void MainWindow::onShowCatalogues() {
  state_.catalogue.set_show_catalogues(!state_.catalogue.show_catalogues());
  if (show_catalogues_action_) show_catalogues_action_->setChecked(state_.catalogue.show_catalogues());
  RepaintListing();
}

ViewNotes MainWindow::CatalogueNotes() {
  ViewNotes notes;
  notes.notes = [this](std::size_t doc) {
    // The folder is looked up when the notes are asked for, not when the callback is made; a
    // closed folder or a number past its end gives an empty list.
    const catalogue::Facts* facts =
        state_.folder && doc < state_.folder->docs().size()
            ? state_.catalogue.Find(state_.folder->docs()[doc].iUDI)
            : nullptr;
    return facts ? facts->notes : std::vector<std::string>{};
  };
  // For a read-only folder, or none, `add` stays unset.
  if (state_.folder && !state_.folder->read_only())
    notes.add = [this](std::size_t doc, const std::string& text) {
      catalogue::Line line;
      Status s = catalogue::LineFor(state_.folder->docs()[doc], ReaderOf(*state_.folder),
                                    catalogue::Field::kNote,
                                    catalogue::LineValue(text, catalogue::kMaxLine - 100), &line);
      if (s.ok()) KeepCatalogueLines({line});
      return s;
    };
  return notes;
}

}  // namespace orv::ui
