// The register form against the words it was made from: whole programs compiled by our compiler
// run once in the form and once with the form taken away, and must give the same value, the
// same exception and message; words no compiler writes are refused by the form and fault as
// the words fault.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "../compiler/machine_codegen_fixture.h"
#include "sorvath/classes/builtin_operators.h"
#include "sorvath/objects/l_exception_obj.h"
#include "sorvath/objects/l_function_obj.h"
#include "sorvath/objects/l_namespace.h"
#include "sorvath/objects/l_number_obj.h"
#include "sorvath/objects/sorvath_clock.h"
#include "sorvath/text/l_source_file.h"
#include "sorvath/vm/l_stack_buffer.h"
#include "sorvath/vm/register_code.h"
#include "sorvath/vm/word_fusion.h"
#include "word_assembler.h"

namespace {

using namespace sorvath_test;
using namespace Sorvath;

struct Outcome {
  std::string value;
  std::u32string exception;
  std::u32string message;
  bool operator==(const Outcome &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Outcome &o) {
  out << "value " << o.value << " exception ";
  for (char32_t c : o.exception) out << static_cast<char>(c < 128 ? c : '?');
  return out << " message of " << o.message.size();
}

class RegisterFormPrograms : public MachineCodegenTest {
 protected:
  void Compile(const std::string &program) {
    m_sources.push_back(std::make_unique<LSourceFile>(std::u32string(program.begin(), program.end()).c_str()));
    Diagnostics().clear();
    m_compiler.CompileSource(*m_sources.back());
    for (const auto &d : Diagnostics()) {
      if (d.level == 0) ADD_FAILURE() << "diagnostic " << d;
    }
  }
  LFunctionObj *Find(const char32_t *name) {
    LFunctionVariation *functions = vm().GetGlobal()->GetFunctionListAs(name);
    if (functions == nullptr || functions->m_vecFunctions.empty()) return nullptr;
    return static_cast<LFunctionObj *>(functions->m_vecFunctions.back().Get());
  }
  // Every global function's form, taken away or put back.
  std::vector<std::shared_ptr<const LRegisterCode>> TakeForms() {
    std::vector<std::shared_ptr<const LRegisterCode>> forms;
    for (auto &[name, variation] : vm().GetGlobal()->m_mapFunctions) {
      for (auto &each : variation.m_vecFunctions) {
        auto *f = static_cast<LFunctionObj *>(each.Get());
        if (f != nullptr && f->m_spCode) forms.push_back(f->m_spCode->TakeRegisterForm());
      }
    }
    return forms;
  }
  void PutForms(std::vector<std::shared_ptr<const LRegisterCode>> forms) {
    size_t k = 0;
    for (auto &[name, variation] : vm().GetGlobal()->m_mapFunctions) {
      for (auto &each : variation.m_vecFunctions) {
        auto *f = static_cast<LFunctionObj *>(each.Get());
        if (f != nullptr && f->m_spCode) f->m_spCode->SetRegisterForm(std::move(forms[k++]));
      }
    }
  }
  Outcome Run(LFunctionObj *f, int64_t n) {
    LValue argument;
    argument.m_type = LType(LType::typeInt64);
    argument.SetInt(n);
    auto result = m_context->SyncCallFunction(f, &argument, 1);
    Outcome o;
    if (result.m_pException) {
      o.exception = result.m_pException->GetClass()->GetFullName().c_str();
      if (auto *e = dynamic_cast<LExceptionObj *>(result.m_pException.Get())) o.message = e->m_message.c_str();
    } else if (result.m_valResult.m_type.m_type == LType::typeDouble) {
      o.value = std::to_string(std::bit_cast<uint64_t>(result.m_valResult.GetDouble()));
    } else {
      o.value = std::to_string(result.m_valResult.GetInt());
    }
    // Whatever ran, the stack is as the call found it.
    EXPECT_EQ(m_context->m_spStack->m_nTop, 0u);
    return o;
  }
  std::vector<std::unique_ptr<LSourceFile>> m_sources;
};

TEST_F(RegisterFormPrograms, ProgramsGiveWhatTheirWordsGive) {
  const struct {
    const char *name;
    const char *program;
    std::vector<int64_t> ns;
  } rows[] = {
      {"counted sum", "long f@(long n) { long s = 0; for (long i = 1; i <= n; i++) s += i; return s; }",
       {0, 1, 70000, -5}},
      {"count down and while", "long f@(long n) { long s = 0; long i = n; while (i > 0) { s = s * 3 + i; i--; } return s; }",
       {0, 9, 100}},
      {"products of one local by two constants", "long f@(long n) { long s = 0; for (long i = 0; i < n; i++) s = s + i * 3 + i * 5 + (i & 7) * (i & 3); return s; }",
       {0, 9}},
      {"multiply-add of longs", "long f@(long n) { long x = 1; long k = 3; for (long i = 0; i < n; i++) x = x * k + 7; return x; }",
       {0, 2, 100}},
      {"multiply-add of doubles", "double f@(long n) { double k = 999999.0 / 1000000.0; double x = 1.0;"
       " for (long i = 1; i <= n; i++) x = x * k + 0.5; return x; }", {0, 3, 1000}},
      {"doubles compared with NaN", "long f@(long n) { double z = 0.0; double q = z / z; long c = 0;"
       " for (long i = 0; i < n; i++) { double v = i; if (v < q) c += 1; if (v >= q) c += 10; if (v > 2.5) c += 100; } return c; }",
       {0, 5}},
      {"narrow locals wrap", "long f@(long n) { int a = 2147483600; short s = 32000; byte b = 120; uint8 u = 250;"
       " for (long i = 0; i < n; i++) { a = a + 7; s = s + 100; b = b + 3; u = u + 3; } return a * 1000000 + s * 1000 + b * 10 + u; }",
       {0, 3, 20}},
      {"nested loops, break and continue", "long f@(long n) { long s = 0; for (long i = 0; i < n; i++) { if ((i & 3) == 1) continue;"
       " for (long j = i; j < n; j++) { if (j > i + 5) break; s = s + (i ^ j) - (j << 2); } } return s; }", {0, 7, 60}},
      {"an array read and written", "long f@(long n) { long a[64]; for (long k = 0; k < 64; k++) a[k] = k;"
       " for (long i = 1; i <= n; i++) { long k = i & 63; a[k] = a[k] + i; a[(k * 7) & 63] -= k; }"
       " long s = 0; for (long k = 0; k < 64; k++) s = s * 31 + a[k]; return s; }", {0, 1, 5000}},
      {"element updates of each shape", "long f@(long n) { int a[16]; double d[4]; long s = 0; for (long k = 0; k < 16; k++) a[k] = k;"
       " for (long k = 0; k < 4; k++) d[k] = 0.5;"
       " for (long i = 0; i < n; i++) { long k = (i * 5) & 15; a[k] = i - a[k]; a[k] = a[k] * 3; a[k] += 2147483000;"
       " d[i & 3] = d[i & 3] * 1.5; s = s + a[k] + (long)d[i & 3]; } return s; }", {0, 3, 40}},
      {"an index past the array", "long f@(long n) { long a[8]; long s = 0; for (long i = 0; i <= n; i++) { a[i] = i; s += a[i]; } return s; }",
       {3, 7, 8, 100}},
      {"calls of a one-line function", "long step@(long v) { return v + 1; }\n"
       "long f@(long n) { long s = 0; for (long i = 1; i <= n; i++) s = step@(s) + step@(i) - i; return s; }", {0, 70000}},
      {"a loop whose body begins with a call", "long step@(long v) { return v + 3; }\n"
       "long f@(long n) { long s = 0; long i = 0; do { s = step@(s); i++; } while (i < n); return s; }", {1, 70000}},
      {"recursion", "long fib@(long v) { if (v < 2) return v; return fib@(v - 1) + fib@(v - 2); }\n"
       "long f@(long n) { return fib@(n); }", {0, 1, 20}},
      {"recursion too deep to finish", "long down@(long v) { if (v == 0) return 0; return down@(v - 1) + 1; }\n"
       "long f@(long n) { return down@(n); }", {10, 1000000}},
      {"a caught deep recursion", "long down@(long v) { if (v == 0) return 0; return down@(v - 1) + 1; }\n"
       "long f@(long n) { long r = -1; try { r = down@(n); } catch { r = -2; } return r; }", {10, 1000000}},
      {"division by zero in a loop", "long f@(long n) { long s = 0; for (long i = 0; i < 10; i++) s += 100 / (i - n); return s; }",
       {-1, 3}},
      {"the lowest long over -1", "long f@(long n) { long m = -9223372036854775807 - 1; long s = 0; for (long i = 0; i < 3; i++) s += m / (i - n); return s; }",
       {1, 5}},
      {"a division by zero caught inside the loop", "long f@(long n) { long s = 0; for (long i = 0; i < 10; i++) {"
       " try { s += 100 / (i - n); } catch (ArithmeticException e) { s += 1000; } } return s; }", {3, 20}},
      {"a throw through a translated frame", "long thrower@(long v) { long s = 0; for (long i = 0; i < v; i++) s += i;"
       " if (s > 10) throw \"deep\"; return s; }\n"
       "long f@(long n) { long r = 0; for (long i = 0; i < 3; i++) { try { r += thrower@(n + i); } catch (String e) { r += e.length(); } } return r; }",
       {1, 4, 10}},
      {"an uncaught throw after a loop", "long f@(long n) { long s = 0; for (long i = 0; i < n; i++) s += i; if (s > 5) throw \"big\"; return s; }",
       {2, 9}},
      {"a string in the loop's scope", "long f@(long n) { long s = 0; for (long i = 0; i < n; i++) { String t = \"a\" + i; s += i; s += t.length(); } return s; }",
       {0, 3, 50}},
      {"strings beside a counted loop", "long f@(long n) { String t = \"ab\"; long s = 0; for (long i = 0; i < n; i++) { s += i; } t = t + s; return t.length() * 1000 + s; }",
       {0, 4, 200}},
  };
  int index = 0;
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    // Each row's functions by names of its own.
    const std::string suffix = std::to_string(index++);
    std::string program = row.program;
    for (size_t at = program.find('@'); at != std::string::npos; at = program.find('@', at)) {
      program.replace(at, 1, suffix);
    }
    Compile(program);
    const std::u32string name = U"f" + std::u32string(suffix.begin(), suffix.end());
    LFunctionObj *f = Find(name.c_str());
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->m_spCode->RegisterForm());
    for (int64_t n : row.ns) {
      SCOPED_TRACE(n);
      const Outcome form = Run(f, n);
      auto forms = TakeForms();
      const Outcome words = Run(f, n);
      PutForms(std::move(forms));
      EXPECT_EQ(form, words);
    }
  }
}

// A loop the words reach only through words of their own (objects made before it, constant
// subscripts) still runs in the form.
TEST_F(RegisterFormPrograms, ALoopBehindWordsOfTheWordsRunsInTheForm) {
  Compile("long behind(long n) { String t = \"x\" + n; double d[2]; d[0] = 1.5; long s = 0;"
          " for (long i = 0; i < n; i++) s = s + i * 3; return s + t.length() + (long)d[0]; }");
  LFunctionObj *f = Find(U"behind");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->m_spCode->RegisterForm());
  bool stepped = false;
  for (const RegisterOp &op : f->m_spCode->RegisterForm()->m_vecOps) {
    stepped = stepped || (op.code >= regStepBranch && op.code < regElemUpdate);
  }
  EXPECT_TRUE(stepped);
  for (int64_t n : {0, 5, 1000}) {
    const Outcome form = Run(f, n);
    auto forms = TakeForms();
    EXPECT_EQ(form, Run(f, n));
    PutForms(std::move(forms));
  }
}

// The form really runs the loop: once it is made, the loop's words can be spoiled and the
// results stay those of the words as they were.
TEST_F(RegisterFormPrograms, TheLoopRunsInTheFormNotInItsWords) {
  Compile("long sum(long n) { long s = 0; for (long i = 1; i <= n; i++) s += i * 2; return s; }");
  LFunctionObj *f = Find(U"sum");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->m_spCode->RegisterForm());
  const Outcome before = Run(f, 1000);
  ASSERT_EQ(before.value, "1001000");
  // The back jump of the loop and every word from its target up to it.
  auto &words = f->m_spCode->m_code;
  size_t from = words.size(), to = 0;
  for (size_t i = 0; i < words.size(); ++i) {
    const int64_t target = words[i].imm64;
    if ((words[i].opcode == opJump || words[i].opcode >= kPlainOpcodeCount) && target >= 0 &&
        static_cast<size_t>(target) < i) {
      from = std::min(from, static_cast<size_t>(target));
      to = std::max(to, i);
    }
  }
  ASSERT_LT(from, to);
  for (size_t i = from; i <= to; ++i) words[i].opcode = 200;
  EXPECT_EQ(Run(f, 1000), before);
}

TEST_F(RegisterFormPrograms, AStopReachesALoopInTheForm) {
  Compile("long spin(long n) { long s = 0; for (long i = 0; i >= 0; i = i + n) s = s + (i ^ 3); return s; }");
  LFunctionObj *f = Find(U"spin");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->m_spCode->RegisterForm());
  FakeClock::now = 0;
  FakeClock::step = 100;
  SetSorvathClock(&FakeClock::Read);
  for (bool form : {true, false}) {
    SCOPED_TRACE(form);
    std::vector<std::shared_ptr<const LRegisterCode>> forms;
    if (!form) forms = TakeForms();
    LContext::CallRecord record;
    LValue argument;
    argument.m_type = LType(LType::typeInt64);
    argument.SetInt(0);  // never ends
    ASSERT_FALSE(m_context->BeginCall(record, f, &argument, 1));  // begun, not done
    FakeClock::now = 0;
    EXPECT_EQ(m_context->Run(0), 1);
    EXPECT_GT(FakeClock::now.load(), 1000);
    EXPECT_EQ(m_context->Run(0), 1);  // it goes on where it was
    m_context->PostRequest(3);
    EXPECT_EQ(m_context->Run(-1), -1);
    m_context->EndCall(record);
    EXPECT_EQ(m_context->m_spStack->m_nTop, 0u);
    if (!form) PutForms(std::move(forms));
  }
  SetSorvathClock(nullptr);
}

// The form is made by a function's first run, not by its compile, and contexts asking for it at
// once all get the one that was published.
TEST_F(RegisterFormPrograms, TheFormIsMadeOnceOnTheFirstRun) {
  Compile("long ran(long n) { long s = 0; for (long i = 0; i < n; i++) s = s + i; return s; }"
          " long raced(long n) { long s = 1; while (n > 0) { s = s * 3 + n; n = n - 1; } return s; }");
  LFunctionObj *ran = Find(U"ran");
  LFunctionObj *raced = Find(U"raced");
  ASSERT_TRUE(ran != nullptr && raced != nullptr);
  EXPECT_FALSE(ran->m_spCode->RegisterFormMade());
  EXPECT_FALSE(raced->m_spCode->RegisterFormMade());
  EXPECT_EQ(Run(ran, 10).value, "45");
  EXPECT_TRUE(ran->m_spCode->RegisterFormMade());
  EXPECT_FALSE(raced->m_spCode->RegisterFormMade());

  std::vector<const LRegisterCode *> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < seen.size(); ++t) {
    threads.emplace_back([&, t] { seen[t] = raced->m_spCode->RegisterForm(); });
  }
  for (std::thread &thread : threads) thread.join();
  ASSERT_NE(seen[0], nullptr);
  for (const LRegisterCode *form : seen) EXPECT_EQ(form, seen[0]);
  EXPECT_EQ(raced->m_spCode->RegisterForm(), seen[0]);
}

// Words no compiler of ours writes: the form leaves them to the words, which fault as before.
class RegisterFormWords : public ScriptFixture {
 protected:
  struct Outcome {
    uint64_t value = 0;
    std::u32string exception;
    uint64_t top = 0;
    bool operator==(const Outcome &) const = default;
  };
  Outcome Run(const std::vector<Word> &words, bool form) {
    LFunctionObj *f = Function(words);
    if (form) f->m_spCode->SetRegisterForm(TranslateWords(f->m_spCode->m_code));
    auto result = Call(f);
    return {result.m_valResult.m_value, ClassOf(result.m_pException), m_context->m_spStack->m_nTop};
  }
};

TEST_F(RegisterFormWords, MalformedWordsFaultAsTheWordsDo) {
  const LBinaryOperatorFunction add = s_LongBinaryOperators[0].m_pfnFunc;
  const auto load = [](int64_t local) { return W(opLoadLocal, 0, local, 0, 0, 7); };
  const auto store = [](int64_t local) { return W(opStoreLocal, 1, local, 0, 0, 7); };
  const auto bin = [add](int32_t pops, uint8_t a = 1, uint8_t b = 0) { return W(opBinaryOperator, pops, Ptr(add), a, b); };
  const Word result = W(opLoadResult, 1, 0, 0, 0, 7);
  const struct {
    const char *name;
    std::vector<Word> words;
    size_t bad;  // the word the form must leave to the words
  } rows[] = {
      {"a jump past the end", {Enter(1), load(0), W(opJump, 0, 99), result, Leave(), Ret()}, 2},
      {"a local past the frame", {Enter(1), Imm(5), load(3), bin(2), result, Leave(), Ret()}, 2},
      {"a local below the frame", {Enter(1), load(-7), result, Leave(), Ret()}, 1},
      {"an operand below the stack", {Enter(1), Imm(5), bin(2, 4, 0), store(0), load(0), result, Leave(), Ret()}, 2},
      {"pops past the frame", {Enter(1), Imm(5), W(opFreeStack, 9), load(0), result, Leave(), Ret()}, 2},
      {"a kind that names none", {Enter(1), W(opLoadLocal, 0, 0, 0, 0, 40), result, Leave(), Ret()}, 1},
      {"an opcode past the set", {Enter(1), Imm(1), W(200), result, Leave(), Ret()}, 2},
      {"an array outside the frame",
       {Enter(2), Imm(0), W(opFrameElementAddress, 0, 0 | (int64_t{64} << 32), 0, 8, 8), W(opLoadAddress, 0, 0, 0, 0, 7),
        result, Leave(), Ret()},
       2},
      {"a branch past the end", {Enter(1), Imm(1), W(opJumpIfNonZero, 1, 1000), Imm(2), result, Leave(), Ret()}, 2},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    const std::shared_ptr<const LRegisterCode> form = TranslateWords(row.words);
    ASSERT_TRUE(form);
    // Nothing of the form runs the word: the places below it are written, then an exit hands
    // it to the words.
    bool exits = false;
    for (const RegisterOp &op : form->m_vecOps) {
      if (op.word != row.bad) continue;
      exits = exits || op.code == regExit;
      EXPECT_TRUE(op.code == regExit || op.code == regNop || op.code == regEnter || op.code == regMove ||
                  op.code == regMoveImm)
          << "operation " << op.code;
    }
    EXPECT_TRUE(exits);
    EXPECT_EQ(Run(row.words, true), Run(row.words, false));
  }
}

// An object pair on the stack where a block's pops would reach keeps the form out of the
// block: the words' pop releases the object once, and the slots written after it hold no
// stale pair.
TEST_F(RegisterFormWords, AnObjectPairKeepsTheFormOutOfPopsBelowIt) {
  LObjPtr object = LObjPtr::Adopt(new LIntegerObj(vm().m_pIntegerClass, 5));
  const int32_t count = object->GetRefCount();
  const LBinaryOperatorFunction add = s_LongBinaryOperators[0].m_pfnFunc;
  const std::vector<Word> words = {
      Enter(1),
      Imm(Ptr(object.Get())),
      W(opLoadLocal, 0, 0, 0, 0, 7),
      W(opJumpIfNonZero, 0, 8),  // never taken: it only shows the form the stack at 8
      W(opFreeStack, 1),
      W(opLinkTopObject),  // the stack owns the reference the test added
      W(opJump, 0, 8),
      W(opNoOperation),
      W(opFreeStack, 2),  // 8: the pair goes, and its reference with it
      W(opLoadLocal, 0, 0, 0, 0, 7), Imm(5), W(opBinaryOperator, 2, Ptr(add), 1, 0),  // written where the pair was
      W(opLoadResult, 1, 0, 0, 0, 7), Leave(), Ret(),
  };
  const std::shared_ptr<const LRegisterCode> form = TranslateWords(words);
  ASSERT_TRUE(form);
  ASSERT_NE(form->m_vecEntries[8], LRegisterCode::kNoEntry);
  for (bool translated : {true, false}) {
    SCOPED_TRACE(translated);
    object->AddRef();
    const Outcome o = Run(words, translated);
    EXPECT_EQ(o.value, 5u);
    EXPECT_EQ(o.exception, U"");
    EXPECT_EQ(object->GetRefCount(), count);
  }
}

// The same pair, reached by returning from a call the form made: the return goes back into the
// form only where the block after the call may be entered.
TEST_F(RegisterFormWords, AReturnIntoTheFormKeepsItOutOfPopsBelowAnObjectPair) {
  LObjPtr object = LObjPtr::Adopt(new LIntegerObj(vm().m_pIntegerClass, 5));
  const int32_t count = object->GetRefCount();
  const LBinaryOperatorFunction add = s_LongBinaryOperators[0].m_pfnFunc;
  LFunctionObj *callee = Function({Enter(0), Imm(7), ResultLong(), Leave(), Ret()});
  callee->m_spCode->SetRegisterForm(TranslateWords(callee->m_spCode->m_code));
  const std::vector<Word> words = {
      Enter(1),
      Imm(Ptr(object.Get())),
      W(opLinkTopObject),  // the stack owns the reference the test added
      W(opJump, 0, 4),
      W(opSetArgumentBase, 0),  // 4
      W(opCall, 0, Ptr(callee)),
      W(opFreeStack, 2),  // the pair goes, and its reference with it
      W(opLoadLocal, 0, 0, 0, 0, 7), Imm(5), W(opBinaryOperator, 2, Ptr(add), 1, 0),  // written where the pair was
      W(opLoadResult, 1, 0, 0, 0, 7), Leave(), Ret(),
  };
  for (bool translated : {true, false}) {
    SCOPED_TRACE(translated);
    object->AddRef();
    const Outcome o = Run(words, translated);
    EXPECT_EQ(o.value, 5u);
    EXPECT_EQ(o.exception, U"");
    EXPECT_EQ(object->GetRefCount(), count);
  }
}

// Words of any opcodes and operands: the translator makes a form or none, every edge and entry
// inside it, and never faults (the sanitizers watch it).
TEST(RegisterFormTranslation, AnyWordsTranslateIntoAFormThatStaysInside) {
  std::mt19937_64 random(114);
  const LBinaryOperatorFunction add = s_LongBinaryOperators[0].m_pfnFunc;
  for (int program = 0; program < 3000; ++program) {
    std::vector<Word> words;
    const size_t count = 1 + random() % 40;
    for (size_t i = 0; i < count; ++i) {
      Word w = W(static_cast<uint8_t>(random() % 100), static_cast<int32_t>(random() % 9) - 2,
                 static_cast<int64_t>(random() % (count + 3)) - 1, static_cast<uint8_t>(random() % 6),
                 static_cast<uint8_t>(random() % 6), static_cast<uint8_t>(random() % 30));
      if (w.opcode == opBinaryOperator && random() % 2 == 0) w.imm64 = Ptr(add);
      if (w.opcode == opFrameElementAddress) w.imm64 = static_cast<int64_t>(random() % 4) | (int64_t{8} << 32);
      words.push_back(w);
    }
    if (random() % 2 == 0) words.insert(words.begin(), Enter(static_cast<int32_t>(random() % 5)));
    const std::shared_ptr<const LRegisterCode> form = TranslateWords(words);
    if (!form) continue;
    ASSERT_EQ(form->m_nWords, words.size());
    const size_t ops = form->m_vecOps.size();
    for (uint32_t entry : form->m_vecEntries) ASSERT_TRUE(entry == LRegisterCode::kNoEntry || entry < ops);
    for (const RegisterOp &op : form->m_vecOps) {
      ASSERT_LE(op.word, words.size());
      if (op.to0 != nullptr) ASSERT_TRUE(op.to0 >= form->m_vecOps.data() && op.to0 < form->m_vecOps.data() + ops);
      if (op.to1 != nullptr) ASSERT_TRUE(op.to1 >= form->m_vecOps.data() && op.to1 < form->m_vecOps.data() + ops);
      // Slots it writes lie inside the frame it checks for.
      const bool writes = (op.code >= regMove && op.code <= regArgument) || op.code == regResult ||
                          (op.code >= regBinary && op.code < regBranch);
      if (writes) ASSERT_LT(op.dst, form->m_nTop) << "operation " << op.code << " program " << program;
      if (op.code == regZero) ASSERT_LE(op.dst + op.imm, form->m_nTop);
      if (op.code == regElemLoad) ASSERT_LT(op.dst + 1, form->m_nTop);
    }
  }
}

}  // namespace
