// A stop of the kernel reaches a script statement or expression that never ends, in either
// language, by the clock: the step that runs it returns within the stop margin of the stop.
#include <gtest/gtest.h>

#include <string>

#include "scenario_host_fixture.h"
#include "tests/support/stop_margin.h"

namespace {

using SellundraGL::NGLScriptValue;

class EvaluationStop : public scenario_test::ScenarioHost {
 protected:
  void UseSorvath() {
    SellundraGL::NGLKernel &kernel = host->GetKernel();
    kernel.GetScriptContext().language = 1;
    kernel.GetScriptContext().sorvathObject = sv.sorvathObject;
    kernel.GetDefaultValue() = NGLScriptValue::NewMap(sv);
  }
};

TEST_F(EvaluationStop, AStopEndsAnEvaluationThatLoopsForEver) {
  constexpr int64_t kTimeoutMs = 150;
  struct Row {
    const char *name;
    bool sorvath;
    std::string code;
  } rows[] = {
      {"calmeth statement", false, "<eval src='while (true) {}'/>"},
      {"calmeth value", false, "<wait time='(function () { while (true) {} return 1; })()'/>"},
      {"calmeth text", false, "<trace text='%((function () { while (true) {} })())'/>"},
      {"calmeth condition", false, "<if cond='(function () { while (true) {} return true; })()'/>"},
      {"sorvath statement", true, "<eval src='while (true) {}'/>"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    host.reset();
    host = MakeHost();
    if (row.sorvath) UseSorvath();
    Start(row.code + "<trace text='late'/>");
    {
      RuxalTest::DeadlineStop deadline(kTimeoutMs, [this] { host->Stop(); });
      while (host->Step(16)) clock.AdvanceMs(16);
      const int64_t took = deadline.Finish();
      EXPECT_GE(took, kTimeoutMs);
      EXPECT_LT(took, kTimeoutMs + RuxalTest::kStarvedStopMarginMs);
    }
    EXPECT_TRUE(host->AllHalted());
    EXPECT_EQ(trace.text.find(u"late"), std::u16string::npos);
    // The stopped context takes evaluations again once a new host's run begins.
    calmeth.GetMainContext()->SetCompletionCode(0);
  }
}

}  // namespace
