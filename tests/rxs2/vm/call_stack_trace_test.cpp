// The engine's call-stack trace list, read by a native the program calls: it names the running
// calls as an uncaught error's trace names them, with a call that has a try block open standing
// where its try block stands, and it is empty again once the program is done.
#include <gtest/gtest.h>

#include <string>

#include "rxs2/core/rxs_call_stack_trace.h"
#include "rxs2/core/rxs_engine.h"
#include "rxs2/core/rxs_native_class.h"
#include "vm/program_run.h"

namespace {

using rxs2program::Joined;
using rxs2program::Outcome;
using rxs2program::RunningEngine;
using rxs2program::RunProgram;

// The program's `stack()`: the list's text.
int32_t StackText(RXS::tRXSVariant *result, int32_t, RXS::tRXSVariant **, RXS::iRXSDispatch2 *) {
  if (result) result->SetStringRecord(RunningEngine()->CallStackTrace()->Describe().Detach());
  return RXS::Ok;
}

void WithList(RXS::tRXS *engine) {
  engine->EnableCallStackTrace();
  auto *stack = new RXS::tRXSNativeClassMethod(StackText);
  RXS::tRXSVariant v;
  v.SetObject(stack, nullptr);
  stack->Release();
  engine->GetGlobal()->PropSet(RXS::MemberFlag::MemberEnsure, u"stack", nullptr, &v, engine->GetGlobal());
}

TEST(RxsCallStackTrace, TheListNamesTheCallsAsAnUncaughtErrorsTraceDoes) {
  // Each line's calls and throws are on their own line, so each place names one line.
  const std::u16string program =
      u"function c(n) { log(stack()); throw new Exception('from c'); }\n"
      u"function b(n) { try { log(stack()); } catch (e) {} return c(n); }\n"
      u"function a(n) { return b(n); }\n"
      u"a(1);\n";
  const Outcome o = RunProgram(program, -1, false, WithList);
  EXPECT_EQ(o.code, 1);
  ASSERT_EQ(o.log.size(), 2u) << Joined(o.log);
  EXPECT_EQ(o.log[0], "test(2)[(function) b] <-- test(3)[(function) a] <-- test(4)[(top level script) global]");
  ASSERT_EQ(o.err.size(), 2u) << Joined(o.err);
  EXPECT_EQ(o.err[0], "test(1): script exception : from c");
  EXPECT_EQ(o.err[1], o.log[1]);
  EXPECT_EQ(o.log[1], "test(1)[(function) c] <-- test(2)[(function) b] <-- test(3)[(function) a] <-- "
                      "test(4)[(top level script) global]");
}

// A function's first call checks its code through the full entry; its later calls through a
// register are those the loop would run on frames of its own, and the list names them all the
// same.
TEST(RxsCallStackTrace, TheListNamesTheCallsTheLoopWouldRunItself) {
  const Outcome o = RunProgram(
      u"function b(n) { if (n) log(stack()); return n; }\n"
      u"function a(n) { var f = b; f(0); return f(n); }\n"
      u"a(0); a(1); a(1);\n",
      -1, false, WithList);
  EXPECT_EQ(o.code, 0) << Joined(o.err);
  const std::string line = "test(1)[(function) b] <-- test(2)[(function) a] <-- test(3)[(top level script) global]";
  EXPECT_EQ(Joined(o.log), line + "|" + line);
}

// Records go as their calls end, also when an error passes them.
TEST(RxsCallStackTrace, RecordsGoWithTheirCalls) {
  const Outcome o = RunProgram(
      u"function f(n) { if (n == 0) throw 'bottom'; return f(n - 1); }"
      u" try { f(5); } catch (e) { log(e); } log(stack());",
      -1, false, WithList);
  EXPECT_EQ(o.code, 0) << Joined(o.err);
  EXPECT_EQ(Joined(o.log), "bottom|test(1)[(top level script) global]");
}

}  // namespace
