// What a game folder holds, without running it: the launch record's identity, the archives and
// executables lying in the folder, and discovery's warnings. Folders of the newer engine
// edition, which this engine cannot run, are refused.
#pragma once

#include <string>
#include <vector>

namespace ruxal::launcher {

struct GameInspection {
  std::string title;  // empty unless the launch document has a non-empty caption
  std::string game_id;
  std::string entry_script;
  std::string config_source;
  std::string compatibility_profile;
  std::vector<std::string> archives;     // "*.kva" file names in the folder, byte order
  std::vector<std::string> executables;  // "*.exe" file names in the folder, byte order
  std::vector<std::string> warnings;
};

// Throws ConfigError for discovery's refusals and for a game of the newer edition; other
// failures (a folder that fails while it is listed) pass through with their own text.
GameInspection InspectGame(const std::string &game_root, const std::string &config_name);

// The file named by the configuration source (its part before the first colon) carries the
// newer edition's script-class marker within its first 64 MiB.
bool UsesNewerEngineEdition(const std::string &game_root, const std::string &config_source);

}  // namespace ruxal::launcher
