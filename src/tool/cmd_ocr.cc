// orvtool ocr FILE: the text recognised in a scan, a fax or a PDF whose
// pages are images, for a file outside a folder: the line that says it
// was recognised, then the text page by page. The cache of recognised
// text (reader/recognition.h) answers when it can.
#include <iostream>

#include "reader/reader_client.h"
#include "reader/recognition.h"
#include "tool/args.h"
#include "tool/commands.h"

namespace orv::tool {

namespace {

constexpr char kUsage[] = "ocr FILE [--lang LANGUAGES]";

int OcrCommand(const std::vector<std::string>& args) {
  ParsedArgs a = ParseArgs(args, {}, {});
  if (!a.error.empty() || a.positional.size() != 1) return UsageError(kUsage, a.error);
  const std::string& path = a.positional[0];
  std::string bytes;
  Status s = ReadInputBytes(path, &bytes);
  if (!s.ok()) return Fail("?Open failed for - " + path + ": " + s.message());
  Kind kind = KindOfBytes(bytes, ExtensionOf(path));
  if (!MayRecognise(kind))
    return Fail(path + " is of kind " + KindName(kind) + ": no text is recognised in it");
  ReaderClient reader;
  ForeignDocument doc;
  s = reader.Read(kind, bytes, &doc);
  if (!s.ok()) return Fail("Could not read " + path + ": " + s.message() + ".");
  if (!doc.recognised) {
    std::cerr << path << " has text of its own: nothing was recognised.\n";
    return kExitDone;
  }
  std::cout << kRecognisedNote << "\n\n" << doc.text << std::flush;
  return std::cout ? kExitDone : kExitFailed;
}

OrvtoolCommand ocr_command({"ocr", kUsage, OcrCommand});

}  // namespace

}  // namespace orv::tool
