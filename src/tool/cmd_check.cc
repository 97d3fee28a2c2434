// orvtool check FOLDER: holds a folder file against the rules of its format.
//
// Prints one line per finding, "damage: " before those that make reading
// the folder go wrong, or "ok" when there is none; the exit status is 0
// only for "ok".
#include <iostream>
#include <string>
#include <vector>

#include "store/check.h"
#include "tool/args.h"
#include "tool/commands.h"

namespace orv::tool {
namespace {

constexpr char kUsage[] = "check FOLDER";

int RunCheck(const std::vector<std::string>& args) {
  ParsedArgs parsed = ParseArgs(args, {}, {});
  if (!parsed.error.empty() || parsed.positional.size() != 1)
    return UsageError(kUsage, parsed.error);
  std::vector<CheckFinding> findings;
  Status s = CheckFolder(parsed.positional[0], &findings);
  if (!s.ok()) return Fail(s.message());
  std::string out;
  for (const CheckFinding& f : findings) out += (f.damage ? "damage: " : "") + f.text + "\n";
  if (findings.empty()) out = "ok\n";
  std::cout << out << std::flush;
  return findings.empty() && std::cout ? 0 : 1;
}

const OrvtoolCommand kCheck({"check", kUsage, RunCheck});

}  // namespace
}  // namespace orv::tool
