#include "tool/args.h"

namespace orv::tool {

ParsedArgs ParseArgs(const std::vector<std::string>& args,
                     const std::set<std::string>& with_value,
                     const std::set<std::string>& flags) {
  ParsedArgs out;
  bool options_done = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (options_done || a.size() < 3 || a.compare(0, 2, "--") != 0) {
      out.positional.push_back(a);
      continue;
    }
    if (a == "--") {
      options_done = true;
      continue;
    }
    std::string name = a.substr(2);
    if (with_value.count(name)) {
      if (i + 1 >= args.size()) {
        out.error = "option " + a + " needs a value";
        return out;
      }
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
