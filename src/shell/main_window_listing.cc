// The main window beyond the plain listing: its order, the filter typed
// above it, the recent folders of the File menu and dragging a document
// out (see main_window.h).
#include <QActionGroup>
#include <QApplication>
#include <QDrag>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTimer>

#include "shell/listing_view.h"
#include "shell/main_window.h"
#include "shell/window_profile.h"
#include "volumes/file_box.h"
#include "base/paths.h"
#include "ui/message_box.h"

namespace orv::ui {

namespace {

// The pause after a keystroke before the filter is applied.
constexpr int kFilterPauseMs = 150;

// kAddition leaves the switch for the return below it, which also covers a value outside the
// enumeration.
const char* ColumnTitle(SortColumn c) {
  switch (c) {
    case SortColumn::kId:
      return "ID";
    case SortColumn::kName:
      return "Name";
    case SortColumn::kSize:
      return "Size";
    case SortColumn::kDate:
      return "Date";
    case SortColumn::kTo:
      return "To";
    case SortColumn::kFrom:
      return "From";
    case SortColumn::kSubject:
      return "Subject";
    case SortColumn::kAddition:
      break;
  }
  return "Order of Addition";
}

// The letter after "&" is the access key and must differ from the others in the same menu: Size
// takes Z because S belongs to Subject, and R is used by Reverse Order.
const char* MenuText(SortColumn c) {
  switch (c) {
    case SortColumn::kId:
      return "&ID";
    case SortColumn::kName:
      return "&Name";
    case SortColumn::kSize:
      return "Si&ze";
    case SortColumn::kDate:
      return "&Date";
    case SortColumn::kTo:
      return "&To";
    case SortColumn::kFrom:
      return "&From";
    case SortColumn::kSubject:
      return "&Subject";
    case SortColumn::kAddition:
      break;
  }
  return "&Order of Addition";
}

// The command id for a place in kSortColumns: place 0 gives kSortBy + 1, so kSortBy itself stands
// for no column. ListingCommand reverses this.
int SortCommand(std::size_t place) { return cmd::kSortBy + 1 + static_cast<int>(place); }

}  // namespace

void MainWindow::CreateListingMenu() {
  QMenu* listing = menuBar()->addMenu("&Listing");
  QMenu* sort = listing->addMenu("Sort &by");
  // The group is exclusive, so checking one column unchecks the last. Reverse Order stays outside
  // it and can be checked along with a column.
  auto* group = new QActionGroup(this);
  // Each action carries its command id as its object name and sends it through Command, so the
  // menu holds no logic of its own.
  auto command = [this](QAction* a, int id) {
    a->setObjectName(QString::number(id));
    connect(a, &QAction::triggered, this, [this, id] { Command(id); });
  };
  for (std::size_t i = 0; i < std::size(kSortColumns); ++i) {
    QAction* a = sort->addAction(MenuText(kSortColumns[i]));
    a->setCheckable(true);
    group->addAction(a);
    command(a, SortCommand(i));
    sort_actions_.push_back(a);
  }
  sort->addSeparator();
  descending_action_ = sort->addAction("&Reverse Order");
  descending_action_->setCheckable(true);
  command(descending_action_, cmd::kSortDescending);
  QAction* filter = listing->addAction("&Filter...");
  filter->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
  command(filter, cmd::kFilter);
  listing->addSeparator();
  QAction* tags = listing->addAction("&Tags...");
  tags->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
  command(tags, cmd::kTags);
  show_catalogues_action_ = listing->addAction("Show &Catalogue Documents");
  show_catalogues_action_->setCheckable(true);
  command(show_catalogues_action_, cmd::kShowCatalogues);
  ShowSortOrder();
}

QWidget* MainWindow::CreateFilterBar() {
  filter_bar_ = new QWidget(this);
  auto* row = new QHBoxLayout(filter_bar_);
  row->setContentsMargins(4, 2, 4, 2);
  row->addWidget(new QLabel("Filter:", filter_bar_));
  filter_edit_ = new QLineEdit(filter_bar_);
  filter_edit_->setObjectName("filter");
  // Lets MainWindow::eventFilter see Escape before the edit field does.
  filter_edit_->installEventFilter(this);
  row->addWidget(filter_edit_, 1);
  filter_count_ = new QLabel(filter_bar_);
  filter_count_->setObjectName("filterCount");
  row->addWidget(filter_count_);
  filter_bar_->hide();
  filter_timer_ = new QTimer(this);
  filter_timer_->setSingleShot(true);
  filter_timer_->setInterval(kFilterPauseMs);
  connect(filter_timer_, &QTimer::timeout, this, &MainWindow::ApplyFilter);
  // Each keystroke restarts the pause, so the filter runs 150 ms after the last one. textEdited
  // comes from typing only, not from clear(), so CloseFilter can empty the field without starting
  // the timer.
  connect(filter_edit_, &QLineEdit::textEdited, filter_timer_, qOverload<>(&QTimer::start));
  return filter_bar_;
}

// Carries out the commands of the listing and the recent folders; false means that the id is none
// of these and nothing was done.
bool MainWindow::ListingCommand(int id) {
  if (id > cmd::kSortBy && id <= SortCommand(std::size(kSortColumns) - 1)) {
    SortColumn c = kSortColumns[static_cast<std::size_t>(id - cmd::kSortBy - 1)];
    // A column chosen from the menu keeps the present direction, except that order of addition is
    // never descending.
    SetSortOrder({c, c != SortColumn::kAddition && state_.rows.order().descending});
  } else if (id == cmd::kSortDescending) {
    SortOrder o = state_.rows.order();
    o.descending = o.column != SortColumn::kAddition && !o.descending;
    SetSortOrder(o);
  } else if (id == cmd::kFilter) {
    OpenFilter();
  } else if (id == cmd::kTags) {
    onTags();
  } else if (id == cmd::kShowCatalogues) {
    onShowCatalogues();
  } else if (id > cmd::kRecentFolder && id <= cmd::kRecentFolder + int{kRecentFolderCount}) {
    // Recent folder ids start one above kRecentFolder, so kRecentFolder + 1 is index 0.
    onRecentFolder(id - cmd::kRecentFolder - 1);
  } else {
    return false;
  }
  return true;
}

void MainWindow::SetSortOrder(const SortOrder& order) {
  // The profile is written only when the order changes, but the steps below run regardless. A
  // click on Reverse Order toggles its check mark by itself; in order of addition the order stays
  // the same, and ShowSortOrder takes the mark off again.
  if (!(order == state_.rows.order())) ShowStatus(WriteSortOrder(state_.profile, order));
  state_.rows.SetOrder(order);
  ShowSortOrder();
  RepaintListing();
  ScrollToSelection();
}

void MainWindow::onHeaderClicked(SortColumn column) {
  if (state_.help.bHelpContext) return;  // a click is no command to take help on
  SortOrder o = state_.rows.order();
  // Unlike the menu, a click on another column starts ascending, and a click on the same one
  // reverses it: from Size ascending, Size gives descending, then Name gives ascending.
  SetSortOrder({column, o.column == column && !o.descending});
}

void MainWindow::ShowSortOrder() {
  const SortOrder& o = state_.rows.order();
  for (std::size_t i = 0; i < sort_actions_.size(); ++i)
    sort_actions_[i]->setChecked(kSortColumns[i] == o.column);
  if (descending_action_) descending_action_->setChecked(o.descending);
}

void MainWindow::ScrollToSelection() {
  if (!state_.folder_open() || state_.listing.iSelectedRecord < 0) return;
  ListingState& s = state_.listing;
  // The selection is a document's number in the folder, not its place on screen, so it must be
  // turned into a row under the current order and filter.
  int row = state_.rows.RowOf(state_.folder->docs(), static_cast<std::size_t>(s.iSelectedRecord));
  // A negative row means the filter hides the document. A row already in view is left alone: with
  // offset 10 and 20 window lines, those are rows 10 to 29.
  if (row < 0 || (row >= s.iLineOffset && row < s.iLineOffset + s.iWindowLines)) return;
  s.iLineOffset = VerticalScroll(s, state_.shown_rows(), ScrollRequest::kThumbPosition, row);
  listing_->Refresh();
}

void MainWindow::OpenFilter() {
  if (!filter_bar_->isVisible()) {
    // Remembered only as the bar opens. Choosing Filter again while it is open must not replace
    // this with a selection the filter has made.
    filter_selection_ = state_.listing.iSelectedRecord;
    filter_bar_->show();
    UpdateFilterCount();
  }
  filter_edit_->setFocus();
  filter_edit_->selectAll();
}

void MainWindow::ApplyFilter() {
  filter_timer_->stop();
  // Once the bar is hidden, no filter may be put back.
  if (!filter_bar_->isVisible()) return;
  if (filter_edit_->text().isEmpty()) {
    // Empty text means no filter at all, so the matches are removed rather than left as an empty
    // set.
    state_.rows.SetMatches(std::nullopt);
    filter_partial_ = false;
    filter_error_.clear();
  }
  RepaintListing();  // matches the text afresh
  // A selection the filter hides gives way to the first line shown; the
  // one before comes back when the filter closes.
  ListingState& s = state_.listing;
  if (state_.folder_open()) {
    const DocList& docs = state_.folder->docs();
    bool hidden = s.iSelectedRecord < 0 ||
                  state_.rows.RowOf(docs, static_cast<std::size_t>(s.iSelectedRecord)) < 0;
    // When nothing matches there is no first line to take, and the selection stays as it was.
    if (hidden && state_.shown_rows() > 0) s.iSelectedRecord = static_cast<int>(state_.rows.doc(0));
  }
  // The listing goes back to the top first; ScrollToSelection then moves it only if the selected
  // row is out of view.
  s.iLineOffset = 0;
  listing_->Refresh();
  ScrollToSelection();
}

void MainWindow::CloseFilter() {
  filter_timer_->stop();
  filter_partial_ = false;
  filter_error_.clear();
  filter_edit_->clear();
  filter_bar_->hide();
  state_.rows.SetMatches(std::nullopt);
  // The folder may have fewer documents than when the bar opened: a remembered 45 is dropped when
  // only 40 are left, and the current selection stays.
  if (filter_selection_ < state_.iLinesDOC()) state_.listing.iSelectedRecord = filter_selection_;
  RepaintListing();
  ScrollToSelection();
  setFocus();
}

void MainWindow::UpdateFilterCount() {
  if (!filter_count_) return;
  QLocale locale;
  QString text = QString("%1 of %2 documents")
                     .arg(locale.toString(state_.shown_rows()))
                     .arg(locale.toString(state_.iLinesDOC()));
  if (filter_partial_) text += " (the index is still being built)";
  QString why;
  // An error in the query takes the place of the count while the bar is open.
  if (!filter_error_.empty() && filter_bar_->isVisible()) {
    // The first line says what and where; the query with its caret below
    // lines up only in a fixed font, so it is the tooltip's.
    why = QString::fromStdString(filter_error_);
    text = why.section('\n', 0, 0);
  }
  filter_count_->setText(text);
  filter_count_->setToolTip(why);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == filter_edit_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    // In help-pick mode the first Escape ends only that mode, and it takes a second to close the
    // filter. Returning true keeps the key from the edit field.
    if (state_.help.bHelpContext)
      SetHelpPick(false);
    else
      CloseFilter();
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

// Describes how the listing differs from the plain one, such as: Sorted by Size, descending; 3 of
// 40 documents matching "tax". It is empty in order of addition with no filter.
std::string MainWindow::ShownNote() const {
  std::string note;
  const SortOrder& o = state_.rows.order();
  if (o.column != SortColumn::kAddition)
    note = std::string("Sorted by ") + ColumnTitle(o.column) + (o.descending ? ", descending" : "");
  if (state_.rows.matches()) {
    if (!note.empty()) note += "; ";
    QLocale locale;
    // The typed text is put in last, so a "%1" within it is not taken for a placeholder.
    note += QString("%1 of %2 documents matching \"%3\"")
                .arg(locale.toString(state_.shown_rows()))
                .arg(locale.toString(state_.iLinesDOC()))
                .arg(filter_edit_->text())
                .toStdString();
  }
  return note;
}

void MainWindow::RebuildRecentMenu() {
  // Deleting an action also takes it out of the menu, so the old entries need no separate removal.
  for (QAction* a : recent_actions_) delete a;
  recent_actions_.clear();
  std::vector<std::string> folders = ReadRecentFolders(state_.profile);
  for (std::size_t i = 0; i < folders.size(); ++i) {
    // The digit is the access key. The number is filled in before the path, so a "%1" in a
    // folder's name stays as it is.
    QString text = QString("&%1 %2").arg(i + 1).arg(QFile::decodeName(folders[i].c_str()));
    auto* a = new QAction(text, file_menu_);
    int id = cmd::kRecentFolder + 1 + static_cast<int>(i);
    a->setObjectName(QString::number(id));
    connect(a, &QAction::triggered, this, [this, id] { Command(id); });
    // Inserting each action before the fixed recent_end_ keeps the list in the profile's order.
    file_menu_->insertAction(recent_end_, a);
    recent_actions_.push_back(a);
  }
  recent_end_->setVisible(!folders.empty());
}

void MainWindow::NoteOpenedFolder() {
  if (!state_.folder) return;
  // An absolute path still names the folder when the program is next run from another directory.
  std::string path = AbsolutePath(state_.folder->path());
  ShowStatus(WriteRecentFolders(state_.profile,
                                WithRecentFolder(ReadRecentFolders(state_.profile), path)));
}

void MainWindow::onRecentFolder(int i) {
  std::vector<std::string> folders = ReadRecentFolders(state_.profile);
  // The list is read afresh from the profile and may be shorter than when the menu was built.
  if (i < 0 || i >= static_cast<int>(folders.size())) return;
  // A copy, not a reference: std::erase below changes the vector while it compares against this
  // path.
  const std::string path = folders[static_cast<std::size_t>(i)];
  // A missing file, or a directory in its place, ends here, before the state for opening is
  // touched.
  if (!QFileInfo(QFile::decodeName(path.c_str())).isFile()) {
    std::erase(folders, path);
    ShowStatus(WriteRecentFolders(state_.profile, folders));
    ShowMessage(
        this, "?The folder " + path + " is no longer there; it was taken off the recent folders.");
    return;
  }
  std::string dir, name;
  SeperateFile(path, &dir, &name);
  state_.zsPathName = dir;
  state_.zsOpenName = path;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  Status s = OpenChosenFolder(state_);
  // Runs after a failed opening too, so the window follows whatever state the attempt left.
  FolderOpened();
  QApplication::restoreOverrideCursor();
  ShowOpenStatus(s, path);
}

// Extracts the document to a file and returns drag data for it. Null means no such document or a
// failed extraction, whose status has been shown.
QMimeData* MainWindow::DragOutData(std::size_t doc) {
  if (!state_.folder || doc >= state_.folder->docs().size()) return nullptr;
  std::string file;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  Status s = drag_files_.Extract(*state_.folder, state_.folder->docs()[doc], &file);
  QApplication::restoreOverrideCursor();
  if (!s.ok()) {
    ShowStatus(s);
    return nullptr;
  }
  return FileDragData(file);
}

void MainWindow::onDragOut(std::size_t doc) {
  QMimeData* data = DragOutData(doc);
  if (!data) return;
  auto* drag = new QDrag(this);
  // The drag takes ownership of the data, so it is not deleted here.
  drag->setMimeData(data);
  // Offers a copy only, so a drop target is not invited to move the document out of the folder.
  drag->exec(Qt::CopyAction);
}

}  // namespace orv::ui
