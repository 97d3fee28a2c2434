#include "shell/main_window.h"

#include <utility>

#include <QApplication>
#include <QCloseEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QKeySequence>
#include <QPixmap>
#include <QProgressDialog>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <map>

#include "foundation/settings.h"
#include "index/duplicates.h"
#include "dialogs/add_detail.h"
#include "dialogs/add_open.h"
#include "dialogs/print_command.h"
#include "reader/kinds.h"
#include "reader/recognition.h"
#include "dialogs/export_dialog.h"
#include "dialogs/fetch_dialog.h"
#include "retrieval/extract.h"
#include "dialogs/extract_command.h"
#include "dialogs/search_dialog.h"
#include "dialogs/view_dialog.h"
#include "shell/about_dialog.h"
#include "shell/folder_indexer.h"
#include "shell/help.h"
#include "shell/listing_view.h"
#include "shell/window_profile.h"
#include "shell/message_hook.h"
#include "shell/new_dialog.h"
#include "shell/open_dialog.h"
#include "shell/settings_dialog.h"
#include "shell/settings_work.h"
#include "ui/message_box.h"

// Outside any namespace, as the resource system asks.
static void InitOrvResources() { Q_INIT_RESOURCE(orv); }

namespace orv::ui {

MainWindow::MainWindow(ProfileStore profile, HelpEngine* help, QWidget* parent)
    : QMainWindow(parent), state_(std::move(profile)), help_(help) {
  InitOrvResources();
  setWindowTitle("orv");
  setWindowIcon(QIcon(":/orv/orvICO.png"));
  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(CreateFilterBar());
  listing_ = new ListingView(&state_, central);
  column->addWidget(listing_, 1);
  setCentralWidget(central);
  listing_->setFocus();  // the keyboard works the listing from the start
  connect(listing_, &ListingView::doubleClicked, this, &MainWindow::onDoubleClick);
  connect(listing_, &ListingView::headerClicked, this, &MainWindow::onHeaderClicked);
  connect(listing_, &ListingView::dragOutRequested, this, &MainWindow::onDragOut);
  connect(listing_, &ListingView::columnsResized, this,
          [this] { ShowStatus(WriteColumnWidths(state_.profile, state_.column_widths)); });
  connect(listing_, &ListingView::selectionChosen, this,
          [this] { filter_selection_ = state_.listing.iSelectedRecord; });
  setAcceptDrops(true);
  CreateMenus();
  // The index's progress, in the menu bar's corner: the listing keeps its
  // size.
  auto* progress = new QLabel(this);
  progress->setObjectName("indexProgress");
  menuBar()->setCornerWidget(progress);
  indexer_ = new FolderIndexer(progress, this);
  // A filter answered while the index was being built is asked again.
  connect(indexer_, &FolderIndexer::finished, this, [this] {
    if (filter_partial_) ApplyFilter();
  });
  QPixmap cursor(":/orv/HelpCursor.png");
  if (!cursor.isNull()) help_cursor_ = QCursor(cursor, 0, 0);
  hook_ = std::make_unique<MessageHook>(this);
  // The size a new window gets from the desktop: three quarters of it.
  if (QScreen* screen = QGuiApplication::primaryScreen()) resize(screen->availableSize() * 3 / 4);
}

void MainWindow::PlaceAtStart() {
  if (std::optional<WindowPlace> p = state_.profile.ReadPlace(kMainWindowKey, true)) {
    QRect saved(p->x, p->y, p->width, p->height);
    for (QScreen* screen : QGuiApplication::screens())
      if (screen->availableGeometry().intersects(saved)) {
        setGeometry(saved);
        return;
      }
  }
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  QSize size = (area.size() * 3 / 4).boundedTo(QSize(1280, 860));
  setGeometry(QRect(area.center() - QPoint(size.width() / 2, size.height() / 2), size));
}

void MainWindow::SavePlace() {
  const QRect r = isMinimized() || isMaximized() ? normalGeometry() : geometry();
  if (r.isEmpty()) return;
  ShowStatus(
      state_.profile.WritePlace(kMainWindowKey, {r.x(), r.y(), r.width(), r.height()}, true));
}

MainWindow::~MainWindow() { EndProgram(); }

void MainWindow::CreateMenus() {
  struct Item {
    int id;
    const char* text;
  };
  // The keys every desktop program answers, whatever the desktop's theme
  // binds (a bare X session binds no Quit key).
  const std::map<int, QKeySequence> keys = {
      {cmd::kNewFolder, QKeySequence(Qt::CTRL | Qt::Key_N)},
      {cmd::kOpenFolder, QKeySequence(Qt::CTRL | Qt::Key_O)},
      {cmd::kPrint, QKeySequence(Qt::CTRL | Qt::Key_P)},
      {cmd::kExit, QKeySequence(Qt::CTRL | Qt::Key_Q)},
      {cmd::kHelpIndex, QKeySequence(Qt::Key_F1)}};
  auto add = [this, &keys](auto* where, const Item& item) {
    QAction* a = where->addAction(QString::fromUtf8(item.text));
    a->setObjectName(QString::number(item.id));
    if (auto key = keys.find(item.id); key != keys.end()) a->setShortcut(key->second);
    connect(a, &QAction::triggered, this, [this, id = item.id] { Command(id); });
  };
  QMenu* file = file_menu_ = menuBar()->addMenu("&File");
  for (const Item& item :
       {Item{cmd::kNewFolder, "&New Folder ..."}, Item{cmd::kOpenFolder, "&Open Folder..."},
        Item{cmd::kCloseFolder, "&Close Folder"}, Item{0, nullptr}, Item{cmd::kPrint, "&Print"},
        Item{cmd::kExportFolder, "Export &Folder…"}, Item{cmd::kFetchMail, "Fetch &Mail…"},
        Item{cmd::kSettings, "&Settings ..."},
        Item{0, nullptr}, Item{cmd::kExit, "E&xit"}, Item{cmd::kAbout, "A&bout ORV..."}}) {
    if (item.id == cmd::kExit) recent_end_ = file->addSeparator();
    if (item.text)
      add(file, item);
    else
      file->addSeparator();
  }
  // The recent folders go between Settings and Exit, read afresh each time
  // the menu opens.
  recent_end_->setVisible(false);
  connect(file, &QMenu::aboutToShow, this, &MainWindow::RebuildRecentMenu);
  for (const Item& item : {Item{cmd::kView, "&View"}, Item{cmd::kSearch, "&Search"},
                           Item{cmd::kAdd, "&Add"}, Item{cmd::kExtract, "&Extract"}})
    add(menuBar(), item);
  CreateListingMenu();
  QMenu* help = menuBar()->addMenu("&Help");
  add(help, {cmd::kHelpIndex, "&Index"});
  add(help, {cmd::kHelpUsing, "Using &Help"});
}

void MainWindow::RepaintListing() {
  if (state_.folder) {
    if (filter_bar_->isVisible() && !filter_edit_->text().isEmpty()) {
      filter_.SetCatalogue(&state_.catalogue.catalogue());
      FilterAnswer a = filter_.Match(state_.folder->docs(), filter_edit_->text().toStdString(),
                                     indexer_->Reading());
      filter_partial_ = a.partial;
      filter_error_ = a.error;
      // A text that is no query leaves the listing as it was.
      if (a.error.empty()) state_.rows.SetMatches(std::move(a.docs));
    }
    state_.rows.SetHidden(state_.catalogue.Hidden(state_.folder->docs()));
    state_.rows.Update(state_.folder->docs());
  } else {
    filter_.Clear();
  }
  UpdateFilterCount();
  ShowSortOrder();
  listing_->Refresh();
}

void MainWindow::UpdateTitle() { setWindowTitle(QFile::decodeName(WindowTitle(state_).c_str())); }

void MainWindow::SaveSettings() { ShowStatus(WriteSettingsProfile(state_)); }

void MainWindow::TakeSettings(std::uint16_t wSettings) {
  ShowStatus(AcceptSettings(state_, wSettings));
}

void MainWindow::ShowStatus(const Status& s) {
  if (!s.ok()) ShowMessage(this, s.message());
}

void MainWindow::ShowOpenStatus(const Status& s, const std::string& path) {
  ShowStatus(s);
  if (s.code() != Status::Code::kCorruption ||
      !AskOkCancel(this, "Salvage its documents into a new folder?", MessageIcon::kQuestion))
    return;
  New dialog(&state_, this, path);
  dialog.exec();
  FolderOpened();
}

void MainWindow::FolderOpened() {
  if (state_.folder_open()) NoteOpenedFolder();
  FolderChanged();
  UpdateTitle();
  RepaintListing();
}

void MainWindow::TakeHandedFolder(const std::string& folder) {
  if (isMinimized()) showNormal();
  raise();
  activateWindow();
  if (folder.empty()) return;
  Status s = OpenHandedFolder(state_, folder);
  FolderOpened();
  ShowOpenStatus(s, folder);
}

bool MainWindow::RefuseReadOnly() {
  if (!state_.folder) return false;
  if (state_.folder->hides_documents()) {
    // Listed as a reader sees it, never written to: salvage is offered.
    ShowOpenStatus(state_.folder->HiddenDocumentsRefusal(), state_.folder->path());
    return true;
  }
  if (!state_.folder->read_only()) return false;
  ShowMessage(this, "?Folder is read-only - " + FolderName(state_));
  return true;
}

void MainWindow::FolderChanged() {
  if (!state_.unwritten_catalogue.ok())
    ShowMessage(this, std::exchange(state_.unwritten_catalogue, Status::Ok()).message());
  // The catalogues follow the listing (catalogue_reader.h).
  state_.catalogue.Begin(state_.folder.get());
  const int generation = ++catalogue_generation_;
  if (state_.folder)
    catalogue_reader_.Start(*state_.folder, [this, generation](catalogue::Catalogue read) {
      QMetaObject::invokeMethod(
          this,
          [this, generation, read = std::move(read)]() mutable {
            if (generation != catalogue_generation_ || !state_.folder) return;
            state_.catalogue.Take(std::move(read));
            RepaintListing();
          },
          Qt::QueuedConnection);
    });
  if (state_.folder)
    indexer_->Start(*state_.folder);
  else
    indexer_->Stop();
}

bool MainWindow::ConfirmAddition(QWidget* form, const PendingDocument& doc) {
  if (doc.external || !state_.folder) return true;  // no stored bytes to compare
  std::optional<std::size_t> found = indexer_->Duplicate(*state_.folder, doc.path);
  if (!found) return true;
  const DOC& d = state_.folder->docs()[*found];
  return AskOkCancel(
      form, QString::fromStdString(index::AlreadyInFolderText(d.iUDI, DisplayName(d.cOldFileName))),
      MessageIcon::kQuestion);
}

void MainWindow::Command(int id) {
  if (state_.help.bHelpContext) {
    onHelpPick(id);
    return;
  }
  switch (id) {
    case cmd::kAbout:
      onAbout();
      break;
    case cmd::kHelpIndex:
      onHelpIndex();
      break;
    case cmd::kHelpUsing:
      onHelpUsing();
      break;
    case cmd::kOpenFolder:
      onOpenFolder();
      break;
    case cmd::kPrint:
      onPrint();
      break;
    case cmd::kExportFolder:
      ExportFolderCommand(this, state_.folder.get());
      break;
    case cmd::kFetchMail:
      if (!state_.folder_open()) {
        ShowStatus(NoFolderOpen());
        break;
      }
      if (RefuseReadOnly()) break;
      FetchMailCommand(this, state_.folder.get());
      FolderChanged();
      RepaintListing();
      break;
    case cmd::kExit:
      onExit();
      break;
    case cmd::kNewFolder:
      onNewFolder();
      break;
    case cmd::kExtract:
      onExtract();
      break;
    case cmd::kCloseFolder:
      onCloseFolder();
      break;
    case cmd::kSettings:
      onSettings();
      break;
    case cmd::kAdd:
      onAdd();
      break;
    case cmd::kSearch:
      onSearch();
      break;
    case cmd::kView:
      onView();
      break;
    default:
      ListingCommand(id);
      break;
  }
}

void MainWindow::onNewFolder() {
  New dialog(&state_, this);
  dialog.exec();
  // Accepted or not, the folder open before is closed now.
  FolderOpened();
}

void MainWindow::onOpenFolder() {
  Open dialog(state_, this);
  int result = dialog.exec();
  ShowStatus(KeepFileBoxSize(state_, dialog.state()));
  if (result != QDialog::Accepted) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const std::string chosen = state_.zsOpenName;
  Status s = OpenChosenFolder(state_);
  FolderOpened();
  QApplication::restoreOverrideCursor();
  ShowOpenStatus(s, chosen);
}

void MainWindow::onCloseFolder() {
  CloseFolder(state_);
  FolderChanged();
  UpdateTitle();
  RepaintListing();
}

void MainWindow::onExit() {
  SavePlace();
  QCoreApplication::quit();
}

// What is shown is printed: the listing in the order and under the filter
// on screen.
void MainWindow::onPrint() {
  const Folder* folder = state_.folder.get();
  DocList shown;
  if (folder && !state_.rows.all())
    for (std::size_t d : state_.rows.Shown(folder->docs())) shown.push_back(folder->docs()[d]);
  Print(this, {folder ? (state_.rows.all() ? &folder->docs() : &shown) : nullptr,
               state_.wSettings,
               FolderName(state_),
               ProfilePrinterEntry(state_.profile),
               {},
               folder ? ShownNote() : std::string()});
}

// The dialog writes the profile when the word changed; the listing is
// drawn again under the columns now chosen.
void MainWindow::onSettings() {
  Settings dialog(state_.wSettings, this);
  const std::string languages = RecognitionLanguages();
  dialog.ShowLanguages(languages);
  if (dialog.exec() != QDialog::Accepted) return;
  ShowStatus(AcceptSettings(state_, dialog.work()));
  if (std::string note = AcceptLanguages(state_.profile, languages, dialog.languages());
      !note.empty())
    ShowMessage(this, note);
  RepaintListing();
}
void MainWindow::onAbout() {
  About dialog(this);
  dialog.exec();
}
// With nothing selected, View and Extract take the first document: the
// first line shown when the listing is sorted or filtered.
int MainWindow::SelectedRecord() const {
  int selected = state_.listing.iSelectedRecord;
  if (selected < 0 && state_.folder_open() && !state_.rows.all() && state_.shown_rows() > 0)
    selected = static_cast<int>(state_.rows.doc(0));
  return selected;
}

void MainWindow::onView() {
  if (state_.folder_open() && state_.shown_rows() == 0 && !state_.rows.all()) return;
  QSize size(state_.viewer_width, state_.viewer_height);
  ViewSelectedDocument(this, state_.folder.get(), SelectedRecord(), state_.wSettings, &size,
                       CatalogueNotes());
  ShowStatus(KeepViewerSize(state_, size.width(), size.height()));
}
// Search, then extract each chosen document, or view them and come back to
// Search when the viewer is left with Ok. Without a folder it says so: a
// Find with nothing to search would answer "No Match".
void MainWindow::onSearch() {
  if (!state_.folder_open()) {
    ShowMessage(this, NoFolderOpenText());
    return;
  }
  for (;;) {
    Search dialog(state_.folder.get(), &state_.wSettings, this);
    dialog.SetIndexHelp([this](std::string_view text, FindRequest* request) {
      if (state_.folder) indexer_->HelpFind(*state_.folder, text, request);
    });
    int r = dialog.exec();
    if (dialog.settings_changed()) SaveSettings();
    if (r == kSearchExtract) {
      for (std::size_t doc : dialog.selected()) onExtract(kExtractDocument, doc);
      return;
    }
    if (r != kSearchView || dialog.selected().empty() || !state_.folder) return;
    QSize size(state_.viewer_width, state_.viewer_height);
    const int viewed = RunView(this, *state_.folder, dialog.selected(), state_.wSettings, &size);
    ShowStatus(KeepViewerSize(state_, size.width(), size.height()));
    if (viewed != kViewClosedOk) return;
  }
}
// Add: the file box, the details form and the addition; then the listing,
// and the directory becomes "DefaultPath" and the file boxes' start.
void MainWindow::onAdd() {
  if (!state_.folder_open()) {
    ShowStatus(NoFolderOpen());
    return;
  }
  if (RefuseReadOnly()) return;
  AddOpen chooser(state_, this);
  int chosen = chooser.exec();
  ShowStatus(KeepFileBoxSize(state_, chooser.state()));
  if (chosen != QDialog::Accepted) return;
  std::string path = AddFullPath(state_.zsPathName, state_.zsOpenName);
  std::vector<catalogue::Line> mails;
  if (OfferMboxSplit(this, *state_.folder, path, state_.wSettings, &mails)) {
    // A batch: its catalogue takes every edit still pending.
    if (!mails.empty() || state_.catalogue.pending())
      ShowStatus(state_.catalogue.Write(*state_.folder, mails));
    FolderChanged();
    RepaintListing();
  } else {
    AddDetail form(state_.folder.get(), path, state_.wSettings, chooser.bClickDBL(), 0, this);
    form.SetConfirm([this](QWidget* f, const PendingDocument& d) { return ConfirmAddition(f, d); });
    ShowHelpCursorIn(&form);
    if (form.Run() != 1) return;
    TakeSettings(form.settings());
    const std::size_t before = state_.folder->docs().size();
    AddToFolder(this, *state_.folder, {form.pending()}, {form.read_note()});
    // What the entry lost waits for the next catalogue (catalogue_state.h).
    std::vector<catalogue::Line> lost;
    if (state_.folder->docs().size() > before)
      AdditionLines(*state_.folder, state_.folder->docs().back(), form.pending(),
                    form.start().info, &lost);
    FolderChanged();
    KeepCatalogueLines(lost);
    RepaintListing();
  }
  ShowStatus(state_.profile.WriteDefaultPath(state_.zsPathName));
  state_.zsDefPath = state_.zsPathName;
}
void MainWindow::onExtract(int request, std::size_t hDOC) {
  // A filter that matches nothing leaves nothing selected to extract.
  if (request != kExtractDocument && state_.folder_open() && state_.shown_rows() == 0 &&
      !state_.rows.all())
    return;
  ExtractContext c;
  c.folder = state_.folder.get();
  c.hDOC = hDOC;
  c.iSelectedRecord = SelectedRecord();
  c.wSettings = state_.wSettings;
  c.zsPathName = state_.zsPathName;
  c.extensions = ProfileExtensions(state_.profile);
  c.whole_name = [this](std::uint16_t id) {
    const catalogue::Facts* facts = state_.catalogue.Find(id);
    return facts && facts->name ? *facts->name : std::string();
  };
  c.owner = this;
  Extract(c, request);
  TakeSettings(c.wSettings);
}
void MainWindow::onHelpIndex() { OpenHelpIndex(state_.help, *help_, state_.help.zsHelpFileName); }
void MainWindow::onHelpUsing() { OpenHelpIndex(state_.help, *help_, kUsingHelpFile); }
// The command does not run: its topic shows, or "Help not available".
void MainWindow::onHelpPick(int id) {
  SetHelpPick(false);
  if (!ShowCommandHelp(state_.help, *help_, id))
    ShowMessage(this, QString("Help not available"), MessageIcon::kNone);
}

void MainWindow::SetHelpPick(bool on) {
  state_.help.bHelpContext = on;
  QList<QWidget*> targets{this};
  for (QMenu* menu : findChildren<QMenu*>()) targets.append(menu);
  for (QWidget* w : targets) {
    if (on && help_cursor_)
      w->setCursor(*help_cursor_);
    else
      w->unsetCursor();
  }
  emit helpPickChanged(on);
}

void MainWindow::ShowHelpCursorIn(QWidget* dialog) {
  auto follow = [this, dialog](bool on) {
    if (on && help_cursor_)
      dialog->setCursor(*help_cursor_);
    else
      dialog->unsetCursor();
  };
  connect(this, &MainWindow::helpPickChanged, dialog, follow);
  follow(state_.help.bHelpContext);
}

bool MainWindow::event(QEvent* event) {
  if (event->type() == HelpIndexRequest::kType) {
    if (static_cast<HelpIndexRequest*>(event)->param() == 0)
      OpenHelpIndex(state_.help, *help_, state_.help.zsHelpFileName);
    return true;
  }
  return QMainWindow::event(event);
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    // Help-pick mode ends first; the next Escape closes the filter.
    if (state_.help.bHelpContext)
      SetHelpPick(false);
    else if (filter_bar_->isVisible())
      CloseFilter();
  } else if (event->key() == Qt::Key_Slash && !(event->modifiers() & Qt::ControlModifier)) {
    OpenFilter();
  } else if (event->key() == Qt::Key_F1) {
    if (event->modifiers() & Qt::ShiftModifier)
      SetHelpPick(true);
    else
      OpenHelpIndex(state_.help, *help_, state_.help.zsHelpFileName);
  } else {
    QMainWindow::keyPressEvent(event);
  }
}

void MainWindow::onDoubleClick() {
  if (!state_.folder_open()) return;
  if (state_.wSettings & settings::kClickViews)
    onView();
  else
    onExtract(kExtractAtOnce);
}

namespace {

// A large drop is written in parts, each one durable batch, so that the
// progress window moves and Cancel is seen between them.
constexpr std::size_t kDropPartDocuments = 8;
constexpr std::uint64_t kDropPartBytes = 4 << 20;

// Items [from, to) of a batch's list; none when the list is shorter.
template <typename T>
std::vector<T> Part(const std::vector<T>& all, std::size_t from, std::size_t to) {
  if (all.size() < to) return {};
  return std::vector<T>(all.begin() + static_cast<std::ptrdiff_t>(from),
                        all.begin() + static_cast<std::ptrdiff_t>(to));
}

std::uint64_t FileBytes(const std::string& path) {
  return static_cast<std::uint64_t>(
      std::max<qint64>(0, QFileInfo(QFile::decodeName(path.c_str())).size()));
}

}  // namespace

// Each dropped file goes through the details form, which accepts itself
// unless the file is plain text. The accepted ones go in as one batch,
// taking the IDs the forms showed (a large batch in parts); the listing is
// drawn once at the end. "DefaultPath" stays as it was. A progress window
// shows after half a second; its Cancel while the files are read adds
// nothing, and while they are written ends after the part in hand, the
// documents already in reported.
void MainWindow::DragFiles(const std::vector<std::string>& paths) {
  if (!state_.folder_open()) {
    ShowStatus(NoFolderOpen());
    return;
  }
  if (RefuseReadOnly()) return;
  std::vector<PendingDocument> batch;
  std::vector<std::string> notes;
  std::vector<DocumentInfo> reads;
  for (const std::string& path : paths) {
    state_.zsOpenName = path;
    state_.zsPathName.clear();
    // An mbox split goes in as a batch of its own, after the files before it.
    if (KindOfFile(path) == Kind::kMbox) {
      AddDropped(batch, notes, reads);
      batch.clear();
      notes.clear();
      reads.clear();
      std::vector<catalogue::Line> mails;
      if (OfferMboxSplit(this, *state_.folder, path, state_.wSettings, &mails)) {
        if (!mails.empty() || state_.catalogue.pending())
          ShowStatus(state_.catalogue.Write(*state_.folder, mails));
        FolderChanged();
        continue;
      }
    }
    AddDetail form(state_.folder.get(), path, state_.wSettings, true,
                   static_cast<std::uint16_t>(batch.size()), this);
    form.SetConfirm([this](QWidget* f, const PendingDocument& d) { return ConfirmAddition(f, d); });
    ShowHelpCursorIn(&form);
    if (form.Run() != 1) break;
    TakeSettings(form.settings());
    batch.push_back(form.pending());
    notes.push_back(form.read_note());
    reads.push_back(form.start().info);
  }
  AddDropped(batch, notes, reads);
  RepaintListing();
}

// The accepted files of a drop written in parts, with the progress window.
// Until the window shows, the events but the user's are handled between
// parts, so the window is painted and never seems frozen; once it shows,
// it keeps the main window from commands while the folder grows.
void MainWindow::AddDropped(const std::vector<PendingDocument>& batch,
                            const std::vector<std::string>& notes,
                            const std::vector<DocumentInfo>& reads) {
  if (batch.empty()) return;
  const int n = static_cast<int>(batch.size());
  QProgressDialog progress(QString("Adding the dropped files"), QString("Cancel"), 0, n, this);
  progress.setObjectName("progress");
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(500);
  progress.setAutoReset(false);
  progress.setAutoClose(false);
  std::size_t done = 0, added = 0;
  std::vector<catalogue::Line> lost;
  while (done < batch.size()) {
    progress.setLabelText(QString("Adding document %1 of %2").arg(done + 1).arg(n));
    progress.setValue(static_cast<int>(done));
    if (!progress.isVisible()) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (progress.wasCanceled()) break;
    std::size_t end = done;
    std::uint64_t bytes = 0;
    while (end < batch.size() && end - done < kDropPartDocuments && bytes < kDropPartBytes)
      bytes += FileBytes(batch[end++].path);
    std::size_t before = state_.folder->docs().size();
    AddToFolder(this, *state_.folder, Part(batch, done, end), Part(notes, done, end));
    added += state_.folder->docs().size() - before;
    // A share of the drop that went in whole holds its documents in order.
    for (std::size_t i = done; reads.size() == batch.size() &&
                               state_.folder->docs().size() - before == end - done && i < end;
         ++i)
      AdditionLines(*state_.folder, state_.folder->docs()[before + i - done], batch[i], reads[i],
                    &lost);
    done = end;
  }
  progress.close();
  // One file is a single addition: what it lost waits. Several write one
  // catalogue, with every edit still pending.
  if (batch.size() == 1)
    KeepCatalogueLines(lost);
  else if (added > 0 && (!lost.empty() || state_.catalogue.pending()))
    ShowStatus(state_.catalogue.Write(*state_.folder, lost));
  if (added > 0) FolderChanged();
  if (done < batch.size())
    ShowMessage(this,
                QString("Cancelled: %1 of the %2 dropped files were added; the rest were not.")
                    .arg(added)
                    .arg(n));
}

namespace {

std::vector<std::string> DroppedFiles(const QMimeData* data) {
  std::vector<std::string> paths;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) paths.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
  return paths;
}

}  // namespace

// A copy, never a move: the file manager must not delete what was dropped.
// A document dragged out of this window and let go over it again is not
// added a second time.
void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (event->source() == this || DroppedFiles(event->mimeData()).empty()) return;
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

// The forms run after the drop has been answered, so that the file
// manager is not kept waiting while they are open.
void MainWindow::dropEvent(QDropEvent* event) {
  std::vector<std::string> paths = DroppedFiles(event->mimeData());
  if (event->source() == this || paths.empty()) return;
  event->setDropAction(Qt::CopyAction);
  event->accept();
  QTimer::singleShot(0, this, [this, paths] { DragFiles(paths); });
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Closing the window ends the program as Exit does.
  event->accept();
  SavePlace();
  QCoreApplication::quit();
}

void MainWindow::EndProgram() {
  if (ended_) return;
  ended_ = true;
  if (catalogue_timer_) catalogue_timer_->stop();
  catalogue_reader_.Stop();
  ++catalogue_generation_;
  indexer_->Stop();
  CloseFolder(state_);
  if (!state_.unwritten_catalogue.ok())
    ShowMessage(this, std::exchange(state_.unwritten_catalogue, Status::Ok()).message());
  CloseHelp(state_.help, *help_);
  hook_.reset();
}

}  // namespace orv::ui
