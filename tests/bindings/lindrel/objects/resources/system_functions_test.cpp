// The system functions' table, the sliced wait and the save-preview size.
#include <gtest/gtest.h>

#include <vector>

#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "bindings/lindrel/objects/resources/system_functions.h"
#include "tests/lindrel/runtime/support/context_double.h"

namespace {

// Swaps the system wait for a recorder, so WaitTime can be tested without real waiting, and checks
// the function lookup and the preview size as plain calls. The recorder's state is static because
// the hook is a bare function pointer; its constructor clears what an earlier test left, so it has
// to exist before the wait is called.
struct WaitRecorder {
  static inline std::vector<int32_t> slices;
  static inline int32_t stopAfter = -1;  // the slice (0-based) whose wait reports a stop
  static int32_t Wait(BVSContext *, int32_t ms) {
    slices.push_back(ms);
    // The slice is already pushed, so size minus one is its own index; with stopAfter at -1 no
    // slice matches and each wait returns 4.
    return static_cast<int32_t>(slices.size()) - 1 == stopAfter ? 2 : 4;
  }
  WaitRecorder() {
    slices.clear();
    stopAfter = -1;
    BVSScriptObjects::SetSystemWaitSliceForTesting(&Wait);
  }
  // Runs even when an ASSERT leaves the test early, so the hook does not stay in place for later
  // tests.
  ~WaitRecorder() { BVSScriptObjects::SetSystemWaitSliceForTesting(nullptr); }
};

TEST(SystemFunctions, WaitTimeWaitsInSlicesOfAHundredAndEndsOnAStop) {
  ContextDouble runtime;
  BVSContext context;
  WaitRecorder recorder;
  const BVSScriptObjects::SystemFunction wait = BVSScriptObjects::BVSFindPortPluginFunction(L"WaitTime");
  ASSERT_NE(wait, nullptr);
  BVSArray arguments;
  arguments.Elements().Add(new BVSInteger(250));
  EXPECT_EQ(wait(&context, &arguments), nullptr);
  EXPECT_EQ(WaitRecorder::slices, (std::vector<int32_t>{100, 100, 50}));
  // The stop index is counted from the size of this list: with the three old slices kept, the next
  // one would be index 3 and stopAfter 1 would not match.
  WaitRecorder::slices.clear();
  WaitRecorder::stopAfter = 1;
  EXPECT_EQ(wait(&context, &arguments), BVSContext::ResultCode(2));
  EXPECT_EQ(WaitRecorder::slices, (std::vector<int32_t>{100, 100}));
}

TEST(SystemFunctions, TheTableHoldsTheGamesSpellingsOnly) {
  for (const wchar_t *name : {L"SetCopperationLevel", L"GetPuroductName", L"RenameSaveFile", L"UpdateWindow"}) {
    EXPECT_NE(BVSScriptObjects::BVSFindPortPluginFunction(name), nullptr);
  }
  for (const wchar_t *name : {L"SetCooperationLevel", L"waittime", L"", static_cast<const wchar_t *>(nullptr)}) {
    EXPECT_EQ(BVSScriptObjects::BVSFindPortPluginFunction(name), nullptr);
  }
}

TEST(SystemFunctions, ThePreviewKeepsTheScreensShapeWithTheLongerSideGiven) {
  const struct {
    int32_t w, h, side, pw, ph;
    bool ok;
  } rows[] = {{640, 480, 94, 94, 70, true}, {480, 640, 94, 70, 94, true}, {800, 800, 94, 94, 94, true},
              {0, 480, 94, 0, 0, false},    {640, 480, 0, 0, 0, false}};
  for (const auto &row : rows) {
    int32_t pw = 0, ph = 0;
    // The shorter side is cut down, not rounded: 480 * 94 / 640 is 70.5 and gives 70.
    EXPECT_EQ(BVSScriptObjects::SavePreviewSize(row.w, row.h, row.side, &pw, &ph), row.ok) << row.w << "x" << row.h;
    if (row.ok) {
      EXPECT_EQ(pw, row.pw);
      EXPECT_EQ(ph, row.ph);
    }
  }
}

}  // namespace
