#include <gtest/gtest.h>

#include <string>

#include "compiler_test_support.h"
#include "rxs2/compiler/rxs_conditional_evaluator.h"

using namespace RXS;
using rxs2test::U8;

namespace {

class ConditionalEvaluator : public rxs2test::CompilerWorld {
 protected:
  int32_t Eval(const char16_t *text) {
    tRXSConditionalEvaluator e(Engine, text, std::char_traits<char16_t>::length(text));
    return e.Evaluate();
  }
  int32_t Var(const char16_t *name) { return Engine->GetConditionalVariable(tRXSString(name)); }
};

TEST_F(ConditionalEvaluator, ValuesAndPrecedence) {
  struct Row {
    const char16_t *text;
    int32_t value;
  };
  const Row rows[] = {
      {u"1 + 2 * 3", 7},
      {u"(1 + 2) * 3", 9},
      {u"-2 * 3", -6},
      {u"10 - 4 - 3", 3},
      {u"7 / 2", 3},
      {u"-7 / 2", -3},
      {u"-7 % 3", -1},
      {u"1, 2", 2},
      {u"!0 + !5", 1},
      {u"3 & 6 | 8 ^ 1", 11},
      {u"1 < 2 == 1", 1},
      {u"2 >= 3 || 0 && 1", 0},
      {u"0x10 + 0b11 + 017", 34},
      {u"1.9 + -1.9", 0},
      {u"2147483647 + 1", INT32_MIN},
      {u"0x100000001", 1},
      {u"-2147483647 - 1", INT32_MIN},
      {u"(-2147483647 - 1) / -1", INT32_MIN},
      {u"(-2147483647 - 1) % -1", 0},
      {u"never_set", 0},
      {u"\t( 4 )\n", 4},
  };
  for (const Row &r : rows) EXPECT_EQ(Eval(r.text), r.value) << U8(std::u16string(r.text));
}

TEST_F(ConditionalEvaluator, AssignmentsBindBetweenBitAndEquality) {
  EXPECT_EQ(Eval(u"a = 1 & 2"), 0);
  EXPECT_EQ(Var(u"a"), 1);
  EXPECT_EQ(Eval(u"a == 1 || b = 2"), 1);
  EXPECT_EQ(Var(u"b"), 2) << "both sides run";
  EXPECT_EQ(Eval(u"1 + c = 2"), 3);
  EXPECT_EQ(Var(u"c"), 2);
  EXPECT_EQ(Eval(u"d = e = 4"), 4);
  EXPECT_EQ(Var(u"d"), 4);
  EXPECT_EQ(Var(u"e"), 4);
  EXPECT_EQ(Eval(u"f = 1 == 1"), 1);
  EXPECT_EQ(Var(u"f"), 1);
  EXPECT_EQ(Eval(u"a + b + c"), 5) << "variables keep their values across expressions";
}

TEST_F(ConditionalEvaluator, UnreadableExpressionsFail) {
  for (const char16_t *text : {u"", u"1 +", u"(1", u"1 2", u"a = 7 / 0", u"7 % 0", u"1 = 2", u"#", u"1 @ 2"}) {
    EXPECT_EQ(rxs2test::ErrorText([&] { Eval(text); }), "Error in conditional compiling expression")
        << U8(std::u16string(text));
  }
  EXPECT_EQ(Var(u"a"), 0);
}

}  // namespace
