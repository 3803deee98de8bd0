// The compiler tests' world: an engine with a console that keeps its lines, and a block that
// runs a test's steps as its compile step, so the block has its text, name and line table.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "rxs2/compiler/rxs_inter_code_context.h"
#include "rxs2/core/rxs_engine.h"
#include "rxs2/core/rxs_error.h"
#include "rxs2/core/rxs_hooks.h"
#include "rxs2/core/rxs_script_block.h"
#include "rxs_test_support.h"

namespace rxs2test {

class LineConsole : public RXS::iRXSConsole {
 public:
  void PrintLine(const char16_t *text) override { Lines.push_back(U8(std::u16string(text))); }
  std::vector<std::string> Lines;
};

// Thrown by a test's compile step once the code is compiled cleanly: the block then runs
// nothing, so a listing test never executes what it lists.
struct StopBeforeRun {};

class CompilerWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    RXS::tRXSHooks hooks;
    hooks.Compile = [](RXS::tRXSScriptBlock *block, const char16_t *text, bool isExpression, bool resultWanted) {
      if (Steps()) Steps()(block, text, isExpression, resultWanted);
    };
    hooks.MakeContext = RXS::MakeInterCodeContext;
    RXS::InstallHooks(hooks);
    Engine = new RXS::tRXS;
    Engine->SetConsole(&Console);
  }
  void TearDown() override {
    RXS::tRXSCustomObject *g = Engine->TakeGlobal();
    g->ClearMembers();
    g->Release();
    Engine->DeleteScriptCache();
    Engine->Release();
    Steps() = nullptr;
    RXS::InstallHooks(RXS::tRXSHooks{});
  }

  using StepFunction = std::function<void(RXS::tRXSScriptBlock *, const char16_t *, bool, bool)>;
  static StepFunction &Steps() {
    static StepFunction steps;
    return steps;
  }

  // Runs `steps` as the compile step of a new block named `name` over `text`; the message of
  // the error the block raises afterwards, or "".
  std::string CompileWith(const char16_t *name, const char16_t *text,
                          const std::function<void(RXS::tRXSScriptBlock *)> &steps) {
    Steps() = [&](RXS::tRXSScriptBlock *block, const char16_t *, bool, bool) { steps(block); };
    auto *block = new RXS::tRXSScriptBlock(Engine);
    block->SetName(name);
    std::string error;
    try {
      block->CompileAndRun(nullptr, text, nullptr, false);
    } catch (const RXS::eRXSError &e) {
      error = e.what();
    } catch (const StopBeforeRun &) {
    }
    block->Release();
    Steps() = nullptr;
    return error;
  }

  RXS::tRXS *Engine = nullptr;
  LineConsole Console;
};

}  // namespace rxs2test
