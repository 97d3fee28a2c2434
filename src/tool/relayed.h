// Commands that orvtool runs in a program of its own beside it, so that
// the libraries they need are loaded only when they run. orvtool itself
// links no Qt library and starts in well under a millisecond; Qt Core
// alone would add several to every listing and search.
//
//   orvtool-volumes   add, extract,   volume labels and mounted volumes (Qt Core),
//                     export, digest, SHA-256 (libcrypto)
//                     verify
//                     list --sort     the locale's collation (ICU)
//   orvtool-print     print           printing (Qt's GUI libraries)
//   orvtool-fetch     fetch           IMAP and TLS (libcurl)
//
// orvtool keeps a stand-in for each that replaces the process with the
// sibling program, so the exit status and output are the command's own.
#pragma once

#include <string>
#include <vector>

namespace orv::tool {

// Replaces this process with the sibling `program` running `command` with
// `args`; returns (1, with `failure` shown) only when it cannot be started.
int RelayCommand(const char* program, const char* command, const std::vector<std::string>& args,
                 const std::string& failure);

inline constexpr char kListUsage[] =
    "list FOLDER [--settings N] [--json] [--all] [--sort COLUMN [--reverse]]";

inline constexpr char kAddUsage[] =
    "add FOLDER FILE... [--to T] [--from F] [--subject S] [--date M/D/Y] [--external] "
    "[--delete] [--split] [--skip-duplicates]";
inline constexpr char kExtractUsage[] = "extract FOLDER ID OUTPUT [--volume DIR]";
inline constexpr char kPrintUsage[] = "print FOLDER --pdf OUT.pdf [--settings N]";
inline constexpr char kExportUsage[] = "export FOLDER DIR";
inline constexpr char kDigestUsage[] = "digest FOLDER";
inline constexpr char kFetchUsage[] =
    "fetch FOLDER imaps://USER@HOST[:PORT]/MAILBOX [--since DATE] [--password-command CMD] "
    "[--cafile FILE]";
inline constexpr char kVerifyUsage[] = "verify FOLDER N DIGEST";

}  // namespace orv::tool
