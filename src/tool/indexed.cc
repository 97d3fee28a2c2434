#include "tool/indexed.h"

namespace orv::tool {

Status OpenIndexed(const std::string& path, Indexed* out) {
  Status s = index::FolderSource::Open(path, &out->source);
  if (s.ok()) s = index::FolderIndex::Open(out->source->key(), &out->index);
  if (s.ok()) s = out->index->Update(out->source->docs(), out->source->reader(), {}, &out->report);
  return s;
}

}  // namespace orv::tool
