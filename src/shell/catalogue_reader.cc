/*
 * Reads a folder's catalogues on a worker thread and passes them to a callback; Start and Stop
 * both join an earlier worker first.
 */
#include "shell/catalogue_reader.h"

#include <fcntl.h>

#include <algorithm>
#include <memory>

#include "base/unique_fd.h"
#include "store/file_io.h"
#include "store/read_at.h"

namespace orv {

void CatalogueReader::Start(const Folder& folder,
                            std::function<void(catalogue::Catalogue)> done) {
  Stop();
  const DocList& docs = folder.docs();
  if (std::none_of(docs.begin(), docs.end(), catalogue::IsCatalogueEntry)) {
    done({});
    return;
  }
  UniqueFd fd(::open(folder.path().c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return;
  std::shared_ptr<FileIo> file = NewPosixFileIo(fd.release());
  // The thread holds its own copy of the document list and shares the file, so it never touches
  // `folder`.
  worker_ = std::thread([file, docs, done = std::move(done)] {
    done(catalogue::ReadCatalogue(docs, ReaderOf(*file)));
  });
}

void CatalogueReader::Stop() {
  if (worker_.joinable()) worker_.join();
}

}  // namespace orv
