#include "store/regions.h"

#include <algorithm>

#include "store/folder_format.h"

namespace orv {

std::string Region::Name() const {
  switch (kind) {
    case Kind::kHeader:
      return "the header";
    case Kind::kBlock:
      return "index block at " + std::to_string(start);
    case Kind::kDocument:
      break;
  }
  return "document " + std::to_string(number);
}

std::optional<std::string> FindOverlap(std::vector<Region>* regions) {
  // Additions append, so the regions come nearly sorted and this is quick.
  if (!std::is_sorted(regions->begin(), regions->end(),
                      [](const Region& a, const Region& b) { return a.start < b.start; }))
    std::stable_sort(regions->begin(), regions->end(),
                     [](const Region& a, const Region& b) { return a.start < b.start; });
  const Region* reaching = nullptr;  // the region that reaches furthest so far
  for (const Region& r : *regions) {
    if (reaching && r.start < reaching->end) {
      std::string at = r.kind == Region::Kind::kDocument ? " (at " + std::to_string(r.start) + ")"
                                                         : std::string();
      return r.Name() + at + " overlaps " + reaching->Name();
    }
    if (!reaching || r.end > reaching->end) reaching = &r;
  }
  return std::nullopt;
}

}  // namespace orv
