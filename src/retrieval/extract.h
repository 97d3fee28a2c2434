// Extraction's rules that need no window: which document a request names,
// the names an extracted document gets, and what is started afterwards.
//
// The copying itself is in extract_copy.h, the external volume record in
// extract_volume.h, and the dialogs and the Extract command in orvui
// (extract_command.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/ids.h"
#include "retrieval/display_name.h"
#include "store/doc.h"

namespace orv {

// The name offered for an extraction, with the dialog or without it:
// zsPathName, '/', and the document's display name as UTF-8 (a Windows-1252
// stored name decoded). No '/' is added when zsPathName is empty (the
// current directory) or already ends with one.
std::string DefaultOutputName(const std::string& zsPathName, const DOC& doc);

// What is started for an extracted file.
struct LaunchPlan {
  enum class Kind {
    kNothing,  // the file name has no '.'
    kProgram,  // `program` with the file as its only argument
    kDesktop,  // the desktop's default application for the file
  };
  Kind kind = Kind::kNothing;
  std::string program;
  std::string file;  // absolute, so that it can never be read as an option
};

// The value of the [Extensions] key named by an extension, or nullopt when
// the profile has no such key.
using ExtensionLookup = std::function<std::optional<std::string>(const std::string& extension)>;

class ProfileStore;
// The profile's section [Extensions] (keys compared without regard to
// case). `profile` must outlive the lookup.
ExtensionLookup ProfileExtensions(const ProfileStore& profile);

// The extension of an output name: in its last path component, the text
// after the first '.' up to the next blank or the end. nullopt without a '.'.
// "/home/ann/MEMO.DOC" -> "DOC", "/a.b/README." -> "", "/a.b/README" -> none.
std::optional<std::string> LaunchExtension(std::string_view output_name);

// The extension's [Extensions] value names the program by its first
// blank-delimited word; with no key the desktop opens the file; a value
// without a word, or no extension, starts nothing.
LaunchPlan PlanLaunch(const std::string& output_name, const ExtensionLookup& extensions);

// Whether the desktop would run `path` as a program rather than open it
// as a document: its MIME type, judged by the system's MIME database from
// the name and, apart from it, from the content, is a program, a script, a
// desktop entry, an installer package or an archive of code (a type that
// is or inherits one of those). Gives that type's name, or nullopt for a
// document. The executable bit never tells: extracted files have none.
std::optional<std::string> RunnableType(const std::string& path);

// "Not started - <file> is a program or script (<type>). It was
// extracted; open it yourself if you trust it."
std::string NotStartedText(const std::string& file, const std::string& type);

}  // namespace orv
