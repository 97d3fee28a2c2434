// A small parser for orvtool's arguments: positional words and --name
// options, some taking a value.
#pragma once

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

// Splits args; names in `with_value` take the next word as their value,
// names in `flags` take none. Anything else starting with "--" is an error.
// "--" ends the options.
ParsedArgs ParseArgs(const std::vector<std::string>& args,
                     const std::set<std::string>& with_value,
                     const std::set<std::string>& flags);

}  // namespace orv::tool
