#include "tool/indexed.h"

#include <unistd.h>

#include <cstdio>

#include "index/catalogue_facts.h"

namespace orv::tool {

Status OpenIndexed(const std::string& path, Indexed* out, bool progress_line) {
  Status s = index::FolderSource::Open(path, &out->source);
  if (s.ok()) s = index::FolderIndex::Open(out->source->key(), &out->index);
  index::UpdateOptions options;
  bool shown = false;
  if (progress_line && ::isatty(2)) {
    // Recognising scans takes a while: a line on the terminal, written over.
    options.progress = [&shown](std::size_t done, std::size_t total) {
      if (done >= total && !shown) return;
      std::fprintf(stderr, "\rIndexing: %zu of %zu documents", done, total);
      std::fflush(stderr);
      shown = true;
    };
  }
  if (s.ok()) s = out->index->Update(out->source->docs(), out->source->reader(), options, &out->report);
  if (shown) std::fputs("\r\033[K", stderr);
  if (s.ok()) s = index::StoreCatalogueFacts(*out->index, out->source->docs(), out->source->reader());
  return s;
}

}  // namespace orv::tool
