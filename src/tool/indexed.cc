#include "tool/indexed.h"

#include "index/catalogue_facts.h"

namespace orv::tool {

Status OpenIndexed(const std::string& path, Indexed* out) {
  Status s = index::FolderSource::Open(path, &out->source);
  if (s.ok()) s = index::FolderIndex::Open(out->source->key(), &out->index);
  if (s.ok()) s = out->index->Update(out->source->docs(), out->source->reader(), {}, &out->report);
  if (s.ok()) s = index::StoreCatalogueFacts(*out->index, out->source->docs(), out->source->reader());
  return s;
}

}  // namespace orv::tool
