// A stop of the kernel reaches a script statement or expression that never ends, in either
// language, by the clock: the step that runs it returns within the stop margin of the stop.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "scenario_host_fixture.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/text/l_source_file.h"
#include "sorvath/vm/l_context.h"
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
  // Spin.loop(): a value that never comes, for the Sorvath expressions (which hold no loop).
  void CompileSpin() {
    Sorvath::LCompilerToReceiveOutput compiler(&vm(), nullptr, [](const Sorvath::LString &line) {
      std::string utf8;
      line.ToUtf8(utf8);
      ADD_FAILURE() << utf8;
    });
    Sorvath::LCurrentCompiler current(&compiler);
    Sorvath::LSourceFile source(U"class Spin { public static long loop() { while (true) { } return 1; } }\n");
    source.m_strFileName = Sorvath::LString(U"spin.sv");
    compiler.CompileSource(source);
  }
};

SellundraGL::NGLKernelHost *g_clearing = nullptr;
void ClearTheKernel(Sorvath::LContext &context) {
  if (g_clearing != nullptr) g_clearing->GetKernel().Clear();
  context.SetResultInteger(0);
}

// A game's native that clears the kernel from inside an expression the kernel evaluates on its
// own task: the task is held for the call, though the clear lets the kernel's hold go (the
// kernel is its only holder here, as a host that hands its task over leaves it).
TEST_F(EvaluationStop, AnExpressionWhoseNativeClearsTheKernelEndsOnTheTaskItRanOn) {
  vm().AddNativeFunc(U"Wipe.clear", &ClearTheKernel);
  Sorvath::LCompilerToReceiveOutput compiler(&vm(), nullptr, [](const Sorvath::LString &line) {
    std::string utf8;
    line.ToUtf8(utf8);
    ADD_FAILURE() << utf8;
  });
  {
    Sorvath::LCurrentCompiler current(&compiler);
    Sorvath::LSourceFile source(U"class Wipe { public static native long clear(); }\n");
    source.m_strFileName = Sorvath::LString(U"wipe.sv");
    compiler.CompileSource(source);
  }
  for (const char *code : {"<wait time='Wipe.clear()'/>", "<trace text='a%(Wipe.clear())b'/>"}) {
    SCOPED_TRACE(code);
    host.reset();
    host = MakeHost();
    UseSorvath();
    Sorvath::LObjPtr task = sv.sorvathObject;
    sv.sorvathObject = Sorvath::LObjPtr();  // the kernel's hold is the only other one
    host->GetKernel().GetScriptContext().sorvathObject = std::move(task);
    g_clearing = host.get();
    Start(std::string(code) + "<trace text='late'/>");
    while (host->Step(16)) clock.AdvanceMs(16);
    g_clearing = nullptr;
    EXPECT_EQ(host->GetKernel().GetThreadCount(), 0u);
    EXPECT_EQ(trace.text.find(u"late"), std::u16string::npos);
    sv.sorvathObject = Sorvath::LObjPtr::Adopt(new Sorvath::LTaskObj(vm().m_pTaskClass));
  }
}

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
      {"sorvath value", true, "<wait time='Spin.loop()'/>"},
      {"sorvath text", true, "<trace text='%(Spin.loop())'/>"},
      {"sorvath condition", true, "<if cond='Spin.loop() != 0'/>"},
  };
  CompileSpin();
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    host.reset();
    host = MakeHost();
    if (row.sorvath) UseSorvath();
    Start(row.code + "<trace text='late'/>");
    {
      RuxalTest::DeadlineStop deadline(kTimeoutMs, [this] { host->Stop(); });
      // Should the kernel's stop not reach the loop, the machines' own end it, so that the check
      // fails here instead of on the test's time-out.
      std::atomic<bool> backstop{false};
      RuxalTest::DeadlineStop machines(kTimeoutMs + RuxalTest::kStarvedStopMarginMs, [this, &backstop] {
        backstop.store(true);
        vm().RequestStop();
        calmeth.RequestStop();
      });
      while (host->Step(16)) clock.AdvanceMs(16);
      const int64_t took = deadline.Finish();
      machines.Finish();
      EXPECT_FALSE(backstop.load());
      EXPECT_GE(took, kTimeoutMs);
      EXPECT_LT(took, kTimeoutMs + RuxalTest::kStarvedStopMarginMs);
    }
    EXPECT_TRUE(host->AllHalted());
    EXPECT_EQ(trace.text.find(u"late"), std::u16string::npos);
    // The stopped context takes evaluations again once a new host's run begins.
    calmeth.GetMainContext()->SetCompletionCode(0);
    vm().m_engineCalls.Open();
  }
}

}  // namespace
