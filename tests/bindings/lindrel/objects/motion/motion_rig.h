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

#include "lindrel/runtime/paths/bvs_environment.h"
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

  motion_test::ScopedTestSeams seams;
  BVSEnvironment environment;
};

}  // namespace motionrig
