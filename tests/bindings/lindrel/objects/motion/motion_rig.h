// The rig of the motion object tests: the test thread is SDL's main thread and pumps the
// main-thread queue while a script thread works; the game folder holds the JSON fixture project
// ("motion/girl.psb"); the JSON decoder and the flat layer renderer stand in for the PSB decoder
// and the layer drawing.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "lindrel/runtime/objects/bvs_object.h"
#include "lindrel/runtime/paths/bvs_environment.h"
#include "tests/lindrel/runtime/support/context_double.h"
#include <initializer_list>
#include "motion_test_seams.h"

namespace motionrig {

extern const char kProjectPath[];  // "$(CURRENT)/motion/girl.psb"

class MotionTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs `body` on a new thread and pumps the main-thread queue until it returns (10 s at most).
  void OnScriptThread(const std::function<void()> &body);
  // Pumps until `done` holds (10 s at most).
  void PumpUntil(const std::function<bool()> &done);

  // A method's Integer result; a call failure as its text ("code N" for a small code).
  struct Outcome {
    int64_t value = -999;
    std::string failure;
  };
  Outcome Call(BVSObject &object, const wchar_t *name, std::initializer_list<BVSObject *> args);

  ContextDouble records;
  motion_test::ScopedTestSeams seams;
  BVSEnvironment environment;
};

}  // namespace motionrig
