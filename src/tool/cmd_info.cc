// orvtool info FILE: what the Add details form would read out of a file.
//
// Prints the document's kind and its To, From and Subject as read, one
// "name=value" line each; the values are the file's bytes with their
// trailing blanks.
#include <iostream>
#include <string>
#include <vector>

#include "intake/document_info.h"
#include "tool/args.h"
#include "tool/commands.h"

namespace orv::tool {
namespace {

int RunInfo(const std::vector<std::string>& args) {
  ParsedArgs parsed = ParseArgs(args, {}, {});
  if (!parsed.error.empty()) return Fail(parsed.error);
  if (parsed.positional.size() != 1) return Fail("usage: orvtool info FILE");
  const std::string& path = parsed.positional[0];

  DocumentInfo info = GetDocumentInfo(path);
  if (!info.opened) return Fail("?Open failed for - " + path);
  std::cout << "kind=" << DocumentKindName(info.kind) << '\n'
            << "to=" << info.to << '\n'
            << "from=" << info.from << '\n'
            << "subject=" << info.subject << '\n';
  return std::cout.flush() ? 0 : 1;
}

const OrvtoolCommand kInfo({"info", "info FILE", RunInfo});

}  // namespace
}  // namespace orv::tool
