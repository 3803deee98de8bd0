#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "class_test_support.h"
#include "rxs2/classes/rxs_class_clock.h"
#include "rxs2/classes/rxs_math_class.h"
#include "rxs_test_support.h"

using namespace RXS;
using namespace rxs2test;

namespace {

struct XorshiftVector {
  int64_t clock;
  uint32_t words[3];
};
const XorshiftVector kXorshift[] = {
#include "xorshift_vectors.inc"
};

int64_t g_seconds = 0;

class RxsMath : public ::testing::Test {
 protected:
  void SetUp() override {
    SetClassClock([] { return g_seconds; });
    math_ = new tRXSNC_Math;
  }
  void TearDown() override {
    math_->Release();
    SetClassClock(nullptr);
  }
  // Math.name(args) -> the result, or the code as an integer when it fails.
  tRXSVariant M(const char16_t *name, std::initializer_list<tRXSVariant> args) {
    tRXSVariant r;
    int32_t code = Call(math_, name, args, &r);
    return code < 0 ? Int(code) : r;
  }
  tRXSNC_Math *math_ = nullptr;
};

TEST_F(RxsMath, FunctionsGiveReals) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  struct Row {
    const char *name;
    tRXSVariant got;
    double expected;
  } rows[] = {
      {"abs(-3)", M(u"abs", {Int(-3)}), 3.0},
      {"floor('2.7')", M(u"floor", {Text(u"2.7")}), 2.0},
      {"round(-0.5)", M(u"round", {tRXSVariant::FromReal(-0.5)}), 0.0},
      {"round(-1.5)", M(u"round", {tRXSVariant::FromReal(-1.5)}), -1.0},
      {"round(2.5)", M(u"round", {tRXSVariant::FromReal(2.5)}), 3.0},
      {"round(0.49999999999999994)", M(u"round", {tRXSVariant::FromReal(0.49999999999999994)}), 1.0},
      {"atan2(1, 0)", M(u"atan2", {Int(1), Int(0)}), M_PI / 2},
      {"pow(2, 10)", M(u"pow", {Int(2), Int(10)}), 1024.0},
      {"max()", M(u"max", {}), -inf},
      {"min()", M(u"min", {}), inf},
      {"max(1, 5, 3)", M(u"max", {Int(1), Int(5), Int(3)}), 5.0},
      {"min(4, -2, 3)", M(u"min", {Int(4), Int(-2), Int(3)}), -2.0},
      {"log(0)", M(u"log", {Int(0)}), -inf},
  };
  for (const Row &row : rows) {
    EXPECT_EQ(row.got.Type(), tRXSVariant::kReal) << row.name;
    EXPECT_EQ(row.got.Real(), row.expected) << row.name;
  }
  EXPECT_FALSE(std::signbit(M(u"round", {tRXSVariant::FromReal(-0.5)}).Real()));
  tRXSVariant n0 = tRXSVariant::FromReal(-0.0), p0 = tRXSVariant::FromReal(0.0);
  EXPECT_FALSE(std::signbit(M(u"max", {n0, p0}).Real()));
  EXPECT_FALSE(std::signbit(M(u"max", {p0, n0}).Real()));
  EXPECT_TRUE(std::signbit(M(u"min", {n0, p0}).Real()));
  EXPECT_TRUE(std::signbit(M(u"min", {p0, n0}).Real()));
  EXPECT_FALSE(std::signbit(M(u"abs", {n0}).Real()));
  tRXSVariant object = tRXSVariant::Null();
  EXPECT_TRUE(std::isnan(M(u"max", {Int(1), tRXSVariant::FromReal(nan), object}).Real()))
      << "NaN ends the walk before the object is converted";
  EXPECT_TRUE(std::isnan(M(u"acos", {Int(2)}).Real()));
  EXPECT_EQ(M(u"sqrt", {}).Integer(), BadParamCount);
  EXPECT_EQ(M(u"pow", {Int(2)}).Integer(), BadParamCount);
  EXPECT_EQ(ErrorText([&] { M(u"sin", {object}); }), "Cannot convert the variable type ((object)(object (nil):(nil)) to real)");
}

TEST_F(RxsMath, ConstantsAreReadOnly) {
  EXPECT_EQ(Get(math_, u"PI").Real(), 3.141592653589793);
  EXPECT_EQ(Get(math_, u"SQRT1_2").Real(), 0.7071067811865476);
  EXPECT_EQ(Get(math_, u"LOG10E").Real(), 0.4342944819032518);
  tRXSVariant three = Int(3);
  EXPECT_EQ(math_->PropSet(0, u"PI", nullptr, &three, math_), AccessDenied);
  EXPECT_EQ(Get(math_, u"PI").Real(), 3.141592653589793);
}

TEST_F(RxsMath, RandomIsXorshiftSeededFromTheClock) {
  for (const XorshiftVector &v : kXorshift) {
    g_seconds = v.clock;
    auto *math = new tRXSNC_Math;  // every class made reseeds
    for (size_t i = 0; i < std::size(v.words); ++i) {
      tRXSVariant r;
      ASSERT_EQ(Call(math, u"random", {}, &r), Ok);
      EXPECT_EQ(r.Real(), double(v.words[i]) / 4294967296.0) << v.clock << " word " << i;
      ASSERT_EQ(Call(math, u"random", {}), Ok) << "an unused call draws nothing";
    }
    math->Release();
  }
}

}  // namespace
