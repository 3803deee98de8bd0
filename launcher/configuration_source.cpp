/*
 * Reads a whole file under a caller's size limit and reports read failures and empty results as
 * ConfigError.
 */
#include "launcher/configuration_source.h"

#include <exception>

#include "launcher/config_error.h"
#include "system/file/game_storage.h"

namespace ruxal::launcher {

std::vector<uint8_t> ReadConfigurationSource(const std::string &path, uint64_t limit) {
  std::vector<uint8_t> bytes;
  try {
    bytes = GameStorage::ReadWholeFile(path, limit);
  } catch (const ConfigError &) {
    // Rethrown as it is, so its text does not get the prefix added below.
    throw;
  } catch (const std::exception &e) {
    throw ConfigError("Cannot read configuration source: " + path + ": " + e.what());
  }
  if (bytes.empty()) throw ConfigError("Configuration source is empty or too large: " + path);
  return bytes;
}

}  // namespace ruxal::launcher
