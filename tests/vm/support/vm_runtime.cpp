#include "tests/vm/support/vm_runtime.h"

#include <cstdlib>
#include <filesystem>

#include "vm/core/runtime.h"
#include "system/environment/s_environment_interface.h"
#include "system/file/url_roots.h"
#include "system/platform/system_paths.h"
#include "system/platform/system_start.h"

namespace vmtest {

void VmRuntimeTest::SetUp() {
  char pattern[] = "/tmp/vm_machine_test_XXXXXX";
  root_ = mkdtemp(pattern);
  for (const char *folder : {"storage", "local", "game"}) {
    std::filesystem::create_directories(root_ + "/" + folder);
  }
  SSystem::SystemPaths paths;
  paths.storage_root = root_ + "/storage";
  paths.local_root = root_ + "/local";
  paths.game_root = root_ + "/game";
  // Each case runs in its own process under ctest; in one process an earlier case may have
  // left the runtime started, and then it is not ours to end.
  ownsSystem_ = BVSMovena2::Runtime().startCount.load() == 0;
  if (ownsSystem_) { ASSERT_TRUE(SSystem::ConfigureSystemPaths(paths)); }
  BVSMovena2::InitializeRuntime();
  SSystem::RegisterURLRoots();
}

void VmRuntimeTest::TearDown() {
  SSystem::CurrentEnvironment.store(nullptr);
  SSystem::ReleaseURLRoots();
  BVSMovena2::FinalizeRuntime();
  if (ownsSystem_) SSystem::Finalize();
  std::filesystem::remove_all(root_);
}

}  // namespace vmtest
