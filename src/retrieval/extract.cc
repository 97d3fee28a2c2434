#include "retrieval/extract.h"
#include "store/paths.h"

#include <filesystem>
#include <system_error>

#include "foundation/profile.h"
#include "store/folder.h"

namespace orv {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The blank-delimited word that begins at or after `from`; `from` is moved
// past it. Empty when only blanks remain.
std::string_view NextWord(std::string_view text, std::size_t* from) {
  std::size_t begin = *from;
  while (begin < text.size() && IsBlank(text[begin])) ++begin;
  std::size_t end = begin;
  while (end < text.size() && !IsBlank(text[end])) ++end;
  *from = end;
  return text.substr(begin, end - begin);
}

}  // namespace

std::string DisplayName(std::string_view stored_name) {
  std::size_t pos = 0;
  std::string_view word = NextWord(stored_name, &pos);
  std::string name;
  if (word.size() > 8) {
    name = std::string(stored_name.substr(0, 8)) + "." + std::string(word.substr(8, 3));
  } else {
    name = std::string(word) + "." + std::string(NextWord(stored_name, &pos));
  }
  for (char& c : name)
    if (c == '/' || c == '\0') c = '_';
  return name;
}

std::string DefaultOutputName(const std::string& zsPathName, const DOC& doc) {
  return JoinPath(zsPathName, DisplayName(doc.cOldFileName));
}

std::optional<std::string> LaunchExtension(std::string_view output_name) {
  std::size_t slash = output_name.find_last_of('/');
  std::string_view file =
      slash == std::string_view::npos ? output_name : output_name.substr(slash + 1);
  std::size_t dot = file.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  std::string_view rest = file.substr(dot + 1);
  std::size_t end = 0;
  while (end < rest.size() && !IsBlank(rest[end])) ++end;
  return std::string(rest.substr(0, end));
}

ExtensionLookup ProfileExtensions(const ProfileStore& profile) {
  return [&profile](const std::string& extension) { return profile.ReadExtension(extension); };
}

LaunchPlan PlanLaunch(const std::string& output_name, const ExtensionLookup& extensions) {
  LaunchPlan plan;
  std::optional<std::string> extension = LaunchExtension(output_name);
  if (!extension) return plan;
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(output_name, ec);
  plan.file = !ec ? absolute.string() : output_name[0] == '/' ? output_name : "./" + output_name;
  std::optional<std::string> value;
  if (!extension->empty() && extensions) value = extensions(*extension);
  if (!value) {
    plan.kind = LaunchPlan::Kind::kDesktop;
    return plan;
  }
  // A key with an empty value switches launching off for that extension.
  std::size_t pos = 0;
  std::string_view program = NextWord(*value, &pos);
  if (!program.empty()) {
    plan.kind = LaunchPlan::Kind::kProgram;
    plan.program = std::string(program);
  }
  return plan;
}

}  // namespace orv
