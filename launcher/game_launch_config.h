// The launch record that discovery builds from a game folder, and the pieces discovery passes
// between its steps.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ruxal::launcher {

struct GameLaunchConfig {
  std::string environment_xml;  // the normalised launch document the game environment loads
  std::string entry_script;
  std::string title;
  std::string game_id;
  std::string keyed_game_id;  // only when derived with psb_key it differs from game_id
  bool has_explicit_game_id = false;
  std::string compatibility_profile;
  // A launch XML file's name; "Game.exe[:embedded@N]:IDR_PERIAN"; or
  // "script.kva:script.vkx (fallback)". A file name only, never a folder.
  std::string config_source;
  uint32_t psb_key = 0;
  bool has_psb_key = false;
  std::vector<std::pair<std::string, std::string>> fonts;         // (path, name)
  std::vector<std::pair<std::string, std::string>> font_aliases;  // (in, out)
  std::vector<std::string> warnings;
  std::vector<std::string> envvar_names;
};

// The raw bytes of one IDR_PERIAN resource and, when it came from an executable image embedded
// in the file, that image's offset (0 for the file's own image).
struct LaunchResource {
  std::vector<uint8_t> bytes;
  uint64_t embedded_offset = 0;
};

// An executable with launch resources, or a launch XML file beside an executable (no
// resources).
struct ExecutableCandidate {
  std::string path;
  std::vector<LaunchResource> resources;
};

}  // namespace ruxal::launcher
