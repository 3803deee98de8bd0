/*
 * Checks the variant's operators on mixed types: equality, ordering, arithmetic, text joining, and
 * the errors raised for operands that can't be converted. The operators change their left operand
 * in place, so the tables work on a copy of it and compare that copy with the expected value.
 * Results are compared by type and bits, because loose equality would let an integer 1 pass for a
 * real 1.0.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "rxs2/core/rxs_variant.h"
#include "rxs_test_support.h"

using namespace RXS;
using rxs2test::ErrorText;
using rxs2test::U8;

namespace {

tRXSVariant I(int64_t v) { return tRXSVariant::FromInteger(v); }
tRXSVariant R(double v) { return tRXSVariant::FromReal(v); }
tRXSVariant S(const char16_t *v) { return tRXSVariant::FromText(v); }
tRXSVariant V() { return tRXSVariant(); }

// Counts references but does not delete itself at zero, so it can live on the stack. It must
// outlive the variants that point to it, which holds as long as it is declared before them.
struct Dummy : tRXSDispatch {
  uint32_t AddRef() override { return ++refs; }
  uint32_t Release() override { return --refs; }
  uint32_t refs = 1;
};

TEST(RxsOperators, LooseAndStrictEquality) {
  Dummy a, b;
  tRXSVariant nullA, nullB, obj;
  // Neither value has an object, only a different context: loose equality ignores that difference,
  // strict equality does not.
  nullA.SetObject(nullptr, &a);
  nullB.SetObject(nullptr, &b);
  obj.SetObject(&a, nullptr);
  tRXSOctetBlock *block = tRXSOctetBlock::Create(reinterpret_cast<const uint8_t *>("\x01"), 1);
  tRXSVariant octet;
  octet.SetOctet(block);
  // Loose equality is not transitive: void equals both 0 and the empty string, yet those two
  // differ. '1' equals 1 but '1.0' does not, so the text is not simply read as a number. Strict
  // equality also wants the same type, so 1 and 1.0 fail it.
  struct Row {
    const char *name;
    tRXSVariant a, b;
    bool loose, strict;
  } rows[] = {
      {"1 == 1.0", I(1), R(1.0), true, false},
      {"'1' == 1", S(u"1"), I(1), true, false},
      {"'1.0' == 1", S(u"1.0"), I(1), false, false},
      {"void == 0", V(), I(0), true, false},
      {"void == 0.0", V(), R(-0.0), true, false},
      {"void == ''", V(), S(u""), true, false},
      {"'' == 0", S(u""), I(0), false, false},
      {"void == null", V(), tRXSVariant::Null(), false, false},
      {"object == int", obj, I(0), false, false},
      {"octet == string", octet, S(u"01"), false, false},
      {"NaN == NaN", R(NAN), R(NAN), false, false},
      {"+0 == -0", R(0.0), R(-0.0), true, true},
      {"inf == inf", R(INFINITY), R(INFINITY), true, true},
      {"inf == -inf", R(INFINITY), R(-INFINITY), false, false},
      {"null contexts", nullA, nullB, true, false},
      {"'ab' == 'ab'", S(u"ab"), S(u"ab"), true, true},
  };
  for (const Row &row : rows) {
    EXPECT_EQ(tRXSVariant::LooseEquals(row.a, row.b), row.loose) << row.name;
    EXPECT_EQ(tRXSVariant::StrictEquals(row.a, row.b), row.strict) << row.name;
  }
  // Comparing bits accepts a NaN as equal to itself and tells 0.0 from -0.0, the reverse of what
  // the == rows above show.
  tRXSVariant nan = R(NAN);
  EXPECT_TRUE(tRXSVariant::BitwiseEquals(nan, R(NAN)));
  EXPECT_FALSE(tRXSVariant::BitwiseEquals(R(0.0), R(-0.0)));
}

TEST(RxsOperators, Ordering) {
  // Two strings are ordered as text, where '1' comes before '9'. With an integer on one side the
  // comparison is numeric, so 10 is not less than 9.
  EXPECT_TRUE(tRXSVariant::LessThan(S(u"10"), S(u"9")));
  EXPECT_FALSE(tRXSVariant::LessThan(S(u"10"), I(9)));
  EXPECT_TRUE(tRXSVariant::LessThan(S(u"ab"), S(u"abc")));
  EXPECT_TRUE(tRXSVariant::GreaterThan(I(3), R(2.5)));
  // With a NaN both tests are false, so neither can be computed as the opposite of the other.
  EXPECT_FALSE(tRXSVariant::LessThan(R(NAN), I(1)));
  EXPECT_FALSE(tRXSVariant::GreaterThan(R(NAN), I(1)));
}

using Op = void (tRXSVariant::*)(const tRXSVariant &);

// The type is part of the text, as in (string)"ab", so a failure message tells an integer 1 from a
// string "1".
std::string Show(const tRXSVariant &v) { return U8(v.AsReadableText(512)); }

TEST(RxsOperators, Arithmetic) {
  struct Row {
    const char *name;
    tRXSVariant a;
    Op op;
    tRXSVariant b;
    tRXSVariant result;
  } rows[] = {
      {"void + void", V(), &tRXSVariant::AddAssign, V(), R(0.0)},
      {"5 + void", I(5), &tRXSVariant::AddAssign, V(), I(5)},
      {"'a' + 1", S(u"a"), &tRXSVariant::AddAssign, I(1), S(u"a1")},
      {"1 + 'a'", I(1), &tRXSVariant::AddAssign, S(u"a"), S(u"1a")},
      {"1 + 2.5", I(1), &tRXSVariant::AddAssign, R(2.5), R(3.5)},
      {"max + 1", I(INT64_MAX), &tRXSVariant::AddAssign, I(1), I(INT64_MIN)},
      {"'3' - 1", S(u"3"), &tRXSVariant::SubtractAssign, I(1), I(2)},
      {"2 * 1.5", I(2), &tRXSVariant::MultiplyAssign, R(1.5), R(3.0)},
      {"min * -1", I(INT64_MIN), &tRXSVariant::MultiplyAssign, I(-1), I(INT64_MIN)},
      {"1 / 0", I(1), &tRXSVariant::DivideAssign, I(0), R(INFINITY)},
      {"7 \\ -2", I(7), &tRXSVariant::IntDivideAssign, I(-2), I(-3)},
      {"7 % -2", I(7), &tRXSVariant::ModuloAssign, I(-2), I(1)},
      {"-7 % 2", I(-7), &tRXSVariant::ModuloAssign, I(2), I(-1)},
      {"min \\ -1", I(INT64_MIN), &tRXSVariant::IntDivideAssign, I(-1), I(INT64_MIN)},
      {"min % -1", I(INT64_MIN), &tRXSVariant::ModuloAssign, I(-1), I(0)},
      {"1 << 64", I(1), &tRXSVariant::ShiftLeftAssign, I(64), I(1)},
      {"1 << 63", I(1), &tRXSVariant::ShiftLeftAssign, I(63), I(INT64_MIN)},
      {"-8 >> 1", I(-8), &tRXSVariant::ShiftRightAssign, I(1), I(-4)},
      {"-8 >>> 60", I(-8), &tRXSVariant::ShiftRightUnsignedAssign, I(60), I(15)},
      {"6 & 3", I(6), &tRXSVariant::BitAndAssign, I(3), I(2)},
      {"6 | 3.9", I(6), &tRXSVariant::BitOrAssign, R(3.9), I(7)},
      {"6 ^ 3", I(6), &tRXSVariant::BitXorAssign, I(3), I(5)},
      {"'abc' || 0", S(u"abc"), &tRXSVariant::LogicalOrAssign, I(0), I(0)},
      {"'3' || 0", S(u"3"), &tRXSVariant::LogicalOrAssign, I(0), I(1)},
      {"NaN && 1", R(NAN), &tRXSVariant::LogicalAndAssign, I(1), I(1)},
  };
  for (Row &row : rows) {
    tRXSVariant v = row.a;
    (v.*row.op)(row.b);
    EXPECT_TRUE(tRXSVariant::BitwiseEquals(v, row.result)) << row.name << " gave " << Show(v);
  }
  tRXSVariant nan = R(0.0);
  nan.DivideAssign(I(0));
  // The sign bit of the NaN from 0/0 differs between processors, so it is tested here and not by
  // its bits in the table.
  EXPECT_TRUE(std::isnan(nan.Real()));
}

TEST(RxsOperators, StringAppendIsCopyOnWrite) {
  tRXSVariant a = S(u"ab");
  // Shares the text with a, so an append that wrote in place without looking at other holders
  // would show up here too.
  tRXSVariant keep = a;
  a.AddAssign(S(u"cd"));
  EXPECT_EQ(Show(a), "(string)\"abcd\"");
  EXPECT_EQ(Show(keep), "(string)\"ab\"");
  // The text being appended is the one being grown, so its old units must still be readable while
  // the new ones are written.
  a.AddAssign(a);
  EXPECT_EQ(Show(a), "(string)\"abcdabcd\"");
  tRXSVariant empty = S(u"");
  empty.AddAssign(keep);
  EXPECT_EQ(Show(empty), "(string)\"ab\"");
  // Appending to an empty string gives equal text in a record of its own; it does not take over
  // the right side's record.
  EXPECT_NE(empty.StringRecord(), keep.StringRecord());
}

TEST(RxsOperators, TextAndWholeNumberJoin) {
  // A text of exactly these units, zero units included, held by the value alone.
  auto units = [](const std::u16string &text) {
    tRXSVariantString *r = AllocVariantStringLength(text.size());
    char16_t *t = r->MutableText();
    for (size_t i = 0; i < text.size(); ++i) t[i] = text[i];
    tRXSVariant v;
    v.SetStringRecord(r);
    return v;
  };
  auto Text = [](const tRXSVariant &v) {
    // Reads by the stored length, not up to the first zero unit, so a zero unit left inside a
    // joined text would make the comparison fail.
    const tRXSVariantString *r = v.StringRecord();
    return r ? std::u16string(r->Text(), r->Length) : std::u16string();
  };
  const std::u16string longText(30, u'w');
  // The left text counts only up to its first zero unit: of the five units in ab\0cd just ab
  // remains, and 9 follows it. The smallest integer has a row because its positive counterpart
  // does not fit in 64 bits.
  struct Row {
    const char *name;
    std::u16string left;
    int64_t number;
    std::u16string joined;
  } const rows[] = {
      {"short", u"n=", 7, u"n=7"},
      {"zero", u"n=", 0, u"n=0"},
      {"negative", u"", -45, u"-45"},
      {"least", u"m", INT64_MIN, u"m-9223372036854775808"},
      {"greatest", u"m", INT64_MAX, u"m9223372036854775807"},
      {"past the inline room", longText, 123, longText + u"123"},
      {"a zero unit cuts the text", std::u16string(u"ab\0cd", 5), 9, u"ab9"},
  };
  for (const Row &row : rows) {
    // Each row runs with the text held once and held twice, since the second holder must keep the
    // old text.
    for (bool shared : {false, true}) {
      tRXSVariant v = units(row.left);
      tRXSVariant other;
      if (shared) other = v;
      v.AddAssign(I(row.number));
      ASSERT_EQ(v.Type(), tRXSVariant::kString) << row.name;
      EXPECT_EQ(Text(v), row.joined) << row.name << (shared ? ", held twice" : "");
      if (shared) {
        EXPECT_EQ(Text(other), row.left) << row.name << ": the other holder's";
      }
      // The join holds no zero unit, and grows again by either path.
      v.AddAssign(I(1));
      v.AddAssign(S(u"!"));
      EXPECT_EQ(Text(v), row.joined + u"1!") << row.name << (shared ? ", held twice" : "");
    }
  }
  tRXSVariant none;
  // A string value may have no record at all; it joins as an empty text.
  none.SetStringRecord(nullptr);
  none.AddAssign(I(12));
  EXPECT_EQ(Show(none), "(string)\"12\"");
}

TEST(RxsOperators, DivisionByZeroAndOperandErrors) {
  EXPECT_EQ(ErrorText<eRXSVariantError>([] { I(1).IntDivideAssign(I(0)); }), "Division by zero");
  // The string is converted to the integer 0 first, so it raises the same error. The / operator
  // differs: its table row gives infinity for 1 / 0.
  EXPECT_EQ(ErrorText<eRXSVariantError>([] { I(1).ModuloAssign(S(u"0")); }), "Division by zero");
  Dummy d;
  tRXSVariant obj;
  obj.SetObject(&d, nullptr);
  std::string text = ErrorText<eRXSVariantError>([&] { obj.Decrement(); });
  EXPECT_NE(text.find("to int/real)"), std::string::npos) << text;
  text = ErrorText<eRXSVariantError>([&] { V().AddAssign(obj); });
  // Adding to void works in reals, as void + void giving 0.0 shows, so the message names real
  // alone where Decrement names int/real.
  EXPECT_NE(text.find("to real)"), std::string::npos) << text;
}

TEST(RxsOperators, IncrementAndDecrement) {
  // A string is turned into a number first: '2.5' steps up to the real 3.5, while 'x' and the
  // empty string count as 0. Stepping down from the smallest integer wraps to the largest.
  struct Row {
    tRXSVariant in;
    bool up;
    tRXSVariant out;
  } rows[] = {
      {S(u"2.5"), true, R(3.5)}, {S(u"x"), true, I(1)}, {V(), true, I(1)}, {S(u""), false, I(-1)},
      {I(INT64_MIN), false, I(INT64_MAX)}, {R(0.5), false, R(-0.5)},
  };
  for (Row &row : rows) {
    tRXSVariant v = row.in;
    row.up ? v.Increment() : v.Decrement();
    EXPECT_TRUE(tRXSVariant::BitwiseEquals(v, row.out)) << Show(row.in) << " gave " << Show(v);
  }
  tRXSVariant zero = R(0.0);
  zero.Negate();
  // -0.0 == 0.0 is true, so only the sign bit shows that the negation took place; computing 0 - x
  // would lose it.
  EXPECT_TRUE(std::signbit(zero.Real()));
}

}  // namespace
