/*
 * Checks how parameter values are turned into text and back, through ParseValueText and
 * FormatValueText of a ValueHolder that stores one member per kind of value. Parsing tests give
 * the holder a text, then look at the answer, the stored member and, in places, the count of sets.
 * Round-trip tests write from one holder and read into a fresh one, so nothing left over in the
 * target can pass for a parsed value. Refused texts must leave the holder as it was.
 */
#include <gtest/gtest.h>

#include <string>

#include "scene3d/composer/parameter/s3d_parameter.h"
#include "tests/scene3d/composer/composer_test_support.h"

namespace {

using composer_test::Text;
using composer_test::Utf8;
using composer_test::ValueHolder;
using MovenaGL::S3DSceneComposer;

// Numbers past the needed count are not looked at: the colour "1 2 3 4" stores 1, 2, 3, and the
// rotation passes although an "x" follows its nine numbers. Too few numbers, or commas between
// them, refuse the whole text.
TEST(ParameterText, RealTextsNeedEveryNumberSeparatedBySpace) {
  struct Row {
    const char *name;
    int32_t type;
    const char *text;
    bool accepted;
    double first, last;  // of the stored reals
  } rows[] = {
      {"vector with commas", S3DSceneComposer::typePosition, "1,2,3", false, 0, 0},
      {"vector of four", S3DSceneComposer::typeColor, "1 2 3 4", true, 1, 3},
      {"vector of two", S3DSceneComposer::typeZoom, "1 2", false, 0, 0},
      {"matrix of eight", S3DSceneComposer::typeMatrix, "1 2 3 4 5 6 7 8", false, 0, 0},
      {"rotation of nine", S3DSceneComposer::typeRotation, " 9 8 7 6 5 4 3 2 1 x", true, 9, 1},
      {"scalar", S3DSceneComposer::typeScalar, "-2.5e1", true, -25, -25},
      {"scalar letter", S3DSceneComposer::typeScalar, "q", false, 0, 0},
      {"vector2", S3DSceneComposer::typeVector2, "0.5 4", true, 0.5, 4},
  };
  for (const Row &row : rows) {
    ValueHolder holder;
    // Room for the two doubles of typeVector2, at 8 bytes each; the generic members are served by
    // this size.
    holder.genericSize = 16;
    // A marker in the first and last cell shows whether a refused matrix text, such as the one of
    // eight numbers, wrote part of its numbers before failing.
    holder.matrix.m[0] = holder.matrix.m[8] = 42;
    const bool accepted = holder.ParseValueText(row.type, 0, Text(row.text));
    EXPECT_EQ(accepted, row.accepted) << row.name;
    // An accepted text is stored by exactly one set, not by one set per number.
    EXPECT_EQ(holder.sets, row.accepted ? 1 : 0) << row.name;
    if (!row.accepted) {
      EXPECT_EQ(holder.matrix.m[0], 42) << row.name << ": the old matrix stays";
      continue;
    }
    switch (row.type) {
      case S3DSceneComposer::typeMatrix:
      case S3DSceneComposer::typeRotation:
        EXPECT_EQ(holder.matrix.m[0], row.first) << row.name;
        EXPECT_EQ(holder.matrix.m[8], row.last) << row.name;
        break;
      case S3DSceneComposer::typeScalar: EXPECT_EQ(holder.real, row.first) << row.name; break;
      case S3DSceneComposer::typeVector2:
        EXPECT_EQ(holder.generic[0], row.first) << row.name;
        EXPECT_EQ(holder.generic[1], row.last) << row.name;
        break;
      default:
        EXPECT_EQ(holder.vector.v[0], row.first) << row.name;
        EXPECT_EQ(holder.vector.v[2], row.last) << row.name;
    }
  }
}

// Blanks are dropped even between digits, so "3 4" reads as 34. A sign counts once and before the
// digits, and at least one digit is needed, which refuses "" and "-". 4294967297 is 2^32 + 1 and
// so keeps 1 in its low 32 bits.
TEST(ParameterText, IntegerScannerTakesSpacesAnywhereAndOneLeadingSign) {
  struct Row {
    const char *text;
    bool accepted;
    int32_t value;
  } rows[] = {
      {"-5", true, -5},       {" + 7 ", true, 7},        {"3 4", true, 34},
      {"1.5", false, 0},      {"0x10", false, 0},        {"12a", false, 0},
      {"", false, 0},         {"-", false, 0},           {"--1", false, 0},
      {"1-", false, 0},       {"+-1", false, 0},         {"-2147483648", true, INT32_MIN},
      {"4294967297", true, 1},  // wraps in 32 bits
  };
  for (const Row &row : rows) {
    ValueHolder holder;
    // 99 is no row's value, so a refused text that still stored something would show.
    holder.integer = 99;
    EXPECT_EQ(holder.ParseValueText(S3DSceneComposer::typeInteger, 0, Text(row.text)),
              row.accepted)
        << row.text;
    EXPECT_EQ(holder.integer, row.accepted ? row.value : 99) << row.text;
  }
}

// The match is on the whole text: case counts and blanks are not trimmed, unlike the integer
// scanner. Refused rows expect false, the value a new holder has.
TEST(ParameterText, BooleansAreExactlyTrueOrFalse) {
  struct Row {
    const char *text;
    bool accepted;
    bool value;
  } rows[] = {{"true", true, true}, {"false", true, false}, {"True", false, false},
              {" true", false, false}, {"true ", false, false}, {"1", false, false},
              {"", false, false}};
  for (const Row &row : rows) {
    ValueHolder holder;
    EXPECT_EQ(holder.ParseValueText(S3DSceneComposer::typeBoolean, 0, Text(row.text)),
              row.accepted)
        << row.text;
    EXPECT_EQ(holder.boolean, row.value) << row.text;
  }
  // A string that was never given a text is refused just like "".
  ValueHolder holder;
  EXPECT_FALSE(holder.ParseValueText(S3DSceneComposer::typeBoolean, 0, SSystem::SString()));
}

TEST(ParameterText, TextTypesNeverRejectAndUnknownTypesAlways) {
  for (int32_t type : {9, 10, 11, 12}) {
    ValueHolder holder;
    // The old text makes the empty string visible as a real set: "" must replace it, not be
    // skipped.
    holder.text = L"old";
    EXPECT_TRUE(holder.ParseValueText(type, 0, Text(""))) << type;
    EXPECT_EQ(holder.text, L"") << type;
    EXPECT_TRUE(holder.ParseValueText(type, 0, Text("名前 x"))) << type;
    EXPECT_EQ(holder.text, L"名前 x") << type;
  }
  // One holder serves all the unknown types, so the final count of sets covers every parse and
  // format call in the loop.
  ValueHolder holder;
  for (int32_t type : {-1, 16, 1000}) {
    EXPECT_FALSE(holder.ParseValueText(type, 0, Text("1 2 3"))) << type;
    SSystem::SString out;
    holder.FormatValueText(out, type, 0);
    EXPECT_EQ(Utf8(out), "") << type;
  }
  EXPECT_EQ(holder.sets, 0);
}

// The texts are compared rather than the numbers: writing, reading and writing again must give the
// same characters, even where a real was rounded by the first write.
TEST(ParameterText, WrittenTextsReadBackToTheSameValues) {
  ValueHolder source;
  for (int i = 0; i < 9; ++i) source.matrix.m[i] = i - 4.25;
  source.vector.v[0] = 1.5;
  source.vector.v[1] = -2;
  source.vector.v[2] = 1e6;
  source.real = 0.0001234;
  // The lowest 32-bit value has no positive counterpart, so code that negates it before writing
  // digits would go wrong here.
  source.integer = INT32_MIN;
  source.boolean = true;
  source.text = L"\U0001F600a";
  // Four doubles of 8 bytes; the target below needs the same size or its generic types could not
  // be read.
  source.genericSize = 32;
  for (int i = 0; i < 4; ++i) source.generic[i] = 0.1 * (i + 1);
  for (int32_t type = 0; type <= 15; ++type) {
    if (type == 13 || type == 15) continue;  // the holder serves one generic size
    SSystem::SString text;
    source.FormatValueText(text, type, 0);
    ValueHolder target;
    target.genericSize = 32;
    ASSERT_TRUE(target.ParseValueText(type, 0, text)) << type << ": " << Utf8(text);
    SSystem::SString again;
    target.FormatValueText(again, type, 0);
    EXPECT_EQ(Utf8(again), Utf8(text)) << type;
  }
  SSystem::SString integer;
  source.FormatValueText(integer, S3DSceneComposer::typeInteger, 0);
  EXPECT_EQ(Utf8(integer), "-2147483648");
  SSystem::SString boolean;
  source.FormatValueText(boolean, S3DSceneComposer::typeBoolean, 0);
  EXPECT_EQ(Utf8(boolean), "true");
  SSystem::SString wide;
  source.FormatValueText(wide, S3DSceneComposer::typeSelector, 0);
  // Lengths count 16-bit units. U+1F600 less 0x10000 is 0xF600, whose upper ten bits are 0x3D,
  // giving the high surrogate 0xD83D.
  ASSERT_EQ(wide.GetLength(), 3u) << "a surrogate pair and one unit";
  EXPECT_EQ(wide.GetText()[0], 0xD83D);
}

TEST(ParameterText, GenericTypesWithoutAccessWriteZeros) {
  ValueHolder holder;  // GetValue not served
  // This value must not reach the text, since the holder was given no generic size.
  holder.generic[0] = 5;
  SSystem::SString text;
  holder.FormatValueText(text, S3DSceneComposer::typeVector4, 0);
  ValueHolder reader;
  reader.genericSize = 32;
  ASSERT_TRUE(reader.ParseValueText(S3DSceneComposer::typeVector4, 0, text)) << Utf8(text);
  for (double v : reader.generic) EXPECT_EQ(v, 0);
  // A plain parameter answers the identity matrix.
  S3DSceneComposer::Parameter plain;
  SSystem::SString matrix;
  plain.FormatValueText(matrix, S3DSceneComposer::typeMatrix, 0);
  ValueHolder back;
  // The cells start at 7, so both the zeros and the ones found below must come from the text.
  for (double &m : back.matrix.m) m = 7;
  ASSERT_TRUE(back.ParseValueText(S3DSceneComposer::typeMatrix, 0, matrix)) << Utf8(matrix);
  // Cells 0, 4 and 8 are the diagonal of the 3 by 3 matrix.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(back.matrix.m[i], i % 4 == 0 ? 1 : 0) << i;
}

}  // namespace
