// Programs on a machine whose file layer has a storage (save) root in a fresh temporary
// folder, as a host configures it; the folder goes with the test.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include "bindings_fixture.h"
#include "system/file/url_roots.h"
#include "system/platform/system_paths.h"

namespace CalmethBindingsTest {

class SaveRootProgramTest : public ProgramTest {
 protected:
  SaveRootProgramTest() {
    root_ = std::filesystem::temp_directory_path() / ("calmeth_save_root_" + std::to_string(::getpid()));
    for (const char *folder : {"storage", "local", "game"}) std::filesystem::create_directories(root_ / folder);
    SSystem::SystemPaths paths;
    paths.storage_root = (root_ / "storage").string();
    paths.local_root = (root_ / "local").string();
    paths.game_root = (root_ / "game").string();
    EXPECT_TRUE(SSystem::ConfigureSystemPaths(paths));
    SSystem::RegisterURLRoots();
  }
  ~SaveRootProgramTest() override {
    SSystem::ReleaseURLRoots();
    std::filesystem::remove_all(root_);
  }
  // A path in the storage root.
  std::string Saved(const std::string &name) const { return (root_ / "storage" / name).string(); }

  std::filesystem::path root_;
};

}  // namespace CalmethBindingsTest
