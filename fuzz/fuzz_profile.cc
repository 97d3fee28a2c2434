// Any bytes as the profile file: reading its values must end with values
// inside their limits (the file patterns and extensions cut to 12 bytes, window
// places of sizes 1 to 100000), whatever the file holds.
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_file.h"
#include "foundation/profile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  orv::fuzz::MemoryFile file(data, size);
  orv::ProfileStore profile(file.path());
  orv::Profile p = profile.Read();
  if (p.zsDefExt.size() > 12 || p.zsDefSpec.size() > 12 || p.zsDefFolderExt.size() > 12)
    std::abort();
  for (bool with_position : {true, false}) {
    std::optional<orv::WindowPlace> place = profile.ReadPlace("MainWindow", with_position);
    if (place && (place->width < 1 || place->width > 100000 || place->height < 1 ||
                  place->height > 100000))
      std::abort();
  }
  (void)profile.ReadPrinterDevice();
  (void)profile.ReadExtension("TXT");
  return 0;
}
