// What the Settings dialog does with the working copy of the settings word
// (wSettingsWork), without a window: which bit each of its boxes stands
// for, what a click on a box does to the copy, and what OK does with it.
//
// The boxes are numbered 2001 to 2016 and box N stands for the bit
// 1 << (N - 2001). Two of them have none: 2013 is not a box, and 2014
// "Delete if NOT Modified" is kept by no bit (0x2000 is the Add details
// dialog's "External Volumn"). Bits without a box (0x1000, 0x2000) pass
// through the copy unchanged.
#pragma once

#include <cstdint>

#include "foundation/ids.h"
#include "base/status.h"

namespace orv {

struct AppState;

// The bit box `id` stands for; 0 for a number that has none.
std::uint16_t SettingsBoxBit(int id);

// The copy after a click on box `id`: a box flips its bit, except that
// "Extract" (2015) and "View" (2016) act as radio buttons, each setting its
// own bit and clearing the other's. A number without a bit changes nothing.
std::uint16_t ClickSettingsBox(std::uint16_t work, int id);

// OK: when `work` differs from wSettings it becomes wSettings and is
// written to the profile; an unchanged word writes nothing. The listing is
// to be drawn again either way (the caller's part).
Status AcceptSettings(AppState& state, std::uint16_t work);

}  // namespace orv
