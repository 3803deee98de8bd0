/*
 * Builds values with the context's makers and calls their operators, text readers and assignments
 * straight from C++, with no script program in between. Expectations come mostly as text, because
 * the text also shows the form: a whole double ends in a point, an integer form does not.
 * Operations report failure by returning null and leaving an exception pending on the context, so
 * tests check both. The caller gives back what the makers and operations return through
 * ReleaseObject.
 */
#include <cmath>
#include <functional>
#include <limits>

#include "calmeth/values/number/cm_integer.h"
#include "calmeth/values/number/cm_number.h"
#include "calmeth/values/number/cm_number_text.h"
#include "calmeth_fixture.h"

namespace {

using Calmeth::CMContext;
using Calmeth::CMObject;

class NumberValues : public CalmethTest::CalmethTestBase {
 protected:
  // Value makers by a short name: i = Integer, n = integer-form Number, d = double-form
  // Number, b = Boolean.
  CMObject *Make(char kind, double value) {
    // The value travels as a double, so an 'i' value must be one a double holds exactly. INT64_MIN
    // is a power of two and survives the trip; NAN may go only to 'd', since casting it to an
    // integer is undefined.
    switch (kind) {
      case 'i': return ctx_->NewInteger(static_cast<int64_t>(value), 7);
      case 'n': return ctx_->NewInt32Number(static_cast<int32_t>(value));
      case 'b': return ctx_->NewBoolean(value != 0);
      default: return ctx_->NewNumber(value);
    }
  }
  std::string Text(CMObject *value) {
    // A null result becomes a text no row expects, so a failed operation shows as a mismatch
    // instead of a crash.
    if (value == nullptr) return "<none>";
    SSystem::SString text;
    value->ToText(text);
    return Utf8(text);
  }
};

using Operation = CMObject *(CMObject::*)(CMContext *, CMObject *);

// The same right operand gives different results by what stands on the left: 7 / 2 is 3 from an
// Integer and 3.5 from a Number. A Boolean true counts as 1 on the left but as -1 on the right, so
// true + 1 is 2 while 1 + true is 0. Modulo rounds a double first: 5.5 becomes 6 and leaves 0,
// where cutting to 5 would leave 1. A shift count wraps at 64, so 65 shifts by 1.
TEST_F(NumberValues, BinaryOperatorsPickTheirPathByTheLeftOperand) {
  const struct {
    char left;
    double a;
    Operation op;
    char right;
    double b;
    const char *result;
    // Checked beside the text, because an Integer 2 and an integer-form Number 2 are written
    // alike.
    int32_t kind;
  } rows[] = {
      {'i', 7, &CMObject::Divide, 'i', 2, "3", Calmeth::kKindInteger},
      {'n', 7, &CMObject::Divide, 'i', 2, "3.5", Calmeth::kKindNumber},
      {'i', -7, &CMObject::Modulo, 'i', 3, "-1", Calmeth::kKindInteger},
      {'d', 5.5, &CMObject::Modulo, 'i', 2, "0", Calmeth::kKindInteger},
      {'i', 1, &CMObject::ShiftLeft, 'i', 65, "2", Calmeth::kKindInteger},
      {'n', -1, &CMObject::ShiftRightUnsigned, 'i', 1, "9223372036854775807", Calmeth::kKindInteger},
      {'b', 1, &CMObject::Add, 'i', 1, "2", Calmeth::kKindInteger},
      {'i', 1, &CMObject::Add, 'b', 1, "0", Calmeth::kKindInteger},
      {'b', 1, &CMObject::Equal, 'i', 1, "true", Calmeth::kKindBoolean},
      {'i', 1, &CMObject::Equal, 'b', 1, "false", Calmeth::kKindBoolean},
      // A Boolean on the left reads its own word, 1 for true, as the Number operations do.
      {'b', 1, &CMObject::ShiftLeft, 'i', 1, "2", Calmeth::kKindInteger},
      {'b', 1, &CMObject::Modulo, 'i', 2, "1", Calmeth::kKindInteger},
      {'b', 1, &CMObject::BitOr, 'i', 0, "1", Calmeth::kKindInteger},
      {'b', 1, &CMObject::ShiftRightUnsigned, 'i', 0, "1", Calmeth::kKindInteger},
      {'n', 2, &CMObject::Multiply, 'd', 1.5, "3.", Calmeth::kKindNumber},
      {'i', INT64_MIN, &CMObject::Divide, 'i', -1, "-9223372036854775808", Calmeth::kKindInteger},
      {'i', INT64_MIN, &CMObject::Modulo, 'i', -1, "0", Calmeth::kKindInteger},
      {'d', NAN, &CMObject::NotEqual, 'd', NAN, "true", Calmeth::kKindBoolean},
      {'d', NAN, &CMObject::GreaterOrEqual, 'd', NAN, "false", Calmeth::kKindBoolean},
      {'i', 3, &CMObject::Greater, 'd', 2.5, "true", Calmeth::kKindBoolean},
  };
  for (const auto &row : rows) {
    CMObject *left = Make(row.left, row.a);
    CMObject *right = Make(row.right, row.b);
    CMObject *result = (left->*row.op)(ctx_, right);
    EXPECT_EQ(Text(result), row.result) << row.left << row.a << " " << row.right << row.b;
    // The text check above has already failed for a null result, and GetKind must not be called on
    // it.
    if (result != nullptr) {
      EXPECT_EQ(result->GetKind(), row.kind) << row.result;
    }
    EXPECT_EQ(ctx_->GetPendingException(), nullptr) << row.result;
    for (CMObject *each : {left, right, result}) ctx_->ReleaseObject(each);
  }
}

// With an Integer on the left, division and modulo by zero return null and leave the exception
// pending. A Number on the left divides as doubles, even by an Integer zero.
TEST_F(NumberValues, IntegerDivisionByZeroRaisesButDoublesGiveInfinity) {
  for (Operation op : {&CMObject::Divide, &CMObject::Modulo}) {
    CMObject *left = Make('i', 5);
    CMObject *zero = Make('i', 0);
    EXPECT_EQ((left->*op)(ctx_, zero), nullptr);
    EXPECT_EQ(PendingMessage(), "零除算エラー");
    // Cleared so that the message read in the Modulo round is Modulo's own and not left from
    // Divide.
    ctx_->ClearPendingException();
    ctx_->ReleaseObject(left);
    ctx_->ReleaseObject(zero);
  }
  CMObject *left = Make('n', 1);
  CMObject *zero = Make('i', 0);
  CMObject *quotient = left->Divide(ctx_, zero);
  // Starts finite, so the infinity can only come from the quotient.
  double out = 0;
  quotient->GetNumber(out);
  EXPECT_TRUE(std::isinf(out));
  for (CMObject *each : {left, zero, quotient}) ctx_->ReleaseObject(each);
}

// Nine decimals are kept, as 1/3 shows, and the exponent form starts at 1e10 and below 0.0001. The
// rows near 9.2e9 matter because 9223372037 times 10^9 passes the largest signed 64-bit value. NaN
// is written "0.0", and negative zero loses its sign.
TEST_F(NumberValues, DoublesAreWrittenWithAutomaticPrecision) {
  const struct {
    double value;
    const char *text;
  } rows[] = {
      {3.0, "3."},          {1.0 / 3, "0.333333333"}, {1e10, "1.E+10"},
      {0.000015, "1.5E-5"}, {NAN, "0.0"},             {9.5e9, "9500000000."},
      {9.3e9, "9300000000."}, {2.5, "2.5"},           {-0.1, "-0.1"},
      {-0.0, "0."},         {0.0001, "0.0001"},       {123456.75, "123456.75"},
      // Past 2^53 the scaled value is rounded: a whole number stays whole.
      {9223372037.0, "9223372037."}, {9999999999.5, "9999999999.5"},
  };
  for (const auto &row : rows) {
    SSystem::SString text;
    Calmeth::FormatNumberText(row.value, text);
    EXPECT_EQ(Utf8(text), row.text) << row.value;
  }
}

// SetText returns 0 when the whole text was read and 1 when something was left over or no digits
// were found; what was read before the stop is stored anyway. "1.5e2" shows the difference: an
// Integer stops at the point with 1 and returns 1, a Number reads 150 and returns 0.
TEST_F(NumberValues, TextsParseWithBlanksAnywhere) {
  const struct {
    const wchar_t *text;
    int64_t integer;
    int32_t integerResult;
    double number;
    int32_t numberResult;
  } rows[] = {
      {L" - 4 2", -42, 0, -42, 0},
      {L"12x", 12, 1, 12, 1},
      {L"", INT64_MIN, 1, 0, 1},
      {L"+-5", INT64_MIN, 1, 0, 1},
      {L"1.5e2", 1, 1, 150, 0},
  };
  for (const auto &row : rows) {
    auto *integer = static_cast<Calmeth::CMInteger *>(ctx_->NewInteger(0, 7));
    EXPECT_EQ(integer->SetText(row.text), row.integerResult) << Text(integer);
    EXPECT_EQ(integer->GetValue(), row.integer) << Text(integer);
    auto *number = static_cast<Calmeth::CMNumber *>(ctx_->NewNumber(0));
    EXPECT_EQ(number->SetText(row.text), row.numberResult) << Text(number);
    // The stored double is compared only for texts that were read whole.
    if (row.numberResult == 0) {
      EXPECT_EQ(number->AsDouble(), row.number);
    }
    ctx_->ReleaseObject(integer);
    ctx_->ReleaseObject(number);
  }
  auto *narrow = static_cast<Calmeth::CMInteger *>(ctx_->NewInteger(0, 5));
  EXPECT_EQ(narrow->SetText(L"abc"), 1);
  // The low 32 bits of INT64_MIN are all zero, hence 0.
  EXPECT_EQ(narrow->GetValue(), 0);  // the most negative 64-bit value cut to int
  ctx_->ReleaseObject(narrow);
}

TEST_F(NumberValues, AssignmentsAndStepsKeepTheirForm) {
  CMObject *number = Make('n', 0);
  // 2^32 + 5 is 4294967301; cut to 32 bits it would be 5.
  CMObject *longValue = ctx_->NewInteger((int64_t{1} << 32) + 5, 7);
  // A long outside 32 bits keeps its whole value, in the double form.
  ctx_->ReleaseObject(number->Assign(ctx_, longValue));
  EXPECT_EQ(Text(number), "4294967301.");
  EXPECT_FALSE(static_cast<Calmeth::CMNumber *>(number)->IsIntegerForm());
  CMObject *yes = Make('b', 1);
  ctx_->ReleaseObject(number->Assign(ctx_, yes));
  // An assigned Boolean true reads as -1, just as it does as a right operand.
  EXPECT_EQ(Text(number), "-1");

  auto *byteValue = static_cast<Calmeth::CMInteger *>(ctx_->NewInteger(127, 1));
  ctx_->ReleaseObject(byteValue->Increment(ctx_));
  // Width 1 wraps at eight bits: 127 + 1 becomes -128, and negating that gives -128 again, because
  // 128 does not fit.
  EXPECT_EQ(byteValue->GetValue(), -128);
  CMObject *negated = byteValue->Negate(ctx_);
  EXPECT_EQ(Text(negated), "-128");
  CMObject *half = Make('d', 2.5);
  // Returns 1 although a value is stored: 2.5 is rounded up to 3.
  EXPECT_EQ(byteValue->SetNumber(2.5), 1);
  EXPECT_EQ(byteValue->GetValue(), 3);
  ctx_->ReleaseObject(byteValue->Assign(ctx_, half));
  EXPECT_EQ(byteValue->GetValue(), 3);

  auto *top = static_cast<Calmeth::CMNumber *>(Make('n', 2147483647));
  ctx_->ReleaseObject(top->Increment(ctx_));
  // A step past the top wraps within the integer form instead of moving to the double form.
  EXPECT_EQ(top->GetIntegerValue(), INT32_MIN);
  EXPECT_EQ(top->SetInteger(INT32_MIN), 0);
  // SetInteger accepts INT32_MIN but keeps it as a double, unlike the step above, which leaves it
  // in the integer form.
  EXPECT_FALSE(top->IsIntegerForm());
  // A double steps from its rounded value into the integer form; the most negative int32
  // negated is an Integer that holds it whole.
  auto *real = static_cast<Calmeth::CMNumber *>(Make('d', 2.5));
  ctx_->ReleaseObject(real->Increment(ctx_));
  EXPECT_TRUE(real->IsIntegerForm());
  // 2.5 rounds to 3, and the step makes it 4.
  EXPECT_EQ(real->GetIntegerValue(), 4);
  CMObject *lowest = Make('n', INT32_MIN);
  CMObject *flipped = lowest->Negate(ctx_);
  EXPECT_EQ(Text(flipped), "2147483648");
  EXPECT_EQ(flipped->GetKind(), Calmeth::kKindInteger);
  for (CMObject *each : {static_cast<CMObject *>(real), lowest, flipped}) ctx_->ReleaseObject(each);
  for (CMObject *each : {number, longValue, yes, static_cast<CMObject *>(byteValue), negated, half,
                         static_cast<CMObject *>(top)}) {
    ctx_->ReleaseObject(each);
  }
}

TEST_F(NumberValues, BooleanStepsAndInversionReadTheStoredWord) {
  auto *yes = static_cast<Calmeth::CMNumber *>(Make('b', 1));
  CMObject *inverted = yes->BitNot(ctx_);
  // Inverting the stored word 1 gives -2; the -1 a Boolean shows as a right operand would give 0.
  EXPECT_EQ(Text(inverted), "-2");
  ctx_->ReleaseObject(yes->Increment(ctx_));
  EXPECT_TRUE(yes->IsIntegerForm());
  EXPECT_EQ(yes->GetIntegerValue(), 2);
  auto *also = static_cast<Calmeth::CMNumber *>(Make('b', 1));
  ctx_->ReleaseObject(also->Decrement(ctx_));
  EXPECT_EQ(also->GetIntegerValue(), 0);
  // Stepping down to 0 still reads as a Boolean's text, while stepping up to 2 turned the other
  // value into an integer-form Number.
  EXPECT_EQ(Text(also), "false");
  for (CMObject *each : {static_cast<CMObject *>(yes), inverted, static_cast<CMObject *>(also)}) {
    ctx_->ReleaseObject(each);
  }
}

// Key equality is stricter than the Equal operator: an integer-form 1 and a double 1 are different
// keys, yet an Integer 1 equals the double. A Boolean matches another Boolean but not the Number
// 1, though it counts as an instance of Number.
TEST_F(NumberValues, KeyEqualityComparesForms) {
  CMObject *one = Make('n', 1);
  CMObject *oneDouble = Make('d', 1);
  CMObject *oneInteger = Make('i', 1);
  CMObject *yes = Make('b', 1);
  CMObject *alsoYes = Make('b', 1);
  EXPECT_FALSE(one->Equals(oneDouble));
  EXPECT_TRUE(oneInteger->Equals(oneDouble));
  EXPECT_TRUE(yes->Equals(alsoYes));
  EXPECT_FALSE(yes->Equals(one));
  EXPECT_EQ(std::wstring(yes->GetScriptClassName()), L"Boolean");
  EXPECT_NE(yes->IsInstanceOfName(L"Number"), nullptr);
  for (CMObject *each : {one, oneDouble, oneInteger, yes, alsoYes}) ctx_->ReleaseObject(each);
}

}  // namespace
