// A small parser for orvtool's arguments: positional words and --name
// options, some taking a value.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace orv::tool {

struct ParsedArgs {
  std::vector<std::string> positional;
  std::map<std::string, std::string> values;  // --name VALUE
  std::set<std::string> flags;                // --name
  std::string error;                          // empty when parsing succeeded

  bool has(const std::string& name) const { return values.count(name) || flags.count(name); }
};

// A decimal number from `low` to `high` into *value; false for any other
// text (signs, blanks, trailing characters, a number out of range).
bool ParseNumber(const std::string& text, long low, long high, long* value);

// The settings word given as --settings N (0 to 65535) into *word, which
// keeps its value when the option is absent. False when N is not such a
// number.
bool ParseSettingsOption(const ParsedArgs& args, std::uint16_t* word);

// Splits args; names in `with_value` take the next word as their value,
// names in `flags` take none. Anything else starting with "--" is an error.
// "--" ends the options.
ParsedArgs ParseArgs(const std::vector<std::string>& args, const std::set<std::string>& with_value,
                     const std::set<std::string>& flags);

}  // namespace orv::tool
