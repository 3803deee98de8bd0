// A legacy program that calls the system native "Trace" by name, run through the real
// handlers.
#include <gtest/gtest.h>

#include <SDL3/SDL_log.h>

#include "tests/lindrel/runtime/context/context_fixture.h"
#include "tests/lindrel/runtime/support/log_capture.h"

namespace {

using context_test::ContextTest;
using runtime_test::LegacyAssembler;
using BVSLegacy::kOpDiscard;

class TraceProgram : public ContextTest {};

TEST_F(TraceProgram, LogsTheTextAndALineFeedAsTwoEntries) {
  // 02 00 06 {2,'hi'}  08 00 01000000 {5,'Trace'}  01  09 01
  LegacyAssembler code;
  code.LoadString(u"hi").CallByName(0, 1, u"Trace").Op(kOpDiscard).Return(1);
  Bind(code);
  SDL_SetLogPriorities(SDL_LOG_PRIORITY_TRACE);
  LogCapture log;
  ASSERT_EQ(CallMain(), nullptr);
  ASSERT_EQ(log.lines.size(), 2u);
  EXPECT_EQ(log.lines[0], "LegacyLindrel: hi");
  EXPECT_EQ(log.lines[1], "LegacyLindrel: ");  // the line feed, dropped by the log output
  EXPECT_EQ(context.GetExecutionState(), BVSContext::kHalt);
}

}  // namespace
