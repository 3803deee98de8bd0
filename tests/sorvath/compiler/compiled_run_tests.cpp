/*
 * Short expression texts become the bodies of functions that are really run, and the integers they
 * return are compared with results worked out by hand. Compile parses the text, writes the words
 * that return its value and hands back a function; Call or SyncCallFunction then runs that
 * function on the fixture's context. The fixture keeps the compiled functions alive until
 * TearDown, so tests can use the plain pointers they get.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine_codegen_fixture.h"
#include "sorvath/classes/l_prototype.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/objects/l_exception_obj.h"
#include "sorvath/objects/l_function_obj.h"
#include "sorvath/objects/l_string_obj.h"
#include "sorvath/text/l_string_parser.h"
#include "sorvath/types/l_expr_value.h"
#include "sorvath/types/stack_model.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_opcode.h"

namespace {

using namespace Sorvath;

// Expressions compiled as the bodies of functions of long arguments a, b, c, then run.
class SorvathCompiledRun : public sorvath_test::MachineCodegenTest {
 protected:
  // One type serves for each argument, while the return type is fixed to a 64-bit integer. At most
  // three arguments can be asked for, because the names table has three entries. The returned
  // pointer is borrowed: m_functions holds the reference.
  LFunctionObj *Compile(const char32_t *text, size_t arguments, LType type = LType(LType::typeInt64)) {
    m_compiler.m_spContext.reset();
    auto prototype = std::make_shared<LPrototype>();
    prototype->m_typeReturn = LType(LType::typeInt64);
    const char32_t *names[] = {U"a", U"b", U"c"};
    for (size_t i = 0; i < arguments; ++i) {
      prototype->m_argList.SetArgTypeAt(i, type);
      prototype->m_argList.SetArgNameAt(i, names[i]);
    }
    auto code = std::make_shared<LCodeBuffer>();
    prototype->m_spCode = code;
    auto context = m_compiler.CreateFunctionContext(prototype, code, U"f", LCompiler::nestFunction);
    LStringParser source(text);
    LCurrentCompiler current(&m_compiler);
    // The value leaves through the result register, as a return statement leaves it.
    auto value = m_compiler.CastExprTo(m_compiler.ParseExpression(source, nullptr, U";", 1),
                                       LType(LType::typeInt64), false);
    // The order matters from here to the return word. The stack offset is read while the value is
    // still held, then dropping the handle gives up its entry, and only after that can the free
    // entries at the top be counted. The same count is taken off the context's stack model and
    // written into the word, so model and running code agree.
    value = m_compiler.EvaluateToStack(std::move(value));
    const int64_t depth = m_compiler.GetStackOffset(value.get());
    value.reset();
    const uint64_t freed = m_compiler.CountFreeAtTop();
    PopEntries(context->m_vecStack, freed);
    m_compiler.AddCode(opLoadResult, static_cast<int>(depth), 0, LType::typeInt64,
                       static_cast<int32_t>(freed));
    // No return statement was parsed, so the nest is marked by hand as already left before the
    // context is finished.
    context->m_spNest->m_bFlowEnded = true;
    m_compiler.FinishFunctionContext(context);
    // The streamed part is evaluated only when the expectation fails, which is when the list has a
    // front element to read.
    EXPECT_TRUE(Diagnostics().empty()) << Diagnostics().front().code;
    auto *function = new LFunctionObj(vm().m_pFunctionClass, prototype);
    // The handle takes over the reference that came with new, so it is not counted twice.
    m_functions.push_back(LObjPtr::Adopt(function));
    return function;
  }
  LContext::CallResult Call(LFunctionObj *function, std::vector<int64_t> arguments) {
    std::vector<LValue> values;
    for (int64_t v : arguments) {
      LValue value;
      value.m_type = LType(LType::typeInt64);
      value.SetInt(v);
      values.push_back(value);
    }
    return m_context->SyncCallFunction(function, values.data(), values.size());
  }
  // The functions were built on a class of the fixture's machine, so they are let go before the
  // base fixture is torn down.
  void TearDown() override {
    m_functions.clear();
    MachineCodegenTest::TearDown();
  }
  std::vector<LObjPtr> m_functions;
};

TEST_F(SorvathCompiledRun, CompiledExpressionsComputeWhatTheyFold) {
  struct Row {
    const char32_t *text;
    std::vector<int64_t> arguments;
    int64_t result;
  };
  // Some rows depend on order of evaluation. With a = 4, a++ + a is 4 + 5 = 9; with a = 2 and b =
  // 5, the comma row first makes a 7 and then yields 70. The last row is 5 * 3 = 15, and 15 % 7 =
  // 1. The logical rows expect exactly 0 or 1, so 2 && 3 gives 1 and not 3.
  const Row rows[] = {
      {U"a + b * 2", {5, 7}, 19},
      {U"a - b - 1", {10, 3}, 6},
      {U"a > b ? a : b", {3, 9}, 9},
      {U"a > b ? a : b", {12, 9}, 12},
      {U"a && b", {2, 0}, 0},
      {U"a && b", {2, 3}, 1},
      {U"a || b", {0, 0}, 0},
      {U"a || b", {0, 4}, 1},
      {U"a++ + a", {4}, 9},
      {U"-a * ~b", {3, 0}, 3},
      {U"a += b, a * 10", {2, 5}, 70},
      {U"(a + 1) * (b - 1) % c", {4, 4, 7}, 1},
  };
  for (const Row &row : rows) {
    Reset();
    const std::u32string text = row.text;
    const std::string name(text.begin(), text.end());
    // Rows with fewer than three arguments are compiled with two parameters, and the values are
    // padded with zeros to match: {4} is called as {4, 0}.
    LFunctionObj *function = Compile(row.text, row.arguments.size() == 3 ? 3 : 2);
    std::vector<int64_t> arguments = row.arguments;
    while (arguments.size() < (row.arguments.size() == 3 ? 3u : 2u)) arguments.push_back(0);
    auto result = Call(function, arguments);
    EXPECT_EQ(result.m_pException.Get(), nullptr) << name;
    EXPECT_EQ(result.m_valResult.AsInteger(-999), row.result) << name;
  }
}

TEST_F(SorvathCompiledRun, ARunTimeDivisionByZeroThrows) {
  // The divisor is an argument, so the zero is known only when the function runs. Compile itself
  // expects no diagnostics, which shows that the error comes from the run.
  auto result = Call(Compile(U"7 / a", 2), {0, 0});
  ASSERT_NE(result.m_pException.Get(), nullptr);
  auto *exception = dynamic_cast<LExceptionObj *>(result.m_pException.Get());
  ASSERT_NE(exception, nullptr);
  EXPECT_EQ(std::u32string(exception->m_message.c_str()), U"ゼロで除算しています");
}

TEST_F(SorvathCompiledRun, AMethodCallRunsOnItsObject) {
  // Both parameters are Strings here, so the calls have objects to work on: 5 * 10 + 3 = 53.
  LFunctionObj *function = Compile(U"a.length() * 10 + b.length()", 2, LType(LType::typeObject, 0, vm().m_pStringClass));
  LObjPtr hello = LObjPtr::Adopt(new LStringObj(vm().m_pStringClass, U"hello"));
  LObjPtr abc = LObjPtr::Adopt(new LStringObj(vm().m_pStringClass, U"abc"));
  std::vector<LValue> values(2);
  values[0] = LValue(LType(LType::typeObject, 0, vm().m_pStringClass), hello.Get());
  values[1] = LValue(LType(LType::typeObject, 0, vm().m_pStringClass), abc.Get());
  auto result = m_context->SyncCallFunction(function, values.data(), values.size());
  EXPECT_EQ(result.m_pException.Get(), nullptr);
  EXPECT_EQ(result.m_valResult.AsInteger(-1), 53);
  // The arguments' references are given back.
  values.clear();
  // Once the vector is cleared, only the handle's own reference may remain. A higher count would
  // mean that the call kept one.
  EXPECT_EQ(hello->GetRefCount(), 1);
}

}  // namespace
