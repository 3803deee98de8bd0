// A machine with a script source compiled in, and objects made by expressions on it.
#pragma once

#include <string>

#include "bindings/sorvath/hosting/l_instant_evaluator.h"
#include "hosting_machine.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/objects/l_task_obj.h"
#include "sorvath/text/l_source_file.h"

namespace sorvath_hosting_test {

class ScriptClassTest : public HostingMachine {
 protected:
  void SetUp() override {
    HostingMachine::SetUp();
    task = Sorvath::LObjPtr::Adopt(new Sorvath::LTaskObj(vm().m_pTaskClass));
  }
  void TearDown() override {
    task = Sorvath::LObjPtr();
    HostingMachine::TearDown();
  }
  // Compile errors fail the test; `quiet` keeps them for a case that expects some.
  void CompileSource(const char32_t *text) {
    Sorvath::LCompilerToReceiveOutput compiler(&vm(), nullptr, [](const Sorvath::LString &line) {
      std::string utf8;
      line.ToUtf8(utf8);
      ADD_FAILURE() << utf8;
    });
    Sorvath::LCurrentCompiler current(&compiler);
    Sorvath::LSourceFile source(text);
    compiler.CompileSource(source);
  }
  // The value of an expression (one reference held by the result).
  Sorvath::LValue Evaluate(const char32_t *expression) {
    Sorvath::LInstantEvaluator evaluator(&vm());
    if (!evaluator.CompileExpression(expression, nullptr, -1, nullptr)) {
      ADD_FAILURE() << "does not compile";
      return Sorvath::LValue();
    }
    return evaluator.CallFunction(Task(), nullptr).m_valResult;
  }
  Sorvath::LObjPtr NewObject(const char32_t *expression) { return Evaluate(expression).m_pObject; }
  Sorvath::LTaskObj *Task() { return static_cast<Sorvath::LTaskObj *>(task.Get()); }

  Sorvath::LObjPtr task;
};

}  // namespace sorvath_hosting_test
