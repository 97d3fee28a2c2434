// orvtool index: builds a folder's index or brings it up to date, and says
// what it did; with --drop, removes it.
#include <iostream>

#include "index/index_location.h"
#include "tool/args.h"
#include "tool/commands.h"
#include "tool/indexed.h"

namespace orv::tool {

namespace {

// Turns one folder path into either the removal of its index or an update of it, and reports the
// outcome in one line. Dropping needs just the key made from the path; updating goes through
// OpenIndexed, whose report supplies the counts and the reason shown.
constexpr char kUsage[] = "index [--drop] FOLDER";

std::string Documents(std::size_t n) {
  return std::to_string(n) + (n == 1 ? " document" : " documents");
}

int Drop(const std::string& path) {
  index::FolderKey key;
  Status s = index::KeyOf(path, &key);
  bool existed = false;
  if (s.ok()) s = index::FolderIndex::Drop(key, &existed);
  if (!s.ok()) return Fail(s.message());
  std::cout << (existed ? "Removed the index of " : "There was no index of ") << key.path << '\n';
  return kExitDone;
}

int IndexCommand(const std::vector<std::string>& args) {
  ParsedArgs a = ParseArgs(args, {}, {"drop"});
  if (!a.error.empty() || a.positional.size() != 1) return UsageError(kUsage, a.error);
  // Must return before OpenIndexed, which would bring up to date the very index to be removed.
  if (a.has("drop")) return Drop(a.positional[0]);
  Indexed indexed;
  Status s = OpenIndexed(a.positional[0], &indexed, true);
  if (!s.ok()) return Fail(s.message());
  const index::UpdateReport& r = indexed.report;
  const std::string& path = indexed.source->key().path;
  // With 40 documents before and 3 added, the line reads "Added 3 documents" and ends in "43
  // documents".
  const std::size_t total = r.before + r.added;
  // Tested first, because a rebuild can also have added documents and would otherwise be reported
  // as a plain addition.
  if (r.rebuilt)
    std::cout << "Built the index of " << path << " (" << r.why << "): " << Documents(total)
              << '\n';
  else if (r.added > 0)
    std::cout << "Added " << Documents(r.added) << " to the index of " << path << ": "
              << Documents(total) << '\n';
  else
    std::cout << "The index of " << path << " is up to date: " << Documents(total) << '\n';
  return kExitDone;
}

OrvtoolCommand index_command({"index", kUsage, IndexCommand});

}  // namespace

}  // namespace orv::tool
