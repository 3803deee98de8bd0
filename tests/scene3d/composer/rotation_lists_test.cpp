/*
 * Checks the number helpers for rotations: quaternions expanded into row-major 3x3 matrices,
 * number text read into arrays, arrays written back as text, and 4x4 matrices moved between float
 * and double. The readers differ in what they leave behind on failure, so output arrays start with
 * marker values that are compared again after a failing call. The cases share no state and can run
 * in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "scene3d/composer/s3d_rotation_lists.h"
#include "system/string/s_string.h"
#include "tests/scene3d/composer/composer_test_support.h"

namespace {

using composer_test::Text;
using composer_test::Utf8;

TEST(RotationLists, QuaternionsTurnIntoTheirRotationMatrices) {
  struct Row {
    const char *name;
    // Scalar part first, then the axis parts: {1, 0, 0, 0} is the identity and a turn about z
    // fills the last slot.
    double q[4];
    double m[9];
  } rows[] = {
      {"identity", {1, 0, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
      {"half turn about x", {0, 1, 0, 0}, {1, 0, 0, 0, -1, 0, 0, 0, -1}},
      // 90 degrees about z: x goes to y.
      {"quarter turn about z", {0.7071067811865476, 0, 0, 0.7071067811865476},
       {0, -1, 0, 1, 0, 0, 0, 0, 1}},
      // Not normalised: the squares show through.
      {"scaled", {2, 0, 0, 0}, {4, 0, 0, 0, 4, 0, 0, 0, 4}},
  };
  for (const Row &row : rows) {
    double m[9];
    MovenaGL::S3DQuaternionToMatrix(m, row.q);
    float f[12];
    for (float &v : f) v = 99;
    MovenaGL::S3DQuaternionToMatrix(f, row.q);
    for (int i = 0; i < 9; ++i) {
      EXPECT_NEAR(m[i], row.m[i], 1e-12) << row.name << " element " << i;
      // The float form has rows four apart: i = 5 (row 1, column 2) lands in f[(5 / 3) * 4 + 5 %
      // 3] = f[6].
      EXPECT_NEAR(f[(i / 3) * 4 + i % 3], row.m[i], 1e-6) << row.name << " float " << i;
    }
    EXPECT_EQ(f[3], 99) << row.name << ": the padding stays unwritten";
    EXPECT_EQ(f[11], 99) << row.name;
  }
}

TEST(RotationLists, FixedCountReadersWriteNothingWhenANumberIsMissing) {
  double three[3] = {7, 8, 9};
  EXPECT_FALSE(MovenaGL::ParseReals3(three, Text("1 2")));
  EXPECT_EQ(three[0], 7);
  EXPECT_EQ(three[2], 9);
  // Only the first three numbers are taken; the fourth is ignored and does not make the call fail.
  // Tabs, signs and exponents are accepted.
  EXPECT_TRUE(MovenaGL::ParseReals3(three, Text(" -1.5\t2e2 +3 4")));
  EXPECT_EQ(three[0], -1.5);
  EXPECT_EQ(three[1], 200);
  EXPECT_EQ(three[2], 3);

  double nine[9] = {};
  nine[8] = 5;
  EXPECT_FALSE(MovenaGL::ParseReals9(nine, Text("1 2 3 4 5 6 7 8")));
  EXPECT_EQ(nine[0], 0);
  EXPECT_TRUE(MovenaGL::ParseReals9(nine, Text("1 2 3 4 5 6 7 8 9")));
  EXPECT_EQ(nine[8], 9);

  double one = 4;
  EXPECT_FALSE(MovenaGL::ParseReal(one, Text("")));
  // A default-constructed string fails just as empty text does.
  EXPECT_FALSE(MovenaGL::ParseReal(one, SSystem::SString()));
  EXPECT_FALSE(MovenaGL::ParseReal(one, Text("x1")));
  EXPECT_EQ(one, 4);
}

TEST(RotationLists, ListReaderKeepsWhatItReadEvenWhenShort) {
  double values[4] = {-1, -1, -1, -1};
  EXPECT_TRUE(MovenaGL::ParseRealList(values, 4, Text("1 2 3 4 5 6")));
  EXPECT_EQ(values[3], 4);
  double shortValues[4] = {-1, -1, -1, -1};
  // Unlike the fixed-count readers, a failing call here has already written 1 and 2; the slots
  // after them keep their old value.
  EXPECT_FALSE(MovenaGL::ParseRealList(shortValues, 4, Text("1 2")));
  EXPECT_EQ(shortValues[0], 1);
  EXPECT_EQ(shortValues[1], 2);
  EXPECT_EQ(shortValues[2], -1);
}

TEST(RotationLists, AppendedListsHaveSingleSpacesAndReadBack) {
  SSystem::SString text(L"v=");
  const double values[3] = {1, 2, 3};
  MovenaGL::AppendRealList(text, values, 3);
  const std::string written = Utf8(text);
  EXPECT_EQ(written.rfind("v=", 0), 0u);
  const std::string list = written.substr(2);
  ASSERT_FALSE(list.empty());
  EXPECT_NE(list.front(), ' ');
  EXPECT_NE(list.back(), ' ');
  EXPECT_EQ(std::count(list.begin(), list.end(), ' '), 2) << list;
  EXPECT_EQ(list.find("  "), std::string::npos) << list;

  // -0.125 is a power of two, so it must survive the trip through text exactly. 1.0e12 is compared
  // with the few units of rounding that EXPECT_DOUBLE_EQ allows.
  const double odd[2] = {-0.125, 1.0e12};
  SSystem::SString again;
  MovenaGL::AppendRealList(again, odd, 2);
  double back[2] = {};
  ASSERT_TRUE(MovenaGL::ParseRealList(back, 2, again)) << Utf8(again);
  EXPECT_EQ(back[0], -0.125);
  EXPECT_DOUBLE_EQ(back[1], 1.0e12);
}

TEST(RotationLists, MatrixPrecisionChangesElementByElement) {
  float f[16];
  // Steps of 0.5 from -3 to 4.5 are exact in float, so plain equality is right in both directions.
  for (int i = 0; i < 16; ++i) f[i] = 0.5f * i - 3;
  double d[16];
  MovenaGL::ConvertMatrix4x4ToDouble(d, f);
  float back[16];
  MovenaGL::ConvertMatrix4x4ToFloat(back, d);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(d[i], 0.5 * i - 3);
    EXPECT_EQ(back[i], f[i]);
  }
}

}  // namespace
