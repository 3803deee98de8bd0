// Statements compiled as the body of `long f(long a)` on an initialised machine and run there,
// with the diagnostics they gave.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine_codegen_fixture.h"
#include "sorvath/classes/l_prototype.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/objects/l_function_obj.h"
#include "sorvath/text/l_source_file.h"
#include "sorvath/vm/l_context.h"

namespace sorvath_test {

// Compile turns a text into a function object, and Run calls it on the fixture's machine.
// m_functions keeps the compiled functions alive until TearDown, while m_code refers to the latest
// text only, so Count looks at that one.
class StatementRunTest : public MachineCodegenTest {
 protected:
  struct Outcome {
    int64_t result = 0;
    std::u32string thrown;  // the uncaught exception's text, empty when none
    bool threw = false;
  };

  // The returned pointer is borrowed from m_functions and is valid until TearDown. Errors do not
  // stop the compilation; the caller reads them from Diagnostics().
  Sorvath::LFunctionObj *Compile(const char32_t *text) {
    using namespace Sorvath;
    m_compiler.m_spContext.reset();
    Diagnostics().clear();
    auto prototype = std::make_shared<LPrototype>();
    prototype->m_typeReturn = LType(LType::typeInt64);
    prototype->m_argList.SetArgTypeAt(0, LType(LType::typeInt64));
    prototype->m_argList.SetArgNameAt(0, U"a");
    m_code = std::make_shared<LCodeBuffer>();
    prototype->m_spCode = m_code;
    LSourceFile source(text);
    LCurrentCompiler current(&m_compiler);
    auto context = m_compiler.CreateFunctionContext(prototype, m_code, U"f", LCompiler::nestFunction);
    while (source.PassSpace()) {
      const uint64_t before = source.m_index;
      m_compiler.ParseStatement(source, nullptr);
      // A pending error silences later reports, so it is cleared to let each statement report its
      // own.
      m_compiler.m_nPendingError = 0;
      // A statement that consumed nothing would be parsed forever; skipping one character
      // guarantees progress.
      if (source.m_index == before) source.SkipIndex(1);
    }
    m_compiler.FinishFunctionContext(context);
    auto *function = new LFunctionObj(vm().m_pFunctionClass, prototype);
    m_functions.push_back(Sorvath::LObjPtr::Adopt(function));
    return function;
  }

  // Compiles without diagnostics of level 0 (errors) and runs with the argument.
  Outcome Run(const char32_t *text, int64_t a = 0) {
    using namespace Sorvath;
    LFunctionObj *function = Compile(text);
    for (const auto &d : Diagnostics()) {
      if (d.level == 0) ADD_FAILURE() << "diagnostic " << d;
    }
    LValue value;
    value.m_type = LType(LType::typeInt64);
    value.SetInt(a);
    auto ran = m_context->SyncCallFunction(function, &value, 1);
    Outcome out;
    // After a throw the result alone says nothing, so callers check threw as well.
    out.result = ran.m_valResult.AsInteger(0);
    if (ran.m_pException) {
      out.threw = true;
      LString shown;
      ran.m_pException->ToString(shown);
      out.thrown = shown.Text();
    }
    return out;
  }

  // Codes of every level, warnings included, in the order of reporting.
  std::vector<int> Codes() {
    std::vector<int> codes;
    for (const auto &d : Diagnostics()) codes.push_back(d.code);
    return codes;
  }
  int Count(int opcode) {
    int n = 0;
    for (const auto &w : m_code->m_code) n += w.opcode == opcode ? 1 : 0;
    return n;
  }

  void TearDown() override {
    // Functions and code go first, while the machine they were built on still exists.
    m_functions.clear();
    m_code.reset();
    MachineCodegenTest::TearDown();
  }

  std::shared_ptr<Sorvath::LCodeBuffer> m_code;
  std::vector<Sorvath::LObjPtr> m_functions;
};

}  // namespace sorvath_test
