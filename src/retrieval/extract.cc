/*
 * Decides what an extracted file is called and what may be started for it. PlanLaunch takes the
 * extension from LaunchExtension, asks the lookup for a program and otherwise leaves the file to
 * the desktop. RunnableType answers a separate question from the file itself, and PlanLaunch does
 * not ask it.
 */
#include "retrieval/extract.h"
#include "base/paths.h"

#include <QFile>
#include <QMimeDatabase>
#include <QMimeType>
#include <filesystem>
#include <system_error>

#include "foundation/profile.h"
#include "store/folder.h"
#include "base/text_codec.h"

namespace orv {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::string DefaultOutputName(const std::string& zsPathName, const DOC& doc) {
  return JoinPath(zsPathName, DisplayText(DisplayName(doc.cOldFileName)));
}

std::optional<std::string> LaunchExtension(std::string_view output_name) {
  const std::string file = BaseName(std::string(output_name));
  // The first dot counts, not the last: "a.tar.gz" gives "tar.gz".
  std::size_t dot = file.find('.');
  if (dot == std::string::npos) return std::nullopt;
  // A view into the local string, hence the copy made on return.
  std::string_view rest = std::string_view(file).substr(dot + 1);
  std::size_t end = 0;
  while (end < rest.size() && !IsBlank(rest[end])) ++end;
  return std::string(rest.substr(0, end));
}

ExtensionLookup ProfileExtensions(const ProfileStore& profile) {
  return [&profile](const std::string& extension) { return profile.ReadExtension(extension); };
}

namespace {

// The types the desktop runs rather than opens, and those it installs:
// scripts of every kind inherit application/x-executable.
constexpr const char* kRunnableTypes[] = {
    "application/x-executable",
    "application/x-pie-executable",
    "application/x-sharedlib",
    "application/x-mach-binary",
    "application/x-desktop",
    "application/x-ms-dos-executable",
    "application/x-msdownload",
    "application/vnd.microsoft.portable-executable",
    "application/x-ms-ne-executable",
    "application/x-msi",
    "application/x-ms-shortcut",
    "application/x-bat",
    "application/x-msdos-program",
    "application/x-java-archive",
    "application/java-archive",
    "application/x-java",
    "application/vnd.debian.binary-package",
    "application/x-rpm",
    "application/vnd.flatpak",
    "application/vnd.flatpak.ref",
    "application/vnd.flatpak.repo",
    "application/vnd.appimage",
    "application/x-php",
    "text/x-tcl",
};

bool IsRunnable(const QMimeType& type) {
  // An invalid type counts as not runnable.
  if (!type.isValid()) return false;
  for (const char* name : kRunnableTypes)
    if (type.inherits(QString::fromLatin1(name))) return true;
  return false;
}

}  // namespace

std::optional<std::string> RunnableType(const std::string& path) {
  QMimeDatabase db;
  const QString file = QFile::decodeName(path.c_str());
  // Name and content are judged separately, so a harmless extension does not hide a script's
  // content, nor the other way round. The first runnable match in this order supplies the name
  // returned. The content match reads the file, so it has to be written by then.
  for (QMimeType type : {db.mimeTypeForFile(file, QMimeDatabase::MatchExtension),
                         db.mimeTypeForFile(file, QMimeDatabase::MatchContent),
                         db.mimeTypeForFile(file, QMimeDatabase::MatchDefault)})
    if (IsRunnable(type)) return type.name().toStdString();
  return std::nullopt;
}

std::string NotStartedText(const std::string& file, const std::string& type) {
  return "Not started - " + file + " is a program or script (" + type +
         "). It was extracted; open it yourself if you trust it.";
}

LaunchPlan PlanLaunch(const std::string& output_name, const ExtensionLookup& extensions) {
  LaunchPlan plan;
  std::optional<std::string> extension = LaunchExtension(output_name);
  // Without a dot the plan stays kNothing, with no file set.
  if (!extension) return plan;
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(output_name, ec);
  // When no absolute path can be had, "./" in front still keeps a name such as "-x.txt" from
  // looking like an option. The name is not empty here, since a dot was found in it.
  plan.file = !ec ? absolute.string() : output_name[0] == '/' ? output_name : "./" + output_name;
  std::optional<std::string> value;
  // An empty extension, as in "README.", is not looked up and so goes to the desktop, as does
  // every file when the lookup itself is empty.
  if (!extension->empty() && extensions) value = extensions(*extension);
  if (!value) {
    plan.kind = LaunchPlan::Kind::kDesktop;
    return plan;
  }
  // A key with an empty value switches launching off for that extension.
  std::size_t pos = 0;
  std::string_view program = NextWord(*value, &pos);
  // Only the first word is kept: "viewer -x" starts "viewer" with the file alone. Without a word
  // the kind stays kNothing, although the file is already filled in, so callers must go by the
  // kind.
  if (!program.empty()) {
    plan.kind = LaunchPlan::Kind::kProgram;
    plan.program = std::string(program);
  }
  return plan;
}

}  // namespace orv
