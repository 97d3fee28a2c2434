// orvtool new, add and list: making a folder, adding documents, listing it.
#include <cerrno>
#include <cstdio>
#include <iostream>
#include <vector>

#include "intake/add_rules.h"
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

// The pending document for one file: fields and date given on the command
// line, the rest read out of the file as the details form would.
PendingDocument Pending(const std::string& path, const ParsedArgs& a) {
  auto given = [&](const char* name) -> const std::string* {
    auto it = a.values.find(name);
    return it == a.values.end() ? nullptr : &it->second;
  };
  PendingDocument doc;
  doc.path = path;
  DocumentInfo info;
  if (!given("to") || !given("from") || !given("subject")) info = GetDocumentInfo(path);
  doc.to = FormField(given("to") ? *given("to") : info.to, kToWidth);
  doc.from = FormField(given("from") ? *given("from") : info.from, kFromWidth);
  doc.subject = FormField(given("subject") ? *given("subject") : info.subject, kSubjectWidth);
  if (given("date")) doc.day = ParseDateText(*given("date"));
  else FileDate(path, &doc.day);  // a file without a date fails when it is added
  doc.external = a.flags.count("external") > 0;
  doc.delete_source = a.flags.count("delete") > 0 && !doc.external;
  return doc;
}

// Adds every file in one durable batch; a file that cannot be added is
// reported and the others go in.
int Add(const std::vector<std::string>& args) {
  ParsedArgs a = ParseArgs(args, {"to", "from", "subject", "date"}, {"external", "delete"});
  if (!a.error.empty() || a.positional.size() < 2)
    return Fail("usage: orvtool add FOLDER FILE... [--to T] [--from F] [--subject S] "
                "[--date M/D/Y] [--external] [--delete]");
  std::unique_ptr<Folder> folder;
  Status s = Folder::Open(a.positional[0], &folder);
  if (!s.ok()) return Fail(s.message());

  std::vector<PendingDocument> batch;
  for (std::size_t i = 1; i < a.positional.size(); ++i) batch.push_back(Pending(a.positional[i], a));
  std::size_t before = folder->docs().size();
  std::vector<Status> results;
  s = folder->AddDocuments(batch, &results);
  std::string out;
  for (std::size_t i = before; i < folder->docs().size(); ++i)
    out += "added " + std::to_string(folder->docs()[i].iUDI) + "\n";
  std::cout << out << std::flush;
  for (const Status& r : results)
    if (!r.ok()) std::cerr << r.message() << '\n';
  return s.ok() ? 0 : 1;
}

int List(const std::vector<std::string>& args) {
  ParsedArgs a = ParseArgs(args, {"settings"}, {});
  if (!a.error.empty() || a.positional.size() != 1)
    return Fail("usage: orvtool list FOLDER [--settings N]");
  std::uint16_t word = settings::kAll;
  if (!ParseSettingsOption(a, &word)) return Fail("?Settings must be a number from 0 to 65535");
  std::unique_ptr<Folder> folder;
  Status s = Folder::Open(a.positional[0], &folder);
  if (!s.ok()) return Fail(s.message());
  std::string header = ListingHeader(word) + '\n';
  std::fwrite(header.data(), 1, header.size(), stdout);
  // Lines go out in chunks of a quarter mebibyte, whatever the folder's size.
  std::vector<char> chunk(256 * 1024);
  char* p = chunk.data();
  for (const DOC& doc : folder->docs()) {
    if (static_cast<std::size_t>(chunk.data() + chunk.size() - p) < kMaxListingLineBytes + 1) {
      std::fwrite(chunk.data(), 1, static_cast<std::size_t>(p - chunk.data()), stdout);
      p = chunk.data();
    }
    p = WriteListingLine(doc, word, p);
    *p++ = '\n';
  }
  std::fwrite(chunk.data(), 1, static_cast<std::size_t>(p - chunk.data()), stdout);
  return std::fflush(stdout) == 0 ? 0 : Fail("?Write failed: " + ErrnoText(errno));
}

OrvtoolCommand new_command({"new", "new FOLDER", New});
OrvtoolCommand add_command({"add", "add FOLDER FILE... [--to T] [--from F] [--subject S] [--date M/D/Y] [--external] [--delete]", Add});
OrvtoolCommand list_command({"list", "list FOLDER [--settings N]", List});

}  // namespace

}  // namespace orv::tool
