/*
 * Checks how calls are compiled, using a small native function, join, that SetUp registers in the
 * global namespace. With m_bConstCall set and constant arguments a call is evaluated during
 * parsing; otherwise it becomes a sequence of words that runs later. The remaining tests cover
 * calls that do not fit, the scope operator, operator names and the `this` of methods evaluated at
 * compile time. Tests that want a pure constant expression drop m_spContext before they parse.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine_codegen_fixture.h"
#include "sorvath/classes/l_prototype.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/objects/l_function_obj.h"
#include "sorvath/objects/l_namespace.h"
#include "sorvath/objects/l_number_obj.h"
#include "sorvath/objects/l_string_obj.h"
#include "sorvath/text/l_string_parser.h"
#include "sorvath/types/l_expr_value.h"
#include "sorvath/types/l_local_var_array.h"
#include "sorvath/types/stack_model.h"
#include "sorvath/vm/l_argument_reader.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_opcode.h"

namespace {

using namespace Sorvath;
using sorvath_test::Diagnostic;
using sorvath_test::Line;

// join(a, b = 7) is a * 10 + b, a native of the global namespace.
class SorvathFunctionCalls : public sorvath_test::MachineCodegenTest {
 protected:
  void SetUp() override {
    MachineCodegenTest::SetUp();
    auto prototype = std::make_shared<LPrototype>();
    prototype->m_typeReturn = LType(LType::typeInt64);
    prototype->m_argList.SetArgTypeAt(0, LType(LType::typeInt64));
    prototype->m_argList.SetArgTypeAt(1, LType(LType::typeInt64));
    LValue seven;
    seven.m_type = LType(LType::typeInt64);
    seven.SetInt(7);
    // The defaults run parallel to the arguments. The empty first entry means that a has no
    // default, so join() is an error, while join(1) takes 7 for b.
    prototype->m_vecDefaults = {LValue(), seven};
    m_join = new LFunctionObj(vm().m_pFunctionClass, prototype);
    m_join->m_name = U"join";
    m_join->m_pfnNative = [](LContext &context) {
      LArgumentReader reader(context);
      const int64_t a = reader.NextInteger();
      const int64_t b = reader.NextInteger();
      // The path for a throwing native: it returns at once and sets no result.
      if (a < 0) {
        context.ThrowException(U"negative", U"ArithmeticException");
        return;
      }
      // join(4, 2) gives 4 * 10 + 2 = 42, so swapped arguments would show up as 24.
      context.SetResultInteger(a * 10 + b);
    };
    // The holder takes over the reference that came from `new`. m_join is only a bare pointer to
    // the same object, valid until TearDown clears the holder.
    m_holder.push_back(LObjPtr::Adopt(m_join));
    vm().GetGlobal()->AddFunctionAs(U"join", m_join);
  }
  void TearDown() override {
    // The function objects are let go before the base class takes down what its own SetUp made.
    m_holder.clear();
    MachineCodegenTest::TearDown();
  }
  std::shared_ptr<LExprValue> Parse(const char32_t *text) {
    m_source = LStringParser(text);
    LCurrentCompiler current(&m_compiler);
    return m_compiler.ParseExpression(m_source, nullptr, U";", 1);
  }
  LFunctionObj *m_join = nullptr;
  std::vector<LObjPtr> m_holder;
  LStringParser m_source;
};

TEST_F(SorvathFunctionCalls, ACallThatMayRunAtCompileTimeOnConstantsIsAConstant) {
  // This mark is what allows the compiler to run the native while parsing. The run-time tests
  // leave it unset.
  m_join->m_bConstCall = 1;
  m_compiler.m_spContext.reset();
  auto value = Parse(U"join(4, 2) + join(1)");
  ASSERT_TRUE(value->IsConstExpr());
  EXPECT_EQ(value->GetInt(), 42 + 17);
  EXPECT_TRUE(Diagnostics().empty());

  // What it throws is the expression's error.
  Reset();
  m_compiler.m_spContext.reset();
  Parse(U"join(-1, 0)");
  // The exception's class and message travel as the two texts of diagnostic 97.
  EXPECT_EQ(Diagnostics(), (std::vector<Diagnostic>{{97, 0, U"ArithmeticException", U"negative"}}));
}

TEST_F(SorvathFunctionCalls, ARunTimeCallPushesItsArgumentsAboveTheBaseAndTakesTheResult) {
  auto locals = m_compiler.OpenNest(LCompiler::nestFunction)->GetLocalVarArray();
  locals->AddVarName(U"a", *locals->AllocVar(LType(LType::typeInt64)));
  Code().clear();
  auto value = Parse(U"join(a)");
  // opCall carries the address of the function object as an integer, so the expected listing has
  // to be built from m_join at run time.
  const auto function = static_cast<int64_t>(reinterpret_cast<uintptr_t>(m_join));
  // The base is set before the first argument is pushed. The omitted b is filled in by the
  // compiler as an immediate 7, so the call sees two arguments. Both are freed before the result
  // is pushed, which leaves the result alone in the place where the arguments began.
  EXPECT_EQ(Words(), (std::vector<Line>{{opSetArgumentBase},
                                        {opLoadLocal, 0, 0, LType::typeInt64, 0, 0},
                                        {opPushImmediate, 0, 0, LType::typeInt64, 0, 7},
                                        {opCall, 0, 0, 0, 0, function},
                                        {opFreeStack, 0, 0, 0, 2},
                                        {opPushResult}}));
  EXPECT_EQ(value->m_type.m_type, LType::typeInt64);
  EXPECT_EQ(m_compiler.GetStackOffset(value.get()), 0);
  EXPECT_TRUE(Diagnostics().empty());
}

TEST_F(SorvathFunctionCalls, ACompiledCallRunsTheFunction) {
  m_compiler.m_spContext.reset();
  LString output;
  LObjPtr compiled = LObjPtr::Adopt(LCompiler::CompileExpressionAsFunc(vm(), U"join(4, 3) + 1", nullptr,
                                                                       &output, nullptr));
  ASSERT_NE(compiled.Get(), nullptr);
  // The call runs through m_context with no arguments: 4 * 10 + 3 + 1 = 44.
  auto result = m_context->SyncCallFunction(static_cast<LFunctionObj *>(compiled.Get()), nullptr, 0);
  EXPECT_EQ(result.m_pException.Get(), nullptr);
  EXPECT_EQ(result.m_valResult.AsInteger(0), 44);
}

TEST_F(SorvathFunctionCalls, CallsThatDoNotFitAreReported) {
  struct Row {
    const char32_t *text;
    Diagnostic first;
  };
  // Diagnostic 101 names the function and then the kinds of the arguments as they were passed: the
  // literals 1, 2 and 3 are listed as uint8 and not as the int64 of the parameters. "7(1)" fails
  // earlier with 52, because 7 cannot be called.
  const Row rows[] = {
      {U"join()", {101, 0, U"join"}},
      {U"join(1, 2, 3)", {101, 0, U"join", U"uint8,uint8,uint8"}},
      {U"join(\"x\")", {101, 0, U"join", U"String"}},
      {U"join(1", {60, 0}},
      {U"7(1)", {52, 0}},
  };
  for (const Row &row : rows) {
    Reset();
    Parse(row.text);
    const std::u32string text = row.text;
    ASSERT_FALSE(Diagnostics().empty()) << std::string(text.begin(), text.end());
    EXPECT_EQ(Diagnostics()[0], row.first) << std::string(text.begin(), text.end());
  }
}

}  // namespace

namespace {

TEST_F(SorvathFunctionCalls, TheScopeOperatorReachesNamesALocalHides) {
  m_join->m_bConstCall = 1;
  auto locals = m_compiler.OpenNest(LCompiler::nestFunction)->GetLocalVarArray();
  locals->AddVarName(U"join", *locals->AllocVar(LType(LType::typeInt64)));
  Code().clear();
  // The plain name finds the local first. It gives the variable itself and emits no load, which is
  // why Code() can still be empty at the end.
  auto local = Parse(U"join");
  EXPECT_TRUE(local->m_bLocalVar);
  // Both spellings skip the local and reach the function: 12 + 34 = 46, folded although a context
  // is present.
  auto global = Parse(U"::join(1, 2) + global::join(3, 4)");
  ASSERT_TRUE(global->IsConstExpr());
  EXPECT_EQ(global->GetInt(), 12 + 34);
  EXPECT_TRUE(Code().empty());
  EXPECT_TRUE(Diagnostics().empty());
}

TEST_F(SorvathFunctionCalls, ScopesAndOperatorNamesThatDoNotResolveAreReported) {
  struct Row {
    const char32_t *text;
    Diagnostic first;
  };
  // "::nothing" and "::7" share 51, with the offending word as text. "operator +" is a well-formed
  // name that resolves to nothing, so it gets 56 with the full name, while "operator [" stops at
  // the missing "]".
  const Row rows[] = {
      {U"7::join", {33, 0}},
      {U"::nothing", {51, 0, U"nothing"}},
      {U"::7", {51, 0, U"7"}},
      {U"operator foo", {48, 0, U"foo"}},
      {U"operator .", {50, 0, U"."}},
      {U"operator [", {66, 0, U"[", U"]"}},
      {U"operator +", {56, 0, U"", U"operator +"}},
  };
  for (const Row &row : rows) {
    Reset();
    Parse(row.text);
    const std::u32string text = row.text;
    ASSERT_FALSE(Diagnostics().empty()) << std::string(text.begin(), text.end());
    EXPECT_EQ(Diagnostics()[0], row.first) << std::string(text.begin(), text.end());
  }
}

}  // namespace

namespace {

TEST_F(SorvathFunctionCalls, ACompileTimeMethodTakesItsThisCastToItsClass) {
  // A method of `cls` that may run at compile time: 42, and whether it saw this as a `cls`.
  const auto method = [this](LClass *cls, bool constMethod) {
    auto prototype = std::make_shared<LPrototype>();
    prototype->m_typeReturn = LType(LType::typeInt64);
    prototype->m_pThisClass = cls;
    if (constMethod) prototype->m_accMod |= LType::modConst;
    auto *f = new LFunctionObj(vm().m_pFunctionClass, prototype);
    f->m_name = U"m";
    f->m_bConstCall = 1;
    // The native ignores its arguments, so getting 42 back shows that the call was let through and
    // ran.
    f->m_pfnNative = [](LContext &context) { context.SetResultInteger(42); };
    // Keeps the method alive after the lambda returns its bare pointer, until TearDown.
    m_holder.push_back(LObjPtr::Adopt(f));
    return f;
  };
  LObjPtr text = LObjPtr::Adopt(new LStringObj(vm().m_pStringClass, U"abc"));
  LObjPtr number = LObjPtr::Adopt(new LIntegerObj(vm().m_pIntegerClass, 7));
  struct Row {
    const char *name;
    LObject *self;
    bool constSelf;
    LClass *cls;
    bool constMethod;
    std::vector<int> codes;
  };
  // Two checks are told apart: the object must be of the method's class (125), and a const object
  // needs a const method (95). The first and last rows pass both.
  const Row rows[] = {
      {"a String on a String method", text.Get(), false, vm().m_pStringClass, false, {}},
      {"an Integer where an Array is this", number.Get(), false, vm().m_pArrayClass, false, {125}},
      {"a const String on a method that is not const", text.Get(), true, vm().m_pStringClass, false, {95}},
      {"a const String on a const method", text.Get(), true, vm().m_pStringClass, true, {}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Reset();
    m_compiler.m_spContext.reset();
    auto self = LExprValue::MakeObject(row.self);
    if (row.constSelf) self->m_type.m_accMod |= LType::modConst;
    // Calls the evaluation step directly, with no text parsed, so the type of `self` is exactly
    // what the row sets up.
    auto value = m_compiler.EvaluateConstCall(self, method(row.cls, row.constMethod), {});
    std::vector<int> codes;
    for (const auto &d : Diagnostics()) codes.push_back(d.code);
    EXPECT_EQ(codes, row.codes);
    if (row.codes.empty()) {
      ASSERT_TRUE(value->IsConstExpr());
      EXPECT_EQ(value->GetInt(), 42);
    } else if (row.codes[0] == 125) {
      EXPECT_EQ(Diagnostics()[0].text1, U"Array");
    }
  }
}

}  // namespace
