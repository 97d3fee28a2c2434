// Find on any documents: the input is split at 0xFF bytes into the search
// text, then documents whose first bytes give their To field and whose
// rest is their stored text; a byte chooses the options. Find must end,
// report hits in list order without repeats, and match the plain
// definition: a hit in the stored text is a hit of a simple byte scan.
#include <algorithm>
#include <cstdlib>

#include "foundation/settings.h"
#include "retrieval/search.h"
#include "retrieval/search_text.h"
#include "store/folder_format.h"

namespace {

// The stored text as the scan sees it: control bytes and 0x7F out but for
// line feeds, letters folded unless case matters.
std::string Kept(std::string_view bytes, bool match_case) {
  std::string out;
  for (char ch : bytes) {
    auto c = static_cast<std::uint8_t>(ch);
    if ((c < 0x20 && c != '\n') || c == 0x7F) continue;
    out.push_back(static_cast<char>(match_case ? c : orv::FoldAscii(c)));
  }
  return out;
}

// For a printable search text and a search of the stored text only, the
// hits are exactly the stored documents whose kept bytes hold the text.
void CheckTextHits(const orv::DocList& docs, const std::string& stored, const std::string& text,
                   std::uint16_t options, const std::vector<std::size_t>& hits) {
  if (text.empty()) return;
  for (char c : text)
    if (c < 0x20 || c > 0x7E) return;
  const bool match_case = options & orv::settings::kMatchCase;
  const std::string needle = Kept(text, match_case);
  std::size_t next = 0;
  for (std::size_t i = 0; i < docs.size(); ++i) {
    bool expected =
        !(docs[i].wDocStatus & orv::kStatusExternal) &&
        Kept(std::string_view(stored).substr(docs[i].lpPointer, docs[i].ulByteCount), match_case)
                .find(needle) != std::string::npos;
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
