// Saves where a game's land: the script environment's save folder below "local://", one of the
// host's writable folders (a folder outside them is written but never read back). The test's
// environment is attached while the object lives and its default opener is that folder.
#pragma once

#include <filesystem>

#include "lindrel/runtime/paths/bvs_environment.h"
#include "system/platform/system_paths.h"

namespace objects_test {

class GameSaveFolder {
 public:
  GameSaveFolder() : folder_(std::filesystem::path(SSystem::GetSystemPaths().local_root) / "savedata") {
    std::filesystem::create_directories(folder_);
    environment_.AttachEnvironment();
    environment_.SetDefaultOpener(environment_.CreateFileOpener(L"local://savedata", false, -1));
  }
  ~GameSaveFolder() { SSystem::CurrentEnvironment.store(nullptr); }
  GameSaveFolder(const GameSaveFolder &) = delete;
  GameSaveFolder &operator=(const GameSaveFolder &) = delete;

  const std::filesystem::path &Folder() const { return folder_; }
  BVSEnvironment &Environment() { return environment_; }

 private:
  std::filesystem::path folder_;
  BVSEnvironment environment_;
};

}  // namespace objects_test
