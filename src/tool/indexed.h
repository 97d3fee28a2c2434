// A folder with its index brought up to date, for orvtool's index and
// query commands.
#pragma once

#include <memory>
#include <string>

#include "index/folder_index.h"
#include "index/folder_source.h"

namespace orv::tool {

struct Indexed {
  std::unique_ptr<index::FolderSource> source;
  std::unique_ptr<index::FolderIndex> index;
  index::UpdateReport report;
};

// Reads the folder at `path` and builds or extends its index; with
// `progress_line`, and standard error a terminal, shows how far it got on
// a line there (cleared at the end).
Status OpenIndexed(const std::string& path, Indexed* out, bool progress_line = false);

// The same for answering a query: an index that is current
// (FolderIndex::Current) is only opened and read, nothing written;
// out->report then tells nothing.
Status OpenIndexedToQuery(const std::string& path, Indexed* out);

}  // namespace orv::tool
