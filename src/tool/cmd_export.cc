// orvtool export FOLDER DIR: every document into DIR under a readable name,
// with manifest.csv (retrieval/export.h). Built into orvtool-volumes:
// external documents are copied from their mounted volumes.
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "retrieval/export.h"
#include "store/folder.h"
#include "tool/args.h"
#include "tool/commands.h"
#include "tool/relayed.h"

namespace orv::tool {

namespace {

int Export(const std::vector<std::string>& args) {
  ParsedArgs a = ParseArgs(args, {}, {});
  if (!a.error.empty() || a.positional.size() != 2) return UsageError(kExportUsage, a.error);
  std::unique_ptr<Folder> folder;
  Status s = Folder::Open(a.positional[0], &folder, {.access = FolderAccess::kRead});
  if (!s.ok()) return Fail(s.message());
  std::unique_ptr<FolderExport> e;
  s = FolderExport::Start(*folder, a.positional[1], &e);
  while (s.ok() && !e->finished()) s = e->ExportNext();
  // The manifest of what was exported, also after a failure.
  Status written = e ? e->Finish() : Status::Ok();
  if (!s.ok()) return Fail(s.message());
  if (!written.ok()) return Fail(written.message());
  std::cout << "exported " << e->done() << " to " << a.positional[1] << '\n';
  if (e->missing() > 0)
    return Fail("?" + std::to_string(e->missing()) +
                " external documents are on volumes that are not mounted; " + kManifestName +
                " lists them as missing");
  return kExitDone;
}

OrvtoolCommand export_command({"export", kExportUsage, Export});

}  // namespace

}  // namespace orv::tool
