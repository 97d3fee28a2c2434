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

namespace {

bool StartsBefore(const Region& a, const Region& b) { return a.start < b.start; }

// The first overlap in regions sorted by their start.
std::optional<std::string> FirstOverlap(const std::vector<Region>& regions) {
  const Region* reaching = nullptr;  // the region that reaches furthest so far
  for (const Region& r : regions) {
    if (reaching && r.start < reaching->end) {
      std::string at = r.kind == Region::Kind::kDocument ? " (at " + std::to_string(r.start) + ")"
                                                         : std::string();
      return r.Name() + at + " overlaps " + reaching->Name();
    }
    if (!reaching || r.end > reaching->end) reaching = &r;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> FindOverlap(std::vector<Region>* regions) {
  // Additions append, so the regions come in a few runs sorted by their
  // start (a block placed elsewhere starts a new one): each run is merged
  // into those before it, which keeps the order of equal starts as a
  // stable sort does. Many runs are sorted the plain way.
  constexpr std::size_t kMostRuns = 32;
  std::vector<std::size_t> runs;  // where each run after the first begins
  for (std::size_t i = 1; i < regions->size() && runs.size() <= kMostRuns; ++i)
    if (StartsBefore((*regions)[i], (*regions)[i - 1])) runs.push_back(i);
  const auto begin = regions->begin();
  if (runs.size() > kMostRuns) {
    std::stable_sort(begin, regions->end(), StartsBefore);
  } else {
    runs.push_back(regions->size());
    for (std::size_t k = 0; k + 1 < runs.size(); ++k)
      std::inplace_merge(begin, begin + static_cast<std::ptrdiff_t>(runs[k]),
                         begin + static_cast<std::ptrdiff_t>(runs[k + 1]), StartsBefore);
  }
  return FirstOverlap(*regions);
}

std::optional<std::string> ReferenceFindOverlap(std::vector<Region>* regions) {
  std::stable_sort(regions->begin(), regions->end(), StartsBefore);
  return FirstOverlap(*regions);
}

}  // namespace orv
