// The document that View, Extract and the double click act on.
#pragma once

#include <cstddef>
#include <optional>

namespace orv {

// The position of the selected document: iSelectedRecord, the first one
// when it is -1 or 0; nullopt when the list of `doc_count` documents has
// none there.
inline std::optional<std::size_t> SelectedDocument(int iSelectedRecord, std::size_t doc_count) {
  std::size_t index = iSelectedRecord > 0 ? static_cast<std::size_t>(iSelectedRecord) : 0;
  if (index >= doc_count) return std::nullopt;
  return index;
}

}  // namespace orv
