// Texts compiled once and evaluated on demand, as scenario commands and scene conditions use
// them: conversions of the result, compile failures, statement blocks, this and exceptions.
#include <cmath>
#include <string>

#include "bindings/sorvath/hosting/l_instant_evaluator.h"
#include "hosting_machine.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/objects/l_task_obj.h"
#include "sorvath/text/l_source_file.h"

namespace sorvath_hosting_test {
namespace {

using Sorvath::LInstantEvaluator;
using Sorvath::LObjPtr;

class Evaluator : public HostingMachine {
 protected:
  void SetUp() override {
    HostingMachine::SetUp();
    task = LObjPtr::Adopt(new Sorvath::LTaskObj(vm().m_pTaskClass));
  }
  void TearDown() override {
    task = LObjPtr();
    HostingMachine::TearDown();
  }
  Sorvath::LTaskObj *Task() { return static_cast<Sorvath::LTaskObj *>(task.Get()); }
  void CompileSource(const char32_t *text) {
    Sorvath::LCompilerToReceiveOutput compiler(&vm(), nullptr, [](const Sorvath::LString &line) {
      ADD_FAILURE() << std::string(line.Text().begin(), line.Text().end());
    });
    Sorvath::LCurrentCompiler current(&compiler);
    Sorvath::LSourceFile source(text);
    compiler.CompileSource(source);
  }
  static std::string Utf8(const SSystem::SString &text) {
    return std::string(text.GetText(), text.GetText() + text.GetLength());
  }
  LObjPtr task;
};

TEST_F(Evaluator, ResultsConvertByTheirKind) {
  struct Row {
    const char32_t *text;
    int32_t code;
    bool truth;
    int64_t integer;
    double real;
  };
  const Row rows[] = {
      {U"2.9", -1, true, 2, 2.9},
      {U"-2.9", 0, true, -2, -2.9},
      {U"0.0", -1, false, 0, 0.0},
      {U"6 * 7", LInstantEvaluator::resultLong, true, 42, 42.0},
      {U"3 > 2", LInstantEvaluator::resultBoolean, true, 1, 1.0},
      {U"7 / 2.0", LInstantEvaluator::resultDouble, true, 3, 3.5},
      {U"5 / 2.0", LInstantEvaluator::resultLong, true, 2, 2.0},  // converted when compiled
      {U"null", -1, false, 0, 0.0},
      // A boxed integer is true by its value; another object by being there.
      {U"new Integer(0)", -1, false, 0, 0.0},
      {U"(Integer) 3", -1, true, 3, 3.0},
      {U"new Object()", -1, true, 0, 0.0},
  };
  for (const Row &row : rows) {
    const std::string name(row.text, row.text + std::char_traits<char32_t>::length(row.text));
    LInstantEvaluator evaluator(&vm());
    ASSERT_TRUE(evaluator.CompileExpression(row.text, nullptr, row.code, nullptr)) << name << Utf8(evaluator.message);
    EXPECT_EQ(evaluator.EvaluateBoolean(Task(), nullptr), row.truth) << name;
    EXPECT_EQ(evaluator.EvaluateInteger(Task(), nullptr), row.integer) << name;
    EXPECT_DOUBLE_EQ(evaluator.EvaluateReal(Task(), nullptr), row.real) << name;
    EXPECT_FALSE(evaluator.exception) << name;
  }
  LInstantEvaluator text(&vm());
  ASSERT_TRUE(text.CompileExpression(U"\"ab\"", nullptr, -1, nullptr));
  EXPECT_EQ(Utf8(text.EvaluateString(Task(), nullptr)), "ab");
  ASSERT_TRUE(text.CompileExpression(U"2.5", nullptr, -1, nullptr));
  EXPECT_EQ(Utf8(text.EvaluateString(Task(), nullptr)), "2.5");
  ASSERT_TRUE(text.CompileExpression(U"null", nullptr, -1, nullptr));
  EXPECT_EQ(Utf8(text.EvaluateString(Task(), nullptr)), "null");
}

// Texts whose value is computed, folded while compiling or not, give what a program gives.
TEST_F(Evaluator, ComputedStringsComparisonsAndMemberCallsGiveTheirText) {
  CompileSource(U"String g_name = \"ab\";\n");
  struct Row {
    const char32_t *text;
    const char *expected;
  } rows[] = {
      {U"\"ab\" + \"c\"", "abc"},
      {U"(\"ab\" + \"c\") == \"abc\"", "1"},  // a boolean reads as its number, as in a program
      {U"\"ab\" + 1", "ab1"},
      {U"1 + \"ab\"", "1ab"},
      {U"\"ab\".middle(1) + \"z\"", "bz"},
      {U"\"abc\".length()", "3"},
      {U"\"abc\".upper()", "ABC"},
      {U"g_name + \"c\"", "abc"},
      {U"g_name == \"ab\"", "1"},
      {U"g_name != \"ab\"", "0"},
      {U"-7 / 2", "-3"},
      {U"3 - 5.5", "-2.5"},
  };
  for (const Row &row : rows) {
    const std::u32string text = row.text;
    const std::string name(text.begin(), text.end());
    LInstantEvaluator evaluator(&vm());
    ASSERT_TRUE(evaluator.CompileExpression(row.text, nullptr, -1, nullptr)) << name << Utf8(evaluator.message);
    EXPECT_EQ(Utf8(evaluator.EvaluateString(Task(), nullptr)), row.expected) << name;
    EXPECT_FALSE(evaluator.exception) << name;
    // A block that returns the same value as a String gives the same text.
    LInstantEvaluator block(&vm());
    ASSERT_TRUE(block.CompileStatements((U"return " + text + U";").c_str(), nullptr,
                                        LInstantEvaluator::resultObject, vm().m_pStringClass))
        << name << Utf8(block.message);
    EXPECT_EQ(Utf8(block.EvaluateString(Task(), nullptr)), row.expected) << name;
  }
}

TEST_F(Evaluator, AFailedCompileReportsAndKeepsTheEarlierFunction) {
  LInstantEvaluator evaluator(&vm());
  EXPECT_FALSE(evaluator.CompileExpression(U"1 +* ", nullptr, -1, nullptr));
  EXPECT_FALSE(evaluator.message.IsEmpty());
  EXPECT_EQ(evaluator.EvaluateInteger(Task(), nullptr), 0);
  EXPECT_TRUE(evaluator.RunOnTask(Task(), nullptr));  // nothing to run

  ASSERT_TRUE(evaluator.CompileExpression(U"40 + 2", nullptr, -1, nullptr));
  EXPECT_FALSE(evaluator.CompileExpression(U"(", nullptr, -1, nullptr));
  EXPECT_EQ(evaluator.EvaluateInteger(Task(), nullptr), 42);

  LInstantEvaluator noMachine;
  EXPECT_FALSE(noMachine.CompileExpression(U"1", nullptr, -1, nullptr));
  EXPECT_EQ(noMachine.EvaluateInteger(Task(), nullptr), 0);
}

TEST_F(Evaluator, StatementBlocksRunWithOrWithoutAResult) {
  CompileSource(U"long g_count = 0;\n");
  LInstantEvaluator block(&vm());
  ASSERT_TRUE(block.CompileStatements(U"g_count = g_count + 1;", nullptr, -1, nullptr)) << Utf8(block.message);
  EXPECT_TRUE(block.RunOnTask(Task(), nullptr));
  EXPECT_TRUE(Task()->IsFinished());
  block.CallFunction(Task(), nullptr);

  LInstantEvaluator value(&vm());
  ASSERT_TRUE(value.CompileStatements(U"long x = g_count; return x * 10;", nullptr,
                                      LInstantEvaluator::resultLong, nullptr));
  EXPECT_EQ(value.EvaluateInteger(Task(), nullptr), 20);
}

// A block started on the task (a scenario's eval command) and its later slices pass the same
// gate as a call: a stopped machine starts none and continues none; opened again it does.
TEST_F(Evaluator, AStoppedMachineRunsNoBlockOnTheTask) {
  CompileSource(U"long g_count = 0;\n");
  LInstantEvaluator count(&vm());
  ASSERT_TRUE(count.CompileExpression(U"g_count", nullptr, LInstantEvaluator::resultLong, nullptr));
  LInstantEvaluator block(&vm());
  ASSERT_TRUE(block.CompileStatements(U"g_count = g_count + 1;", nullptr, -1, nullptr)) << Utf8(block.message);
  vm().RequestStop();
  EXPECT_TRUE(block.RunOnTask(Task(), nullptr));
  EXPECT_TRUE(LInstantEvaluator::ProceedOnTask(Task(), 1));
  vm().m_engineCalls.Open();
  EXPECT_EQ(count.EvaluateInteger(Task(), nullptr), 0);
  EXPECT_TRUE(block.RunOnTask(Task(), nullptr));
  EXPECT_EQ(count.EvaluateInteger(Task(), nullptr), 1);


  // A block that outlasts its first slice goes on in later ones, each through the gate: once
  // the machine stops, the next one ends the block instead of running it further.
  LInstantEvaluator spin(&vm());
  ASSERT_TRUE(spin.CompileStatements(U"g_count = 5; while (true) { }", nullptr, -1, nullptr)) << Utf8(spin.message);
  EXPECT_FALSE(spin.RunOnTask(Task(), nullptr));
  EXPECT_FALSE(LInstantEvaluator::ProceedOnTask(Task(), 1));
  vm().RequestStop();
  EXPECT_TRUE(LInstantEvaluator::ProceedOnTask(Task(), 1));
  EXPECT_TRUE(Task()->IsFinished());
  vm().m_engineCalls.Open();
  EXPECT_EQ(count.EvaluateInteger(Task(), nullptr), 5);
}

TEST_F(Evaluator, AThrowingTextKeepsItsExceptionAndGivesTheNeutralValue) {
  LInstantEvaluator evaluator(&vm());
  ASSERT_TRUE(evaluator.CompileStatements(U"throw \"boom\";", nullptr, LInstantEvaluator::resultLong, nullptr))
      << Utf8(evaluator.message);
  EXPECT_EQ(evaluator.EvaluateInteger(Task(), nullptr), 0);
  EXPECT_TRUE(evaluator.exception);
  // The next ending without one clears it.
  ASSERT_TRUE(evaluator.CompileExpression(U"1", nullptr, -1, nullptr));
  evaluator.CallFunction(Task(), nullptr);
  EXPECT_FALSE(evaluator.exception);
  EXPECT_EQ(Sorvath::LTaskObj::t_pCurrent, nullptr);  // given back after each call
}

TEST_F(Evaluator, AScopeClassGivesTheTextThisOnlyForItsOwnObjects) {
  CompileSource(U"class Counter { public long n = 5; }\nclass Other { }\n");
  Sorvath::LClass *counter = vm().GetClassPathAs(U"Counter");
  ASSERT_NE(counter, nullptr);
  LInstantEvaluator make(&vm());
  ASSERT_TRUE(make.CompileExpression(U"new Counter()", nullptr, LInstantEvaluator::resultObject, counter));
  Sorvath::LCallResult made = make.CallFunction(Task(), nullptr);
  ASSERT_TRUE(made.m_valResult.m_pObject);
  // The result is the caller's only hold on a new object, one more on a kept one.
  EXPECT_EQ(made.m_valResult.m_pObject->GetRefCount(), 1);
  CompileSource(U"Other g_other = new Other();\n");
  LInstantEvaluator read(&vm());
  ASSERT_TRUE(read.CompileExpression(U"g_other", nullptr, -1, nullptr));
  Sorvath::LCallResult kept = read.CallFunction(Task(), nullptr);
  EXPECT_EQ(kept.m_valResult.m_pObject->GetRefCount(), 2);
  LInstantEvaluator other(&vm());
  ASSERT_TRUE(other.CompileExpression(U"new Other()", nullptr, -1, nullptr));
  Sorvath::LCallResult foreign = other.CallFunction(Task(), nullptr);
  ASSERT_TRUE(foreign.m_valResult.m_pObject);

  LInstantEvaluator member(&vm());
  ASSERT_TRUE(member.CompileExpression(U"this != null ? n * 2 : -1", counter, LInstantEvaluator::resultLong, nullptr))
      << Utf8(member.message);
  EXPECT_EQ(member.EvaluateInteger(Task(), made.m_valResult.m_pObject.Get()), 10);
  EXPECT_EQ(member.EvaluateInteger(Task(), foreign.m_valResult.m_pObject.Get()), -1);

  // A block run on the task takes the object as it is, where a call converts it first.
  CompileSource(U"long g_seen = 0;\n");
  LInstantEvaluator block(&vm());
  ASSERT_TRUE(block.CompileStatements(U"g_seen = this != null ? 1 : 2;", counter, -1, nullptr)) << Utf8(block.message);
  LInstantEvaluator seen(&vm());
  ASSERT_TRUE(seen.CompileExpression(U"g_seen", nullptr, LInstantEvaluator::resultLong, nullptr));
  EXPECT_TRUE(block.RunOnTask(Task(), foreign.m_valResult.m_pObject.Get()));
  EXPECT_EQ(seen.EvaluateInteger(Task(), nullptr), 1);
  block.CallFunction(Task(), foreign.m_valResult.m_pObject.Get());
  EXPECT_EQ(seen.EvaluateInteger(Task(), nullptr), 2);
}

}  // namespace
}  // namespace sorvath_hosting_test
