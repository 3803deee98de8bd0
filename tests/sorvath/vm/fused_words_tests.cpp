// Fused words against the runs of words they stand for: each run is called once as written and
// once fused, and both calls must give the same value, the same exception and leave the same
// stack. The runs cover NaN, -0.0, wrap-around, narrow locals, extra pops, jumps into a run and
// runs cut off by the end of the code.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "sorvath/classes/builtin_operators.h"
#include "sorvath/vm/word_fusion.h"
#include "word_assembler.h"

namespace {

using namespace sorvath_test;
using namespace Sorvath;

constexpr int64_t kBody = 3;  // Enter and the two locals' stores come first
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

Word LoadL(int64_t local, uint8_t kind = 7) { return W(opLoadLocal, 0, local, 0, 0, kind); }
Word StoreL(int64_t local, int32_t pops, uint8_t kind = 7) { return W(opStoreLocal, pops, local, 0, 0, kind); }
Word Bin(LBinaryOperatorFunction fn) { return W(opBinaryOperator, 2, Ptr(fn), 1, 0); }
Word Jmp(int64_t at) { return W(opJump, 0, kBody + at); }
Word Branch(uint8_t opcode, int64_t at, uint16_t extra = 0) {
  Word w = W(opcode, 1, kBody + at);
  w.SetExtra(extra);
  return w;
}

struct Outcome {
  uint64_t value = 0;
  std::u32string exception;
  uint64_t top = 0;
  bool operator==(const Outcome &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Outcome &o) {
  return out << "value " << o.value << " exception " << o.exception.size() << " top " << o.top;
}

class FusedWords : public ScriptFixture {
 protected:
  // Two locals of `kind` holding a and b, then `body`, whose top word is the result.
  std::vector<Word> Program(const std::vector<Word> &body, uint64_t a, uint64_t b, uint8_t kind = 7,
                            bool epilogue = true) {
    std::vector<Word> words = {Enter(2), W(opStoreLocalImmediate, 0, static_cast<int64_t>(a), 0, 0, kind),
                               W(opStoreLocalImmediate, 1, static_cast<int64_t>(b), 0, 0, kind)};
    words.insert(words.end(), body.begin(), body.end());
    if (epilogue) words.insert(words.end(), {W(opLoadResult, 1, 0, 0, 0, 8), Leave(), Ret()});
    return words;
  }
  Outcome Run(const std::vector<Word> &words) {
    auto result = Call(Function(words));
    return {result.m_valResult.m_value, ClassOf(result.m_pException), m_context->m_spStack->m_nTop};
  }
  // The run as written and fused; `fused` is the opcode the word at `at` of the body must take.
  void ExpectSame(const std::vector<Word> &words, uint8_t fused, int64_t at = 0) {
    std::vector<Word> fusedWords = words;
    FuseWords(fusedWords);
    ASSERT_EQ(int{fusedWords[kBody + at].opcode}, int{fused});
    const Outcome plain = Run(words);
    EXPECT_EQ(Run(fusedWords), plain);
  }
};

TEST_F(FusedWords, ComparesAndJumpsGoWhereTheirWordsGo) {
  std::vector<LBinaryOperatorFunction> longCompares, doubleCompares;
  for (int i = 10; i <= 15; ++i) longCompares.push_back(s_LongBinaryOperators[i].m_pfnFunc);
  for (int i = 6; i <= 9; ++i) doubleCompares.push_back(s_DoubleBinaryOperators[i].m_pfnFunc);
  const std::vector<std::pair<int64_t, int64_t>> longs = {{1, 2}, {2, 1}, {2, 2}, {kMin, kMax}, {kMax, kMin}, {-1, 0}};
  const std::vector<std::pair<double, double>> doubles = {
      {kNaN, 1.0}, {1.0, kNaN}, {-0.0, 0.0}, {0.5, 0.25}, {-1e308, 1e308}};
  // The loop test as the compiler writes it: an extra slot is popped when the jump is taken, and
  // the fall-through jumps on. The taken path copies what is then on top: b, when the extra
  // slot went; 9, when it stayed.
  const auto shape = [](uint8_t branch, Word second, LBinaryOperatorFunction fn, bool thenJump) {
    std::vector<Word> body = {Imm(9), LoadL(0, 0), second, Bin(fn), Branch(branch, 8, 1)};
    if (thenJump) {
      body.insert(body.end(), {Jmp(7), W(opNoOperation), Imm(222), Jmp(9), W(opDuplicate)});
    } else {
      body.insert(body.end(), {Imm(222), Jmp(9), W(opNoOperation), W(opDuplicate)});
    }
    return body;
  };
  for (uint8_t branch : {opJumpIfZero, opJumpIfNonZero}) {
    for (bool thenJump : {true, false}) {
      for (bool immediate : {false, true}) {
        for (size_t op = 0; op < longCompares.size() + doubleCompares.size(); ++op) {
          const bool isDouble = op >= longCompares.size();
          const LBinaryOperatorFunction fn = isDouble ? doubleCompares[op - longCompares.size()] : longCompares[op];
          const size_t pairs = isDouble ? doubles.size() : longs.size();
          for (size_t p = 0; p < pairs; ++p) {
            const uint64_t a = isDouble ? std::bit_cast<uint64_t>(doubles[p].first) : longs[p].first;
            const uint64_t b = isDouble ? std::bit_cast<uint64_t>(doubles[p].second) : longs[p].second;
            SCOPED_TRACE(testing::Message() << "branch " << int{branch} << " then-jump " << thenJump
                                            << " immediate " << immediate << " operator " << op << " pair " << p);
            std::vector<Word> body = shape(branch, immediate ? Imm(static_cast<int64_t>(b)) : LoadL(1, 0), fn, thenJump);
            // Kind 0 loads the slot's low byte; the locals are stored whole as kind 8.
            for (Word &w : body) {
              if (w.opcode == opLoadLocal) w.op3 = 8;
            }
            ExpectSame(Program(body, a, b, 8), opLocalCompareJump, 1);
          }
        }
      }
    }
  }
}

TEST_F(FusedWords, OperatorsAndStoresGiveWhatTheirWordsGive) {
  std::vector<LBinaryOperatorFunction> longOps, doubleOps;
  for (int i : {0, 1, 2, 5, 6, 7, 9}) longOps.push_back(s_LongBinaryOperators[i].m_pfnFunc);
  // The narrow kinds' own operations and cut.
  for (LBinaryOperatorFunction fn : {&OpIntAdd, &OpIntSub, &OpIntMul, &OpUIntAdd, &OpUIntSub, &OpUIntMul, &OpSignFromWidth}) {
    longOps.push_back(fn);
  }
  for (int i : {0, 1, 2, 3}) doubleOps.push_back(s_DoubleBinaryOperators[i].m_pfnFunc);
  const std::vector<std::pair<int64_t, int64_t>> longs = {{2, 40}, {kMax, 1}, {kMin, -1}, {-7, -7}, {5, 65}, {1, 63}};
  const std::vector<std::pair<double, double>> doubles = {
      {1.5, 4.0}, {-0.0, 0.0}, {kNaN, 1.0}, {0.1, 0.2}, {1e308, 10.0}, {1.0, -0.0}};
  struct Shape {
    const char *name;
    uint8_t fused;
    int64_t at;
    std::vector<Word> (*body)(LBinaryOperatorFunction fn, int64_t b, uint8_t kind);
  };
  const Shape shapes[] = {
      {"local op local", opLocalBinary, 0,
       [](LBinaryOperatorFunction fn, int64_t, uint8_t k) { return std::vector<Word>{LoadL(0, k), LoadL(1, k), Bin(fn)}; }},
      {"local op constant, stored, jumping on", opLocalBinary, 0,
       [](LBinaryOperatorFunction fn, int64_t b, uint8_t k) {
         return std::vector<Word>{LoadL(0, k), Imm(b), Bin(fn), StoreL(0, 1, k), Jmp(6), W(opNoOperation), LoadL(0, k)};
       }},
      {"a store that keeps the value", opLocalBinary, 0,
       [](LBinaryOperatorFunction fn, int64_t, uint8_t k) {
         return std::vector<Word>{LoadL(0, k), LoadL(1, k), Bin(fn), StoreL(0, 0, k), LoadL(1, k), Bin(fn)};
       }},
      {"top op constant", opImmediateBinary, 2,
       [](LBinaryOperatorFunction fn, int64_t b, uint8_t k) {
         return std::vector<Word>{LoadL(0, k), W(opDuplicate), Imm(b), Bin(fn)};
       }},
      {"top op constant, stored in a narrow local", opImmediateBinary, 3,
       [](LBinaryOperatorFunction fn, int64_t b, uint8_t k) {
         return std::vector<Word>{Imm(3),         LoadL(0, k), W(opDuplicate),     Imm(b),
                                  Bin(fn),        StoreL(1, 2, 5), Jmp(8), W(opNoOperation), LoadL(1, 5)};
       }},
  };
  for (const Shape &shape : shapes) {
    for (size_t op = 0; op < longOps.size() + doubleOps.size(); ++op) {
      const bool isDouble = op >= longOps.size();
      const LBinaryOperatorFunction fn = isDouble ? doubleOps[op - longOps.size()] : longOps[op];
      const size_t pairs = isDouble ? doubles.size() : longs.size();
      for (size_t p = 0; p < pairs; ++p) {
        const uint64_t a = isDouble ? std::bit_cast<uint64_t>(doubles[p].first) : longs[p].first;
        const uint64_t b = isDouble ? std::bit_cast<uint64_t>(doubles[p].second) : longs[p].second;
        SCOPED_TRACE(testing::Message() << shape.name << ", operator " << op << ", pair " << p);
        const uint8_t kind = isDouble ? 10 : 7;
        ExpectSame(Program(shape.body(fn, static_cast<int64_t>(b), kind), a, b, kind), shape.fused, shape.at);
      }
    }
  }
}

TEST_F(FusedWords, IncrementsWrapAsTheirLocalsKindDoes) {
  const LUnaryOperatorFunction inc = s_LongUnaryOperators[2].m_pfnFunc;
  const LUnaryOperatorFunction dec = s_LongUnaryOperators[3].m_pfnFunc;
  const std::vector<int64_t> values = {0, -1, kMax, kMin, 0x7FFFFFFF, -0x80000000LL, 255};
  for (uint8_t kind : {uint8_t{7}, uint8_t{5}, uint8_t{2}, uint8_t{6}}) {
    for (LUnaryOperatorFunction fn : {inc, dec}) {
      for (bool thenJump : {false, true}) {
        for (int64_t v : values) {
          SCOPED_TRACE(testing::Message() << "kind " << int{kind} << (fn == inc ? " ++ " : " -- ") << v
                                          << (thenJump ? " then a jump" : ""));
          // x++; as a statement, with a slot of the statement before freed with it; the slot
          // below (66) is added to the whole slot the store wrote.
          std::vector<Word> body = {Imm(66), Imm(77), LoadL(0, kind), W(opDuplicate), W(opUnaryOperator, 0, Ptr(fn), 1),
                                    StoreL(0, 1, kind), W(opFreeStack, 3)};
          if (thenJump) body.insert(body.end(), {Jmp(9), W(opNoOperation)});
          body.insert(body.end(), {LoadL(0, 8), Bin(s_LongBinaryOperators[0].m_pfnFunc)});
          ExpectSame(Program(body, static_cast<uint64_t>(v), 0, kind), opIncrementLocal, 2);
          // ++x; and ++x as a value kept by its store (the store pops nothing).
          for (int32_t pops : {1, 0}) {
            std::vector<Word> prefix = {Imm(66), LoadL(0, kind), W(opUnaryOperator, 1, Ptr(fn)), StoreL(0, pops, kind)};
            if (thenJump) prefix.insert(prefix.end(), {Jmp(6), W(opNoOperation)});
            if (pops == 0) prefix.push_back(Bin(s_LongBinaryOperators[1].m_pfnFunc));
            prefix.insert(prefix.end(), {LoadL(0, 8), Bin(s_LongBinaryOperators[0].m_pfnFunc)});
            ExpectSame(Program(prefix, static_cast<uint64_t>(v), 0, kind), opIncrementLocal, 1);
          }
        }
      }
    }
  }
}

TEST_F(FusedWords, CallsArgumentsReturnsAndResultsGoAsTheirWordsDo) {
  // long step(long v) { return v + 1; } as the compiler writes it, as written and fused.
  const std::vector<Word> step = {Enter(1), W(opPushArgument, 0), StoreL(0, 1), LoadL(0), Imm(1),
                                  Bin(s_LongBinaryOperators[0].m_pfnFunc), ResultLong(), Leave(), Ret()};
  std::vector<Word> fusedStep = step;
  FuseWords(fusedStep);
  ASSERT_EQ(fusedStep[1].opcode, opArgumentToLocal);
  ASSERT_EQ(fusedStep[3].opcode, opLocalBinary);
  ASSERT_EQ(fusedStep[6].opcode, opReturnResult);
  LFunctionObj *plainCallee = Function(step);
  for (LFunctionObj *callee : {plainCallee, Function(fusedStep)}) {
    for (int64_t v : {int64_t{41}, kMax}) {
      SCOPED_TRACE(testing::Message() << (callee->m_spCode->m_code[1].opcode == opPushArgument ? "plain" : "fused")
                                      << " callee of " << v);
      const std::vector<Word> body = {W(opSetArgumentBase, 0), LoadL(0), W(opCall, 0, Ptr(callee)),
                                      W(opFreeStack, 1), W(opPushResult), StoreL(1, 1), Jmp(8),
                                      W(opNoOperation), LoadL(1)};
      ExpectSame(Program(body, static_cast<uint64_t>(v), 0), opCallWithLocal);
      ExpectSame(Program(body, static_cast<uint64_t>(v), 0), opStoreResult, 3);
      EXPECT_EQ(Run(Program(body, static_cast<uint64_t>(v), 0)).value, static_cast<uint64_t>(v) + 1);
      // No argument pushed: the callee reads the slot above the argument base, as written.
      const auto bare = [&](LFunctionObj *f) {
        return Program({W(opSetArgumentBase, 0), W(opCall, 0, Ptr(f)), W(opFreeStack, 0), W(opPushResult),
                        StoreL(1, 1), LoadL(1)},
                       static_cast<uint64_t>(v), 0);
      };
      ExpectSame(bare(callee), opStoreResult, 2);
      EXPECT_EQ(Run(bare(callee)), Run(bare(plainCallee)));
    }
  }
  // A call of nothing raises at the call on both.
  const std::vector<Word> none = {W(opSetArgumentBase, 0), LoadL(0), W(opCall, 0, 0), LoadL(0)};
  ExpectSame(Program(none, 1, 0), opCallWithLocal);
}

TEST_F(FusedWords, JumpsIntoRunsAndRunsCutShortGoWordByWord) {
  const LBinaryOperatorFunction add = s_LongBinaryOperators[0].m_pfnFunc;
  const LBinaryOperatorFunction le = s_LongBinaryOperators[12].m_pfnFunc;
  // A jump to the second word of a fused run: 100 + b is stored, not a + b.
  ExpectSame(Program({Imm(100), Jmp(3), LoadL(0), LoadL(1), Bin(add), StoreL(0, 1), LoadL(0)}, 5, 7),
             opLocalBinary, 2);
  // Jump targets at and past the end of the code, on the taken and on the fall-through path.
  for (int64_t a : {1, 9}) {
    SCOPED_TRACE(a);
    std::vector<Word> taken = Program({LoadL(0), Imm(5), Bin(le), Branch(opJumpIfZero, 0), Jmp(5), Imm(1)}, a, 0);
    taken[kBody + 3].imm64 = static_cast<int64_t>(taken.size());
    ExpectSame(taken, opLocalCompareJump);
    std::vector<Word> through = Program({LoadL(0), Imm(5), Bin(le), Branch(opJumpIfZero, 5), Jmp(5), Imm(1)}, a, 0);
    through[kBody + 4].imm64 = 1 << 20;
    ExpectSame(through, opLocalCompareJump);
  }
  // Fused words whose runs are not all there, or not what was fused, act as their first word:
  // as the words they are left with. The code ends where the run does; past its end lies the
  // run's last word (a Jump to the return), left there in the vector's spare room, which a
  // run that read past the end would take.
  struct Row {
    const char *name;
    Word fused;
    std::vector<Word> rest;
    bool cut;
  };
  const auto as = [](Word w, uint8_t opcode, uint8_t flags, uint8_t op) {
    w.opcode = opcode;
    w.op1 = flags;
    w.op2 = op;
    return w;
  };
  const Row rows[] = {
      {"an operator whose words changed", as(LoadL(0), opLocalBinary, kFusedImmediate, fusedLongAdd), {Imm(5), Imm(6)}, false},
      {"an operator cut off by the end", as(LoadL(0), opLocalBinary, kFusedImmediate | kFusedStore | kFusedJump, fusedLongAdd),
       {Imm(5), Bin(add), StoreL(0, 1)}, true},
      {"a test cut off by the end", as(LoadL(0), opLocalCompareJump, kFusedImmediate | kFusedJump, fusedLongLe),
       {Imm(5), Bin(le), W(opJumpIfZero, 1, 4)}, true},
      {"a constant operator cut off", as(Imm(4), opImmediateBinary, kFusedStore | kFusedJump, fusedLongAdd),
       {Bin(add), StoreL(0, 1)}, true},
      {"an increment cut off", as(LoadL(0), opIncrementLocal, kFusedJump, fusedLongAdd),
       {W(opDuplicate), W(opUnaryOperator, 0, Ptr(s_LongUnaryOperators[2].m_pfnFunc), 1), StoreL(0, 1), W(opFreeStack, 2)}, true},
      {"a prefix increment cut off", as(LoadL(0), opIncrementLocal, kFusedPrefix | kFusedJump, fusedLongAdd),
       {W(opUnaryOperator, 1, Ptr(s_LongUnaryOperators[2].m_pfnFunc)), StoreL(0, 1)}, true},
      {"a call cut off", as(W(opSetArgumentBase, 0), opCallWithLocal, 0, 0), {LoadL(0)}, true},
      {"a result store cut off", as(W(opFreeStack, 0), opStoreResult, kFusedJump, 0), {W(opPushResult), StoreL(0, 1)}, true},
      {"an argument store cut off", as(W(opPushArgument, 0), opArgumentToLocal, 0, 0), {}, true},
      {"a return cut off", as(W(opLoadResult, 1, 0, 0, 0, 8), opReturnResult, 0, 0), {Leave()}, true},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Enter, the locals, a jump over the return (words 4 to 6) to the body at 7.
    std::vector<Word> fused = {Enter(2), W(opStoreLocalImmediate, 0, 3, 0, 0, 7), W(opStoreLocalImmediate, 1, 0, 0, 0, 7),
                               W(opJump, 0, 7), W(opLoadResult, 1, 0, 0, 0, 8), Leave(), Ret(), row.fused};
    fused.insert(fused.end(), row.rest.begin(), row.rest.end());
    if (!row.cut) fused.push_back(W(opJump, 0, 4));
    std::vector<Word> plain = fused;
    plain[7].opcode = UnfusedOpcode(plain[7].opcode);
    const auto run = [&](std::vector<Word> words) {
      words.reserve(words.size() + 1);
      words.push_back(W(opJump, 0, 4));
      words.pop_back();
      auto result = Call(Function(std::move(words)));
      return Outcome{result.m_valResult.m_value, ClassOf(result.m_pException), m_context->m_spStack->m_nTop};
    };
    const Outcome expected = run(plain);
    EXPECT_EQ(run(fused), expected);
    EXPECT_EQ(expected.exception.empty(), !row.cut);
  }
}

}  // namespace
