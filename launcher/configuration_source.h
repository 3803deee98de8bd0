// Bounded whole-file reads of the files discovery examines (launch XML files, executables).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ruxal::launcher {

// The file's bytes, never empty; ConfigError for an empty, missing, oversized or unreadable
// file.
std::vector<uint8_t> ReadConfigurationSource(const std::string &path, uint64_t limit);

}  // namespace ruxal::launcher
