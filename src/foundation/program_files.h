// Where the program's own files are: the helper programs that run beside
// orv and orvtool, wherever the running binary was started from.
#pragma once

#include <string>
#include <string_view>

namespace orv {

// The directory of the running binary (from /proc/self/exe), without a
// trailing '/'; empty when the system does not say.
std::string ProgramDirectory();

// The helper program `name`: in the running binary's own directory (the
// build tree, where every program lies in bin/), else in
// ../libexec/orvane/ relative to it (an installed program). The first of
// these that exists; the build tree's path when neither does, so that the
// failure to start it names a real place.
std::string HelperProgramPath(std::string_view name);

}  // namespace orv
