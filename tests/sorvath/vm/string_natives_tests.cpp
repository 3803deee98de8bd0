/*
 * Calls the natives and static operators behind script strings straight from C++ and checks the
 * text, number or exception that comes out. A native gets its arguments as 64-bit words through
 * Call and leaves its answer in the context's m_valResult, or what it raised in m_pCaught; an
 * operator is a plain call whose returned reference the test adopts into an LObjPtr. Many cases
 * run twice, with a String and with a string buffer as receiver or argument, since the two are
 * read differently but must agree. The fixture starts a machine before a test and stops it
 * afterwards, so classes come from vm() and objects are made inside the test body.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "sorvath/classes/class_maker_hooks.h"
#include "sorvath/classes/l_class.h"
#include "sorvath/classes/l_type_classes.h"
#include "sorvath/objects/l_array_obj.h"
#include "sorvath/objects/l_exception_obj.h"
#include "sorvath/objects/l_map_obj.h"
#include "sorvath/objects/l_number_obj.h"
#include "sorvath/objects/l_pointer_obj.h"
#include "sorvath/objects/l_string_buf_obj.h"
#include "sorvath/objects/l_string_obj.h"
#include "sorvath/objects/runtime_exceptions.h"
#include "sorvath/objects/sorvath_limits.h"
#include "sorvath/text/l_string.h"
#include "sorvath/types/current_machine.h"
#include "sorvath/types/type_class_hooks.h"
#include "sorvath/vm/l_array_buf_storage.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_stack_buffer.h"
#include "sorvath/vm/l_virtual_machine.h"
#include "tests/sorvath/vm/native_call_fixture.h"

namespace {

using Sorvath::LContext;
using Sorvath::LObject;
using Sorvath::LObjPtr;
using Sorvath::LStringObj;
using Sorvath::LType;

// The word is the bare address and holds no reference, so the test's own LObjPtr has to outlive
// the call. A literal 0 would match both overloads equally well and not compile, which is why a
// null argument is written as a plain 0 among the words.
uint64_t Wd(LObject *object) { return reinterpret_cast<uint64_t>(object); }
// The bits are kept: -1 becomes 2^64-1, the value a native sees when it reads a count as unsigned.
uint64_t Wd(int64_t value) { return static_cast<uint64_t>(value); }

class SorvathStringNatives : public sorvath_test::NativeCallFixture {
 protected:
  void SetUp() override {
    StartMachine(Current::Context);
  }
  void TearDown() override {
    StopMachine();
  }
  LObjPtr Str(const char32_t *text) { return LObjPtr::Adopt(new LStringObj(vm().m_pStringClass, text)); }
  static std::u32string TextOf(LObject *object) {
    auto *text = dynamic_cast<LStringObj *>(object);
    return text != nullptr ? text->GetString().Text() : U"<none>";
  }
  std::u32string ResultText() { return TextOf(m_context->m_valResult.m_pObject.Get()); }
};

// A count of -1 is the largest unsigned value and is clipped to what the text has: left(-1) keeps
// the whole of "abc", while chop(-1) removes the whole of it. As a start position it lies past the
// end, so middle(-1, 2) is empty rather than counted from the back.
TEST_F(SorvathStringNatives, PiecesClipTheirCountsAsUnsigned) {
  LObjPtr abc = Str(U"abc"), abcde = Str(U"abcde");
  using F = void (*)(LContext &);
  struct Row {
    const char *name;
    F native;
    // Not owned: abc and abcde above keep the receivers alive for as long as the table is used.
    LObject *self;
    std::vector<int64_t> args;
    std::u32string expected;
  };
  // For middle the words are start and count. From 3 in "abcde" two characters remain, so a count
  // of 10 gives "de"; a count of -1 takes the rest, as in "bcde".
  const Row rows[] = {
      {"left(-1)", &LStringObj::method_left, abc.Get(), {-1}, U"abc"},
      {"left(0)", &LStringObj::method_left, abc.Get(), {0}, U""},
      {"right(-1)", &LStringObj::method_right, abc.Get(), {-1}, U"abc"},
      {"chop(-1)", &LStringObj::method_chop, abc.Get(), {-1}, U""},
      {"chop(5)", &LStringObj::method_chop, abc.Get(), {5}, U""},
      {"chop(1)", &LStringObj::method_chop, abc.Get(), {1}, U"ab"},
      {"middle(1)", &LStringObj::method_middle, abcde.Get(), {1, -1}, U"bcde"},
      {"middle(1, 2)", &LStringObj::method_middle, abcde.Get(), {1, 2}, U"bc"},
      {"middle(3, 10)", &LStringObj::method_middle, abcde.Get(), {3, 10}, U"de"},
      {"middle(-1, 2)", &LStringObj::method_middle, abcde.Get(), {-1, 2}, U""},
  };
  for (const Row &row : rows) {
    // Word 0 is the receiver and the script's arguments follow in order.
    std::vector<uint64_t> words{Wd(row.self)};
    for (int64_t a : row.args) words.push_back(Wd(a));
    Call(row.native, words);
    EXPECT_EQ(ResultText(), row.expected) << row.name;
    // A string buffer's pieces are read where its text lies: the same pieces.
    LObjPtr buffer = LObjPtr::Adopt(new Sorvath::LStringBufObj(vm().m_pStringBufClass, TextOf(row.self).c_str()));
    // Just the receiver is swapped; the argument words stay, so both calls ask the same question.
    words[0] = Wd(buffer.Get());
    Call(row.native, words);
    EXPECT_EQ(ResultText(), row.expected) << row.name << " of a StringBuf";
  }
  LObjPtr c = Str(U"c"), abcabc = Str(U"abcabc"), empty = Str(U"");
  // The search starts at 3, so the "c" at 2 is passed over, and the answer 5 still counts from the
  // start of the text.
  Call(&LStringObj::method_find, {Wd(abcabc.Get()), Wd(c.Get()), Wd(int64_t{3})});
  EXPECT_EQ(m_context->m_valResult.GetInt(), 5);
  // An empty search text is found nowhere; it does not match at 0.
  Call(&LStringObj::method_find, {Wd(abc.Get()), Wd(empty.Get()), 0});
  EXPECT_EQ(m_context->m_valResult.GetInt(), -1);
  // A start of -1 is past the end as an unsigned value, so even the "c" that is there is not
  // found.
  Call(&LStringObj::method_find, {Wd(abc.Get()), Wd(c.Get()), Wd(int64_t{-1})});
  EXPECT_EQ(m_context->m_valResult.GetInt(), -1);
  // Positions count from the end: 0 is the last character of "abc". Position 3 is one too far and
  // gives code 0.
  Call(&LStringObj::method_backAt, {Wd(abc.Get()), 0});
  EXPECT_EQ(m_context->m_valResult.GetInt(), U'c');
  Call(&LStringObj::method_backAt, {Wd(abc.Get()), Wd(int64_t{3})});
  EXPECT_EQ(m_context->m_valResult.GetInt(), 0);
  Call(&LStringObj::method_charAt, {Wd(abc.Get()), Wd(int64_t{3})});
  EXPECT_EQ(m_context->m_valResult.GetInt(), 0);
  // Out of range on either side, 3 or -1, charAt answers code 0.
  Call(&LStringObj::method_charAt, {Wd(abc.Get()), Wd(int64_t{-1})});
  EXPECT_EQ(m_context->m_valResult.GetInt(), 0);
  // The array is a temporary, which lives to the end of this full statement and so through the
  // call. Having no text, it makes length raise.
  Call(&LStringObj::method_length, {Wd(Sorvath::LObjPtr::Adopt(new Sorvath::LArrayObj(nullptr)).Get())});
  ASSERT_NE(m_context->m_pCaught.Get(), nullptr);
}

// `find` reads a String argument where it lies and anything else through the general reader
// (a copy of its text): both give the same index for every receiver, and a receiver that is no
// text raises the same on either path.
TEST_F(SorvathStringNatives, FindGivesTheSameIndexForEveryKindOfArgument) {
  struct Row {
    const char32_t *text;
    const char32_t *what;  // null: a null argument
    int64_t first;
    int64_t expected;
  };
  // Indexes count characters, not bytes: in the Japanese row the match is the fourth character,
  // index 3. In the third row the "bc" at 1 lies before the start of 2, so the one at 4 is found.
  const Row rows[] = {
      {U"abcabc", U"c", 0, 2},     {U"abcabc", U"c", 3, 5},    {U"abcabc", U"bc", 2, 4},
      {U"abcabc", U"x", 0, -1},    {U"abc", U"", 0, -1},       {U"abc", U"c", -1, -1},
      {U"abc", U"c", 9, -1},       {U"abc", nullptr, 0, -1},   {U"", U"a", 0, -1},
      {U"a{b}c", U"}", 2, 3},      {U"日本語テキスト", U"テキ", 1, 3},
  };
  for (const Row &row : rows) {
    LObjPtr text = Str(row.text);
    LObjPtr buffer = LObjPtr::Adopt(new Sorvath::LStringBufObj(vm().m_pStringBufClass, row.text));
    LObjPtr what = row.what != nullptr ? Str(row.what) : LObjPtr();
    LObjPtr whatBuffer =
        row.what != nullptr ? LObjPtr::Adopt(new Sorvath::LStringBufObj(vm().m_pStringBufClass, row.what)) : LObjPtr();
    for (LObject *self : {text.Get(), buffer.Get()}) {
      // Two receivers by two arguments make four calls a row. In the row without a search text
      // both arguments are null.
      for (LObject *argument : {what.Get(), whatBuffer.Get()}) {
        Call(&LStringObj::method_find, {Wd(self), Wd(argument), Wd(row.first)});
        EXPECT_EQ(m_context->m_pCaught.Get(), nullptr);
        EXPECT_EQ(m_context->m_valResult.GetInt(), row.expected)
            << "row " << (&row - rows) << " from " << row.first
            << (self == buffer.Get() ? " of a StringBuf" : "") << (argument == whatBuffer.Get() ? " by a StringBuf" : "");
      }
    }
  }
  // An argument of another class is read as its text.
  LObjPtr digits = Str(U"a5b55");
  LObjPtr five = LObjPtr::Adopt(new Sorvath::LIntegerObj(vm().m_pIntegerClass, 55));
  // The Integer 55 is searched for as "55": the lone 5 at index 1 does not match, and the pair
  // starts at 3.
  Call(&LStringObj::method_find, {Wd(digits.Get()), Wd(five.Get()), 0});
  EXPECT_EQ(m_context->m_valResult.GetInt(), 3);
  // A receiver that is no text raises on either path.
  LObjPtr array = LObjPtr::Adopt(new Sorvath::LArrayObj(nullptr));
  LObjPtr c = Str(U"c");
  LObjPtr cBuffer = LObjPtr::Adopt(new Sorvath::LStringBufObj(vm().m_pStringBufClass, U"c"));
  for (LObject *argument : {c.Get(), cBuffer.Get()}) {
    // The cast gives both elements one type, without which the braced list could not be deduced.
    for (LObject *self : {static_cast<LObject *>(nullptr), array.Get()}) {
      Call(&LStringObj::method_find, {Wd(self), Wd(argument), 0});
      EXPECT_NE(m_context->m_pCaught.Get(), nullptr);
    }
  }
}

TEST_F(SorvathStringNatives, SplitGivesThePiecesBetweenDelimitersLeftToRight) {
  struct Row {
    const char *name;
    const char32_t *text;
    const char32_t *delimiter;  // null: no delimiter object
    std::vector<std::u32string> pieces;
  };
  // A delimiter at the front gives an empty first piece, but one at the very end gives no last
  // piece: " a b " becomes "", "a", "b". After a match the search goes on behind it, so "aaa" by
  // "aa" leaves "" and "a". An empty text has no pieces, unless the delimiter is empty or null:
  // then the whole text comes back as one piece, even when it is empty.
  const Row rows[] = {
      {"words", U"the quick  fox", U" ", {U"the", U"quick", U"", U"fox"}},
      {"leading and trailing", U" a b ", U" ", {U"", U"a", U"b"}},
      {"longer delimiter", U"a::b:c::", U"::", {U"a", U"b:c"}},
      {"matches do not overlap", U"aaa", U"aa", {U"", U"a"}},
      {"delimiter longer than the text", U"ab", U"abc", {U"ab"}},
      {"empty text", U"", U",", {}},
      {"empty delimiter", U"a,b", U"", {U"a,b"}},
      {"empty text and delimiter", U"", U"", {U""}},
      {"no delimiter object", U"a b", nullptr, {U"a b"}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    LObjPtr text = Str(row.text);
    LObjPtr delimiter = row.delimiter != nullptr ? Str(row.delimiter) : LObjPtr();
    LObjPtr pieces = LObjPtr::Adopt(LStringObj::operator_div(text.Get(), delimiter.Get()));
    ASSERT_NE(pieces.Get(), nullptr);
    std::vector<std::u32string> texts;
    for (uint64_t i = 0; i < pieces->GetElementCount(); ++i) {
      // The element comes with a reference of its own, which has to be adopted or it would leak.
      LObjPtr piece = LObjPtr::Adopt(pieces->GetElementAt(i));
      ASSERT_EQ(piece->GetClass(), vm().m_pStringClass);
      texts.push_back(TextOf(piece.Get()));
    }
    EXPECT_EQ(texts, row.pieces);
  }
  // Texts on both sides of the length below which the pieces are counted before they are made.
  for (size_t words : {size_t{341}, size_t{342}, size_t{343}, size_t{1000}}) {
    SCOPED_TRACE(words);
    std::u32string text;
    for (size_t k = 0; k < words; ++k) text += k % 2 == 0 ? U"ab," : U",c,";
    text.pop_back();
    // Text and delimiter are temporaries gone after this statement, so the pieces read below must
    // stand without the test holding either.
    LObjPtr pieces = LObjPtr::Adopt(LStringObj::operator_div(Str(text.c_str()).Get(), Str(U",").Get()));
    ASSERT_NE(pieces.Get(), nullptr);
    // An even word gives one piece, "ab", and an odd one two, "" and "c". For 341 words, 170 of
    // them odd, that makes 511 pieces.
    ASSERT_EQ(pieces->GetElementCount(), words + words / 2);
    std::u32string back;
    for (uint64_t i = 0; i < pieces->GetElementCount(); ++i) {
      // Joining the pieces with commas must rebuild the text exactly, which checks their content
      // and order along with their number.
      back += (i == 0 ? U"" : U",") + TextOf(LObjPtr::Adopt(pieces->GetElementAt(i)).Get());
    }
    EXPECT_EQ(back, text);
  }
}

// A text joined with an integer reads as the integer's own text in base 10, from the smallest
// to the largest; a head longer than one copy's chunk is copied whole.
TEST_F(SorvathStringNatives, IntegersJoinAsTheirOwnText) {
  LObjPtr x = Str(U"x");
  // INT64_MIN has no positive counterpart in 64 bits, so digits cannot be made by negating it
  // first; INT64_MIN + 1 is the nearest value where that works.
  for (int64_t v : {int64_t{0}, int64_t{7}, int64_t{-1}, int64_t{10}, int64_t{-10}, int64_t{1234567890123},
                    INT64_MAX, INT64_MIN, INT64_MIN + 1}) {
    SCOPED_TRACE(v);
    const std::u32string expected = U"x" + Sorvath::LString::IntegerOf(v, 0, 10).Text();
    EXPECT_EQ(TextOf(LObjPtr::Adopt(LStringObj::operator_addInteger(x.Get(), v)).Get()), expected);
  }
  // Written out as a literal, because the loop above takes its expected text from the library's
  // own formatter and would miss an error shared by both.
  EXPECT_EQ(TextOf(LObjPtr::Adopt(LStringObj::operator_addInteger(x.Get(), INT64_MIN)).Get()),
            U"x-9223372036854775808");
  // A null left side counts as the empty text.
  EXPECT_EQ(TextOf(LObjPtr::Adopt(LStringObj::operator_addInteger(nullptr, 42)).Get()), U"42");
  std::u32string head((size_t{1} << 20) + 3, U'h');
  // The one different letter, at index 1048577 of 1048579, shows that the tail was copied from the
  // right place; among equal letters a shifted copy would look the same.
  head[(size_t{1} << 20) + 1] = U'e';
  LObjPtr joined = LObjPtr::Adopt(LStringObj::operator_addInteger(Str(head.c_str()).Get(), -25));
  // Compared inside EXPECT_TRUE so that a failure does not print texts of a million characters.
  EXPECT_TRUE(TextOf(joined.Get()) == head + U"-25");
}

TEST_F(SorvathStringNatives, OperatorsRepeatSplitJoinAndCompare) {
  LObjPtr abc = Str(U"abc");
  // A negative count repeats the text reversed: -2 gives "cba" twice.
  LObjPtr twice = LObjPtr::Adopt(LStringObj::operator_mul(abc.Get(), -2));
  EXPECT_EQ(TextOf(twice.Get()), U"cbacba");
  // The count is 2^32 + 2 and its low 32 bits decide, so two copies are made.
  LObjPtr low = LObjPtr::Adopt(LStringObj::operator_mul(abc.Get(), 4294967298));
  EXPECT_EQ(TextOf(low.Get()), U"abcabc");

  LObjPtr csv = Str(U"a,b,,c,"), comma = Str(U",");
  LObjPtr pieces = LObjPtr::Adopt(LStringObj::operator_div(csv.Get(), comma.Get()));
  ASSERT_NE(pieces.Get(), nullptr);
  EXPECT_EQ(pieces->GetClass(), vm().GetArrayClassAs(vm().m_pStringClass));
  std::vector<std::u32string> texts;
  for (uint64_t i = 0; i < pieces->GetElementCount(); ++i) {
    texts.push_back(TextOf(LObjPtr::Adopt(pieces->GetElementAt(i)).Get()));
  }
  EXPECT_EQ(texts, (std::vector<std::u32string>{U"a", U"b", U"", U"c"}));
  // A null text gives null, not an empty array.
  EXPECT_EQ(LStringObj::operator_div(nullptr, comma.Get()), nullptr);

  LObjPtr x = Str(U"x");
  EXPECT_EQ(TextOf(LObjPtr::Adopt(LStringObj::operator_addDouble(x.Get(), 2.0)).Get()), U"x2.");
  EXPECT_EQ(TextOf(LObjPtr::Adopt(LStringObj::operator_addInteger(x.Get(), -3)).Get()), U"x-3");
  // Adding null with operator_add gives back the left object itself, while operator_addObject
  // makes a new String with the same text.
  LObjPtr same = LObjPtr::Adopt(LStringObj::operator_add(x.Get(), nullptr));
  EXPECT_EQ(same.Get(), x.Get());
  LObjPtr fresh = LObjPtr::Adopt(LStringObj::operator_addObject(x.Get(), nullptr));
  EXPECT_NE(fresh.Get(), x.Get());
  EXPECT_EQ(TextOf(fresh.Get()), U"x");

  // abcd holds "abc". "ab" is a prefix of it and sorts first; "b" sorts after it because the first
  // differing character decides before length does.
  LObjPtr empty = Str(U""), ab = Str(U"ab"), abcd = Str(U"abc"), b = Str(U"b");
  EXPECT_TRUE(LStringObj::operator_eq(nullptr, empty.Get()));
  EXPECT_FALSE(LStringObj::operator_eq(ab.Get(), nullptr));
  EXPECT_TRUE(LStringObj::operator_lt(ab.Get(), abcd.Get()));
  EXPECT_TRUE(LStringObj::operator_gt(b.Get(), abcd.Get()));
  // Codes compare as signed 32-bit values: one of 0x80000000 and above sorts before "a".
  LObjPtr high = Str(U"\x80000000");
  EXPECT_TRUE(LStringObj::operator_lt(high.Get(), b.Get()));
  EXPECT_TRUE(LStringObj::operator_ge(b.Get(), high.Get()));

  // Past the text limit: raised, nothing made.
  Sorvath::SorvathLimits limits;
  // Both joins below would need 3 + 3 = 6 units, one more than allowed.
  limits.maxTextUnits = 5;
  Sorvath::SetSorvathLimits(limits);
  EXPECT_EQ(LStringObj::operator_mul(abc.Get(), 2), nullptr);
  EXPECT_EQ(LStringObj::operator_add(abc.Get(), abcd.Get()), nullptr);
  auto *error = dynamic_cast<Sorvath::LExceptionObj *>(m_context->m_pCaught.Get());
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->GetClass()->m_name.Text(), U"OutOfMemoryException");

  // Has to stay the last step. One copy of "abc" is 3 units and within the limit of 5, so the null
  // comes from the missing context alone.
  LContext::t_pCurrent = nullptr;  // without a context nothing is made
  EXPECT_EQ(LStringObj::operator_mul(abc.Get(), 1), nullptr);
}

// "==" and "!=" answer what the ordering answers, whatever holds each side: two Strings (one
// object or two), a string buffer, null or an Integer (both the empty text), texts of one
// length that differ at either end or in a unit past 16 bits.
TEST_F(SorvathStringNatives, EqualityAgreesWithTheOrderingForEveryKindOfOperand) {
  // "12" stands beside the Integer 12 made below: the Integer compares as the empty text, so the
  // two must differ.
  const char32_t *texts[] = {U"", U"a", U"ab", U"ba", U"abc", U"abd", U"xbc",
                             U"12", U"\U0001F600b", U"\U0001F601b", U"hello world", U"hello worle"};
  std::vector<LObjPtr> operands;
  operands.push_back(LObjPtr());
  operands.push_back(LObjPtr::Adopt(new Sorvath::LIntegerObj(vm().m_pIntegerClass, 12)));
  for (const char32_t *text : texts) {
    operands.push_back(Str(text));
    operands.push_back(Str(text));  // an equal text in another object
    operands.push_back(LObjPtr::Adopt(new Sorvath::LStringBufObj(vm().m_pStringBufClass, text)));
  }
  // A String's or a buffer's own text; anything else compares as the empty text.
  auto textOf = [](LObject *object) -> std::u32string {
    Sorvath::LStringObj *text = object != nullptr ? object->AsTextObject() : nullptr;
    return text != nullptr ? text->CopyText().Text() : U"";
  };
  auto utf8 = [](const std::u32string &text) {
    std::string out;
    Sorvath::LString(text).ToUtf8(out);
    return out;
  };
  // Two single operands and three for each of the 12 texts make 38, so 1444 ordered pairs are
  // compared, each object with itself included.
  for (const LObjPtr &left : operands) {
    for (const LObjPtr &right : operands) {
      // The expected answer comes from std::u32string, independent of the operators under test.
      const bool equal = textOf(left.Get()) == textOf(right.Get());
      const std::string where = "left \"" + utf8(textOf(left.Get())) + "\" right \"" + utf8(textOf(right.Get())) + "\"";
      EXPECT_EQ(LStringObj::operator_eq(left.Get(), right.Get()), equal) << where;
      EXPECT_EQ(LStringObj::operator_ne(left.Get(), right.Get()), !equal) << where;
      EXPECT_EQ(LStringObj::operator_le(left.Get(), right.Get()) && LStringObj::operator_ge(left.Get(), right.Get()),
                equal)
          << where;
    }
  }
}

TEST_F(SorvathStringNatives, NumbersAndReplacement) {
  // A double travels as its bit pattern; converted to an integer instead, it would reach the
  // native as another number.
  Call(&LStringObj::method_numberOf, {std::bit_cast<uint64_t>(1.0e10)});
  EXPECT_EQ(ResultText(), U"nan");
  Call(&LStringObj::method_numberOf, {std::bit_cast<uint64_t>(1.0e10), 0, 1});
  EXPECT_EQ(ResultText(), U"1.E+10");
  Call(&LStringObj::method_integerOf, {Wd(int64_t{255}), 0, 16});
  EXPECT_EQ(ResultText(), U"FF");

  // One byte of storage, seen through a pointer object of length 1, receives the flag that tells
  // whether the text could be read as a number.
  auto flagBuffer = Sorvath::LArrayBufStorage::Make(1);
  LObjPtr flag = LObjPtr::Adopt(new Sorvath::LPointerObj(vm().m_pPrimitivePtrClass[0]));
  static_cast<Sorvath::LPointerObj *>(flag.Get())->SetPointer(flagBuffer, 0, 1);
  LObjPtr hex = Str(U"ff");
  Call(&LStringObj::method_asInteger, {Wd(hex.Get()), Wd(flag.Get()), 16});
  EXPECT_EQ(m_context->m_valResult.GetInt(), 255);
  EXPECT_EQ(flagBuffer->data()[0], 1);
  LObjPtr word = Str(U"abc");
  // The flag still holds 1 from the call before, so the 0 shows that a failed reading writes it
  // too. With no base given, "abc" is no number.
  Call(&LStringObj::method_asInteger, {Wd(word.Get()), Wd(flag.Get())});
  EXPECT_EQ(flagBuffer->data()[0], 0);
  LObjPtr dot = Str(U".5");
  // Without a digit before the point the text reads as 0. The flag pointer may be null.
  Call(&LStringObj::method_asNumber, {Wd(dot.Get()), 0});
  EXPECT_EQ(m_context->m_valResult.GetDouble(), 0.0);

  LObjPtr text = Str(U"abc");
  // The key put in first wins, not the longest: with "a" first, "abc" becomes "1bc"; with "ab"
  // first, "2c".
  for (bool shortFirst : {true, false}) {
    LObjPtr map = LObjPtr::Adopt(new Sorvath::LMapObj(vm().m_pMapClass));
    auto put = [&](const char32_t *key, const char32_t *value) {
      LObjPtr::Adopt(map->SetElementAs(key, new LStringObj(vm().m_pStringClass, value)));
    };
    LObjPtr::Adopt(map->SetElementAs(U"", nullptr));  // an empty key, first: it matches nothing
    if (shortFirst) {
      put(U"a", U"1");
      put(U"ab", U"2");
    } else {
      put(U"ab", U"2");
      put(U"a", U"1");
    }
    Call(&LStringObj::method_replace, {Wd(text.Get()), Wd(map.Get())});
    EXPECT_EQ(ResultText(), shortFirst ? U"1bc" : U"2c");
  }
  // A null map leaves the text as it was.
  Call(&LStringObj::method_replace, {Wd(text.Get()), 0});
  EXPECT_EQ(ResultText(), U"abc");
}

TEST_F(SorvathStringNatives, TextsComeFromAndGoToUtfBuffers) {
  auto buffer = Sorvath::LArrayBufStorage::Make(8);
  // Two surrogate pairs, the lowest and the highest there are: D800 DC00 is U+10000 and DBFF DFFF
  // is U+10FFFF. The four units must become two characters.
  const uint16_t units[4] = {0xD800, 0xDC00, 0xDBFF, 0xDFFF};
  std::memcpy(buffer->data(), units, 8);
  LObjPtr pointer = LObjPtr::Adopt(new Sorvath::LPointerObj(vm().m_pPrimitivePtrClass[4]));
  static_cast<Sorvath::LPointerObj *>(pointer.Get())->SetPointer(buffer, 0, 8);
  LObjPtr target = Str(U"");
  // A count of -1 takes what the pointer spans, here 8 bytes or four units.
  Call(&LStringObj::method_init2, {Wd(target.Get()), Wd(pointer.Get()), Wd(int64_t{-1})});
  EXPECT_EQ(static_cast<LStringObj *>(target.Get())->GetString().Text(), U"\U00010000\U0010FFFF");

  // With a count of -1 the reading stops at the zero byte, so "B" and the bytes left from the
  // surrogates stay out of the text.
  const uint8_t bytes[3] = {0x41, 0x00, 0x42};
  std::memcpy(buffer->data(), bytes, 3);
  LObjPtr utf8 = Str(U"");
  Call(&LStringObj::method_init1, {Wd(utf8.Get()), Wd(pointer.Get()), Wd(int64_t{-1})});
  EXPECT_EQ(static_cast<LStringObj *>(utf8.Get())->GetString().Text(), U"A");
  Call(&LStringObj::method_init1, {Wd(utf8.Get()), 0, Wd(int64_t{-1})});  // no pointer: unchanged
  EXPECT_EQ(static_cast<LStringObj *>(utf8.Get())->GetString().Text(), U"A");

  LObjPtr e = Str(U"\u00E9");
  Call(&LStringObj::method_utf8, {Wd(e.Get())});
  auto *out = dynamic_cast<Sorvath::LPointerObj *>(m_context->m_valResult.m_pObject.Get());
  ASSERT_NE(out, nullptr);
  // U+00E9 takes two bytes in UTF-8, C3 A9, and no closing zero is counted.
  ASSERT_EQ(out->GetElementCount(), 2u);
  EXPECT_EQ(out->m_pData[0], 0xC3);
  EXPECT_EQ(out->m_pData[1], 0xA9);
  LObjPtr empty = Str(U"");
  // The empty text is answered in two ways: utf32 gives null, utf8 a pointer object with no
  // elements. Code that uses either must allow for its own case.
  Call(&LStringObj::method_utf32, {Wd(empty.Get())});
  EXPECT_EQ(m_context->m_valResult.m_pObject.Get(), nullptr);
  Call(&LStringObj::method_utf8, {Wd(empty.Get())});
  ASSERT_NE(m_context->m_valResult.m_pObject.Get(), nullptr);
  EXPECT_EQ(m_context->m_valResult.m_pObject->GetElementCount(), 0u);
}

}  // namespace
