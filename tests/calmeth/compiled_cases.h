// Programs run twice, with the compiled forms and walked: the same result each way, and
// whether a call (or a loop's rounds) was handed to the compiled form.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "program_fixture.h"
#include "unshared_case.h"

namespace CalmethTest {

class CompiledCases : public ProgramTest {
 protected:
  void Prepare() override { machine_->GetMainContext()->SetLoopKernels(kernels_); }

  struct Case {
    const char *source;
    const char *expected;
    bool compiled;  // whether a call is handed to the compiled form
  };
  void RunCases(const Case *cases, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      used_ = true;
      kernels_ = true;
      EXPECT_EQ(Run(cases[i].source), cases[i].expected) << cases[i].source;
      EXPECT_EQ(machine_->GetMainContext()->GetCompiledCallCount() > 0, cases[i].compiled) << cases[i].source;
      kernels_ = false;
      EXPECT_EQ(Run(cases[i].source), cases[i].expected) << "walked: " << cases[i].source;
      EXPECT_EQ(machine_->GetMainContext()->GetCompiledCallCount(), 0u) << cases[i].source;
    }
  }

  struct RoundCase {
    const char *source;
    const char *expected;
    bool compiled;  // whether a loop runs its rounds compiled
  };
  // Each program also as a game runs a file: its classes and variables in the run's own
  // namespace, found there by the loop as by the walker.
  void RunRoundCases(const RoundCase *cases, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      used_ = true;
      for (const bool own : {false, true}) {
        ownNamespace_ = own;
        kernels_ = true;
        EXPECT_EQ(Run(cases[i].source), cases[i].expected) << cases[i].source;
        EXPECT_EQ(machine_->GetMainContext()->GetCompiledRoundLoopCount() > 0, cases[i].compiled)
            << (own ? "own namespace: " : "") << cases[i].source;
      }
      ownNamespace_ = false;
      kernels_ = false;
      EXPECT_EQ(Run(cases[i].source), cases[i].expected) << "walked: " << cases[i].source;
      EXPECT_EQ(machine_->GetMainContext()->GetCompiledRoundLoopCount(), 0u) << cases[i].source;
    }
  }

  // The program run once more with the compiled forms, and how many calls they took.
  void ExpectCompiledCalls(const std::string &source, const char *expected, uint64_t calls) {
    kernels_ = true;
    ASSERT_EQ(Run(source), expected);
    EXPECT_EQ(machine_->GetMainContext()->GetCompiledCallCount(), calls) << source;
  }

  // The program once more with the compiled forms: at least so many rounds kept compiled (not
  // given back to the walker).
  void ExpectCompiledRounds(const std::string &source, const char *expected, uint64_t atLeast) {
    kernels_ = true;
    ASSERT_EQ(Run(source), expected);
    EXPECT_GE(machine_->GetMainContext()->GetCompiledRoundCount(), atLeast) << source;
  }

  // The program once more with the compiled forms: at least so many calls handed to compiled
  // bodies (a body refused as it is compiled is never handed one).
  void ExpectHandedCalls(const std::string &source, const char *expected, uint64_t atLeast) {
    kernels_ = true;
    ASSERT_EQ(Run(source), expected);
    EXPECT_GE(machine_->GetMainContext()->GetCompiledCallCount(), atLeast) << source;
  }

  bool kernels_ = true;
};

}  // namespace CalmethTest
