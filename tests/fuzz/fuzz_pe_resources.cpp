// fuzz-libs: ruxal_launcher
// Game executables are untrusted: the PE reader's resource walk and embedded-image search, then
// the launch resource decoder on what it found.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "launcher/config_error.h"
#include "launcher/launch_resource.h"
#include "launcher/pe_resource_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  try {
    for (const ruxal::launcher::LaunchResource &resource : ruxal::launcher::FindLaunchResources(bytes)) {
      try {
        ruxal::launcher::DecodeLaunchResource(resource);
      } catch (const ruxal::launcher::ConfigError &) {
      }
    }
  } catch (const ruxal::launcher::ConfigError &) {
  }
  return 0;
}
