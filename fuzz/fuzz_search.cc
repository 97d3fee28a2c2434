// Find on any documents: the input is split at 0xFF bytes into the search
// text, then documents whose first bytes give their To field and whose
// rest is their stored text; a byte chooses the options. Find must end,
// report hits in list order without repeats, and match the plain
// definition: a hit in the stored text is a hit of the reference scan.
#include <algorithm>
#include <cstdlib>

#include "foundation/settings.h"
#include "retrieval/search.h"
#include "retrieval/search_text.h"
#include "store/folder_format.h"

namespace {

// For a search of the stored text only, the hits are exactly the stored
// documents whose text holds the search text by the plain reference rule
// (decoded, folded unless case matters, line by line).
void CheckTextHits(const orv::DocList& docs, const std::string& stored, const std::string& text,
                   std::uint16_t options, const std::vector<std::size_t>& hits) {
  const bool match_case = options & orv::settings::kMatchCase;
  std::size_t next = 0;
  for (std::size_t i = 0; i < docs.size(); ++i) {
    bool expected = !(docs[i].wDocStatus & orv::kStatusExternal) && docs[i].ulByteCount > 0 &&
                    orv::ReferenceTextFound(
                        std::string_view(stored).substr(docs[i].lpPointer, docs[i].ulByteCount),
                        text, match_case);
    bool hit = next < hits.size() && hits[next] == i;
    if (hit) ++next;
    if (hit != expected) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orv;
  if (size < 1) return 0;
  std::vector<std::string> parts;
  std::string part;
  for (std::size_t i = 1; i < size; ++i) {
    if (data[i] == 0xFF) {
      parts.push_back(part);
      part.clear();
    } else {
      part += static_cast<char>(data[i]);
    }
  }
  parts.push_back(part);
  std::string text = CutSearchText(parts[0]);

  // The documents' stored bytes lie side by side in one buffer.
  std::string stored;
  DocList docs;
  for (std::size_t i = 1; i < parts.size() && i < 64; ++i) {
    DOC& doc = docs.emplace_back();
    doc.iUDI = static_cast<std::uint16_t>(i);
    doc.zsTo = parts[i].substr(0, std::min<std::size_t>(parts[i].size(), 8));
    doc.lpPointer = static_cast<std::uint32_t>(stored.size());
    doc.ulByteCount = static_cast<std::uint32_t>(parts[i].size());
    doc.wDocStatus = (data[0] & 0x80) && i % 3 == 0 ? kStatusExternal : 0;
    stored += parts[i];
  }
  ReadAtFn read = [&stored](std::uint64_t offset, Bytes dst, std::size_t* got) {
    *got = 0;
    if (offset < stored.size()) {
      *got = std::min<std::size_t>(dst.size(), stored.size() - offset);
      std::copy_n(stored.data() + offset, *got, dst.data());
    }
    return Status::Ok();
  };
  std::uint16_t options = 0;
  if (data[0] & 1) options |= settings::kSearchIndex;
  if (data[0] & 2) options |= settings::kSearchText;
  if (data[0] & 4) options |= settings::kMatchCase;
  FindRequest request{text, options, static_cast<unsigned>(1 + (data[0] >> 3) % 3)};
  std::vector<std::size_t> hits;
  if (!Find(docs, read, request, [&hits](std::size_t i) { hits.push_back(i); }).ok()) std::abort();
  for (std::size_t k = 0; k < hits.size(); ++k)
    if (hits[k] >= docs.size() || (k > 0 && hits[k] <= hits[k - 1])) std::abort();
  if (options == settings::kSearchText || options == (settings::kSearchText | settings::kMatchCase))
    CheckTextHits(docs, stored, text, options, hits);
  return 0;
}
