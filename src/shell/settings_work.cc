/*
 * Translates box numbers into bits of the settings word and applies clicks and OK to it. The shift
 * in SettingsBoxBit holds only while numbers and bits run in step, which the assertions check at
 * compile time.
 */
#include "shell/settings_work.h"

#include "foundation/settings.h"
#include "shell/app_state.h"

namespace orv {

// The number rule meets the bits of settings.h at both ends of the pair.
static_assert(1u << (kSettingsClickExtracts - kSettingsFirstBox) == settings::kClickExtracts);
static_assert(1u << (kSettingsClickViews - kSettingsFirstBox) == settings::kClickViews);
static_assert(1u << (2012 - kSettingsFirstBox) == settings::kMatchCase);

std::uint16_t SettingsBoxBit(int id) {
  if (id < kSettingsFirstBox || id > kSettingsLastBox) return 0;
  if (id == kSettingsNoBox || id == kSettingsDeleteUnmodified) return 0;
  return static_cast<std::uint16_t>(1u << (id - kSettingsFirstBox));
}

std::uint16_t ClickSettingsBox(std::uint16_t work, int id) {
  switch (id) {
    case kSettingsClickExtracts:
      return static_cast<std::uint16_t>((work & ~settings::kClickViews) | settings::kClickExtracts);
    case kSettingsClickViews:
      return static_cast<std::uint16_t>((work & ~settings::kClickExtracts) | settings::kClickViews);
    default:
      // Box 2012 flips 1 << 11, 0x0800. A number without a bit yields 0, and XOR with 0 changes
      // nothing.
      return static_cast<std::uint16_t>(work ^ SettingsBoxBit(id));
  }
}

Status AcceptSettings(AppState& state, std::uint16_t work) {
  if (work == state.wSettings) return Status::Ok();
  // Set first, because the write takes its values from the state.
  state.wSettings = work;
  return WriteSettingsProfile(state);
}

}  // namespace orv
