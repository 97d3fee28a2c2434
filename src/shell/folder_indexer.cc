/*
 * Runs at most one worker thread that brings a folder's index up to date, and answers questions
 * through a separate connection. Start ends the previous worker before it changes key_ and
 * launches the next, which gets copies and a file of its own and reports back by queued calls on
 * this object. Reading opens the question connection from key_ when first needed; HelpFind and
 * Duplicate cope when it gives none.
 */
#include "shell/folder_indexer.h"

#include "index/catalogue_facts.h"

#include <fcntl.h>
#include <unistd.h>

#include <QLabel>
#include <QPointer>

#include "index/duplicates.h"
#include "index/find_filter.h"
#include "index/folder_source.h"
#include "store/file_io.h"
#include "store/read_at.h"
#include "base/unique_fd.h"

namespace orv::ui {

namespace {

// The window waits no longer than this for a lock; a reader of the
// index's write-ahead log seldom waits at all.
constexpr int kWindowBusyTimeoutMs = 5;

}  // namespace

FolderIndexer::FolderIndexer(QLabel* progress, QObject* parent)
    : QObject(parent), progress_(progress) {}

FolderIndexer::~FolderIndexer() { Stop(); }

void FolderIndexer::Join() {
  if (worker_.joinable()) worker_.join();
}

void FolderIndexer::Stop() {
  // The worker watches cancel_ through a pointer, so the flag may fall back to false only after
  // the join; earlier, the worker could miss it.
  cancel_ = true;
  Join();
  cancel_ = false;
  reading_.reset();
  key_.reset();
  if (progress_) progress_->clear();
}

void FolderIndexer::Wait() { Join(); }

void FolderIndexer::Start(const Folder& folder) {
  cancel_ = true;
  Join();
  cancel_ = false;
  // Work that cannot start says why where the progress shows.
  auto refuse = [this](const std::string& why) {
    if (progress_) progress_->setText(QString("Index: ") + QString::fromStdString(why));
  };
  index::FolderKey key;
  if (Status s = index::KeyOf(folder.path(), &key); !s.ok()) return refuse(s.message());
  // The question connection is kept when the same folder is started again.
  if (!key_ || !(*key_ == key)) reading_.reset();
  key_ = key;
  UniqueFd fd(::open(key.path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return refuse("?Open failed for file " + key.path);
  std::unique_ptr<FileIo> file = NewPosixFileIo(fd.release());
  QPointer<QLabel> label = progress_;
  auto show = [this, label](QString text) {
    // Labels may be touched only on the GUI thread, so the text is set by a queued call, which
    // checks there whether the label still exists.
    QMetaObject::invokeMethod(
        this,
        [label, text] {
          if (label) label->setText(text);
        },
        Qt::QueuedConnection);
  };
  worker_ = std::thread([this, file = std::move(file), key, docs = folder.docs(), show]() mutable {
    std::unique_ptr<index::FolderIndex> idx;
    Status s = index::FolderIndex::Open(key, &idx);
    index::UpdateOptions options;
    options.cancel = &cancel_;
    options.progress = [&](std::size_t done, std::size_t total) {
      // 40 of 160 shows 25 %; at done == total the text is emptied, which also keeps a total of 0
      // out of the division.
      show(done < total ? QString("Indexing %1 %").arg(done * 100 / total) : QString());
    };
    index::UpdateReport report;
    if (s.ok()) s = idx->Update(docs, ReaderOf(*file), options, &report);
    if (s.ok()) s = index::StoreCatalogueFacts(*idx, docs, ReaderOf(*file));
    file.reset();
    show(s.ok() ? QString() : QString("Index: ") + QString::fromStdString(s.message()));
    // Queued after the last text, so the label is already up to date when finished() is emitted,
    // on failure too.
    QMetaObject::invokeMethod(
        this, [this] { emit finished(); }, Qt::QueuedConnection);
  });
}

index::FolderIndex* FolderIndexer::Reading() {
  if (!reading_ && key_) {
    // A failed open leaves reading_ null, so the next question tries again and can find an index
    // built meanwhile.
    if (index::FolderIndex::OpenExisting(index::IndexFile(*key_), &reading_).ok())
      reading_->db().SetBusyTimeout(kWindowBusyTimeoutMs);
    else
      reading_.reset();
  }
  return reading_.get();
}

void FolderIndexer::HelpFind(const Folder& folder, std::string_view text, FindRequest* request) {
  index::FolderIndex* idx = Reading();
  auto help = std::make_shared<index::FindHelp>();
  if (idx == nullptr || !index::HelpFind(*idx, folder.docs(), text, help.get())) return;
  // The function shares ownership of help, which must outlive this call. A position past the table
  // counts as one that may hold the text, so it is not passed over.
  request->may_hold = [help](std::size_t i) {
    return i >= help->may_hold.size() || help->may_hold[i] != 0;
  };
  if (help->texts && help->texts->size() > 0)
    request->decoded_text = [help, &folder](std::size_t i, std::string* kept) {
      return i < folder.docs().size() && help->texts->Get(i, folder.docs()[i], kept);
    };
}

std::optional<std::size_t> FolderIndexer::Duplicate(const Folder& folder, const std::string& path) {
  index::FolderIndex* idx = Reading();
  std::size_t covered = 0;
  // An index that covers nothing, or cannot tell, is passed on as null.
  if (idx != nullptr && !idx->Covered(folder.docs(), &covered).ok()) covered = 0;
  std::optional<std::size_t> found;
  // A failure to read is no duplicate: the addition goes on and says so.
  index::FindDuplicate(folder.docs(), ReaderOf(folder), path, covered ? idx : nullptr, covered,
                       &found);
  return found;
}

}  // namespace orv::ui
