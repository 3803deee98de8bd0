// Finds the RCDATA resource "IDR_PERIAN" in the bytes of a Windows executable, also inside an
// executable image that another one carries (self-extracting wrappers). Nothing in the file
// is trusted: every offset and length is checked against the bytes before it is used.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "launcher/game_launch_config.h"

namespace ruxal::launcher {

// The distinct launch resources of the file; the search stops once two are known. Throws
// ConfigError when the file's own image is malformed.
std::vector<LaunchResource> FindLaunchResources(const std::vector<uint8_t> &bytes);

// Looks for embedded images in [from, min(to, size)) and adds their distinct resources;
// `counter` counts candidates over every search of one file (at most 64).
void ScanEmbeddedExecutables(const std::vector<uint8_t> &bytes, uint64_t from, uint64_t to, uint32_t &counter,
                             std::vector<LaunchResource> &results);

namespace internal {

// The distinct IDR_PERIAN resources of the image at `base`. `image_end` receives base plus the
// end of the image's headers and section data; `resource_range`, when given, the file range of
// the resource directory data (empty when there is none).
std::vector<std::vector<uint8_t>> Resources(const std::vector<uint8_t> &bytes, uint64_t base, uint64_t &image_end,
                                            std::pair<uint64_t, uint64_t> *resource_range);

}  // namespace internal

}  // namespace ruxal::launcher
