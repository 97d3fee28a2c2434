// orvtool add: adds documents to a folder, their fields read out of each
// document unless given.
#include <iostream>
#include <vector>

#include "intake/add_rules.h"
#include "intake/date_text.h"
#include "intake/document_info.h"
#include "store/folder.h"
#include "tool/args.h"
#include "tool/commands.h"
#include "tool/relayed.h"

namespace orv::tool {

namespace {

// The pending document for one file: fields and date given on the command
// line, the rest read out of the file as the details form would.
PendingDocument Pending(const std::string& path, const DocumentInfo& info, const ParsedArgs& a) {
  auto given = [&](const char* name) -> const std::string* {
    auto it = a.values.find(name);
    return it == a.values.end() ? nullptr : &it->second;
  };
  PendingDocument doc;
  doc.path = path;
  doc.to = FormField(given("to") ? *given("to") : info.to, kToWidth);
  doc.from = FormField(given("from") ? *given("from") : info.from, kFromWidth);
  doc.subject = FormField(given("subject") ? *given("subject") : info.subject, kSubjectWidth);
  if (given("date"))
    doc.day = ParseDateText(*given("date"));
  else if (info.dated)
    doc.day = info.own_date;
  else
    FileDate(path, &doc.day);  // a file without a date fails when it is added
  doc.external = a.flags.count("external") > 0;
  doc.delete_source = a.flags.count("delete") > 0 && !doc.external;
  return doc;
}

// Adds every file in one durable batch; a file that cannot be added is
// reported and the others go in.
int Add(const std::vector<std::string>& args) {
  ParsedArgs a = ParseArgs(args, {"to", "from", "subject", "date"}, {"external", "delete"});
  if (!a.error.empty() || a.positional.size() < 2) return UsageError(kAddUsage, a.error);
  std::unique_ptr<Folder> folder;
  Status s = Folder::Open(a.positional[0], &folder);
  if (!s.ok()) return Fail(s.message());

  std::vector<std::string> paths(a.positional.begin() + 1, a.positional.end());
  bool all_given = a.values.count("to") && a.values.count("from") && a.values.count("subject") &&
                   a.values.count("date");
  std::vector<DocumentInfo> infos =
      all_given ? std::vector<DocumentInfo>(paths.size()) : GetDocumentInfos(paths);
  std::vector<PendingDocument> batch;
  for (std::size_t i = 0; i < paths.size(); ++i) batch.push_back(Pending(paths[i], infos[i], a));
  std::size_t before = folder->docs().size();
  std::vector<Status> results;
  s = folder->AddDocuments(batch, &results);
  std::string out;
  for (std::size_t i = before; i < folder->docs().size(); ++i)
    out += "added " + std::to_string(folder->docs()[i].iUDI) + "\n";
  std::cout << out << std::flush;
  for (std::size_t i = 0; i < results.size(); ++i) {
    if (!results[i].ok())
      std::cerr << results[i].message() << '\n';
    else if (std::string text = ReadFailureText(paths[i], infos[i]); !text.empty())
      std::cerr << text << '\n';
  }
  return s.ok() ? 0 : 1;
}

OrvtoolCommand add_command({"add", kAddUsage, Add});

}  // namespace

}  // namespace orv::tool
