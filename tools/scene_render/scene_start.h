// What a run needs of the engine's start before a scene loads, and gives back at its end: the
// process-wide locks, the image decoders, the game's font, the hosting of the scene script
// languages (Sorvath and Calmeth) and the scenario kernel's module hooks, and the scene's folder
// as the only folder assets are read from.
#pragma once

#include <filesystem>
#include <ostream>

namespace scene_render {

class EngineStart {
 public:
  // Lines for the user go to err.
  explicit EngineStart(std::ostream &err);
  // No roots and no fonts are left for the next run in this process.
  ~EngineStart();
  EngineStart(const EngineStart &) = delete;
  EngineStart &operator=(const EngineStart &) = delete;

  // The scene's folder becomes the game's read-only folder.
  void SetGameFolder(const std::filesystem::path &folder);
};

}  // namespace scene_render
