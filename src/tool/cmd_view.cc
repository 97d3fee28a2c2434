// orvtool view: the lines the viewer shows for one document, each
// character counted as one unit of width.
#include <cstdio>

#include "retrieval/view_document.h"
#include "store/folder.h"
#include "tool/args.h"
#include "tool/commands.h"

namespace orv::tool {

namespace {

constexpr char kUsage[] = "view FOLDER ID [--width N]";
constexpr int kDefaultWidth = 56;  // the viewer's list box, in average characters
constexpr long kMaxWidth = 32767;

int ViewCommand(const std::vector<std::string>& args) {
  ParsedArgs a = ParseArgs(args, {"width"}, {});
  if (!a.error.empty() || a.positional.size() != 2) return UsageError(kUsage, a.error);
  long id = 0;
  // The upper bound is the largest 16-bit value, so the cast in the FindDocument call below cannot
  // change the ID.
  if (!ParseNumber(a.positional[1], 1, 65535, &id))
    return UsageError(kUsage, "?Document ID must be a number from 1 to 65535");
  long width = kDefaultWidth;
  // Without --width the second test is not evaluated and the default stays.
  if (a.values.count("width") && !ParseNumber(a.values["width"], 1, kMaxWidth, &width))
    return UsageError(kUsage, "?Width must be a number from 1 to " + std::to_string(kMaxWidth));

  std::unique_ptr<Folder> folder;
  Status s = Folder::Open(a.positional[0], &folder, {.access = FolderAccess::kRead});
  if (!s.ok()) return Fail(s.message());
  const DOC* doc = FindDocument(folder->docs(), static_cast<std::uint16_t>(id));
  if (!doc) return Fail("?No document " + std::to_string(id) + " in " + folder->path());

  ViewLines lines;
  const ViewLimits limits{static_cast<int>(width), static_cast<double>(width)};
  // The status is held back until the end: whatever lines were produced before a failure are still
  // printed, and only then does Fail report it and set the exit status.
  s = ViewDocumentLines(*folder, *doc, limits, CountCharacters, &lines);
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    out += lines[i];
    out += '\n';
    // Output goes out in pieces of at least 65536 bytes, so a long document needs no second full
    // copy in memory. The test follows the newline, so a piece ends on a whole line.
    if (out.size() >= (1 << 16)) {
      std::fwrite(out.data(), 1, out.size(), stdout);
      out.clear();
    }
  }
  // Writes what is left below that size; for a document without lines this is zero bytes.
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
  return s.ok() ? 0 : Fail(s.message());
}

OrvtoolCommand view_command({"view", kUsage, ViewCommand});

}  // namespace

}  // namespace orv::tool
