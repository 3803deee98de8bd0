/*
 * Runs the built-in operator tables for integers, doubles, pointers and addresses directly,
 * without a virtual machine around them. Operands and results travel as raw 64-bit words, which W
 * makes from integers or doubles. Binary and Unary pick a row by operator number and call its
 * function, and the fixture's hook collects any exception the operator raises. Each test then
 * compares result words, and the list of raised exceptions where that matters.
 */
#include "sorvath/classes/builtin_operators.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "sorvath/classes/l_class.h"
#include "sorvath/objects/l_obj_ptr.h"
#include "sorvath/objects/l_pointer_obj.h"
#include "sorvath/objects/runtime_exceptions.h"
#include "sorvath/vm/l_array_buf_storage.h"

namespace {

using Sorvath::LBinaryOperatorDesc;
using Sorvath::LType;

// Static because the hook is a plain function pointer, so the lambda stored in it cannot capture
// the fixture.
struct Raises {
  static inline std::vector<std::u32string> s_list;
};

class SorvathOperators : public ::testing::Test {
 protected:
  void SetUp() override {
    Raises::s_list.clear();
    Sorvath::g_pfnThrowExceptionInCurrent = [](const char32_t *message, const char32_t *cls) {
      Raises::s_list.push_back(std::u32string(cls) + U":" + message);
    };
  }
  void TearDown() override { Sorvath::g_pfnThrowExceptionInCurrent = nullptr; }

  static uint64_t Binary(const LBinaryOperatorDesc *table, int op, uint64_t l, uint64_t r,
                         uint64_t data = 0, const LType *right = nullptr) {
    // Unless a right type is given, that of the first row is used, which suits tables whose
    // operators all take the same type.
    const LBinaryOperatorDesc *row = Sorvath::LClass::FindBinaryOperatorIn(
        op, nullptr, right != nullptr ? *right : table[0].m_typeRight, table, 64, 1);
    EXPECT_NE(row, nullptr) << op;
    // The check above does not stop the test, so a missing row must not be called; a conspicuous
    // value is returned instead.
    return row == nullptr ? 0xDEAD : row->m_pfnFunc(l, r, data);
  }
  static uint64_t Unary(const Sorvath::LUnaryOperatorDesc *table, int op, uint64_t v,
                        uint64_t data = 0) {
    // The table ends with a row whose operator number is -1.
    for (; table->m_op != -1; ++table) {
      if (table->m_op == op) return table->m_pfnFunc(v, data);
    }
    ADD_FAILURE() << "no row " << op;
    return 0xDEAD;
  }
  // Callers write int64_t{-8} because a plain int converts equally well to int64_t and double and
  // would be ambiguous.
  static uint64_t W(int64_t v) { return static_cast<uint64_t>(v); }
  // Keeps the bit pattern, so comparing words also tells 0.0 from -0.0.
  static uint64_t W(double d) { return std::bit_cast<uint64_t>(d); }
};

TEST_F(SorvathOperators, IntegersWrapShiftBySixBitsAndDivideSafely) {
  const auto *L = Sorvath::s_LongBinaryOperators;
  const auto *U = Sorvath::s_ULongBinaryOperators;
  struct Row {
    const char *name;
    const LBinaryOperatorDesc *table;
    int op;
    uint64_t left, right, expected;
  };
  // Shift counts use only their low six bits: 65 acts as 1, so 256 >> 65 is 128, and 64 acts as 0.
  // Signed division truncates toward zero, so -1 / 2 is 0. Dividing the least value by -1 has no
  // 64-bit result and is expected to wrap to itself with remainder 0.
  const Row rows[] = {
      {"max + 1", L, 0, W(INT64_MAX), 1, W(INT64_MIN)},
      {"1 << 64", L, 10, 1, 64, 1},
      {"x >> 65", L, 9, 256, 65, 128},
      {"-8 >> 1", L, 9, W(int64_t{-8}), 1, W(int64_t{-4})},
      {"-8 >> 1 unsigned", U, 9, W(int64_t{-8}), 1, W(int64_t{-8}) >> 1},
      {"-1 / 2", L, 3, W(int64_t{-1}), 2, 0},
      {"-7 % 2", L, 4, W(int64_t{-7}), 2, W(int64_t{-1})},
      {"least / -1", L, 3, W(INT64_MIN), W(int64_t{-1}), W(INT64_MIN)},
      {"least % -1", L, 4, W(INT64_MIN), W(int64_t{-1}), 0},
      // Unsigned kinds divide and compare as signed words, so a negative value meeting an
      // unsigned operand keeps its sign.
      {"-1 > 1 unsigned", U, 16, UINT64_MAX, 1, 0},
      {"2^64-1 > 1 signed", L, 16, UINT64_MAX, 1, 0},
      {"-1 / 2 unsigned", U, 3, UINT64_MAX, 2, 0},
      {"-7 / 2 unsigned", U, 3, W(int64_t{-7}), 2, W(int64_t{-3})},
      {"-7 % 2 unsigned", U, 4, W(int64_t{-7}), 2, W(int64_t{-1})},
      {"-1 < 0 unsigned", U, 14, UINT64_MAX, 0, 1},
      {"3 && 0", L, 19, 3, 0, 0},
      {"0 || -1", L, 20, 0, W(int64_t{-1}), 1},
  };
  for (const Row &row : rows) {
    EXPECT_EQ(Binary(row.table, row.op, row.left, row.right), row.expected) << row.name;
  }
  // Checked before the zero divisions, so that it covers the least value divided by -1 as well.
  EXPECT_TRUE(Raises::s_list.empty());
  for (const auto *table : {L, U}) {
    // Division by zero both raises and returns 0, since the hook returns normally; two tables with
    // two operators each give the four entries below.
    EXPECT_EQ(Binary(table, 3, 7, 0), 0u);
    EXPECT_EQ(Binary(table, 4, 7, 0), 0u);
  }
  EXPECT_EQ(Raises::s_list,
            std::vector<std::u32string>(4, U"ArithmeticException:ゼロで除算しています"));

  const auto *LU = Sorvath::s_LongUnaryOperators;
  // The least value has no positive counterpart and negates to itself.
  EXPECT_EQ(Unary(LU, 1, W(INT64_MIN)), W(INT64_MIN));
  EXPECT_EQ(Unary(LU, 21, 0), 1u);
  EXPECT_EQ(Unary(LU, 21, 5), 0u);
  EXPECT_EQ(Unary(LU, 8, 0), UINT64_MAX);
}

TEST_F(SorvathOperators, DoublesFollowIeeeAndNeverRaise) {
  const auto *D = Sorvath::s_DoubleBinaryOperators;
  const double nan = std::nan("");
  // NaN is unequal even to itself, so equality gives 0, inequality 1 and the ordered comparisons
  // 0.
  EXPECT_EQ(Binary(D, 11, W(nan), W(nan)), 0u);
  EXPECT_EQ(Binary(D, 12, W(nan), W(nan)), 1u);
  EXPECT_EQ(Binary(D, 14, W(nan), W(1.0)), 0u);
  EXPECT_EQ(Binary(D, 15, W(nan), W(1.0)), 0u);
  EXPECT_EQ(Binary(D, 3, W(1.0), W(0.0)), W(std::numeric_limits<double>::infinity()));
  EXPECT_EQ(Binary(D, 0, W(0.5), W(0.25)), W(0.75));
  // Negation must flip the sign bit; computing 0 - x would give +0.0, a different word.
  EXPECT_EQ(Unary(Sorvath::s_DoubleUnaryOperators, 1, W(0.0)), W(-0.0));
  EXPECT_TRUE(Raises::s_list.empty());
  // Looked up directly because Binary would report the missing row as a failure.
  EXPECT_EQ(Sorvath::LClass::FindBinaryOperatorIn(4, nullptr, LType(LType::typeDouble), D, 64, 1),
            nullptr);  // no remainder of doubles
}

TEST_F(SorvathOperators, PointersMoveByElementsAndCompareByEffectiveAddress) {
  auto buffer = Sorvath::LArrayBufStorage::Make(8);
  auto *start = new Sorvath::LPointerObj(nullptr);
  start->SetPointer(buffer, 0, 8);
  Sorvath::LObjPtr hold = Sorvath::LObjPtr::Adopt(start);
  const auto word = [](Sorvath::LObject *o) { return reinterpret_cast<uint64_t>(o); };
  const auto *PU = Sorvath::s_PointerUnaryOperators;
  const auto *PB = Sorvath::s_PointerBinaryOperators;

  // The data argument is the element size, so one step moves 4 bytes, and the result is a new
  // object while start stays at 0.
  Sorvath::LObjPtr second = Sorvath::LObjPtr::Adopt(reinterpret_cast<Sorvath::LObject *>(
      Unary(PU, 22, word(start), 4)));
  auto *p = static_cast<Sorvath::LPointerObj *>(second.Get());
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->m_iPos, 4u);
  EXPECT_EQ(start->m_iPos, 0u);
  Sorvath::LObjPtr same = Sorvath::LObjPtr::Adopt(reinterpret_cast<Sorvath::LObject *>(
      Binary(PB, 0, word(start), 1, 4)));
  // The table has rows for different right operands; comparing two pointers needs the pointer type
  // instead of the first row's.
  const LType pointer(LType::typePointer);
  // Two separate objects count as equal because both stand at byte 4 of the same buffer.
  EXPECT_EQ(Binary(PB, 11, word(second.Get()), word(same.Get()), 0, &pointer), 1u);
  EXPECT_EQ(Binary(PB, 17, word(second.Get()), word(same.Get()), 0, &pointer), 1u);
  EXPECT_EQ(Binary(PB, 12, word(start), word(same.Get()), 0, &pointer), 1u);

  // Three elements of 4 bytes lead to byte 12, beyond the 8 in the buffer; the object exists but
  // compares equal to null.
  Sorvath::LObjPtr past = Sorvath::LObjPtr::Adopt(reinterpret_cast<Sorvath::LObject *>(
      Binary(PB, 0, word(start), 3, 4)));
  ASSERT_NE(past.Get(), nullptr);  // still an object
  EXPECT_EQ(Binary(PB, 11, word(past.Get()), 0, 0, &pointer), 1u);  // equals null
  EXPECT_EQ(Unary(PU, 23, 0, 4), 0u);
  // Growing may move the bytes, so the derived pointer must be updated as well as the one it came
  // from.
  buffer->Resize(64);  // derived pointers are attached to the buffer too
  EXPECT_EQ(p->m_pData, buffer->data());

  // Plain addresses scale in the same way: 100 - 3 * 8 = 76.
  EXPECT_EQ(Binary(Sorvath::s_AddressBinaryOperators, 1, 100, 3, 8), 76u);
  EXPECT_EQ(Unary(Sorvath::s_AddressUnaryOperators, 22, 100, 8), 108u);
  EXPECT_EQ(Sorvath::s_AddressUnaryOperators[0].m_bKeeps, 0);
}

}  // namespace
