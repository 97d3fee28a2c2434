// orvtool new and list: making a folder, listing it.
#include <cerrno>
#include <cstdio>
#include <iostream>
#include <memory>
#include <span>
#include <vector>

#include "foundation/settings.h"
#include "store/folder.h"
#include "store/read_at.h"
#include "tool/args.h"
#include "tool/commands.h"
#include "tool/listing_output.h"
#include "tool/relayed.h"

namespace orv::tool {

namespace {

// The name is taken as New Folder takes it, with the default extension.
int New(const std::vector<std::string>& args) {
  ParsedArgs a = ParseArgs(args, {}, {});
  if (!a.error.empty() || a.positional.size() != 1) return UsageError("new FOLDER", a.error);
  std::string path;
  Status s = NewFolderPath(a.positional[0], ".ORV", &path);
  std::unique_ptr<Folder> folder;
  if (s.ok()) s = Folder::Create(path, &folder);
  if (!s.ok()) return Fail(s.message());
  return 0;
}

template <typename Output>
int ListInto(const std::string& path, Output& out) {
  Status s = Folder::Scan(path, [&out](std::span<const DOC> block) { out.Add(block); });
  if (!s.ok()) {
    out.Flush();  // the lines of the blocks before the damage
    return Fail(s.message());
  }
  return out.Finish() ? kExitDone : Fail("?Write failed: " + ErrnoText(errno));
}

// The lines go out as the index is read. A sorted listing runs beside
// (cmd_sorted_list.cc): the collation library would slow every other start.
int List(const std::vector<std::string>& args) {
  ParsedArgs a = ParseArgs(args, {"settings", "sort"}, {"json", "reverse", "all"});
  if (!a.error.empty() || a.positional.size() != 1) return UsageError(kListUsage, a.error);
  if (a.has("sort") || a.has("reverse"))
    return RelayCommand("orvtool-volumes", "list", args, "?The folder could not be listed.");
  std::uint16_t word = settings::kAll;
  if (!ParseSettingsOption(a, &word))
    return UsageError(kListUsage, "?Settings must be a number from 0 to 65535");
  if (a.has("json")) {
    // The catalogue needs the documents' bytes: the folder is opened.
    std::unique_ptr<Folder> folder;
    Status s = Folder::Open(a.positional[0], &folder, {.access = FolderAccess::kRead});
    if (!s.ok()) return Fail(s.message());
    const catalogue::Catalogue cat = catalogue::ReadCatalogue(folder->docs(), ReaderOf(*folder));
    JsonOutput out(&cat, a.has("all"));
    out.Add(folder->docs());
    return out.Finish() ? kExitDone : Fail("?Write failed: " + ErrnoText(errno));
  }
  ListingOutput out(word, a.has("all"));
  return ListInto(a.positional[0], out);
}

OrvtoolCommand new_command({"new", "new FOLDER", New});
OrvtoolCommand list_command({"list", kListUsage, List});

}  // namespace

}  // namespace orv::tool
