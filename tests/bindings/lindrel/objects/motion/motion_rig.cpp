#include "motion_rig.h"

#include <chrono>
#include <filesystem>
#include <fstream>

#include "motion_fixture_project.h"
#include "sdl3/internal/sdl_main_thread.h"
#include "system/file/s_file_opener.h"
#include "system/file/url_roots.h"
#include "system/platform/system_paths.h"
#include "system/thread/system_locks.h"

namespace motionrig {

const char kProjectPath[] = "$(CURRENT)/motion/girl.psb";

void MotionTest::SetUp() {
  if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  if (SSystem::DefaultFileOpener.load() == nullptr) SSystem::RegisterURLRoots();
  sdl3::InitMainThread();
  sdl3::AcceptMainThreadCallbacks();
  environment.AttachEnvironment();
  const std::string folder = SSystem::GetSystemPaths().game_root + "/motion";
  std::filesystem::create_directories(folder);
  std::ofstream(folder + "/girl.psb", std::ios::binary) << motion_test::FixtureProject();
}

void MotionTest::TearDown() {
  sdl3::RunMainThreadCallbacks();
  sdl3::QuitMainThread();
}

void MotionTest::PumpUntil(const std::function<bool()> &done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the other thread never finished";
    sdl3::RunMainThreadCallbacks();
    std::this_thread::yield();
  }
}

void MotionTest::OnScriptThread(const std::function<void()> &body) {
  std::atomic<bool> done{false};
  std::thread script([&] {
    body();
    done = true;
  });
  PumpUntil([&] { return done.load(); });
  script.join();
}

}  // namespace motionrig
