// Host folders for the fuzz targets that reach the URL roots: storage/, local/ and game/ under a
// new folder of the target's own in the temporary folder, configured as the system's roots.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "system/platform/system_paths.h"

namespace fuzz {

inline SSystem::SystemPaths UseTemporarySystemPaths(const char *target) {
  std::string pattern = (std::filesystem::temp_directory_path() / (std::string(target) + "_XXXXXX")).string();
  const char *made = mkdtemp(pattern.data());
  const std::string root = made != nullptr ? made : pattern;
  SSystem::SystemPaths paths;
  paths.storage_root = root + "/storage";
  paths.local_root = root + "/local";
  paths.game_root = root + "/game";
  for (const std::string &folder : {paths.storage_root, paths.local_root, paths.game_root}) {
    std::filesystem::create_directories(folder);
  }
  SSystem::ConfigureSystemPaths(paths);
  return paths;
}

}  // namespace fuzz
