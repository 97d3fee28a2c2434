// Where a helper program of this package lives: beside the running binary
// (the build tree's bin/), or in ../libexec/orvane/ relative to it when
// installed.
#pragma once

#include <string>
#include <string_view>

namespace orv {

std::string HelperProgramPath(std::string_view name);

}  // namespace orv
