// orvtool salvage DAMAGED NEW: copies every document of a damaged folder
// that can still be read into a new folder (store/salvage.h), named as
// `orvtool new` names one (NEW.ORV for NEW).
//
// One line per document found: "saved OLD as NEW" or "lost OLD: why". The
// exit status is kExitDone when every one was saved. What the folder's
// catalogues said of a document that got a new ID is written again, under
// that ID, in a new catalogue at the end.
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "store/folder.h"
#include "store/salvage.h"
#include "tool/args.h"
#include "tool/commands.h"

namespace orv::tool {
namespace {

constexpr char kUsage[] = "salvage DAMAGED NEW";

int RunSalvage(const std::vector<std::string>& args) {
  ParsedArgs a = ParseArgs(args, {}, {});
  if (!a.error.empty() || a.positional.size() != 2)
    return UsageError(kUsage, a.error);
  // NEW is named as `orvtool new` names a folder: "NEW" makes NEW.ORV.
  std::string target;
  Status s = NewFolderPath(a.positional[1], ".ORV", &target);
  if (!s.ok()) return Fail(s.message());
  std::vector<SalvagedDocument> documents;
  s = Salvage(a.positional[0], target, &documents);
  if (!s.ok()) return Fail(s.message());
  // The catalogue's facts follow the documents to their new IDs.
  std::unique_ptr<Folder> saved;
  Status c = Folder::Open(target, &saved);
  if (c.ok()) {
    std::vector<std::uint16_t> now(std::size_t{kMaxDocumentId} + 1, 0);
    for (const SalvagedDocument& d : documents) now[d.old_id] = d.new_id;
    c = catalogue::CatalogueAfterSalvage(*saved, [&now](std::uint16_t id) { return now[id]; });
  }
  if (!c.ok()) std::cerr << c.message() << '\n';
  saved.reset();
  std::string out;
  bool lost = false;
  for (const SalvagedDocument& d : documents) {
    out += SalvageLine(d) + '\n';
    lost = lost || d.new_id == 0;
  }
  std::cout << out << std::flush;
  return lost || !std::cout ? kExitFailed : kExitDone;
}

const OrvtoolCommand kSalvage({"salvage", kUsage, RunSalvage});

}  // namespace
}  // namespace orv::tool
