#include "dialogs/search_dialog.h"

#include "catalogue/catalogue.h"

#include <QCheckBox>
#include <QEventLoop>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <limits>
#include <new>
#include <thread>
#include <utility>

#include "foundation/listing_line.h"
#include "foundation/settings.h"
#include "retrieval/search.h"
#include "store/folder.h"
#include "ui/dialog_template.h"
#include "ui/message_box.h"

namespace orv::ui {

namespace {

// A Find that takes longer than this shows its progress window.
constexpr int kProgressTickMs = 50;

struct OptionBox {
  int id;
  const char* text;
  int x, y, cx;
  std::uint16_t bit;  // 0: a box without a setting
};

constexpr OptionBox kOptionBoxes[] = {
    {Search::kIdSearchIndex, "Search Index", 30, 90, 65, settings::kSearchIndex},
    {Search::kIdSearchText, "Search Document Text", 30, 100, 90, settings::kSearchText},
    {Search::kIdMatchCase, "Match Upper/Lower Case", 30, 110, 95, settings::kMatchCase},
    {Search::kIdLaunch, "Launch to Application", 154, 90, 85, settings::kLaunch},
    {Search::kIdDeleteUnmodified, "Delete if NOT Modified", 154, 100, 85, 0},
};

}  // namespace

Search::Search(const Folder* folder, std::uint16_t* settings, QWidget* parent)
    : QDialog(parent),
      folder_(folder),
      settings_(settings),
      start_settings_(*settings),
      work_(*settings) {
  DialogTemplate t(this, 295, 126, "Search");
  t.Static(kIdLabel, "Search For", 10, 6, 42, 10);
  text_ = t.Edit(kIdText, 62, 4, 188, 12);
  text_->setMaxLength(static_cast<int>(kMaxSearchText));
  results_ = t.List(kIdResults, 4, 20, 246, 65);
  results_->setSelectionMode(QAbstractItemView::MultiSelection);
  results_->setFocusPolicy(Qt::ClickFocus);
  // Listing lines are padded by characters: they line up in a fixed font.
  results_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  QPushButton* extract = t.Button(kIdOk, "Extract", 256, 80, 30, 15);
  QPushButton* cancel = t.Button(kIdCancel, "Cancel", 256, 102, 30, 15);
  QPushButton* find = t.Button(kIdFind, "Find", 256, 20, 30, 15, /*is_default=*/true);
  for (const OptionBox& box : kOptionBoxes) {
    QCheckBox* check = t.Check(box.id, box.text, box.x, box.y, box.cx, 10);
    // The template's widths were made for a box mark narrower than this
    // style's: widen a box to its text where the room up to the next
    // column allows, rather than cut the text.
    int room = std::max(t.Rect(box.x < 154 ? 150 : 254, 0, 0, 0).x() - check->x(), check->width());
    check->resize(std::clamp(check->sizeHint().width(), check->width(), room), check->height());
    check->setChecked((work_ & box.bit) != 0);
    if (box.bit == 0) {
      check->setEnabled(false);  // no setting belongs to it
    } else {
      connect(check, &QCheckBox::clicked, this, [this, box] { ToggleOption(box.id, box.bit); });
    }
  }
  QPushButton* view = t.Button(kIdView, "View", 256, 44, 30, 15);
  t.PlaceOnOwner(parent, -29, 35);

  connect(find, &QPushButton::clicked, this, &Search::RunFind);
  connect(extract, &QPushButton::clicked, this, [this] { Collect(true); });
  connect(results_, &QListWidget::itemDoubleClicked, this, [this] { Collect(true); });
  connect(view, &QPushButton::clicked, this, [this] { Collect(false); });
  connect(cancel, &QPushButton::clicked, this, [this] { done(0); });
  text_->setFocus();
}

void Search::RunFind() {
  if (finding_) return;  // the Find button again while one runs
  finding_ = true;
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  setWindowTitle("Search");
  results_->clear();
  hits_.clear();
  Status s;
  bool out_of_memory = false;
  cancelled_ = false;
  std::vector<std::size_t> found;
  try {
    if (folder_ != nullptr) s = FindWithProgress(&found, &out_of_memory);
  } catch (const std::bad_alloc&) {
    out_of_memory = true;
  }
  // The hits come in list order, also those found before a Cancel.
  try {
    for (std::size_t index : found) {
      results_->addItem(
          QString::fromStdString(ListingLine(folder_->docs()[index], start_settings_)));
      hits_.push_back(index);
    }
  } catch (const std::bad_alloc&) {
    out_of_memory = true;
  }
  if (!found.empty())
    setWindowTitle(QString("Search - Found %1").arg(found.size()));  // also those not listed
  else
    results_->addItem(kNoMatchLine);
  if (cancelled_) setWindowTitle(windowTitle() + " (cancelled)");
  QGuiApplication::restoreOverrideCursor();
  finding_ = false;
  if (out_of_memory) ShowMessage(this, CrashText("Search:?Local Alloc Failed", 1));
  if (!s.ok()) ShowMessage(this, s.message());
  if (closing_) {
    done(*std::exchange(closing_, std::nullopt));
    return;
  }
  FocusText();
}

// Find runs on a thread of its own while this one keeps the windows
// alive; after progress_after_ms_ a progress window shows how far it is,
// and its Cancel stops it with the hits found so far.
Status Search::FindWithProgress(std::vector<std::size_t>* found, bool* out_of_memory) {
  const std::string text = text_->text().toStdString();  // UTF-8
  FindProgress progress;
  FindRequest request{text, work_};
  if (index_help_) index_help_(text, &request);
  request.progress = &progress;

  Status s;
  bool no_memory = false;
  std::atomic<bool> finished{false};
  QEventLoop loop;
  progress_cancel_ = &progress.cancel;
  std::thread worker([&] {
    try {
      // The folder's catalogues are no one's letters (catalogue.h).
      s = Find(*folder_, request, [&](std::size_t index) {
        if (!catalogue::IsCatalogueEntry(folder_->docs()[index])) found->push_back(index);
      });
    } catch (const std::bad_alloc&) {
      no_memory = true;
    }
    finished = true;
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });

  QProgressDialog window("Searching " + QString::number(folder_->docs().size()) + " documents",
                         "Cancel", 0, 0, this);
  window.setWindowTitle("Search");
  window.setWindowModality(Qt::WindowModal);
  window.setMinimumDuration(std::numeric_limits<int>::max());  // shown by the timer below
  window.setAutoClose(false);
  window.setAutoReset(false);
  window.setObjectName("findProgress");
  connect(&window, &QProgressDialog::canceled, &loop, [&] { progress.cancel = true; });
  QTimer show_later;
  show_later.setSingleShot(true);
  bool cursor_lifted = false;
  connect(&show_later, &QTimer::timeout, &window, [&] {
    if (finished) return;
    QGuiApplication::restoreOverrideCursor();  // Cancel is to be clicked
    cursor_lifted = true;
    window.show();
  });
  QTimer tick;
  connect(&tick, &QTimer::timeout, &window, [&] {
    window.setMaximum(static_cast<int>(std::max<std::size_t>(1, progress.to_scan.load())));
    window.setValue(static_cast<int>(progress.scanned.load()));
  });
  show_later.start(progress_after_ms_);
  tick.start(kProgressTickMs);
  if (!finished) loop.exec();
  worker.join();
  progress_cancel_ = nullptr;
  if (cursor_lifted) QGuiApplication::setOverrideCursor(Qt::WaitCursor);  // RunFind lifts it
  cancelled_ = progress.stopped;
  if (no_memory) *out_of_memory = true;
  return s;
}

void Search::ToggleOption(int id, std::uint16_t bit) {
  work_ ^= bit;
  Control<QCheckBox>(this, id)->setChecked((work_ & bit) != 0);
  FocusText();
}

// Gathers the documents of the selected lines, in line order, and ends the
// dialog: Extract (and the double click) with nothing chosen ends with 0.
void Search::Collect(bool for_extract) {
  selected_.clear();
  try {
    for (int row = 0; row < results_->count(); ++row)
      if (results_->item(row)->isSelected() && static_cast<std::size_t>(row) < hits_.size())
        selected_.push_back(hits_[static_cast<std::size_t>(row)]);
  } catch (const std::bad_alloc&) {
    selected_.clear();
    ShowMessage(this, CrashText("Seach: ?Local Alloc Failed", 2));
    return;  // the dialog stays open with its lines
  }
  if (for_extract)
    done(selected_.empty() ? 0 : kSearchExtract);
  else
    done(kSearchView);
}

void Search::FocusText() {
  text_->setFocus();
  text_->selectAll();
}

// Every way out: the hit list goes, the options are handed back.
void Search::done(int result) {
  if (finding_) {
    // Closed while Find runs: it stops, and the dialog ends after it.
    closing_ = result;
    if (progress_cancel_) *progress_cancel_ = true;
    return;
  }
  hits_.clear();
  *settings_ = work_;
  QDialog::done(result);
}

}  // namespace orv::ui
