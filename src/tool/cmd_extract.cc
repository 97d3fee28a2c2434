// orvtool extract: writes one document of a folder to a new file.
#include <iostream>

#include "retrieval/extract_copy.h"
#include "retrieval/extract_volume.h"
#include "store/folder.h"
#include "store/folder_format.h"
#include "tool/args.h"
#include "tool/commands.h"
#include "tool/relayed.h"

namespace orv::tool {

namespace {

// Where an external document is read from: its directory on the volume
// given by --volume, else on a mounted volume with the record's label.
Status ExternalSource(const Folder& folder, const DOC& doc, const ParsedArgs& a,
                      std::string* source) {
  std::string record;
  Status s = ReadVolumeRecord(folder, doc, &record);
  if (!s.ok()) return s;
  std::string mount;
  // A directory given with --volume wins outright: the record's label is then not looked up among
  // the mounted volumes.
  if (a.values.count("volume")) {
    mount = a.values.at("volume");
  } else if (auto root = MountedVolumeRoot(RecordLabel(record))) {
    mount = *root;
  } else {
    return Status::NotFound("?Volume " + RecordLabel(record) +
                            " is not mounted; name its directory with --volume");
  }
  // Both ways of finding the directory meet here, so one named by hand passes the same check as a
  // mounted volume before a path is built from it.
  s = CheckMountDirectory(mount);
  if (s.ok()) s = ExternalSourcePath(mount, record, doc, source);
  return s;
}

// Checks the arguments, finds the document, settles where its bytes come from, and only then
// creates the output. A --volume given for a document that is not external has no effect.
int Extract(const std::vector<std::string>& args) {
  ParsedArgs a = ParseArgs(args, {"volume"}, {});
  if (!a.error.empty() || a.positional.size() != 3) return UsageError(kExtractUsage, a.error);
  const std::string& output = a.positional[2];
  long id = 0;
  // The range keeps the narrowing to 16 bits below exact: without it 65537 would become 1 and
  // fetch another document.
  if (!ParseNumber(a.positional[1], 1, kMaxDocumentId, &id))
    return UsageError(kExtractUsage, "?Document ID must be a number from 1 to 65535");

  std::unique_ptr<Folder> folder;
  Status s = Folder::Open(a.positional[0], &folder, {.access = FolderAccess::kRead});
  if (!s.ok()) return Fail(s.message());
  const DOC* doc = FindDocument(folder->docs(), static_cast<std::uint16_t>(id));
  if (!doc) return Fail("?No document " + a.positional[1] + " in " + a.positional[0]);

  const bool external = doc->wDocStatus & kStatusExternal;
  std::string source;
  // The source is resolved before OutputFile::Create, so an unmounted volume ends the command with
  // no output file begun.
  if (external) {
    s = ExternalSource(*folder, *doc, a, &source);
    if (!s.ok()) return Fail(s.message());
  }
  std::unique_ptr<OutputFile> out;
  s = OutputFile::Create(output, &out);
  if (!s.ok()) return Fail(s.message());
  s = external ? WriteExternalDocument(source, out.get())
               : WriteStoredDocument(*folder, *doc, out.get());
  if (!s.ok()) return Fail(s.message());
  std::cout << "extracted " << id << '\n';
  return 0;
}

OrvtoolCommand extract_command({"extract", kExtractUsage, Extract});

}  // namespace

}  // namespace orv::tool
