// The desktop program's side of the index: builds the open folder's index
// in the background (the window stays usable; the menu bar's corner shows
// how far it is), extends it after each addition, and answers the
// questions the index can answer for the window: which documents Find may
// pass over, and whether a file is already in the folder.
//
// The background work reads the folder through a descriptor of its own
// and a copy of the document list, so closing the folder never pulls the
// file from under it; Stop() ends it (after its current batch) before
// another folder is opened.
#pragma once

#include <QObject>
#include <QPointer>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "index/folder_index.h"
#include "retrieval/search.h"
#include "store/folder.h"

class QLabel;

namespace orv::ui {

class FolderIndexer : public QObject {
  Q_OBJECT

 public:
  // `progress` shows what the work is doing ("Indexing 40 %"); empty when
  // it is done.
  explicit FolderIndexer(QLabel* progress, QObject* parent = nullptr);
  ~FolderIndexer() override;

  // Builds or extends the index of `folder` (the open folder, which must
  // stay open until Stop or the next Start) in the background.
  void Start(const Folder& folder);
  // Ends the background work and forgets the folder.
  void Stop();
  // Waits until the background work is done (tests).
  void Wait();

  // For a Find of `text` over `folder` (which must outlive the Find): the
  // documents that cannot hold it (request->may_hold) and the decoded
  // texts the index keeps (request->decoded_text); both left empty when
  // the index cannot tell.
  void HelpFind(const Folder& folder, std::string_view text, FindRequest* request);

  // The list position of a document of `folder` whose bytes equal the file
  // at `path`; exact with or without the index.
  std::optional<std::size_t> Duplicate(const Folder& folder, const std::string& path);

  // The window's own connection to the open folder's index, for questions
  // asked from the window's thread: it waits at most a few milliseconds
  // for another connection's lock (a question that would wait longer
  // fails). Null while there is no index to open.
  index::FolderIndex* Reading();

 signals:
  // The background work has finished (its outcome is in the progress
  // label when it failed).
  void finished();

 private:
  void Join();

  QPointer<QLabel> progress_;  // the window may destroy it first
  std::thread worker_;
  std::atomic<bool> cancel_{false};
  std::optional<index::FolderKey> key_;
  // The main thread's own connection, for questions.
  std::unique_ptr<index::FolderIndex> reading_;
};

}  // namespace orv::ui
