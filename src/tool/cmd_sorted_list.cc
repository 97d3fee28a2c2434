// orvtool list --sort COLUMN: the listing in the order the desktop
// listing's "Sort by" gives, the whole document list read first.
// (Runs in orvtool-volumes, see relayed.h; orvtool itself lists unsorted.)
#include <cerrno>
#include <memory>
#include <vector>

#include "foundation/listing_order.h"
#include "foundation/settings.h"
#include "store/folder.h"
#include "store/read_at.h"
#include "tool/args.h"
#include "tool/commands.h"
#include "tool/listing_output.h"
#include "tool/relayed.h"

namespace orv::tool {

namespace {

// --sort names the column; --reverse turns the order round.
int SortedList(const std::vector<std::string>& args) {
  ParsedArgs a = ParseArgs(args, {"settings", "sort"}, {"json", "reverse", "all"});
  if (!a.error.empty() || a.positional.size() != 1) return UsageError(kListUsage, a.error);
  std::uint16_t word = settings::kAll;
  if (!ParseSettingsOption(a, &word))
    return UsageError(kListUsage, "?Settings must be a number from 0 to 65535");
  SortOrder order;
  if (auto it = a.values.find("sort"); it != a.values.end()) {
    std::optional<SortColumn> column = ParseSortColumn(it->second);
    if (!column || *column == SortColumn::kAddition)
      return Fail("?Sort by one of: id, name, size, date, to, from, subject");
    order.column = *column;
  }
  order.descending = a.has("reverse");
  std::unique_ptr<Folder> folder;
  Status s = Folder::Open(a.positional[0], &folder, {.access = FolderAccess::kRead});
  if (!s.ok()) return Fail(s.message());
  std::vector<std::size_t> sorted = SortedPositions(folder->docs(), order);
  auto write = [&](auto& out) {
    for (std::size_t i : sorted) out.Add(folder->docs()[i]);
    return out.Finish() ? kExitDone : Fail("?Write failed: " + ErrnoText(errno));
  };
  if (a.has("json")) {
    const catalogue::Catalogue cat = catalogue::ReadCatalogue(folder->docs(), ReaderOf(*folder));
    JsonOutput out(&cat, a.has("all"));
    return write(out);
  }
  ListingOutput out(word, a.has("all"));
  return write(out);
}

OrvtoolCommand list_command({"list", kListUsage, SortedList});

}  // namespace

}  // namespace orv::tool
