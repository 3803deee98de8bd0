// Calls from native code into scripts: arguments and defaults, captures, nesting, failures and
// the finaliser that runs on the releasing thread's context.
#include <gtest/gtest.h>

#include "sorvath/classes/builtin_operators.h"
#include "word_assembler.h"

namespace {

using namespace sorvath_test;
using namespace Sorvath;

class NativeSideCalls : public ScriptFixture {};

// Replaces the two top values with their sum: entry 0 of the long operators adds, and entry 2,
// used below for this * 1000, multiplies.
Word Add() { return W(opBinaryOperator, 2, Ptr(s_LongBinaryOperators[0].m_pfnFunc), 1, 0); }

TEST_F(NativeSideCalls, MissingArgumentsTakeTheirDefaultsAndExtraOnesArePushed) {
  // f(a, b = 10) = a + b
  LFunctionObj *f = Function({Enter(), W(opLoadLocal, 0, Arg(0, 2), 0, 0, 7),
                              W(opLoadLocal, 0, Arg(1, 2), 0, 0, 7), Add(), ResultLong(),
                              Leave(), Ret()},
                             2, {LValue(), Long(10)});
  // The defaults line up with the declared arguments, so a has an empty value there, and b's 10
  // counts only when b is not passed: 1 + 10 here, 1 + 2 in the next call.
  EXPECT_EQ(Call(f, {Long(1)}).m_valResult.GetInt(), 11);
  EXPECT_EQ(Call(f, {Long(1), Long(2)}).m_valResult.GetInt(), 3);
  // A third value lands above the declared two: the frame moves, a reads 2 and b reads 3.
  EXPECT_EQ(Call(f, {Long(1), Long(2), Long(3)}).m_valResult.GetInt(), 5);
  // Zero also after the call with three values, so the extra one is taken off too.
  EXPECT_EQ(m_context->m_spStack->m_nTop, 0u);
}

TEST_F(NativeSideCalls, AMethodCalledWithoutArgumentsGetsNoThis) {
  // m(x = 4) = this * 1000 + x: this reads 0, the default follows it.
  LFunctionObj *m = Function({Enter(), W(opLoadLocal, 0, Arg(0, 2), 0, 0, 7), Imm(1000),
                              W(opBinaryOperator, 2, Ptr(s_LongBinaryOperators[2].m_pfnFunc), 1, 0),
                              W(opLoadLocal, 0, Arg(1, 2), 0, 0, 7), Add(), ResultLong(),
                              Leave(), Ret()},
                             1, {Long(4)}, vm().m_pObjectClass);
  EXPECT_EQ(Call(m).m_valResult.GetInt(), 4);
  // The first value passed to a method is this, not x: 3 * 1000 + 4. The declared count of 1 and
  // the defaults leave this out, though it takes argument slot 0.
  EXPECT_EQ(Call(m, {Long(3)}).m_valResult.GetInt(), 3004);
}

TEST_F(NativeSideCalls, AClosureSeesItsCapturesOnceFromCodeOrFromNativeCode) {
  // g(a) = a + its one capture; Return pops the capture.
  LFunctionObj *g = Function({Enter(), W(opLoadLocal, 0, Arg(0, 1, 1), 0, 0, 7),
                              W(opLoadLocal, 0, -5, 0, 0, 7), Add(), ResultLong(), Leave(),
                              Ret(1)},
                             1);
  g->m_vecCaptures.push_back(Long(100));
  EXPECT_EQ(Call(g, {Long(5)}).m_valResult.GetInt(), 105);
  // main pushes only the 7: the call adds the capture, Ret(1) in g takes it off, and opFreeStack
  // drops the 7. A capture added twice or left behind would show in the sum or in the stack top.
  LFunctionObj *main = Function({Enter(), W(opSetArgumentBase, 0), Imm(7), W(opCall, 0, Ptr(g)),
                                 W(opFreeStack, 1), W(opPushResult), ResultLong(), Leave(),
                                 Ret()});
  auto result = Call(main);
  EXPECT_FALSE(result.m_pException);
  EXPECT_EQ(result.m_valResult.GetInt(), 107);
  EXPECT_EQ(m_context->m_spStack->m_nTop, 0u);
}

TEST_F(NativeSideCalls, FunctionsWithoutImplementationFailWithTheirName) {
  auto null = Call(nullptr);
  EXPECT_EQ(ClassOf(null.m_pException), U"NullPointerException");
  EXPECT_EQ(MessageOf(null.m_pException), U"null ポインタを参照しています");
  auto *empty = new LFunctionObj(vm().m_pFunctionClass, std::make_shared<LPrototype>());
  empty->m_name = U"missing";
  m_functions.push_back(LObjPtr::Adopt(empty));
  auto direct = Call(empty);
  EXPECT_EQ(MessageOf(direct.m_pException), U"関数の実装が存在しません");
  // Entered from running code the message names the function.
  auto fromCode = Call(Function({Enter(), W(opCall, 0, Ptr(empty))}));
  const std::u32string message = MessageOf(fromCode.m_pException);
  EXPECT_NE(message.find(U"missing: 関数の実装が存在しません"), std::u32string::npos);
}

void Answer(LContext &context) { context.SetResultInteger(42); }

TEST_F(NativeSideCalls, ANativeEndsInTheFirstSlice) {
  auto result = Call(Native(&Answer));
  EXPECT_EQ(result.m_valResult.GetInt(), 42);
  EXPECT_EQ(m_context->m_nState, 0);
}

// A native is a plain function pointer and can't capture, so the test passes the function and the
// place for its result through these. The result is a local of the test, so its pointer is good
// only while that test runs.
LFunctionObj *g_nested = nullptr;
LContext::CallResult *g_nestedResult = nullptr;
void CallNested(LContext &context) {
  *g_nestedResult = context.SyncCallFunction(g_nested, nullptr, 0);
}

TEST_F(NativeSideCalls, ANestedCallLeavesTheRunningFunctionAsItWas) {
  LContext::CallResult nested;
  g_nestedResult = &nested;
  // Its 1, 2 and 3 are still on the stack when it ends, so leaving the frame has to drop them.
  g_nested = Function({Enter(2), Imm(1), Imm(2), Imm(3), Imm(-5), ResultLong(), Leave(), Ret()});
  LFunctionObj *call = Native(&CallNested);
  // main keeps 40 and 2 on its stack and 9 in the value register across the native.
  auto result = Call(Function({
      Enter(), Imm(40), Imm(2), Imm(9), ResultLong(), W(opCall, 0, Ptr(call)),
      W(opPushResult), Add(), Add(), ResultLong(), Leave(), Ret(),
  }));
  EXPECT_EQ(nested.m_valResult.GetInt(), -5);
  EXPECT_FALSE(result.m_pException);
  // 9 + 2 + 40. Had the nested -5 stayed in the value register, the sum would be 37.
  EXPECT_EQ(result.m_valResult.GetInt(), 51);
}

LFunctionObj *g_recursive = nullptr;
int g_depth = 0;
void Recurse(LContext &context) {
  ++g_depth;
  // A refused call comes back as an exception in the result; raising it again at each level
  // carries it out to the first caller.
  auto result = context.SyncCallFunction(g_recursive, nullptr, 0);
  if (result.m_pException) context.RaiseException(result.m_pException);
}

TEST_F(NativeSideCalls, NativeCallsNestOnlySoDeep) {
  g_depth = 0;
  g_recursive = Native(&Recurse);
  auto result = Call(g_recursive);
  EXPECT_EQ(ClassOf(result.m_pException), U"CallDepthException");
  // Recurse counts itself on entry, so a refused call adds nothing and the count equals the limit.
  EXPECT_EQ(g_depth, static_cast<int>(MaxSorvathNativeNesting()));
  EXPECT_EQ(m_context->m_nCallDepth, 0u);
}

int g_finalised = 0;
LObjPtr g_kept;
void KeepThis(LContext &context) {
  ++g_finalised;
  // Takes a reference of its own, which keeps the object alive after the finaliser returns.
  g_kept = LObjPtr(reinterpret_cast<LObject *>(context.Slots()[context.m_spStack->m_iArgBase]));
}

TEST_F(NativeSideCalls, AFinaliserThatKeepsThisRunsOnceAndTheObjectDiesLater) {
  g_finalised = 0;
  LClass *cls = vm().GetExceptionClassAs(U"Finalised");
  LFunctionObj *finalize = Native(&KeepThis);
  finalize->m_name = U"finalize";
  cls->m_pFinalize = finalize;
  LContext::t_pCurrent = m_context.get();
  auto *object = new LObject(cls);
  // Drops the only reference, which runs KeepThis. The local pointer is not cleared, and below it
  // is only compared, never followed.
  LObject::ReleaseRef(&object);
  EXPECT_EQ(g_finalised, 1);
  ASSERT_TRUE(g_kept);
  EXPECT_EQ(g_kept.Get(), object);
  g_kept = LObjPtr();  // the last reference: deleted, not finalised again
  EXPECT_EQ(g_finalised, 1);
  cls->m_pFinalize = nullptr;
}

}  // namespace
