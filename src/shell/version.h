// The program's version, 2.16: shown by the About box ("Version 2.16") and
// in the header line of the printed listing.
#pragma once

namespace orv {

constexpr int kVersionNumberMajor = 2;
constexpr int kVersionNumberMinor = 16;

}  // namespace orv
