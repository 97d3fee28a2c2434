// orvtool query: the documents of a folder (or of every indexed folder)
// that a query of the index's language finds, as listing lines.
#include <iostream>

#include "foundation/listing_line.h"
#include "foundation/settings.h"
#include "index/index_location.h"
#include "index/query.h"
#include "index/query_run.h"
#include "retrieval/search.h"
#include "tool/args.h"
#include "tool/commands.h"
#include "tool/indexed.h"

namespace orv::tool {

namespace {

constexpr char kUsage[] = "query [--rank] [--settings N] FOLDER QUERY | query --all [--rank] QUERY";

// The hits of `query` in the folder at `path`, its index brought up to
// date first, appended to *out as listing lines (after the folder's path
// when `with_path`).
Status QueryFolder(const std::string& path, const index::QueryNode& query, bool rank,
                   std::uint16_t columns, bool with_path, std::string* out, std::size_t* hits) {
  Indexed indexed;
  Status s = OpenIndexedToQuery(path, &indexed);
  if (!s.ok()) return s;
  const DocList& docs = indexed.source->docs();
  std::vector<std::size_t> positions;
  s = index::RunQuery(*indexed.index, query, docs.size(), rank, &positions);
  if (!s.ok()) return s;
  const std::string prefix = with_path ? indexed.source->key().path + ": " : std::string();
  char line[kMaxListingLineBytes];
  for (std::size_t k = 0; k < positions.size(); ++k) {
    const auto length = static_cast<std::size_t>(WriteListingLine(docs[positions[k]], columns, line) - line);
    // Room for the lines to come, were they as long as the first.
    if (k == 0) out->reserve(out->size() + positions.size() * (prefix.size() + length + 1));
    out->append(prefix).append(line, length).push_back('\n');
  }
  *hits += positions.size();
  return Status::Ok();
}

int QueryCommand(const std::vector<std::string>& args) {
  ParsedArgs a = ParseArgs(args, {"settings"}, {"rank", "all"});
  const bool all = a.has("all");
  if (!a.error.empty() || a.positional.size() != (all ? 1u : 2u))
    return UsageError(kUsage, a.error);
  std::uint16_t columns = settings::kAll;
  if (!ParseSettingsOption(a, &columns))
    return UsageError(kUsage, "?Settings must be a number from 0 to 65535");
  index::QueryNode query;
  Status s = index::ParseQuery(a.positional.back(), &query);
  if (!s.ok()) {  // malformed: told apart from a failure, as a misuse is
    Fail(s.message());
    return kExitMisused;
  }
  const bool rank = a.has("rank");
  std::string out;
  std::size_t hits = 0;
  if (!all) {
    s = QueryFolder(a.positional[0], query, rank, columns, false, &out, &hits);
    if (!s.ok()) return Fail(s.message());
  } else {
    for (const std::string& file : index::IndexFiles()) {
      std::unique_ptr<index::FolderIndex> known;
      index::FolderKey stored, now;
      if (!index::FolderIndex::OpenExisting(file, &known).ok()) continue;  // not one of ours
      if (!known->StoredKey(&stored).ok()) {
        std::cerr << "Skipped " << file << ": the index cannot be read\n";
        continue;
      }
      if (stored.path.empty()) continue;  // one being made
      known.reset();
      if (!index::KeyOf(stored.path, &now).ok()) {
        std::cerr << "Skipped " << stored.path << ": the folder is no longer there\n";
        continue;
      }
      if (!(now == stored)) {  // another folder there now: its index is of no use
        bool existed = false;
        s = index::RemoveIndexFile(file, &existed);
        std::cerr << "Skipped " << stored.path
                  << (s.ok() ? ": the folder was replaced; its old index is removed\n"
                             : ": the folder was replaced; " + s.message() + "\n");
        continue;
      }
      s = QueryFolder(stored.path, query, rank, columns, true, &out, &hits);
      if (!s.ok()) std::cerr << "Skipped " << stored.path << ": " << s.message() << '\n';
    }
  }
  if (hits == 0) out = std::string(kNoMatchLine) + '\n';
  std::cout << out;
  return kExitDone;
}

OrvtoolCommand query_command({"query", kUsage, QueryCommand});

}  // namespace

}  // namespace orv::tool
