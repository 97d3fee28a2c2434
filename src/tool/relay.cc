// orvtool's stand-ins for the commands that run in a sibling program (see
// relayed.h).
#include <unistd.h>

#include <string>
#include <vector>

#include "foundation/program_files.h"
#include "tool/commands.h"
#include "tool/relayed.h"

namespace orv::tool {

// The new program's argument list is its own path, then the command, then the user's arguments
// unchanged: for "add" with F and a.txt it is the path, "add", "F", "a.txt".
int RelayCommand(const char* program_name, const char* command,
                 const std::vector<std::string>& args, const std::string& failure) {
  std::string program = HelperProgramPath(program_name);
  std::vector<std::string> words{program, command};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers refer into the strings of `words`, so `words` must be complete by now: adding to
  // it later could move the strings and leave these dangling.
  for (std::string& w : words) argv.push_back(w.data());
  // execv finds the end of the list by this null pointer.
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
  // A successful execv does not return, so getting here means that it failed.
  return Fail(failure + " (" + program + " cannot be started)");
}

namespace {

int RelayAdd(const std::vector<std::string>& args) {
  return RelayCommand("orvtool-volumes", "add", args, "?The document could not be added.");
}
int RelayExtract(const std::vector<std::string>& args) {
  return RelayCommand("orvtool-volumes", "extract", args, "?The document could not be extracted.");
}
int RelayPrint(const std::vector<std::string>& args) {
  return RelayCommand("orvtool-print", "print", args, "?Can't Print.");
}

int RelayExport(const std::vector<std::string>& args) {
  return RelayCommand("orvtool-volumes", "export", args, "?Export Failed.");
}
int RelayDigest(const std::vector<std::string>& args) {
  return RelayCommand("orvtool-volumes", "digest", args, "?The digest could not be taken.");
}
int RelayVerify(const std::vector<std::string>& args) {
  return RelayCommand("orvtool-volumes", "verify", args, "?The folder could not be verified.");
}
int RelayFetch(const std::vector<std::string>& args) {
  return RelayCommand("orvtool-fetch", "fetch", args, "?The mail could not be fetched.");
}

// Constructing these objects enters the commands in the registry before main looks one up. The
// first string is the word the user types, and it matches the command passed on to the sibling
// program.
OrvtoolCommand add({"add", kAddUsage, RelayAdd});
OrvtoolCommand export_folder({"export", kExportUsage, RelayExport});
OrvtoolCommand digest({"digest", kDigestUsage, RelayDigest});
OrvtoolCommand verify({"verify", kVerifyUsage, RelayVerify});
OrvtoolCommand extract({"extract", kExtractUsage, RelayExtract});
OrvtoolCommand print({"print", kPrintUsage, RelayPrint});
OrvtoolCommand fetch({"fetch", kFetchUsage, RelayFetch});

}  // namespace

}  // namespace orv::tool
