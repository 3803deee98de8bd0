/*
 * Checks that a string object hands out its characters as integer objects by code point, parses
 * numbers from its text, quotes itself as an expression, and answers copy requests with itself
 * plus a reference.
 */
#include "sorvath/objects/l_string_obj.h"

#include <gtest/gtest.h>

#include "fake_class_model.h"
#include "sorvath/objects/l_number_obj.h"
#include "sorvath/objects/l_obj_ptr.h"

namespace {

using Sorvath::LObjPtr;
using Sorvath::LStringObj;

class SorvathStringObject : public sorvath_test::FakeClassModel {};

TEST_F(SorvathStringObject, CharactersAreIntegersOfTheMachine) {
  LStringObj text(s_string.Get(), U"a\U0001F600");
  EXPECT_EQ(text.GetElementCount(), 2u);
  LObjPtr second = LObjPtr::Adopt(text.GetElementAt(1));
  auto *code = dynamic_cast<Sorvath::LIntegerObj *>(second.Get());
  ASSERT_NE(code, nullptr);
  EXPECT_EQ(code->m_value, 0x1F600);
  EXPECT_EQ(code->GetClass(), s_integer.Get());
  // Two characters leave 0 and 1 as valid indexes; past them the element is null, while the
  // element type is still given for index 9.
  EXPECT_EQ(text.GetElementAt(2), nullptr);
  EXPECT_EQ(text.GetElementAt(UINT64_MAX), nullptr);
  EXPECT_EQ(text.GetElementTypeAt(9), Sorvath::LType(Sorvath::LType::typeUint32));

  const char32_t high[] = {0x80000001u, 0};  // sign-extended from 32 bits
  LStringObj odd(s_string.Get(), high);
  // 0x80000001 is 2147483649 unsigned; less 4294967296, that is -2147483647.
  EXPECT_EQ(static_cast<Sorvath::LIntegerObj *>(LObjPtr::Adopt(odd.GetElementAt(0)).Get())->m_value,
            -2147483647);
}

TEST_F(SorvathStringObject, NumbersTextsAndCopies) {
  LStringObj number(nullptr, U"  -12x");
  int64_t i = 0;
  // Leading spaces are skipped and parsing stops at the x, so trailing text is no failure.
  EXPECT_TRUE(number.AsInteger(i));
  EXPECT_EQ(i, -12);
  double d = 0;
  LStringObj word(nullptr, U"x1");
  EXPECT_FALSE(word.AsDouble(d));
  EXPECT_FALSE(word.AsInteger(i));

  LStringObj quoted(nullptr, U"a\"b\\\t");
  Sorvath::LString out;
  EXPECT_TRUE(quoted.ToExpression(out, 1));
  EXPECT_EQ(out.Text(), U"\"a\\\"b\\\\\\t\"");
  LStringObj empty(nullptr, static_cast<const char32_t *>(nullptr));
  // out still holds the previous expression, so this also shows that the text is replaced, not
  // appended to.
  EXPECT_TRUE(empty.ToExpression(out, 0));
  EXPECT_EQ(out.Text(), U"\"\"");
  EXPECT_TRUE(quoted.ToString(out));
  EXPECT_EQ(out.Text(), U"a\"b\\\t");

  LObjPtr clone = LObjPtr::Adopt(quoted.Clone());
  EXPECT_EQ(clone.Get(), &quoted);
  LObjPtr dup = LObjPtr::Adopt(quoted.Duplicate());
  EXPECT_EQ(dup.Get(), &quoted);
  // One reference from construction, plus one each held by clone and dup.
  EXPECT_EQ(quoted.GetRefCount(), 3);
  dup = LObjPtr();
  clone = LObjPtr();
}

}  // namespace
