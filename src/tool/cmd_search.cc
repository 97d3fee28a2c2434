// orvtool search: the result lines the Search dialog would show.
#include <unistd.h>

#include <iostream>

#include "foundation/listing_line.h"
#include "foundation/settings.h"
#include "index/decoded_texts.h"
#include "index/find_filter.h"
#include "index/folder_index.h"
#include "index/index_location.h"
#include "retrieval/search.h"
#include "store/folder.h"
#include "catalogue/catalogue.h"
#include "tool/args.h"
#include "tool/commands.h"
#include "tool/json_line.h"

namespace orv::tool {

namespace {

constexpr char kUsage[] = "search FOLDER TEXT [--index] [--text] [--case] [--settings N] [--json]";

// What an index of the folder gives Find; false when there is no index to
// ask (orvtool search never makes one).
bool AskIndex(const Folder& folder, const std::string& text, index::FindHelp* help) {
  index::FolderKey key;
  std::unique_ptr<index::FolderIndex> idx;
  if (!index::KeyOf(folder.path(), &key).ok() || ::access(index::IndexFile(key).c_str(), F_OK) != 0)
    return false;
  Status s = index::FolderIndex::OpenExisting(index::IndexFile(key), &idx);
  if (s.code() == Status::Code::kIOError) std::cerr << s.message() << '\n';  // refused: said
  if (!s.ok()) return false;
  // This process reads the filter once, in order: through a small page
  // cache, whose pages are used again, not a large one made afresh for each
  // read. (The desktop's connection lives on and keeps its large one.)
  idx->db().Exec("PRAGMA cache_size=-2048");
  return index::HelpFind(*idx, folder.docs(), text, help);
}

int SearchCommand(const std::vector<std::string>& args) {
  ParsedArgs a = ParseArgs(args, {"settings"}, {"index", "text", "case", "json"});
  if (!a.error.empty() || a.positional.size() != 2) return UsageError(kUsage, a.error);
  std::uint16_t columns = settings::kAll;
  if (!ParseSettingsOption(a, &columns))
    return UsageError(kUsage, "?Settings must be a number from 0 to 65535");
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
  FindRequest request{text, options};
  index::FindHelp help;
  if (AskIndex(*folder, text, &help)) {
    request.may_hold = [&help](std::size_t i) { return help.may_hold[i] != 0; };
    if (help.texts && help.texts->size() > 0)
      request.decoded_text = [&](std::size_t i, std::string* kept) {
        return help.texts->Get(i, folder->docs()[i], kept);
      };
  }
  std::string out;
  bool any = false;
  s = Find(*folder, request, [&](std::size_t index) {
    const DOC& doc = folder->docs()[index];
    if (catalogue::IsCatalogueEntry(doc)) return;  // the folder's own, no one's letter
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
