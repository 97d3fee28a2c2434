// The program's version: shown by the About box ("Version 2.16") and in the
// header line of the printed listing. The numbers come from the project's
// version in the top CMakeLists.txt, the one place it is written.
#pragma once

namespace orv {

constexpr int kVersionNumberMajor = ORV_VERSION_MAJOR;
constexpr int kVersionNumberMinor = ORV_VERSION_MINOR;

}  // namespace orv
