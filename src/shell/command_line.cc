/*
 * Settles from the arguments alone whether orv runs on a folder, answers on the terminal or
 * refuses. ParseOrvArguments sorts them into an OrvArguments, AnswerWithoutWindow turns its action
 * into output and an exit status, and MissingDisplayText judges a platform name and the display
 * variables. The functions share no state; what one finds reaches another only through its
 * arguments.
 */
#include "shell/command_line.h"

#include <cstdio>
#include <string_view>

#include "foundation/version.h"

namespace orv {

namespace {

// Qt's options, by name, without the leading dash (Qt takes "--name" too).
constexpr std::string_view kQtValueOptions[] = {
    "platform",        "platformpluginpath",
    "platformtheme",   "plugin",
    "qwindowgeometry", "qwindowicon",
    "qwindowtitle",    "display",
    "geometry",        "style",
    "stylesheet",      "session",
};
constexpr std::string_view kQtFlagOptions[] = {"reverse", "widgetcount", "nograb", "dograb"};

template <std::size_t N>
bool Among(std::string_view name, const std::string_view (&names)[N]) {
  for (std::string_view n : names)
    if (name == n) return true;
  return false;
}

}  // namespace

// `orv -platform offscreen My Letters` gives platform "offscreen", folder "My Letters" and qt_argc
// 5, since Qt's options stay counted for Qt.
OrvArguments ParseOrvArguments(int argc, const char* const* argv) {
  OrvArguments out;
  out.qt_argc = argc;
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--") {
      // The arguments before "--" number i, counting the program's name: in `orv -reverse -- -old`
      // i is 2, and "-old" becomes the folder.
      out.qt_argc = i;
      for (int j = i + 1; j < argc; ++j) words.emplace_back(argv[j]);
      break;
    }
    if (arg.empty() || arg[0] != '-') {
      words.emplace_back(arg);
      continue;
    }
    // Reading goes from left to right and the first answer wins, so a bad option before --help is
    // reported instead.
    if (arg == "--help" || arg == "-h") return {OrvArguments::Action::kHelp};
    if (arg == "--version") return {OrvArguments::Action::kVersion};
    std::string_view name = arg.substr(arg.starts_with("--") ? 2 : 1);
    // "--platform=xcb" and "-platform" both come down to "platform"; without '=' find gives npos
    // and the whole name stays.
    name = name.substr(0, name.find('='));
    if (Among(name, kQtFlagOptions)) continue;
    if (Among(name, kQtValueOptions) && arg.find('=') != arg.npos) {
      if (name == "platform") out.platform = arg.substr(arg.find('=') + 1);
      continue;
    }
    // The next argument is the value whatever it looks like, and i must step over it or it would
    // be read again as a word of the folder's path.
    if (Among(name, kQtValueOptions) && i + 1 < argc) {
      ++i;  // its value
      if (name == "platform") out.platform = argv[i];
      continue;
    }
    OrvArguments misused{OrvArguments::Action::kMisused};
    misused.error = Among(name, kQtValueOptions) ? "option '" + std::string(arg) + "' needs a value"
                                                 : "unknown option '" + std::string(arg) + "'";
    return misused;
  }
  for (std::size_t i = 0; i < words.size(); ++i) out.folder += (i ? " " : "") + words[i];
  return out;
}

std::optional<int> AnswerWithoutWindow(const OrvArguments& arguments) {
  switch (arguments.action) {
    case OrvArguments::Action::kHelp:
      std::fputs(OrvHelp().c_str(), stdout);
      // Output is buffered, so a full disk may show only at the flush; the status is then 1.
      return std::fflush(stdout) == 0 ? 0 : 1;
    case OrvArguments::Action::kVersion:
      std::fputs(OrvVersion().c_str(), stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case OrvArguments::Action::kMisused:
      std::fprintf(stderr, "orv: %s\n%s", arguments.error.c_str(), OrvUsage().c_str());
      return 2;
    case OrvArguments::Action::kRun:
      break;
  }
  return std::nullopt;
}

std::optional<std::string> MissingDisplayText(const std::string& platform_option,
                                              const char* qpa_platform, const char* display,
                                              const char* wayland_display) {
  std::string platform = !platform_option.empty() ? platform_option
                         : qpa_platform             ? qpa_platform
                                                    : "";
  // "offscreen;xcb" is judged as "offscreen". An empty name counts below as needing a display.
  platform = platform.substr(0, platform.find(';'));
  const bool needs_display =
      platform.empty() || platform.starts_with("xcb") || platform.starts_with("wayland");
  // A variable set to empty text counts as not set.
  auto set = [](const char* v) { return v != nullptr && v[0] != '\0'; };
  if (!needs_display || set(display) || set(wayland_display)) return std::nullopt;
  return "orv: there is no display to show the window on (DISPLAY and WAYLAND_DISPLAY are not "
         "set).\nThe desktop program needs one; orvtool does the same work without it (see "
         "orvtool --help).\n";
}

std::string OrvUsage() { return "usage: orv [--] [FOLDER]\n       orv --help | --version\n"; }

std::string OrvHelp() {
  return OrvUsage() +
         "\n"
         "Starts Orvane, the filing cabinet for correspondence, on FOLDER (the\n"
         "arguments joined by blanks), else on the folder it had open when it last\n"
         "ended. \"--\" ends the options, for a folder whose name starts with \"-\".\n"
         "Qt's options (-platform NAME, -display NAME, -style NAME, ...) are\n"
         "understood as well. See orv(1) and orvtool(1).\n";
}

std::string OrvVersion() {
  return "orv (Orvane) " + std::to_string(kVersionNumberMajor) + "." +
         std::to_string(kVersionNumberMinor) + "\n";
}

}  // namespace orv
