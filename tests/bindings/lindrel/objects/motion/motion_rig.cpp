/*
 * Lets a test call script methods by name and run script work on a second thread while the test
 * thread serves the main-thread queue. SetUp prepares the process-wide services, starts that queue
 * and writes the fixture project into the game folder. Call resolves a method, invokes it and
 * takes the result off the context's stack. OnScriptThread starts the thread and pumps until the
 * body is done, since work queued for the main thread would otherwise stay undone.
 */
#include "motion_rig.h"

#include <chrono>
#include <filesystem>
#include <fstream>

#include "motion_fixture_project.h"
#include "motion/runtime/motion_runtime_seams.h"
#include "sdl3/internal/sdl_main_thread.h"
#include "system/file/s_file_opener.h"
#include "system/file/url_roots.h"
#include "system/platform/system_paths.h"
#include "system/thread/system_locks.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include <memory>

namespace motionrig {

const char kProjectPath[] = "$(CURRENT)/motion/girl.psb";

void MotionTest::SetUp() {
  // Locks and URL roots outlive a single test, so they are created when the first test finds them
  // absent.
  if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  if (SSystem::DefaultFileOpener.load() == nullptr) SSystem::RegisterURLRoots();
  // Seams are process-wide: a test that installed the engine's GL parent check leaves none behind.
  motion::InstallGlParentCheck(nullptr);
  sdl3::InitMainThread();
  sdl3::AcceptMainThreadCallbacks();
  environment.AttachEnvironment();
  const std::string folder = SSystem::GetSystemPaths().game_root + "/motion";
  std::filesystem::create_directories(folder);
  std::ofstream(folder + "/girl.psb", std::ios::binary) << motion_test::FixtureProject();
}

void MotionTest::TearDown() {
  motion::InstallGlParentCheck(nullptr);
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

MotionTest::Outcome MotionTest::Call(BVSObject &object, const wchar_t *name,
                                     std::initializer_list<BVSObject *> args) {
  Outcome outcome;
  int32_t index = -1;
  ObjectList list;
  list.Add(&object);
  for (BVSObject *arg : args) list.Add(arg);
  const char *failure = object.ResolveMemberFunction(&records, &index, name);
  if (failure == nullptr) failure = object.InvokeMemberFunction(&records, index, list);
  // Call owns the arguments and frees them on failure too. Slot 0 is the object itself, which
  // belongs to the caller, so the loop starts at 1.
  for (uint32_t i = 1; i < list.count; ++i) delete list.items[i];
  if (failure != nullptr) {
    outcome.failure = BVSContext::IsResultCode(failure)
                          ? "code " + std::to_string(reinterpret_cast<intptr_t>(failure))
                          : std::string(failure);
    return outcome;
  }
  std::unique_ptr<BVSObject> result(records.Pop());
  // A result that isn't an Integer leaves `value` at -999, so it can't pass for a returned 0.
  if (result != nullptr && result->GetKind() == BVSKind::kInteger) {
    outcome.value = static_cast<BVSInteger *>(result.get())->GetValue();
  }
  return outcome;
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
