// A stop asked for from another thread ends a running script in every kind of loop the machine
// runs fast: the steps it fuses and the calls it runs on its own frames must still hear it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "rxs2/classes/rxs_class_hooks.h"
#include "rxs2/compiler/rxs_script_compiler.h"
#include "rxs2/core/rxs_custom_object.h"
#include "rxs2/core/rxs_engine.h"
#include "rxs2/core/rxs_error.h"
#include "rxs2/core/rxs_script_block.h"
#include "rxs2/core/rxs_variant.h"

namespace {

using namespace RXS;

class ScriptStop : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallCompilerHooks();
    InstallClassHooks();
    engine_ = new tRXS;
    block_ = new tRXSScriptBlock(engine_);
  }
  void TearDown() override {
    block_->Release();
    tRXSCustomObject *g = engine_->TakeGlobal();
    g->ClearMembers();
    g->Release();
    engine_->DeleteScriptCache();
    engine_->Shutdown();
    engine_->Release();
  }

  // Runs f() with a stop asked for after a short while; true when the run ended by the stop.
  bool StoppedBy(const std::string &source) {
    block_->CompileAndRun(nullptr, tRXSString(source).c_str(), nullptr, false);
    tRXSVariant fn, out;
    engine_->GetGlobal()->PropGet(0, u"f", nullptr, &fn, engine_->GetGlobal());
    engine_->ClearScriptStop();
    std::thread stopper([this] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      engine_->RequestScriptStop();
    });
    bool stopped = false;
    try {
      fn.Object()->FuncCall(0, nullptr, nullptr, &out, 0, nullptr, engine_->GetGlobal());
    } catch (const eRXSSilent &) {
      stopped = true;
    }
    stopper.join();
    engine_->ClearScriptStop();
    return stopped;
  }

  tRXS *engine_ = nullptr;
  tRXSScriptBlock *block_ = nullptr;
};

TEST_F(ScriptStop, EndsEveryLoopShape) {
  const char *loops[] = {
      // for loops whose step, jump back and test run as one (a bound in a variable)
      "function f() { var s = 0, n = 0; for (var i = 0; i >= n; i++) s += i; return s; }",
      "function f() { var x = 1.0, n = -1; for (var i = 0; i != n; i++) x = x * 0.5 + 1.0; return x; }",
      // a loop with no test at all
      "function f() { var s = 0; while (true) s++; return s; }",
      // calls the loop runs on frames of its own, the loop inside the callee
      "function g(v) { while (true) v++; } function f() { return g(1); }",
      // and calls with no loop in the callee
      "function g(v) { return v + 1; } function f() { var s = 0; for (;;) s = g(s); return s; }",
      // an Array element read, changed and stored back
      "function f() { var a = [0], k = 0; for (var i = 0; i >= k; i++) a[k] = a[k] + 1; return a[0]; }",
  };
  for (const char *loop : loops) EXPECT_TRUE(StoppedBy(loop)) << loop;
}

}  // namespace
