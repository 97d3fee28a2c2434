// orvtool info FILE: what the Add details form would read out of a file.
//
// Prints the document's kind and its To, From and Subject as read, one
// "name=value" line each; the values are what add would store (cut as the
// form cuts them) with their trailing blanks (today's kinds: the reader's
// UTF-8). A document with a
// date of its own adds "date=M/D/YYYY". A document the reader failed on
// gives the plain-text fields and the failure on standard error. With
// --json, one object with the values decoded.
#include <iostream>
#include <string>
#include <vector>

#include "base/paths.h"
#include "catalogue/catalogue.h"
#include "intake/add_rules.h"
#include "intake/document_info.h"
#include "reader/kinds.h"
#include "retrieval/export_names.h"
#include "base/text_codec.h"
#include "tool/args.h"
#include "tool/commands.h"
#include "tool/json_line.h"

namespace orv::tool {
namespace {

constexpr char kUsage[] = "info FILE [--json]";

int RunInfo(const std::vector<std::string>& args) {
  ParsedArgs parsed = ParseArgs(args, {}, {"json"});
  if (!parsed.error.empty() || parsed.positional.size() != 1)
    return UsageError(kUsage, parsed.error);
  const std::string& path = parsed.positional[0];

  DocumentInfo info = GetDocumentInfo(path);
  if (!info.opened) return Fail("?Open failed for - " + path);
  // The fields as add would keep them; --json gives the whole ones too,
  // which add keeps in the folder's catalogue.
  const DocumentInfo whole = info;
  info.to = FormField(info.to, kToWidth);
  info.from = FormField(info.from, kFromWidth);
  info.subject = FormField(info.subject, kSubjectWidth);
  if (parsed.has("json")) {
    std::cout << JsonLine()
                     .Text("kind", KindName(info.kind))
                     .Text("to", FieldText(info.to))
                     .Text("from", FieldText(info.from))
                     .Text("subject", FieldText(info.subject))
                     .Text("name_full", DisplayText(BaseName(path)))
                     .Text("to_full", catalogue::LineValue(whole.WholeTo(), catalogue::kMaxField))
                     .Text("from_full",
                           catalogue::LineValue(whole.WholeFrom(), catalogue::kMaxField))
                     .Text("subject_full",
                           catalogue::LineValue(whole.WholeSubject(), catalogue::kMaxField))
                     .line();
    return std::cout.flush() ? kExitDone : kExitFailed;
  }
  std::cout << "kind=" << KindName(info.kind) << '\n'
            << "to=" << MaskControls(info.to) << '\n'
            << "from=" << MaskControls(info.from) << '\n'
            << "subject=" << MaskControls(info.subject) << '\n';
  if (info.dated)
    std::cout << "date=" << info.own_date.m << '/' << info.own_date.d << '/'
              << info.own_date.y + 1900 << '\n';
  if (!info.read_failure.empty())
    std::cerr << "Could not read " << path << ": " << info.read_failure << ".\n";
  if (std::string note = DateNoteText(path, info); !note.empty()) std::cerr << note << '\n';
  return std::cout.flush() ? kExitDone : kExitFailed;
}

const OrvtoolCommand kInfo({"info", kUsage, RunInfo});

}  // namespace
}  // namespace orv::tool
