// orvtool check FOLDER: holds a folder file against the rules of its format.
//
// Prints one line per finding, "damage: " before those that make reading
// the folder go wrong (what opening refuses), "note: " before the others
// (bytes a killed addition left, say), or "ok" when there is none. The
// exit status is kExitDone unless there is damage or the file cannot be
// read. A sound folder's catalogues are read too: each line or catalogue
// they ignore (catalogue.h) is a note.
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "store/check.h"
#include "store/folder.h"
#include "store/read_at.h"
#include "tool/args.h"
#include "tool/commands.h"

namespace orv::tool {
namespace {

constexpr char kUsage[] =
    "check FOLDER   (\"note: ...\" lines: exit 0; \"damage: ...\", what opening refuses: exit 1)";

int RunCheck(const std::vector<std::string>& args) {
  ParsedArgs parsed = ParseArgs(args, {}, {});
  if (!parsed.error.empty() || parsed.positional.size() != 1)
    return UsageError(kUsage, parsed.error);
  std::vector<CheckFinding> findings;
  Status s = CheckFolder(parsed.positional[0], &findings);
  if (!s.ok()) return Fail(s.message());
  std::string out;
  bool damage = false;
  for (const CheckFinding& f : findings) {
    out += (f.damage ? "damage: " : "note: ") + f.text + "\n";
    damage = damage || f.damage;
  }
  std::unique_ptr<Folder> folder;
  if (!damage && Folder::Open(parsed.positional[0], &folder, {.access = FolderAccess::kRead}).ok()) {
    const catalogue::Catalogue cat =
        catalogue::ReadCatalogue(folder->docs(), ReaderOf(*folder), {.fetched = true});
    for (const std::string& note : cat.notes()) out += "note: " + note + "\n";
  }
  if (out.empty()) out = "ok\n";
  std::cout << out << std::flush;
  return !damage && std::cout ? kExitDone : kExitFailed;
}

const OrvtoolCommand kCheck({"check", kUsage, RunCheck});

}  // namespace
}  // namespace orv::tool
