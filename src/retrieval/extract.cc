#include "retrieval/extract.h"
#include "store/paths.h"

#include <filesystem>
#include <system_error>

#include "foundation/profile.h"
#include "store/folder.h"
#include "store/text_codec.h"

namespace orv {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::string DefaultOutputName(const std::string& zsPathName, const DOC& doc) {
  return JoinPath(zsPathName, DisplayText(DisplayName(doc.cOldFileName)));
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
