// The GL rig's failures fail the running test, in every test binary that uses the rig.
#include <gtest/gtest.h>

#include <string>

#include "tools/gl_rig/gl_rig.h"

namespace {

void FailTheRunningTest(const std::string &text) { ADD_FAILURE() << text; }

bool TheRunningTestFailedFatally() { return ::testing::Test::HasFatalFailure(); }

[[maybe_unused]] const bool kRigFailuresInstalled = [] {
  gltest::SetRigFailures({&FailTheRunningTest, &TheRunningTestFailedFatally});
  return true;
}();

}  // namespace
