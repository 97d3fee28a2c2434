// orvtool search: the result lines the Search dialog would show.
#include <iostream>

#include "foundation/listing_line.h"
#include "foundation/settings.h"
#include "retrieval/search.h"
#include "store/folder.h"
#include "tool/args.h"
#include "tool/commands.h"
#include "tool/json_line.h"

namespace orv::tool {

namespace {

constexpr char kUsage[] = "search FOLDER TEXT [--index] [--text] [--case] [--settings N] [--json]";

int SearchCommand(const std::vector<std::string>& args) {
  ParsedArgs a = ParseArgs(args, {"settings"}, {"index", "text", "case", "json"});
  if (!a.error.empty() || a.positional.size() != 2) return UsageError(kUsage, a.error);
  std::uint16_t columns = settings::kAll;
  if (!ParseSettingsOption(a, &columns)) return Fail("?Settings must be a number from 0 to 65535");
  // With no option given: index and text, without case.
  std::uint16_t options = settings::kSearchIndex | settings::kSearchText;
  if (a.has("index") || a.has("text") || a.has("case")) {
    options = 0;
    if (a.has("index")) options |= settings::kSearchIndex;
    if (a.has("text")) options |= settings::kSearchText;
    if (a.has("case")) options |= settings::kMatchCase;
  }

  std::unique_ptr<Folder> folder;
  Status s = Folder::Open(a.positional[0], &folder, {.access = FolderAccess::kRead});
  if (!s.ok()) return Fail(s.message());
  const std::string text = CutSearchText(a.positional[1]);
  const bool json = a.has("json");
  std::string out;
  bool any = false;
  s = Find(*folder, {text, options}, [&](std::size_t index) {
    const DOC& doc = folder->docs()[index];
    out += json ? DocumentJson(doc) : ListingLine(doc, columns) + '\n';
    any = true;
  });
  if (s.ok() && !any && !json) out = std::string(kNoMatchLine) + '\n';
  std::cout << out;
  return s.ok() ? 0 : Fail(s.message());
}

OrvtoolCommand search_command({"search", kUsage, SearchCommand});

}  // namespace

}  // namespace orv::tool
