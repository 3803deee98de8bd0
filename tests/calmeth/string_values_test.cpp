/*
 * Exercises string values directly through the C++ object interface, without running a program.
 * Values are made by the context, passed through operators, conversions or the byte form, and
 * compared as UTF-8 by one shared helper. Each new value an operator answers belongs to the test,
 * which gives it back with ReleaseObject. A refused operation answers null and leaves its message
 * pending in the context, where PendingMessage reads it. Several cases depend on the difference
 * between a string without text and one with empty text, which look the same once converted to
 * UTF-8.
 */
#include <vector>

#include "calmeth/values/string/cm_string.h"
#include "calmeth_fixture.h"
#include "system/file/s_memory_reference_file.h"

namespace {

using Calmeth::CMObject;
using Calmeth::CMString;

class StringValues : public CalmethTest::CalmethTestBase {
 protected:
  // Goes through ToText, so numbers can be shown as well as strings. The result is built while
  // bytes still exists, because utf8 may point into it.
  std::string Text(CMObject *value) {
    if (value == nullptr) return "<none>";
    SSystem::SString text;
    value->ToText(text);
    SSystem::SByteArray bytes;
    const char *utf8 = text.GetUTF8(bytes);
    return utf8 != nullptr ? utf8 : "";
  }
};

// GetInteger answers true even when no digit was read; INT64_MIN in the result is the only sign of
// that, as for "", "-" and "+-5". Blanks are skipped between digits too, so "1 2" is 12. Overflow
// wraps modulo 2^64: 18446744073709551617 is 2^64 + 1 and reads as 1.
TEST_F(StringValues, IntegerReadingSkipsBlanksAndStopsAtTheFirstOtherUnit) {
  const struct {
    const wchar_t *text;
    int64_t value;
  } rows[] = {{L" -12x", -12}, {L"+-5", INT64_MIN}, {L"1 2", 12}, {L"0x1F", 0},
              {L"", INT64_MIN}, {L"-", INT64_MIN}, {L"18446744073709551617", 1}};
  for (const auto &row : rows) {
    CMObject *text = ctx_->NewString(row.text);
    int64_t out = 0;
    EXPECT_TRUE(text->GetInteger(out));
    EXPECT_EQ(out, row.value) << Text(text);
    ctx_->ReleaseObject(text);
  }
}

// A negative count repeats the reversed text: "ab" times -2 is "ba" twice. A string serves as a
// count through its number, so "3" gives three copies.
TEST_F(StringValues, OperatorsAnswerNewStrings) {
  CMObject *ab = ctx_->NewString(L"ab");
  CMObject *minusTwo = ctx_->NewInteger(-2, 7);
  CMObject *three = ctx_->NewString(L"3");
  CMObject *repeated = ab->Multiply(ctx_, minusTwo);
  EXPECT_EQ(Text(repeated), "baba");
  CMObject *thrice = ab->Multiply(ctx_, three);
  EXPECT_EQ(Text(thrice), "ababab");
  CMObject *joined = ab->Add(ctx_, minusTwo);
  EXPECT_EQ(Text(joined), "ab-2");
  CMObject *numberFirst = minusTwo->Add(ctx_, ab);
  EXPECT_EQ(Text(numberFirst), "-2ab");
  CMObject *flipped = ab->Negate(ctx_);
  EXPECT_EQ(Text(flipped), "ba");
  // The operators above must have left their left operand unchanged.
  EXPECT_EQ(Text(ab), "ab");
  for (CMObject *each : {ab, minusTwo, three, repeated, thrice, joined, numberFirst, flipped}) {
    ctx_->ReleaseObject(each);
  }
}

// A join builds the whole text at once and reads another String where it stands: the texts
// of numbers, a String joined to itself and Strings without text come out as before.
TEST_F(StringValues, JoinsTakeNumberTextsAndKeepAMissingText) {
  CMObject *x = ctx_->NewString(L"x");
  const struct {
    CMObject *right;
    const char *joined;
  } rows[] = {
      {ctx_->NewInteger(INT64_MIN, 7), "x-9223372036854775808"},
      {ctx_->NewInteger(INT64_MAX, 7), "x9223372036854775807"},
      {ctx_->NewInteger(0, 7), "x0"},
      {ctx_->NewNumber(-2.5), "x-2.5"},
      {ctx_->NewNumber(1e20), "x1.E+20"},
      {ctx_->NewNumber(0.00001234), "x1.234E-5"},
      {ctx_->NewNumber(-1.0 / 0.0), "x-Infinity"},
      {x, "xx"},
  };
  for (const auto &row : rows) {
    CMObject *joined = x->Add(ctx_, row.right);
    EXPECT_EQ(Text(joined), row.joined);
    ctx_->ReleaseObject(joined);
    // The last row joins x to itself, and x is needed again below, so the loop must not release
    // it.
    if (row.right != x) ctx_->ReleaseObject(row.right);
  }
  // The left side decides what a join without any units becomes: no text plus no text or empty
  // text stays without text, while empty text plus no text stays empty. Text() shows both as "",
  // so the checks ask IsNull instead.
  CMObject *none = ctx_->NewString(nullptr);
  CMObject *empty = ctx_->NewString(L"");
  CMObject *noneNone = none->Add(ctx_, none);
  CMObject *noneEmpty = none->Add(ctx_, empty);
  CMObject *emptyNone = empty->Add(ctx_, none);
  CMObject *noneX = none->Add(ctx_, x);
  EXPECT_TRUE(static_cast<CMString *>(noneNone)->GetText().IsNull());
  EXPECT_TRUE(static_cast<CMString *>(noneEmpty)->GetText().IsNull());
  EXPECT_FALSE(static_cast<CMString *>(emptyNone)->GetText().IsNull());
  EXPECT_EQ(Text(noneX), "x");
  for (CMObject *each : {x, none, empty, noneNone, noneEmpty, emptyNone, noneX}) ctx_->ReleaseObject(each);
}

// A String back from the free list keeps its old buffer for the next text, never the text:
// it starts without text, and joins and copies made in it hold only their own units.
TEST_F(StringValues, ARecycledStringHoldsOnlyItsNewText) {
  CMObject *old = ctx_->NewString(L"old text");
  ctx_->ReleaseObject(old);
  CMObject *fresh = ctx_->NewString(nullptr);
  EXPECT_TRUE(static_cast<CMString *>(fresh)->GetText().IsNull());
  CMObject *empty = ctx_->NewString(L"");
  // Later rounds can draw the strings released at the end of the round before, which held texts
  // such as "abab" and "7ab", so leftovers would show up in them.
  for (int round = 0; round < 3; ++round) {
    CMObject *none = fresh->Add(ctx_, empty);  // no text and nothing after it
    EXPECT_TRUE(static_cast<CMString *>(none)->GetText().IsNull());
    CMObject *copy = empty->CloneDeep(ctx_);
    EXPECT_FALSE(static_cast<CMString *>(copy)->GetText().IsNull());
    EXPECT_EQ(Text(copy), "");
    CMObject *ab = ctx_->NewString(L"ab");
    CMObject *abab = ab->Add(ctx_, ab);
    CMObject *seven = ctx_->NewInteger(7, 7);
    CMObject *sevenAb = seven->Add(ctx_, ab);
    EXPECT_EQ(Text(abab), "abab");
    EXPECT_EQ(Text(sevenAb), "7ab");
    for (CMObject *each : {none, copy, ab, abab, seven, sevenAb}) ctx_->ReleaseObject(each);
  }
  ctx_->ReleaseObject(fresh);
  ctx_->ReleaseObject(empty);
}

// Units compare as unsigned numbers: "B" (0x42) comes before "a" (0x61), and U+FFFF after it,
// where a signed 16-bit comparison would make it -1 and put it first. When one text begins the
// other, the shorter is less.
TEST_F(StringValues, OrderIsByCodeUnitsThenLength) {
  const struct {
    const wchar_t *a;
    const wchar_t *b;
    bool less;
  } rows[] = {{L"B", L"a", true}, {L"ab", L"abc", true}, {L"", L"a", true}, {L"b", L"ab", false},
              {L"\uFFFF", L"a", false}};
  for (const auto &row : rows) {
    CMObject *a = ctx_->NewString(row.a);
    CMObject *b = ctx_->NewString(row.b);
    CMObject *less = a->Less(ctx_, b);
    EXPECT_EQ(less->GetBoolean(), row.less) << Text(a) << " < " << Text(b);
    for (CMObject *each : {a, b, less}) ctx_->ReleaseObject(each);
  }
}

// The result would need 2 * 2147483647 = 4294967294 units. The answer is null, so only the two
// operands are left to release.
TEST_F(StringValues, ARepetitionBeyondTheTextLimitRaisesAndMakesNothing) {
  CMObject *ab = ctx_->NewString(L"ab");
  CMObject *huge = ctx_->NewInteger(INT32_MAX, 7);
  EXPECT_EQ(ab->Multiply(ctx_, huge), nullptr);
  EXPECT_EQ(PendingMessage(), "メモリが不足しています。");
  ctx_->ReleaseObject(ab);
  ctx_->ReleaseObject(huge);
}

// Two units take 4 + 2 * 2 = 8 bytes: the count 2 in four bytes, then 0x61 and 0x62 in two bytes
// each. The file works on the array itself, so the written bytes can be compared there.
TEST_F(StringValues, TheByteFormIsALengthAndLittleEndianUnits) {
  uint8_t bytes[16] = {};
  SSystem::SMemoryReferenceFile file(bytes, sizeof bytes);
  CMObject *ab = ctx_->NewString(L"ab");
  EXPECT_EQ(ab->WriteBinary(ctx_, &file), 0);
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 8),
            (std::vector<uint8_t>{0x02, 0, 0, 0, 0x61, 0, 0x62, 0}));
  // Writing left the position behind the text, and reading has to start at the count.
  file.Seek(0, 0);
  CMObject *read = ctx_->NewString(nullptr);
  EXPECT_EQ(read->ReadBinary(ctx_, &file), 0);
  EXPECT_EQ(Text(read), "ab");
  // A count beyond the bytes present is a short read.
  const uint8_t truncated[] = {0xFF, 0xFF, 0xFF, 0x7F, 0x61, 0x00};
  // The count says 0x7FFFFFFF units, yet only two bytes follow it. The file is only read from,
  // which is what makes the const_cast acceptable.
  SSystem::SMemoryReferenceFile cut(const_cast<uint8_t *>(truncated), sizeof truncated);
  EXPECT_EQ(read->ReadBinary(ctx_, &cut), 1);
  ctx_->ReleaseObject(ab);
  ctx_->ReleaseObject(read);
}

TEST_F(StringValues, AssignmentTakesTheOtherText) {
  CMObject *target = ctx_->NewString(L"old");
  CMObject *number = ctx_->NewNumber(2.5);
  // Assign answers an object that the caller must release, separately from target, which stays in
  // use. Unlike a value given to a setter, number is still owned by the test and is released at
  // the end.
  ctx_->ReleaseObject(target->Assign(ctx_, number));
  EXPECT_EQ(Text(target), "2.5");
  CalmethTest::ProbeLog log;
  CalmethTest::ProbeValue abstract(Calmeth::kKindOther, nullptr, &log);
  EXPECT_EQ(target->Assign(ctx_, &abstract), nullptr);
  EXPECT_EQ(PendingMessage(), "文字列へ変換できません");
  EXPECT_EQ(Text(target), "<abstract object>") << "the failed conversion's own text stays";
  ctx_->ReleaseObject(target);
  ctx_->ReleaseObject(number);
}

}  // namespace
