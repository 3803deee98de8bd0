// Words the run loop computes in place (the long and double operators of counted loops, loads
// and stores of 64-bit locals) against the general path through the tables, and calls that go
// on in the callee's words without ending the slice.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "sorvath/classes/builtin_operators.h"
#include "word_assembler.h"

namespace {

using namespace sorvath_test;
using namespace Sorvath;

class InPlaceWords : public ScriptFixture {
 protected:
  // Runs `body` (which leaves one word on top) in a function with one local; the top word.
  uint64_t Compute(const std::vector<Word> &body) {
    std::vector<Word> words = {Enter(1)};
    words.insert(words.end(), body.begin(), body.end());
    words.insert(words.end(), {W(opLoadResult, 1, 0, 0, 0, 8), Leave(), Ret()});
    auto result = Call(Function(words));
    EXPECT_FALSE(result.m_pException);
    EXPECT_EQ(m_context->m_spStack->m_nTop, 0u);
    return result.m_valResult.m_value;
  }
};

TEST_F(InPlaceWords, OperatorsGiveWhatTheirTableFunctionsGive) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const int64_t min = std::numeric_limits<int64_t>::min();
  const int64_t max = std::numeric_limits<int64_t>::max();
  const std::vector<std::pair<int64_t, int64_t>> longs = {
      {2, 40}, {-1, 1}, {1, -1}, {max, 1}, {min, -1}, {-7, -7}, {0, 63}, {5, 65}};
  const std::vector<std::pair<double, double>> doubles = {
      {1.5, 4.0}, {-0.0, 0.0}, {nan, 1.0}, {1.0, nan}, {0.1, 0.2}, {1e308, 10.0}, {-3.0, -3.0}};
  // Every row the loop may take in place, and a few it never does.
  const std::vector<LBinaryOperatorFunction> longOps = {
      s_LongBinaryOperators[0].m_pfnFunc,  s_LongBinaryOperators[1].m_pfnFunc,
      s_LongBinaryOperators[2].m_pfnFunc,  s_LongBinaryOperators[3].m_pfnFunc,
      s_LongBinaryOperators[5].m_pfnFunc,  s_LongBinaryOperators[6].m_pfnFunc,
      s_LongBinaryOperators[7].m_pfnFunc,  s_LongBinaryOperators[9].m_pfnFunc,
      s_LongBinaryOperators[10].m_pfnFunc, s_LongBinaryOperators[11].m_pfnFunc,
      s_LongBinaryOperators[12].m_pfnFunc, s_LongBinaryOperators[13].m_pfnFunc,
      s_LongBinaryOperators[14].m_pfnFunc, s_LongBinaryOperators[15].m_pfnFunc,
  };
  std::vector<LBinaryOperatorFunction> doubleOps;
  for (int i = 0; i < 10; ++i) doubleOps.push_back(s_DoubleBinaryOperators[i].m_pfnFunc);
  const auto check = [&](LBinaryOperatorFunction fn, uint64_t a, uint64_t b) {
    if (fn == nullptr) return;
    const uint64_t expected = fn(a, b, 0);
    // Divisions by zero raise on either path; those rows are not about the fast path.
    if (m_context->m_bRaised) return;
    EXPECT_EQ(Compute({Imm(static_cast<int64_t>(a)), Imm(static_cast<int64_t>(b)),
                       W(opBinaryOperator, 2, Ptr(fn), 1, 0)}),
              expected);
  };
  for (size_t op = 0; op < longOps.size(); ++op) {
    for (const auto &[a, b] : longs) {
      SCOPED_TRACE(testing::Message() << "long operator " << op << " of " << a << ", " << b);
      check(longOps[op], static_cast<uint64_t>(a), static_cast<uint64_t>(b));
    }
  }
  for (size_t op = 0; op < doubleOps.size(); ++op) {
    for (const auto &[a, b] : doubles) {
      SCOPED_TRACE(testing::Message() << "double operator " << op << " of " << a << ", " << b);
      check(doubleOps[op], std::bit_cast<uint64_t>(a), std::bit_cast<uint64_t>(b));
    }
  }
  for (int op = 0; op < 6; ++op) {
    LUnaryOperatorFunction fn = s_LongUnaryOperators[op].m_pfnFunc;
    for (int64_t a : {int64_t{0}, int64_t{-1}, max, min}) {
      SCOPED_TRACE(testing::Message() << "unary operator " << op << " of " << a);
      EXPECT_EQ(Compute({Imm(a), W(opUnaryOperator, 1, Ptr(fn), 0)}), fn(static_cast<uint64_t>(a), 0));
    }
  }
}

TEST_F(InPlaceWords, LocalsOfEveryKindStoreAndLoadAsTheirTablesDo) {
  const uint64_t values[] = {0x8123456789ABCDEFull, std::bit_cast<uint64_t>(0.1), 0x1FF,
                             static_cast<uint64_t>(-2)};
  for (uint8_t kind = 0; kind < LContext::kKinds; ++kind) {
    for (uint64_t value : values) {
      SCOPED_TRACE(testing::Message() << "kind " << int{kind} << " value " << value);
      const uint64_t stored = LContext::s_pfnSlotToStorage[kind](&value);
      const uint64_t expected = LContext::s_pfnLoadValue[kind](&stored);
      EXPECT_EQ(Compute({Imm(static_cast<int64_t>(value)), W(opStoreLocal, 1, 0, 0, 0, kind),
                         W(opLoadLocal, 0, 0, 0, 0, kind)}),
                expected);
    }
  }
}

TEST_F(InPlaceWords, CallsWithoutJumpsStillEndTheSlice) {
  // 100,000 calls in a row of an empty function, no jump anywhere: the slice still ends on the
  // budget, and the run goes on to the end where it stopped.
  LFunctionObj *empty = Function({Enter(), Leave(), Ret()});
  std::vector<Word> words = {Enter()};
  constexpr int kCalls = 100000;
  for (int i = 0; i < kCalls; ++i) words.insert(words.end(), {W(opSetArgumentBase, 0), W(opCall, 0, Ptr(empty))});
  words.insert(words.end(), {Imm(kCalls), ResultLong(), Leave(), Ret()});
  LFunctionObj *main = Function(words);
  FakeClock::now = 0;
  FakeClock::step = 2000;  // each reading passes the zero budget
  SetSorvathClock(&FakeClock::Read);
  LContext::CallRecord record;
  ASSERT_FALSE(m_context->BeginCall(record, main, nullptr, 0));
  EXPECT_EQ(m_context->Run(0), 1);
  EXPECT_EQ(m_context->m_pCodeBuf, main->m_spCode.get());
  EXPECT_GT(m_context->m_ip, 1);
  EXPECT_LT(m_context->m_ip, 2 * kCalls);
  int slices = 1;
  while (m_context->Run(0) == 1 && slices < 100) ++slices;
  m_context->EndCall(record);
  EXPECT_FALSE(record.m_pException);
  EXPECT_EQ(record.m_valResult.GetInt(), kCalls);
  // A call and its return count two: 200,000 of them make four slices of 65,536.
  EXPECT_EQ(slices, 4);
}

}  // namespace
