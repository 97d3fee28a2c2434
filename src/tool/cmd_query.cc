// orvtool query: the documents of a folder (or of every indexed folder)
// that a query of the index's language finds, as listing lines.
#include <algorithm>
#include <iostream>
#include <span>
#include <vector>

#include "foundation/listing_line.h"
#include "foundation/settings.h"
#include "index/index_location.h"
#include "index/query.h"
#include "index/query_run.h"
#include "retrieval/search.h"
#include "store/folder.h"
#include "tool/args.h"
#include "tool/commands.h"
#include "tool/indexed.h"

namespace orv::tool {

namespace {

constexpr char kUsage[] = "query [--rank] [--settings N] FOLDER QUERY | query --all [--rank] QUERY";

// The listing lines of `docs[positions...]` appended to *out, each after
// `prefix`.
template <typename DocAt>
void AppendLines(const std::vector<std::size_t>& positions, const DocAt& doc_at,
                 std::uint16_t columns, const std::string& prefix, std::string* out) {
  char line[kMaxListingLineBytes];
  for (std::size_t k = 0; k < positions.size(); ++k) {
    const auto length =
        static_cast<std::size_t>(WriteListingLine(doc_at(positions[k]), columns, line) - line);
    // Room for the lines to come, were they as long as the first.
    if (k == 0) out->reserve(out->size() + positions.size() * (prefix.size() + length + 1));
    out->append(prefix).append(line, length).push_back('\n');
  }
}

// The hits of `query` when the folder's index is current, the list read
// after the index answered: only the hits' entries are kept, and every
// entry goes into the checksum the index must have recorded as it is
// read. False, with nothing appended, when the index or the list is not
// as the index recorded: the caller then reads the folder whole and
// brings the index up to date.
bool QueryCurrent(const std::string& path, const index::QueryNode& query, bool rank,
                  std::uint16_t columns, bool with_path, std::string* out, std::size_t* hits) {
  index::FolderKey key, now;
  std::unique_ptr<index::FolderIndex> idx;
  std::size_t count = 0;
  std::uint64_t checksum = 0;
  std::vector<std::size_t> positions;
  if (!index::KeyOf(path, &key).ok() || !index::FolderIndex::Open(key, &idx).ok() ||
      !idx->CurrentState(&count, &checksum) ||
      !index::RunQuery(*idx, query, count, rank, &positions).ok())
    return false;
  std::vector<std::size_t> order = positions;  // in list order, as the list is read
  std::sort(order.begin(), order.end());
  std::vector<DOC> kept;
  kept.reserve(order.size());
  std::size_t seen = 0, next = 0;
  std::uint64_t sum = index::FolderIndex::kChecksumStart;
  const Status s = Folder::Scan(key.path, [&](std::span<const DOC> block) {
    sum = index::FolderIndex::LoadedEntriesChecksum(block, sum);
    for (; next < order.size() && order[next] < seen + block.size(); ++next)
      kept.push_back(block[order[next] - seen]);
    seen += block.size();
  });
  // The same file, still as recorded, when the list was read whole.
  if (!s.ok() || seen != count || sum != checksum || !index::KeyOf(path, &now).ok() ||
      !(now == key) || !idx->FolderAsRecorded())
    return false;
  auto doc_at = [&](std::size_t pos) -> const DOC& {
    return kept[static_cast<std::size_t>(std::lower_bound(order.begin(), order.end(), pos) -
                                         order.begin())];
  };
  AppendLines(positions, doc_at, columns, with_path ? key.path + ": " : std::string(), out);
  *hits += positions.size();
  return true;
}

// The hits of `query` in the folder at `path`, its index brought up to
// date first, appended to *out as listing lines (after the folder's path
// when `with_path`).
Status QueryFolder(const std::string& path, const index::QueryNode& query, bool rank,
                   std::uint16_t columns, bool with_path, std::string* out, std::size_t* hits) {
  if (QueryCurrent(path, query, rank, columns, with_path, out, hits)) return Status::Ok();
  Indexed indexed;
  Status s = OpenIndexedToQuery(path, &indexed);
  if (!s.ok()) return s;
  const DocList& docs = indexed.source->docs();
  std::vector<std::size_t> positions;
  s = index::RunQuery(*indexed.index, query, docs.size(), rank, &positions);
  if (!s.ok()) return s;
  AppendLines(positions, [&](std::size_t pos) -> const DOC& { return docs[pos]; }, columns,
              with_path ? indexed.source->key().path + ": " : std::string(), out);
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
