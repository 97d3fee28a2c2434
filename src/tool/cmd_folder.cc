// orvtool new, add and list: making a folder, adding documents, listing it.
#include <iostream>

#include "intake/date_text.h"
#include "intake/document_info.h"
#include "shell/listing_line.h"
#include "shell/settings.h"
#include "store/folder.h"
#include "store/text_codec.h"
#include "tool/args.h"
#include "tool/commands.h"

namespace orv::tool {

namespace {

// The details form keeps at most width - 1 bytes of a field (its buffer
// counts the NUL), cut at a character boundary when the text is UTF-8.
std::string FormField(const std::string& text, std::size_t width) {
  if (IsValidUtf8(text)) return CutUtf8(text, width - 1);
  return text.substr(0, width - 1);
}

// A name without a dot gets the folder extension, as New Folder does.
std::string WithFolderExtension(const std::string& name) {
  return name.find('.') == std::string::npos ? name + ".ORV" : name;
}

int New(const std::vector<std::string>& args) {
  ParsedArgs a = ParseArgs(args, {}, {});
  if (!a.error.empty() || a.positional.size() != 1) return Fail("usage: orvtool new FOLDER");
  std::unique_ptr<Folder> folder;
  Status s = Folder::Create(WithFolderExtension(a.positional[0]), &folder);
  if (!s.ok()) return Fail(s.message());
  return 0;
}

int Add(const std::vector<std::string>& args) {
  ParsedArgs a = ParseArgs(args, {"to", "from", "subject", "date"}, {"external", "delete"});
  if (!a.error.empty() || a.positional.size() != 2)
    return Fail("usage: orvtool add FOLDER FILE [--to T] [--from F] [--subject S] [--date M/D/Y] "
                "[--external] [--delete]");
  std::unique_ptr<Folder> folder;
  Status s = Folder::Open(a.positional[0], &folder);
  if (!s.ok()) return Fail(s.message());

  PendingDocument doc;
  doc.path = a.positional[1];
  if (a.values.count("date")) {
    doc.day = ParseDateText(a.values["date"]);
  } else if (!FileDate(doc.path, &doc.day)) {
    return Fail(CrashText("?Open failed for - " + doc.path, 1));
  }
  if (!a.values.count("to") || !a.values.count("from") || !a.values.count("subject")) {
    DocumentInfo info = GetDocumentInfo(doc.path);
    a.values.try_emplace("to", info.to);
    a.values.try_emplace("from", info.from);
    a.values.try_emplace("subject", info.subject);
  }
  doc.to = FormField(a.values["to"], kToWidth);
  doc.from = FormField(a.values["from"], kFromWidth);
  doc.subject = FormField(a.values["subject"], kSubjectWidth);
  doc.external = a.flags.count("external") > 0;
  doc.delete_source = a.flags.count("delete") > 0 && !doc.external;
  s = folder->AddDocument(doc);
  if (!s.ok()) return Fail(s.message());
  std::cout << "added " << folder->docs().back().iUDI << '\n';
  return 0;
}

int List(const std::vector<std::string>& args) {
  ParsedArgs a = ParseArgs(args, {"settings"}, {});
  if (!a.error.empty() || a.positional.size() != 1)
    return Fail("usage: orvtool list FOLDER [--settings N]");
  std::uint16_t word = settings::kAll;
  if (a.values.count("settings")) {
    const std::string& v = a.values["settings"];
    char* end = nullptr;
    unsigned long n = std::strtoul(v.c_str(), &end, 10);
    if (v.empty() || *end != '\0' || n > 65535) return Fail("?Settings must be a number from 0 to 65535");
    word = static_cast<std::uint16_t>(n);
  }
  std::unique_ptr<Folder> folder;
  Status s = Folder::Open(a.positional[0], &folder);
  if (!s.ok()) return Fail(s.message());
  std::string out = ListingHeader(word) + '\n';
  for (const DOC& doc : folder->docs()) out += ListingLine(doc, word) + '\n';
  std::cout << out;
  return 0;
}

OrvtoolCommand new_command({"new", "new FOLDER", New});
OrvtoolCommand add_command({"add", "add FOLDER FILE [--to T] [--from F] [--subject S] [--date M/D/Y] [--external] [--delete]", Add});
OrvtoolCommand list_command({"list", "list FOLDER [--settings N]", List});

}  // namespace

}  // namespace orv::tool
