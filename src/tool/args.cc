/*
 * Sorts command-line words into positionals, valued options and flags, stopping at the first error
 * with its message in the result, and turns option text into range-checked numbers.
 */
#include "tool/args.h"

#include <charconv>

namespace orv::tool {

bool ParseNumber(const std::string& text, long low, long high, long* value) {
  long n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  // from_chars stops at the first character it cannot use, so "12x" is caught by the end check; a
  // number too big for long sets ec.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || n < low || n > high)
    return false;
  *value = n;
  return true;
}

bool ParseSettingsOption(const ParsedArgs& args, std::uint16_t* word) {
  auto it = args.values.find("settings");
  if (it == args.values.end()) return true;
  long n = 0;
  if (!ParseNumber(it->second, 0, 0xFFFF, &n)) return false;
  *word = static_cast<std::uint16_t>(n);
  return true;
}

ParsedArgs ParseArgs(const std::vector<std::string>& args, const std::set<std::string>& with_value,
                     const std::set<std::string>& flags) {
  ParsedArgs out;
  bool options_done = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (!options_done && a == "--") {
      options_done = true;
      continue;
    }
    // A single dash does not make an option: "-" and "-x" are positional.
    if (options_done || a.size() < 3 || a.compare(0, 2, "--") != 0) {
      out.positional.push_back(a);
      continue;
    }
    std::string name = a.substr(2);
    if (with_value.count(name)) {
      if (i + 1 >= args.size()) {
        out.error = "option " + a + " needs a value";
        return out;
      }
      // The next word is taken whatever it looks like, even "--delete", and a repeated option
      // keeps its last value.
      out.values[name] = args[++i];
    } else if (flags.count(name)) {
      out.flags.insert(name);
    } else {
      out.error = "unknown option " + a;
      return out;
    }
  }
  return out;
}

}  // namespace orv::tool
