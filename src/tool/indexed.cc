/*
 * Pairs a folder's document list with its index for the commands that need both. The source is
 * opened first because its key is what finds the index, and Bring then updates the index from that
 * same source. Each step runs only if the one before succeeded, so after an error the Indexed may
 * be half filled.
 */
#include "tool/indexed.h"

#include <unistd.h>

#include <cstdio>

#include "index/catalogue_facts.h"

namespace orv::tool {

namespace {

// Brings the opened index up to date with the folder read.
Status Bring(Indexed* out, bool progress_line) {
  index::UpdateOptions options;
  bool shown = false;
  if (progress_line && ::isatty(2)) {
    // Recognising scans takes a while: a line on the terminal, written over.
    options.progress = [&shown](std::size_t done, std::size_t total) {
      // If the first report already says finished, as with 5 of 5, no line is drawn for work that
      // is over.
      if (done >= total && !shown) return;
      std::fprintf(stderr, "\rIndexing: %zu of %zu documents", done, total);
      std::fflush(stderr);
      shown = true;
    };
  }
  Status s = out->index->Update(out->source->docs(), out->source->reader(), options, &out->report);
  // Runs even when Update failed, so that an error message starts on an empty line.
  if (shown) std::fputs("\r\033[K", stderr);
  if (s.ok()) s = index::StoreCatalogueFacts(*out->index, out->source->docs(), out->source->reader());
  return s;
}

}  // namespace

Status OpenIndexed(const std::string& path, Indexed* out, bool progress_line) {
  Status s = index::FolderSource::Open(path, &out->source);
  if (s.ok()) s = index::FolderIndex::Open(out->source->key(), &out->index);
  if (s.ok()) s = Bring(out, progress_line);
  return s;
}

Status OpenIndexedToQuery(const std::string& path, Indexed* out) {
  Status s = index::FolderSource::Open(path, &out->source);
  if (s.ok()) s = index::FolderIndex::Open(out->source->key(), &out->index);
  // Bring is what writes to the index, so a current one skips it.
  if (s.ok() && !out->index->Current(out->source->docs())) s = Bring(out, false);
  return s;
}

}  // namespace orv::tool
