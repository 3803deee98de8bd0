// Every test ends with the script runtime and the system down. One left up keeps its folders
// and file roots for the tests after it (a later double finds the runtime started and sets up
// nothing of its own), and the failures then show far from their cause, in whichever tests the
// build's batches happen to run next: this names the test that left it up instead.
#include <gtest/gtest.h>

#include "lindrel/runtime/setup/script_runtime.h"
#include "system/platform/system_start.h"
#include "vm/core/runtime.h"

namespace {

struct StartCounts {
  int32_t scripts, machine, system, engine;
  bool operator==(const StartCounts &) const = default;
};

StartCounts Now() {
  return {BVSRuntime::ScriptRuntimeSetUpCount(), BVSMovena2::Runtime().startCount.load(),
          SSystem::GetSystemStartCount(), SSystem::GetEngineStartCount()};
}

// Compared with the test's own start, so that only the test that left something up fails.
class RuntimeLeftUpCheck : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo &) override { before_ = Now(); }
  void OnTestEnd(const ::testing::TestInfo &) override {
    const StartCounts after = Now();
    if (after == before_) return;
    ADD_FAILURE() << "starts left changed (before / after): script runtime " << before_.scripts
                  << " / " << after.scripts << ", machine runtime " << before_.machine << " / "
                  << after.machine << ", system " << before_.system << " / " << after.system
                  << ", engine " << before_.engine << " / " << after.engine;
  }
  StartCounts before_{};
};

const bool kInstalled = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new RuntimeLeftUpCheck);
  return true;
}();

}  // namespace
