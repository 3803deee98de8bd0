/*
 * Checks integer and double objects: their text, their conversion into each other, and casts to
 * another class. The plain tests need no classes, while the cast tests take theirs from the fake
 * class model. A cast gives the object itself, a new object or null, depending on the target
 * class, and the result carries a reference that the caller must release. The tests hand it to
 * Adopt for that.
 */
#include "sorvath/objects/l_number_obj.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "fake_class_model.h"
#include "sorvath/objects/l_obj_ptr.h"
#include "sorvath/objects/l_string_obj.h"
#include "sorvath/text/l_string.h"

namespace {

using Sorvath::LDoubleObj;
using Sorvath::LIntegerObj;
using Sorvath::LObject;
using Sorvath::LObjPtr;

TEST(SorvathNumber, IntegerTextHasEveryDigitAndOnlyAMinusSign) {
  const std::pair<int64_t, std::u32string> rows[] = {
      {-1, U"-1"},
      {0, U"0"},
      {INT64_MIN, U"-9223372036854775808"},
      {INT64_MAX, U"9223372036854775807"},
  };
  for (const auto &[value, text] : rows) {
    LIntegerObj number(nullptr, value);
    Sorvath::LString out;
    EXPECT_TRUE(number.ToExpression(out, 1));
    EXPECT_EQ(out.Text(), text) << value;
  }
}

// As a cast of a double gives, folded or at run time.
TEST(SorvathNumber, ConversionsTruncateAndSaturate) {
  const std::pair<double, int64_t> rows[] = {
      {2.9, 2},
      {-2.9, -2},
      {std::nan(""), 0},
      {1e19, INT64_MAX},
      {-1e19, INT64_MIN},
      {-9223372036854775808.0, INT64_MIN},
      {9223372036854775807.0, INT64_MAX},  // rounds to 2^63, past the range
      {std::numeric_limits<double>::infinity(), INT64_MAX},
      {-std::numeric_limits<double>::infinity(), INT64_MIN},
  };
  for (const auto &[value, expected] : rows) {
    LDoubleObj number(nullptr, value);
    int64_t out = 0;
    EXPECT_TRUE(number.AsInteger(out));
    EXPECT_EQ(out, expected) << value;
  }
  // 2^53 + 1 is 9007199254740993, which a double cannot hold. It lies midway between two doubles
  // and rounds to the even one, 9007199254740992.
  LIntegerObj big(nullptr, (int64_t{1} << 53) + 1);
  double out = 0;
  EXPECT_TRUE(big.AsDouble(out));
  EXPECT_EQ(out, 9007199254740992.0);
}

class SorvathNumberCast : public sorvath_test::FakeClassModel {};

TEST_F(SorvathNumberCast, ClonesAreNewAndCastsFollowTheTargetsFamily) {
  // Lives on the stack, so the reference it starts with must stay unreleased; the pointers below
  // release only those they were given.
  LIntegerObj five(s_integer.Get(), 5);
  LObjPtr clone = LObjPtr::Adopt(five.Clone());
  ASSERT_NE(clone.Get(), &five);
  EXPECT_EQ(clone->GetClass(), s_integer.Get());
  EXPECT_EQ(clone->GetRefCount(), 1);
  EXPECT_EQ(static_cast<LIntegerObj *>(clone.Get())->m_value, 5);

  LObjPtr same = LObjPtr::Adopt(five.CastClassTo(s_object.Get()));  // a base
  EXPECT_EQ(same.Get(), &five);
  // One reference is the object's own and one is held by same: a cast to a base returns the object
  // with a reference added.
  EXPECT_EQ(five.GetRefCount(), 2);
  EXPECT_EQ(five.CastClassTo(nullptr), nullptr);

  LObjPtr asDouble = LObjPtr::Adopt(five.CastClassTo(s_double.Get()));
  auto *d = dynamic_cast<LDoubleObj *>(asDouble.Get());
  ASSERT_NE(d, nullptr);
  // A cast to another family makes a new object of the target class holding the converted value.
  EXPECT_EQ(d->m_value, 5.0);
  EXPECT_EQ(d->GetClass(), s_double.Get());
  LObjPtr asText = LObjPtr::Adopt(five.CastClassTo(s_string.Get()));
  auto *s = dynamic_cast<Sorvath::LStringObj *>(asText.Get());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->GetString().Text(), U"5");

  LObject plain(s_object.Get());
  EXPECT_EQ(plain.CastClassTo(s_integer.Get()), nullptr);  // no integer value

  LDoubleObj half(s_double.Get(), 2.5);
  LObjPtr asInteger = LObjPtr::Adopt(half.CastClassTo(s_integer.Get()));
  auto *i = dynamic_cast<LIntegerObj *>(asInteger.Get());
  ASSERT_NE(i, nullptr);
  // Cut towards zero like the conversions above: 2.5 gives 2.
  EXPECT_EQ(i->m_value, 2);
  EXPECT_EQ(i->GetClass(), s_integer.Get());
}

// A cast to a pointer class is the object's own pointer over its data.
TEST_F(SorvathNumberCast, APointerCastIsTheObjectsBufferPointer) {
  struct WithData : LObject {
    using LObject::LObject;
    LObject *GetBufferPointer() override {
      // The caller gets a reference of its own, which Adopt releases later.
      pointer.AddRef();
      return &pointer;
    }
    // The reference it starts with is not released, so its count stays above zero and it is not
    // deleted as a heap object would be.
    LObject pointer{nullptr};
  } data(s_object.Get());
  LObjPtr cast = LObjPtr::Adopt(data.CastClassTo(s_pointer.Get()));
  EXPECT_EQ(cast.Get(), &data.pointer);
  LObject plain(s_object.Get());
  EXPECT_EQ(plain.CastClassTo(s_pointer.Get()), nullptr);
}

}  // namespace
