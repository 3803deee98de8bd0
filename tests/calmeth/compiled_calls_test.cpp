// A loop whose body calls a native method of a structure variable runs that call from the
// compiled loop; each program here gives the same result, and leaves its exception at the
// same place, run that way and walked. The rounds whose receiver, method or overload is no
// longer the one compiled go to the walker's statement, and the loops the compiled form
// does not take stay walked.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <new>
#include <string>
#include <thread>

#include "calmeth/corelib/cm_structured_pointer_class.h"
#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/corelib/declaration/cm_native_structure.h"
#include "calmeth/interpreter/cm_function_object.h"
#include "program_fixture.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace CalmethTest {
namespace {

using Calmeth::CMContext;
using Calmeth::CMNativeArguments;
using Calmeth::CMObject;

// Tally: two ints, x and y. Other: one int, a structure of another class.
constexpr uint64_t kTallyBytes = 8;

int32_t Load(const uint8_t *at) {
  int32_t value;
  std::memcpy(&value, at, 4);
  return value;
}

void Store(uint8_t *at, int64_t value) {
  const auto narrowed = static_cast<int32_t>(value);
  std::memcpy(at, &narrowed, 4);
}

CMObject *TallyConstruct(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  uint8_t *at = Calmeth::ConstructStructure(ctx, self, L"Tally");
  if (at == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  Store(at, args.GetInteger(0, 0));
  Store(at + 4, args.GetInteger(1, 0));
  return nullptr;
}

// add(Tally t): this += t, answering this.
CMObject *TallyAdd(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  uint8_t *at = Calmeth::StructureThis(ctx, self, L"Tally", kTallyBytes);
  if (at == nullptr) return nullptr;
  const uint8_t *from = Calmeth::StructureArgument(CMNativeArguments(arguments, count), 0, kTallyBytes);
  if (from == nullptr) {
    ctx->ThrowException(L"Tally.add の引数が不正です", nullptr);
    return nullptr;
  }
  Store(at, Load(at) + Load(from));
  Store(at + 4, Load(at + 4) + Load(from + 4));
  return Calmeth::ReturnThis(self);
}

CMObject *TallyBump(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  uint8_t *at = Calmeth::StructureThis(ctx, self, L"Tally", kTallyBytes);
  if (at != nullptr) Store(at, Load(at) + 1);
  return nullptr;
}

// addLong(long v): x += v.
CMObject *TallyAddLong(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  uint8_t *at = Calmeth::StructureThis(ctx, self, L"Tally", kTallyBytes);
  if (at != nullptr) Store(at, Load(at) + CMNativeArguments(arguments, count).GetInteger(0, 0));
  return nullptr;
}

// check(long limit): raises once x passes the limit, naming x.
CMObject *TallyCheck(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  uint8_t *at = Calmeth::StructureThis(ctx, self, L"Tally", kTallyBytes);
  if (at == nullptr) return nullptr;
  if (Load(at) > CMNativeArguments(arguments, count).GetInteger(0, 0)) {
    SSystem::SString message(L"over ");
    message += SSystem::SString(static_cast<int64_t>(Load(at)), 0, 10);
    ctx->ThrowException(message.GetWideCharArray(), nullptr);
  }
  return nullptr;
}

// zero(long v): the variable handed in is set to 0 in place.
CMObject *TallyZero(CMContext *, void *, CMObject *, CMObject **arguments, uint32_t count) {
  if (count > 0 && arguments[0] != nullptr) arguments[0]->SetInteger(0);
  return nullptr;
}

// release(Object slot): from x = 3 on, the variable handed in is set to null.
CMObject *TallyRelease(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  uint8_t *at = Calmeth::StructureThis(ctx, self, L"Tally", kTallyBytes);
  if (at == nullptr || count == 0 || Load(at) < 3) return nullptr;
  CMObject *empty = ctx->NewPointer(nullptr, nullptr);
  ctx->ReleaseObject(arguments[0]->Assign(ctx, empty));
  ctx->ReleaseObject(empty);
  return nullptr;
}

// retarget(Object slot, Object to): from x = 3 on, the first variable handed in is set to the second.
CMObject *TallyRetarget(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  uint8_t *at = Calmeth::StructureThis(ctx, self, L"Tally", kTallyBytes);
  if (at == nullptr || count < 2 || Load(at) < 3) return nullptr;
  ctx->ReleaseObject(arguments[0]->Assign(ctx, arguments[1]));
  return nullptr;
}

// halt(): from x = 5 on, the context is stopped.
CMObject *TallyHalt(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  uint8_t *at = Calmeth::StructureThis(ctx, self, L"Tally", kTallyBytes);
  if (at != nullptr && Load(at) >= 5) ctx->SetCompletionCode(1);
  return nullptr;
}

// exhaust(): from x = 4 on, the host refuses memory.
CMObject *TallyExhaust(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  uint8_t *at = Calmeth::StructureThis(ctx, self, L"Tally", kTallyBytes);
  if (at != nullptr && Load(at) >= 4) throw std::bad_alloc();
  return nullptr;
}

// copy(): a new Tally of the same bytes, made on every call.
CMObject *TallyCopy(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  const uint8_t *at = Calmeth::StructureThis(ctx, self, L"Tally", kTallyBytes);
  if (at == nullptr) return nullptr;
  uint8_t *bytes = nullptr;
  CMObject *made = Calmeth::NewStructureResult(ctx, L"Tally", bytes);
  if (made != nullptr) std::memcpy(bytes, at, kTallyBytes);
  return made;
}

class TallyClass : public Calmeth::CMStructuredPointerClass {
 public:
  using CMStructuredPointerClass::CMStructuredPointerClass;
  void DeclareMembers(CMContext *ctx) override {
    CMStructuredPointerClass::DeclareMembers(ctx);
    Calmeth::CMClass *field = ctx->GetCachedClass(Calmeth::kCachedInt);
    DeclareField(ctx, L"x", field, 0, 0, nullptr, nullptr);
    DeclareField(ctx, L"y", field, 0, 0, nullptr, nullptr);
    Calmeth::CMNativeDeclarer d(ctx, this);
    d.Constructor(L"long x = 0, long y = 0", &TallyConstruct);
    d.Method(L"add", L"Tally", L"Tally t", &TallyAdd);
    d.Method(L"bump", nullptr, L"", &TallyBump);
    d.Method(L"addLong", nullptr, L"long v", &TallyAddLong);
    d.Method(L"check", nullptr, L"long limit", &TallyCheck);
    d.Method(L"zero", nullptr, L"long v", &TallyZero);
    d.Method(L"release", nullptr, L"Object slot", &TallyRelease);
    d.Method(L"retarget", nullptr, L"Object slot, Object to", &TallyRetarget);
    d.Method(L"halt", nullptr, L"", &TallyHalt);
    d.Method(L"exhaust", nullptr, L"", &TallyExhaust);
    d.Method(L"copy", L"Tally", L"", &TallyCopy);
    d.Method(L"hidden", nullptr, L"", &TallyBump);
  }
};

CMObject *ConstructOther(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  uint8_t *at = Calmeth::ConstructStructure(ctx, self, L"Other");
  if (at != nullptr) Store(at, CMNativeArguments(arguments, count).GetInteger(0, 0));
  return nullptr;
}

class OtherClass : public Calmeth::CMStructuredPointerClass {
 public:
  using CMStructuredPointerClass::CMStructuredPointerClass;
  void DeclareMembers(CMContext *ctx) override {
    CMStructuredPointerClass::DeclareMembers(ctx);
    DeclareField(ctx, L"v", ctx->GetCachedClass(Calmeth::kCachedInt), 0, 0, nullptr, nullptr);
    Calmeth::CMNativeDeclarer d(ctx, this);
    d.Constructor(L"long v = 0", &ConstructOther);
  }
};

class CompiledCalls : public ProgramTest {
 protected:
  CompiledCalls() { Prepare(); }
  void Prepare() override {
    CMContext *ctx = machine_->GetMainContext();
    ctx->SetLoopKernels(kernels_);
    auto *tally = new TallyClass(ctx->GetCachedClass(Calmeth::kCachedClass), L"Tally");
    auto *other = new OtherClass(ctx->GetCachedClass(Calmeth::kCachedClass), L"Other");
    for (Calmeth::CMClass *cls : {static_cast<Calmeth::CMClass *>(tally), static_cast<Calmeth::CMClass *>(other)}) {
      machine_->RegisterClass(cls, false);
      CMObject::ReleaseDirect(cls);
    }
    machine_->SetUpQueuedClasses();
    // A private method, as a class declares one: its callers are checked.
    if (Calmeth::CMFunctionObject *hidden = tally->FindMethodFunction(L"hidden")) {
      hidden->SetDeclarationFlags(Calmeth::kDeclPrivate);
      CMObject::ReleaseDirect(hidden);
    }
  }

  // The program's result and the place of the exception it leaves (0 for none).
  struct Outcome {
    std::string text;
    uint64_t exceptionIndex = 0;
  };
  Outcome RunOne(const std::string &source) {
    FreshMachine();
    CMContext *ctx = machine_->GetMainContext();
    SSystem::SString text;
    text.AssignUTF8(source.c_str());
    Outcome out;
    Calmeth::CMScript *script = machine_->CompileScript(ctx, text.GetWideCharArray(), L"program.cm");
    if (script == nullptr) {
      out.text = "!!";
    } else if (CMObject *pending = ctx->GetPendingException()) {
      auto *exception = BSLCast<Calmeth::CMExceptionValue>(pending);
      SSystem::SString message;
      if (exception != nullptr) message = exception->GetMessage();
      out.text = "!" + Utf8(message);
      out.exceptionIndex = ctx->GetExceptionIndex();
    } else if (ctx->GetCompletionCode() == 2) {
      CMObject *result = ctx->GetReturnValue();
      SSystem::SString value;
      out.text = result == nullptr || result->Dereference() == nullptr || !result->ToText(value) ? "null" : Utf8(value);
    }
    ctx->ClearPendingException();
    ctx->SetCompletionCode(0);
    return out;
  }

  struct Case {
    const char *source;
    const char *expected;
    bool compiled;  // whether its loop runs compiled
  };
  void RunCases(const Case *cases, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      kernels_ = true;
      const Outcome compiled = RunOne(cases[i].source);
      const uint64_t compiledLoops = machine_->GetMainContext()->GetCompiledLoopCount();
      kernels_ = false;
      const Outcome walked = RunOne(cases[i].source);
      EXPECT_EQ(machine_->GetMainContext()->GetCompiledLoopCount(), 0u);
      EXPECT_EQ(compiled.text, cases[i].expected) << cases[i].source;
      EXPECT_EQ(walked.text, cases[i].expected) << cases[i].source;
      EXPECT_EQ(compiled.exceptionIndex, walked.exceptionIndex) << cases[i].source;
      if (!walked.text.empty() && walked.text[0] == '!') {
        EXPECT_NE(walked.exceptionIndex, 0u) << cases[i].source;
      }
      EXPECT_EQ(compiledLoops > 0, cases[i].compiled) << cases[i].source;
    }
  }

  bool kernels_ = true;
};

// The call as the walker makes it, between the numbers the loop keeps in registers: those
// stored before it, an Integer handed to it as the variable itself, one it changes in place
// read again after it.
TEST_F(CompiledCalls, CallsGiveTheWalkersResults) {
  const Case cases[] = {
      {"Tally a = new Tally(0, 0); Tally d = new Tally(1, 2); for (long i = 1; i <= 1000; i++) { a.add(d); }"
       " return \"\" + a.x + \",\" + a.y;",
       "1000,2000", true},
      {"function f(long n) { Tally a = new Tally(); Tally d = new Tally(3, -1); long s = 0;"
       " for (long i = 0; i < n; i++) { s = s + i; a.add(d); a.bump(); s += 2; } return \"\" + a.x + \",\" + a.y + \",\" + s; }"
       " return f(100);",
       "400,-100,5150", true},
      {"Tally a = new Tally(); long k = 0; for (long i = 0; i < 10; i++) { k = k + 2; a.addLong(k); a.addLong(i); }"
       " return a.x;",
       "155", true},
      {"Tally a = new Tally(); long k = 0; long s = 0; for (long i = 0; i < 10; i++) { k = k + i; a.zero(k); s = s + k + 1; }"
       " return \"\" + k + \",\" + s;",
       "0,10", true},
      {"Tally a = new Tally(); Tally b = new Tally(5, 5); long n = 0; while (n < 4) { a.add(b); b.add(a); n++; }"
       " return \"\" + a.x + \",\" + b.y;",
       "105,170", true},
      {"Tally a = new Tally(1, 1); for (long i = 0; i < 5000; i++) { a.copy(); a.bump(); } return a.x;", "5001", true},
      {"Tally a = new Tally(); for (long i = 0; i < 3; i++) a.bump(); return a.x;", "3", true},
  };
  RunCases(cases, std::size(cases));
}

// A call that raises ends the loop at once with the exception at the walker's place; a stop
// ends it and the program; memory the host refuses is the script's out-of-memory error.
TEST_F(CompiledCalls, ExceptionsAndStopsEndTheLoopAsTheWalkersDo) {
#if defined(__SANITIZE_ADDRESS__)
  // The refused statement's temporaries are left behind, by design.
  __lsan::ScopedDisabler leftBehind;
#endif
  const Case cases[] = {
      {"Tally a = new Tally(); long s = 0; long lim = 6;\n"
       "try { for (long i = 0; i < 100; i++) { s = s + 1; a.bump();\n a.check(lim); s = s + 100; } }"
       " catch (e) { return \"\" + e + \",\" + s; }",
       "over 7,607", true},
      {"Tally a = new Tally(); long lim = 2; for (long i = 0; i < 100; i++) {\n a.bump(); a.check(lim); }", "!over 3",
       true},
      {"Tally a = new Tally(); for (long i = 0; i < 100; i++) { a.bump(); a.halt(); } return a.x;", "", true},
      {"Tally a = new Tally(); try { for (long i = 0; i < 100; i++) { a.bump(); a.exhaust(); } }"
       " catch (e) { return \"\" + e + \",\" + a.x; }",
       "メモリが不足しています。,4", true},
      // A structure emptied by null: the native's own message, from the compiled call.
      {"Tally a = null; Tally d = new Tally(1, 1); for (long i = 0; i < 3; i++) { a.add(d); }",
       "!Tally の this ポインタが有効ではありません", true},
  };
  RunCases(cases, std::size(cases));
}

// What changes under the loop is seen the round it changes: an argument set to null by a
// call reaches the native as null; one that comes to hold another class has no overload,
// and the walker's statement says so.
TEST_F(CompiledCalls, ARoundWhoseCallDiffersIsTheWalkers) {
  const Case cases[] = {
      {"Tally a = new Tally(); var p = new Tally(1, 0); long n = 0;\n"
       "try { for (long i = 0; i < 10; i++) { a.add(p); a.release(p); n++; } } catch (e) { return \"\" + e + \",\" + n; }",
       "Tally.add の引数が不正です,3", true},
      {"Tally a = new Tally(); var p = new Tally(1, 0); var o = new Other(9); long n = 0;\n"
       "try { for (long i = 0; i < 10; i++) { a.add(p); n++;\n a.retarget(p, o); } } catch (e) { return \"\" + e + \",\" + n + \",\" + a.x; }",
       "関数の呼び出しで引数がプロトタイプに一致しません,3,3", true},
  };
  RunCases(cases, std::size(cases));
}

// The loops the compiled form leaves to the walker: an argument of another class, a method
// that is a field or is none, a protected method, a receiver that is no structure value,
// a literal argument, a structure assigned in the body, a body's own variable.
TEST_F(CompiledCalls, WhatItDoesNotCallIsWalked) {
  const Case cases[] = {
      {"Tally a = new Tally(); Other o = new Other(1); for (long i = 0; i < 3; i++) { a.add(o); }",
       "!関数の呼び出しで引数がプロトタイプに一致しません", false},
      {"Tally a = new Tally(); Tally d = new Tally(); for (long i = 0; i < 3; i++) { a.x(d); }",
       "!関数ではないオブジェクトの関数の呼び出しです", false},
      {"Tally a = new Tally(); for (long i = 0; i < 3; i++) { a.nothing(); }", "!nothing メンバが見つかりません", false},
      {"Tally a = new Tally(); for (long i = 0; i < 3; i++) { a.hidden(); } return a.x;",
       "!hidden は保護されたメンバです", false},
      {"var a = new Tally(); Tally d = new Tally(2, 0); for (long i = 0; i < 3; i++) { a.add(d); } return a.x;", "6",
       false},
      {"Tally a = new Tally(); for (long i = 0; i < 3; i++) { a.addLong(4); } return a.x;", "12", false},
      {"Tally a = new Tally(); Tally b = new Tally(1, 1); for (long i = 0; i < 3; i++) { a.add(b); b = a; } return a.x;",
       "4", false},
      {"Tally a = new Tally(); for (long i = 0; i < 3; i++) { long k = i; a.addLong(k); } return a.x;", "3", false},
      {"Tally a = new Tally(); double s = 0.5; for (long i = 0; i < 3; i++) { s = s * 2.0; a.bump(); } return a.x;",
       "3", false},
  };
  RunCases(cases, std::size(cases));
}

// A stop from another thread ends a loop of calls that would never end by itself, between
// rounds as the walker's body ends.
TEST_F(CompiledCalls, AStopFromAnotherThreadEndsTheLoop) {
  kernels_ = true;
  FreshMachine();
  CMContext *ctx = machine_->GetMainContext();
  std::atomic<bool> stopped{false};
  std::thread stopper([&] {
    // The count goes up as the loop starts: only then is the stop the loop's to see.
    while (ctx->GetCompiledLoopCount() == 0) std::this_thread::yield();
    ctx->SetCompletionCode(1);
    stopped = true;
  });
  const Calmeth::CMScript *script = machine_->CompileScript(
      ctx, L"Tally a = new Tally(); Tally d = new Tally(1, 1); for (long i = 0; ; i++) { a.add(d); } return 1;",
      L"forever.cm");
  stopper.join();
  EXPECT_NE(script, nullptr);
  EXPECT_TRUE(stopped);
  EXPECT_EQ(ctx->GetPendingException(), nullptr);
  EXPECT_EQ(ctx->GetCompletionCode(), 1);  // stopped: no return
  ctx->SetCompletionCode(0);
}

}  // namespace
}  // namespace CalmethTest
