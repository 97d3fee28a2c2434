// orvtool digest FOLDER and orvtool verify FOLDER N DIGEST: a short value
// that proves later that a folder's first N documents have not changed
// (retrieval/folder_digest.h). Built into orvtool-volumes, which links the
// hash library.
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "retrieval/folder_digest.h"
#include "store/folder.h"
#include "store/folder_format.h"
#include "tool/args.h"
#include "tool/commands.h"
#include "tool/relayed.h"

namespace orv::tool {

namespace {

// Both commands open the folder for reading only and leave the hashing to DigestFolder, which
// takes the number of leading documents to cover. Digest passes the folder's whole document count
// and prints the result as text; Verify passes the count it was given and compares the value with
// the one on the command line. Each step runs only while the Status is still ok, so a failed open
// goes straight to Fail.
int Digest(const std::vector<std::string>& args) {
  ParsedArgs a = ParseArgs(args, {}, {});
  if (!a.error.empty() || a.positional.size() != 1) return UsageError(kDigestUsage, a.error);
  std::unique_ptr<Folder> folder;
  Status s = Folder::Open(a.positional[0], &folder, {.access = FolderAccess::kRead});
  FolderDigest digest;
  if (s.ok()) s = DigestFolder(*folder, folder->docs().size(), &digest);
  if (!s.ok()) return Fail(s.message());
  // The flush forces the write out here, so that the stream test below sees a failed one, on a
  // full disk say.
  std::cout << DigestText(digest) << '\n' << std::flush;
  return std::cout ? kExitDone : kExitFailed;
}

int Verify(const std::vector<std::string>& args) {
  ParsedArgs a = ParseArgs(args, {}, {});
  if (!a.error.empty() || a.positional.size() != 3) return UsageError(kVerifyUsage, a.error);
  long count = 0;
  Sha256Value expected{};
  if (!ParseNumber(a.positional[1], 0, kMaxDocumentId, &count))
    return UsageError(kVerifyUsage, "N must be a number from 0 to 65535");
  if (!ParseHexValue(a.positional[2], &expected))
    return UsageError(kVerifyUsage, "DIGEST must be 64 hexadecimal digits");

  std::unique_ptr<Folder> folder;
  Status s = Folder::Open(a.positional[0], &folder, {.access = FolderAccess::kRead});
  FolderDigest digest;
  if (s.ok()) s = DigestFolder(*folder, static_cast<std::size_t>(count), &digest);
  if (!s.ok()) return Fail(s.message());
  const std::string n = std::to_string(count);
  std::string verdict;
  // Tested before the value, since a short folder was hashed over fewer documents than asked. With
  // N 10 and 7 documents held, document 8 of 10 is named as missing.
  if (digest.count < static_cast<std::size_t>(count)) {
    verdict = "differs: the folder holds " + std::to_string(digest.count) +
              " documents; document " + std::to_string(digest.count + 1) + " of " + n +
              " is missing";
  } else if (digest.value != expected) {
    verdict = "differs: the first " + n + " documents are not those the digest was taken from";
  } else {
    verdict = "ok: the first " + n + " documents are those the digest was taken from";
  }
  std::cout << verdict << '\n' << std::flush;
  // The exit status hangs on the verdict's first two letters: rewording the "ok" line changes it.
  return verdict.starts_with("ok") && std::cout ? kExitDone : kExitFailed;
}

OrvtoolCommand digest_command({"digest", kDigestUsage, Digest});
OrvtoolCommand verify_command({"verify", kVerifyUsage, Verify});

}  // namespace

}  // namespace orv::tool
