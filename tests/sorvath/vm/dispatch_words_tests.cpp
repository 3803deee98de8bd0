// The words of the run loop's fast paths against the same code taken word by word: the slot
// below a loaded local with that local (into an element's address), the frees before a jump,
// and the place a fault reports when the loop keeps its place in a register.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "../compiler/machine_codegen_fixture.h"
#include "sorvath/classes/builtin_operators.h"
#include "sorvath/objects/l_exception_obj.h"
#include "sorvath/objects/l_function_obj.h"
#include "sorvath/objects/l_namespace.h"
#include "sorvath/text/l_source_file.h"
#include "sorvath/vm/word_fusion.h"
#include "word_assembler.h"

namespace {

using namespace sorvath_test;
using namespace Sorvath;

constexpr int64_t kBody = 3;  // Enter and the two locals' stores come first
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

Word LoadL(int64_t local, uint8_t kind = 7) { return W(opLoadLocal, 0, local, 0, 0, kind); }
Word Bin(LBinaryOperatorFunction fn, int32_t pops = 2) { return W(opBinaryOperator, pops, Ptr(fn), 1, 0); }
Word Free(int32_t n) { return W(opFreeStack, n); }
Word Jmp(int64_t at) { return W(opJump, 0, kBody + at); }

struct Outcome {
  uint64_t value = 0;
  std::u32string exception;
  uint64_t top = 0;
  bool operator==(const Outcome &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Outcome &o) {
  return out << "value " << o.value << " exception " << o.exception.size() << " top " << o.top;
}

// Each word as the compiler wrote it: the general path.
std::vector<Word> Unfused(std::vector<Word> words) {
  for (Word &w : words) w = UnfusedWord(w);
  return words;
}

class DispatchWords : public ScriptFixture {
 protected:
  // Two locals of `kind` holding a and b, then `body`, whose top slot is the result.
  static std::vector<Word> Program(const std::vector<Word> &body, uint64_t a, uint64_t b, uint8_t kind = 7) {
    std::vector<Word> words = {Enter(2), W(opStoreLocalImmediate, 0, static_cast<int64_t>(a), 0, 0, kind),
                               W(opStoreLocalImmediate, 1, static_cast<int64_t>(b), 0, 0, kind)};
    words.insert(words.end(), body.begin(), body.end());
    words.insert(words.end(), {W(opLoadResult, 1, 0, 0, 0, 8), Leave(), Ret()});
    return words;
  }
  Outcome Run(const std::vector<Word> &words) {
    auto result = Call(Function(words));
    return {result.m_valResult.m_value, ClassOf(result.m_pException), m_context->m_spStack->m_nTop};
  }
  // The code fused (its word at `at` of the body must become `fused`) gives what it gives word
  // by word.
  void ExpectSame(const std::vector<Word> &words, uint8_t fused, int64_t at) {
    std::vector<Word> fusedWords = words;
    FuseWords(fusedWords);
    ASSERT_EQ(int{fusedWords[kBody + at].opcode}, int{fused});
    EXPECT_EQ(Run(fusedWords), Run(Unfused(fusedWords)));
  }
};

TEST_F(DispatchWords, TheSlotBelowALocalGivesWhatItsWordsGive) {
  const LBinaryOperatorFunction add = s_LongBinaryOperators[0].m_pfnFunc;
  const LBinaryOperatorFunction sub = s_LongBinaryOperators[1].m_pfnFunc;
  const LBinaryOperatorFunction shl = s_LongBinaryOperators[9].m_pfnFunc;
  const LBinaryOperatorFunction lt = s_LongBinaryOperators[13].m_pfnFunc;
  const LBinaryOperatorFunction dmul = s_DoubleBinaryOperators[2].m_pfnFunc;
  const std::vector<std::pair<int64_t, int64_t>> longs = {{2, 40}, {kMax, 1}, {kMin, -1}, {-7, 65}};
  struct Shape {
    const char *name;
    int64_t at;
    std::vector<Word> (*body)(LBinaryOperatorFunction fn, uint8_t kind);
  };
  const Shape shapes[] = {
      // The slot below is the left operand.
      {"a slot op a local", 1, [](LBinaryOperatorFunction fn, uint8_t k) { return std::vector<Word>{Imm(1000), LoadL(1, k), Bin(fn)}; }},
      {"pops past the operands", 3,
       [](LBinaryOperatorFunction fn, uint8_t k) {
         // What is left below the result shows in the sum after it.
         return std::vector<Word>{Imm(5), Imm(6), Imm(1000), LoadL(0, k), Bin(fn, 3), Bin(s_LongBinaryOperators[0].m_pfnFunc)};
       }},
      {"a narrow local", 1, [](LBinaryOperatorFunction fn, uint8_t) { return std::vector<Word>{Imm(3), LoadL(1, 4), Bin(fn)}; }},
      {"the slot below is a local's own", 0, [](LBinaryOperatorFunction fn, uint8_t k) { return std::vector<Word>{LoadL(1, k), Bin(fn)}; }},
      // An array of two longs in locals 0 and 1, the index 8 on top: element 1 is read with
      // the local added to the index first.
      {"into an element's address", 2,
       [](LBinaryOperatorFunction, uint8_t) {
         return std::vector<Word>{Imm(8), W(opStoreLocalImmediate, 1, 0, 0, 0, 7), LoadL(1),
                                  Bin(s_LongBinaryOperators[0].m_pfnFunc),
                                  W(opFrameElementAddress, 0, 0 | (int64_t{16} << 32), 0, 8, 8),
                                  W(opLoadAddress, 0, 0, 0, 0, 7)};
       }},
      {"an element's address past the end", 1,
       [](LBinaryOperatorFunction, uint8_t) {
         return std::vector<Word>{Imm(16), LoadL(1), Bin(s_LongBinaryOperators[0].m_pfnFunc),
                                  W(opFrameElementAddress, 0, 0 | (int64_t{16} << 32), 0, 8, 8),
                                  W(opLoadAddress, 0, 0, 0, 0, 7)};
       }},
  };
  for (const Shape &shape : shapes) {
    for (LBinaryOperatorFunction fn : {add, sub, shl, lt}) {
      for (const auto &[a, b] : longs) {
        SCOPED_TRACE(testing::Message() << shape.name << " " << a << " " << b);
        ExpectSame(Program(shape.body(fn, 7), static_cast<uint64_t>(a), static_cast<uint64_t>(b)), opTopLocalBinary,
                   shape.at);
      }
    }
  }
  // Doubles, the slot below holding 2.5.
  for (double b : {-0.0, 3.0, std::numeric_limits<double>::quiet_NaN()}) {
    SCOPED_TRACE(b);
    const std::vector<Word> body = {Imm(Bits(2.5)), LoadL(1, 10), Bin(dmul)};
    ExpectSame(Program(body, 0, std::bit_cast<uint64_t>(b), 10), opTopLocalBinary, 1);
  }
  // A jump to the operator skips the load: the slot below the top is the left operand.
  ExpectSame(Program({Imm(9), Imm(4), Jmp(4), LoadL(0), Bin(sub)}, 100, 0), opTopLocalBinary, 3);
}

TEST_F(DispatchWords, FreesBeforeAJumpGoWhereTheirWordsGo) {
  // Slots left by a statement and a block, freed on the way back to a test at 0 that counts
  // local 0 down; local 1 adds up what was freed above it.
  const LBinaryOperatorFunction add = s_LongBinaryOperators[0].m_pfnFunc;
  const LBinaryOperatorFunction sub = s_LongBinaryOperators[1].m_pfnFunc;
  const auto loop = [&](bool twice, int32_t first) {
    std::vector<Word> body = {LoadL(0), W(opJumpIfZero, 1, kBody + (twice ? 15 : 14)),
                              LoadL(1), Imm(1), Bin(add), W(opStoreLocal, 1, 1, 0, 0, 7),
                              LoadL(0), Imm(1), Bin(sub), W(opStoreLocal, 1, 0, 0, 0, 7),
                              Imm(7), Imm(8), Free(first)};
    if (twice) body.push_back(Free(2 - first));
    // What the frees left shows in the sum at the end.
    body.insert(body.end(), {Jmp(0), LoadL(1), Bin(add)});
    return body;
  };
  for (bool twice : {false, true}) {
    for (int32_t first : {0, 1, 2}) {
      if (!twice && first != 2) continue;
      SCOPED_TRACE(testing::Message() << (twice ? "twice, first " : "once, ") << first);
      ExpectSame(Program(loop(twice, first), 5, 0), opFreeStackJump, 12);
      EXPECT_EQ(Run(Program(loop(twice, first), 5, 0)).value, 10u);
    }
  }
  // A jump past the end of the code raises after the frees, as the Jump does.
  std::vector<Word> past = Program({Imm(1), Imm(2), Free(1), Free(1), Jmp(0)}, 0, 0);
  past[kBody + 4].imm64 = 1 << 20;
  ExpectSame(past, opFreeStackJump, 2);
  EXPECT_EQ(Run(past).exception, U"IndexOutOfBoundsException");
  // A jump to the second free frees only its slots.
  ExpectSame(Program({Imm(1), Imm(2), Imm(3), Jmp(5), Free(1), Free(1), Jmp(8), W(opNoOperation)}, 0, 0),
             opFreeStackJump, 4);
}

TEST_F(DispatchWords, RunsCutShortActAsTheirFirstWord) {
  const LBinaryOperatorFunction sub = s_LongBinaryOperators[1].m_pfnFunc;
  const auto as = [](Word w, uint8_t opcode, uint8_t flags, uint8_t op) {
    w.opcode = opcode;
    w.op1 = flags;
    w.op2 = op;
    return w;
  };
  struct Row {
    const char *name;
    std::vector<Word> body;
  };
  // A return sits at 4 to 6; the body starts at 7 and its run is what the code ends with, or
  // has other words than were fused.
  const Row rows[] = {
      {"an operator cut off", {Imm(3), as(LoadL(0), opTopLocalBinary, 0, fusedLongAdd)}},
      {"an operator that changed", {Imm(3), as(LoadL(0), opTopLocalBinary, 0, fusedLongAdd), Imm(4), W(opJump, 0, 4)}},
      {"an operator over other operands", {Imm(10), as(LoadL(0), opTopLocalBinary, 0, fusedLongSub),
                                           W(opBinaryOperator, 2, Ptr(sub), 0, 1), W(opJump, 0, 4)}},
      {"frees cut off", {Imm(3), as(Free(0), opFreeStackJump, kFusedTwice, 0), Free(0)}},
      {"frees that changed", {Imm(3), as(Free(0), opFreeStackJump, kFusedTwice, 0), Imm(4), W(opJump, 0, 4)}},
      {"a free whose jump changed", {Imm(3), as(Free(0), opFreeStackJump, 0, 0), Imm(4), W(opJump, 0, 4)}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<Word> fused = {Enter(2), W(opStoreLocalImmediate, 0, 3, 0, 0, 7), W(opStoreLocalImmediate, 1, 0, 0, 0, 7),
                               W(opJump, 0, 7), W(opLoadResult, 1, 0, 0, 0, 8), Leave(), Ret()};
    fused.insert(fused.end(), row.body.begin(), row.body.end());
    // Past the end lies a jump to the return, which a run that read past the end would take.
    const auto run = [&](std::vector<Word> words) {
      words.reserve(words.size() + 1);
      words.push_back(W(opJump, 0, 4));
      words.pop_back();
      return Run(words);
    };
    EXPECT_EQ(run(fused), run(Unfused(fused)));
  }
}

// A fault raised on the fast path, between the places the loop writes back: the exception
// names the word that raised it, after a jump and in a called function alike.
TEST_F(DispatchWords, AFaultNamesTheWordThatRaisedIt) {
  const auto placeOf = [&](const std::vector<Word> &words, std::vector<LValue> args = {}) -> int64_t {
    auto result = Call(Function(words), std::move(args));
    auto *e = dynamic_cast<LExceptionObj *>(result.m_pException.Get());
    return e != nullptr ? static_cast<int64_t>(e->m_iThrownPos) : -1;
  };
  // Jumps around, then a local outside the stack at 6: the place is the word after it.
  EXPECT_EQ(placeOf({Enter(1), W(opJump, 0, 3), W(opNoOperation), Imm(1), W(opFreeStack, 1), W(opNoOperation),
                     LoadL(99), ResultLong(), Leave(), Ret()}),
            7);
  // A bad kind after a counted loop.
  EXPECT_EQ(placeOf({Enter(1), W(opStoreLocalImmediate, 0, 3, 0, 0, 7),
                     LoadL(0), W(opJumpIfZero, 1, 10),
                     LoadL(0), Imm(1), Bin(s_LongBinaryOperators[1].m_pfnFunc), W(opStoreLocal, 1, 0, 0, 0, 7),
                     W(opJump, 0, 2), W(opNoOperation),
                     W(opLoadLocal, 0, 0, 0, 0, 200), ResultLong(), Leave(), Ret()}),
            11);
  // In a callee entered by a call, a slot far below the top: the callee's own word.
  LFunctionObj *callee = Function({Enter(1), Imm(5), W(opStoreLocal, 1, 0, 0, 0, 7), W(opDuplicate, 0, 0, 200),
                                   ResultLong(), Leave(), Ret()});
  auto result = Call(Function({Enter(0), W(opJump, 0, 2), W(opSetArgumentBase, 0), W(opCall, 0, Ptr(callee)),
                               Imm(1), ResultLong(), Leave(), Ret()}));
  auto *e = dynamic_cast<LExceptionObj *>(result.m_pException.Get());
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->m_pThrownCode, callee->m_spCode.get());
  EXPECT_EQ(e->m_iThrownPos, 4u);
}

// A return through the fused word lets go of what the frame pinned, as the words do: the
// caller's stack can grow afterwards.
TEST_F(DispatchWords, AReturnLetsGoOfTheFramesPins) {
  std::vector<Word> callee = {Enter(2), Imm(0), W(opFrameElementAddress, 0, int64_t{16} << 32, 0, 8, 8),
                              W(opFreeStack, 2), Imm(7), ResultLong(), Leave(), Ret()};
  FuseWords(callee);
  ASSERT_EQ(callee[5].opcode, opReturnResult);
  LFunctionObj *f = Function(callee);
  auto result = Call(Function({Enter(0), W(opSetArgumentBase, 0), W(opCall, 0, Ptr(f)), W(opAllocLocals, 1 << 16),
                               W(opPushResult), ResultLong(), Leave(), Ret()}));
  EXPECT_EQ(ClassOf(result.m_pException), U"");
  EXPECT_EQ(result.m_valResult.GetInt(), 7);
}

// A call with one local argument enters script code in the run loop; a function with
// captures, a native and no function at all take the long way, with the same results.
TEST_F(DispatchWords, ACallWithALocalEntersWhatTheCallWordEnters) {
  // capture + argument, the capture below the return address.
  LFunctionObj *closure = Function({Enter(0), LoadL(-5), LoadL(-6), Bin(s_LongBinaryOperators[0].m_pfnFunc),
                                    ResultLong(), Leave(), Ret(1)});
  closure->m_vecCaptures.push_back(Long(40));
  LFunctionObj *plain = Function({Enter(0), LoadL(-5), Imm(100), Bin(s_LongBinaryOperators[1].m_pfnFunc),
                                  ResultLong(), Leave(), Ret()});
  LFunctionObj *native = Native([](LContext &context) { context.SetResultInteger(77); });
  const struct {
    const char *name;
    LFunctionObj *callee;
    int64_t value;
    std::u32string exception;
  } rows[] = {
      {"a closure", closure, 42, U""},
      {"script code", plain, -98, U""},
      {"a native", native, 77, U""},
      {"nothing", nullptr, 0, U"NullPointerException"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<Word> caller = {Enter(1), W(opStoreLocalImmediate, 0, 2, 0, 0, 7), W(opSetArgumentBase, 0), LoadL(0),
                                W(opCall, 0, Ptr(row.callee)), W(opFreeStack, 1), W(opPushResult), ResultLong(), Leave(),
                                Ret()};
    std::vector<Word> fused = caller;
    FuseWords(fused);
    ASSERT_EQ(fused[2].opcode, opCallWithLocal);
    for (const auto *words : {&caller, &fused}) {
      auto result = Call(Function(*words));
      EXPECT_EQ(ClassOf(result.m_pException), row.exception);
      if (row.exception.empty()) {
        EXPECT_EQ(result.m_valResult.GetInt(), row.value);
      }
    }
  }
}

class DispatchPrograms : public sorvath_test::MachineCodegenTest {
 protected:
  LFunctionObj *Compile(const std::string &program, const char32_t *name) {
    m_sources.push_back(std::make_unique<LSourceFile>(std::u32string(program.begin(), program.end()).c_str()));
    Diagnostics().clear();
    m_compiler.CompileSource(*m_sources.back());
    for (const auto &d : Diagnostics()) {
      if (d.level == 0) ADD_FAILURE() << "diagnostic " << d;
    }
    LFunctionVariation *functions = vm().GetGlobal()->GetFunctionListAs(name);
    if (functions == nullptr || functions->m_vecFunctions.empty()) return nullptr;
    return static_cast<LFunctionObj *>(functions->m_vecFunctions.back().Get());
  }
  int64_t Run(LFunctionObj *f, int64_t n) {
    LValue argument;
    argument.m_type = LType(LType::typeInt64);
    argument.SetInt(n);
    auto result = m_context->SyncCallFunction(f, &argument, 1);
    EXPECT_FALSE(result.m_pException);
    return result.m_valResult.GetInt();
  }
  std::vector<std::unique_ptr<LSourceFile>> m_sources;
};

TEST_F(DispatchPrograms, ElementUpdatesAndBlockEndsGiveWhatTheirWordsGive) {
  LFunctionObj *f = Compile(
      "long f(long n) { long a[64]; for (long k = 0; k < 64; k++) a[k] = k;\n"
      "  for (long i = 1; i <= n; i++) { long k = i & 63; a[k] = a[k] + i; { long t = a[k] - k; a[(k + 1) & 63] = a[(k + 1) & 63] + t; } }\n"
      "  long s = 0; for (long k = 0; k < 64; k++) s = s * 31 + a[k]; return s; }\n",
      U"f");
  ASSERT_NE(f, nullptr);
  std::vector<Word> &code = f->m_spCode->m_code;
  const auto has = [&](uint8_t opcode) {
    for (const Word &w : code) {
      if (w.opcode == opcode) return true;
    }
    return false;
  };
  EXPECT_TRUE(has(opTopLocalBinary));
  EXPECT_TRUE(has(opFreeStackJump));
  const std::vector<Word> fused = code;
  // The words alone: the register form would run in place of either.
  const auto form = f->m_spCode->TakeRegisterForm();
  for (int64_t n : {0, 1, 63, 1000}) {
    SCOPED_TRACE(n);
    code = fused;
    const int64_t fast = Run(f, n);
    code = Unfused(fused);
    EXPECT_EQ(fast, Run(f, n));
  }
  code = fused;
  f->m_spCode->SetRegisterForm(form);
}

// x * k + c and its kin: an operator of two locals or a local and a constant whose result the
// next run takes with a constant runs as one word, and gives what the words one by one give.
TEST_F(DispatchPrograms, AnOperatorFollowedByOneWithAConstantGivesWhatItsWordsGive) {
  const struct {
    const char *name;
    const char *program;
    int64_t (*expected)(int64_t);
  } rows[] = {
      {"multiply-add into the local", "long f(long n) { long x = 1; long k = 3; for (long i = 0; i < n; i++) x = x * k + 7; return x; }",
       [](int64_t n) { uint64_t x = 1; for (int64_t i = 0; i < n; i++) x = x * 3 + 7; return static_cast<int64_t>(x); }},
      {"subtraction keeps its order", "long f(long n) { long s = 0; for (long i = 0; i < n; i++) { long t = i * 3 - 10; s = s + t; } return s; }",
       [](int64_t n) { int64_t s = 0; for (int64_t i = 0; i < n; i++) s += i * 3 - 10; return s; }},
      {"left on the stack", "long f(long n) { long s = 0; for (long i = 0; i < n; i++) s = s + (i + n) * 2 + 1; return s; }",
       [](int64_t n) { int64_t s = 0; for (int64_t i = 0; i < n; i++) s = s + (i + n) * 2 + 1; return s; }},
      {"returned", "long f(long n) { return n * 4 + 2; }", [](int64_t n) { return n * 4 + 2; }},
      {"doubles", "long f(long n) { double x = 1.0; double k = 0.5; for (long i = 0; i < n; i++) x = x * k + 0.25; return (long)(x * 1000000.0); }",
       [](int64_t n) { double x = 1.0; for (int64_t i = 0; i < n; i++) x = x * 0.5 + 0.25; return static_cast<int64_t>(x * 1000000.0); }},
      {"a shift then a difference", "long f(long n) { long x = n; x = (x << 3) - 1; return x; }", [](int64_t n) { return (n << 3) - 1; }},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    LFunctionObj *f = Compile(row.program, U"f");
    ASSERT_NE(f, nullptr);
    std::vector<Word> &code = f->m_spCode->m_code;
    bool chained = false;
    for (const Word &w : code) chained = chained || (w.opcode == opLocalBinary && (w.op1 & kFusedThen) != 0);
    EXPECT_TRUE(chained);
    const std::vector<Word> fused = code;
    // The words alone: the register form would run in place of either.
    const auto form = f->m_spCode->TakeRegisterForm();
    for (int64_t n : {0, 1, 5, 40}) {
      SCOPED_TRACE(n);
      code = fused;
      EXPECT_EQ(Run(f, n), row.expected(n));
      code = Unfused(fused);
      EXPECT_EQ(Run(f, n), row.expected(n));
    }
    code = fused;
    f->m_spCode->SetRegisterForm(form);
  }
}

}  // namespace
