// The folder's catalogues read beside the window: opening a folder shows
// its listing at once (catalogue documents already left out by their
// entries), and the whole names, fields, tags and notes follow when the
// catalogues are read and every line's document hashed, which for a
// folder of many catalogues takes longer than the opening itself.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "catalogue/catalogue.h"
#include "store/folder.h"

namespace orv {

class CatalogueReader {
 public:
  CatalogueReader() = default;
  CatalogueReader(const CatalogueReader&) = delete;
  CatalogueReader& operator=(const CatalogueReader&) = delete;
  ~CatalogueReader() { Stop(); }

  // Reads the catalogues of `folder`'s documents as they are now on a
  // thread of its own, through a descriptor of its own (no lock is
  // waited for: the file only grows), and hands them to `done` there; a
  // read running already is waited for first. A folder without catalogue
  // entries is handed over at once, on the caller's thread. Nothing is
  // handed over when the file cannot be opened.
  void Start(const Folder& folder, std::function<void(catalogue::Catalogue)> done);
  // Waits for the read running, if any.
  void Stop();

 private:
  std::thread worker_;
};

}  // namespace orv
