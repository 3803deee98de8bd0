// Expression texts evaluated at once: the value a text gives, what stays unread, and the text a
// value is written back as.
#include "sorvath/vm/expression_text_evaluator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "sorvath/objects/l_pointer_obj.h"
#include "sorvath/objects/l_string_obj.h"
#include "sorvath/text/l_string_parser.h"
#include "sorvath/types/l_local_var.h"
#include "sorvath/types/l_local_var_array.h"
#include "sorvath/vm/l_array_buf_storage.h"
#include "sorvath/vm/l_virtual_machine.h"
#include "word_assembler.h"

namespace {

using namespace sorvath_test;
using namespace Sorvath;

class Evaluator : public ScriptFixture {
 protected:
  LExprValue Eval(const char32_t *text, const char32_t *terminators = nullptr) {
    m_parser = LStringParser(text);
    return EvaluateExpressionText(*m_context, m_parser, false, terminators, 1);
  }
  static bool IsNull(const LExprValue &v) {
    return v.m_type.m_type == LType::typeObject && !v.m_pObject && v.m_value == 0;
  }
  LStringParser m_parser;
};

TEST_F(Evaluator, TextsGiveTheirValues) {
  struct Row {
    const char32_t *text;
    int kind;
    uint64_t word;
  } rows[] = {
      {U"1 + 2 * 3", LType::typeInt64, 7},
      {U"(1 + 2) * 3", LType::typeInt64, 9},
      {U"10 - 4 - 3", LType::typeInt64, 3},
      {U"1 + 2.5", LType::typeDouble, std::bit_cast<uint64_t>(3.5)},
      {U"2.5 + 1", LType::typeDouble, std::bit_cast<uint64_t>(3.5)},
      {U"true == false", LType::typeBoolean, 0},
      {U"true + 1", LType::typeDouble, std::bit_cast<uint64_t>(2.0)},
      {U"!0", LType::typeBoolean, 1},
      {U"!7", LType::typeBoolean, 0},
      {U"~0", LType::typeUint8, ~uint64_t{0}},
      {U"-1", LType::typeUint8, ~uint64_t{0}},
      {U"'A'", LType::typeUint32, 65},
      {U"''", LType::typeUint32, 0},
      {U"0x1F & 7", LType::typeInt64, 7},
      {U"-8 >> 65", LType::typeInt64, uint64_t(-4)},  // the count masked as "<<" masks it
      {U"1 << 64", LType::typeInt64, 1},
      {U"3 < 4 && 4 < 3", LType::typeBoolean, 0},
      {U"4294967296", LType::typeInt64, 4294967296u},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(testing::PrintToString(std::u32string(row.text)).c_str());
    const LExprValue v = Eval(row.text);
    EXPECT_EQ(v.m_type.m_type, row.kind);
    EXPECT_EQ(v.m_value, row.word);
  }
}

TEST_F(Evaluator, WhatItCannotComputeIsNull) {
  for (const char32_t *text :
       {U"7 / 0", U"7 % 0", U"!1.5", U"+true", U"a = 1", U"f(1)", U"x ? 1 : 2", U"1, 2", U"1 2",
        U"", U"\"abc", U"truex", U"nothing.here"}) {
    SCOPED_TRACE(testing::PrintToString(std::u32string(text)).c_str());
    EXPECT_TRUE(IsNull(Eval(text)));
  }
  EXPECT_TRUE(std::isinf(Eval(U"7.0 / 0").GetDouble()));
}

TEST_F(Evaluator, NestingPastTheLimitIsNull) {
  std::u32string deep(300, U'(');
  deep += U"1";
  deep += std::u32string(300, U')');
  EXPECT_TRUE(IsNull(Eval(deep.c_str())));
  std::u32string fine(200, U'(');
  fine += U"1";
  fine += std::u32string(200, U')');
  EXPECT_EQ(Eval(fine.c_str()).m_value, 1u);
  std::u32string negations(100000, U'-');
  negations += U"1";
  EXPECT_TRUE(IsNull(Eval(negations.c_str())));
}

TEST_F(Evaluator, ATerminatorStopsTheTextUnread) {
  const LExprValue v = Eval(U"1) + 2", U")");
  EXPECT_EQ(v.m_value, 1u);
  EXPECT_EQ(m_parser.CurrentChar(), U')');
}

TEST_F(Evaluator, StringsAndGlobalNames) {
  const LExprValue s = Eval(U"\"a\\tb\"");
  ASSERT_TRUE(s.m_pObject);
  EXPECT_EQ(s.m_pObject->GetClass(), vm().m_pStringClass);
  LString text;
  s.m_pObject->ToString(text);
  EXPECT_EQ(text, LString(U"a\tb"));
  EXPECT_EQ(Eval(U"global").m_pObject.Get(), vm().m_pGlobal.Get());
  // A class of the global namespace by name, and its member function table is not a value.
  EXPECT_EQ(Eval(U"String").m_pObject.Get(), vm().m_pStringClass);
  EXPECT_EQ(Eval(U"global.Integer").m_pObject.Get(), vm().m_pIntegerClass);
}

// A pointer is a value of its own: arithmetic moves it and comparisons compare addresses,
// only "*" reads what it points at.
TEST_F(Evaluator, PointersMoveAndCompareAsPointers) {
  auto words = std::make_shared<LArrayBufStorage>(8);
  const int32_t two[2] = {5, 9};
  std::memcpy(words->data(), two, sizeof two);
  LClass *cls = vm().GetPointerClassAs(LType(LType::typeInt32));
  ASSERT_NE(cls, nullptr);
  auto *p = new LPointerObj(cls);
  p->SetPointer(words, 0, 8);
  // The global table takes the new object's reference.
  LObjPtr::Adopt(vm().m_pGlobal->SetElementAs(U"p", p));
  ASSERT_TRUE(Eval(U"p").m_pObject);
  EXPECT_EQ(ExprAsInteger(Eval(U"*p")), 5);
  EXPECT_EQ(ExprAsInteger(Eval(U"*(p + 1)")), 9);
  EXPECT_EQ(ExprAsInteger(Eval(U"*(p + 1 - 1)")), 5);
  EXPECT_TRUE(ExprAsBoolean(Eval(U"p == p")));
  EXPECT_TRUE(ExprAsBoolean(Eval(U"p + 1 != p")));
  EXPECT_EQ(ExprAsInteger(Eval(U"*p + 1")), 6);
}

// A pointer whose value names another pointer class is written as that class reads its place.
TEST_F(Evaluator, APointerIsWrittenBackAsItsValuesClassReadsIt) {
  auto words = std::make_shared<LArrayBufStorage>(8);
  const uint8_t bytes[4] = {1, 2, 0, 0};
  std::memcpy(words->data(), bytes, sizeof bytes);
  LClass *byteClass = vm().GetPointerClassAs(LType(LType::typeUint8));
  LClass *intClass = vm().GetPointerClassAs(LType(LType::typeInt32));
  ASSERT_NE(byteClass, nullptr);
  ASSERT_NE(intClass, nullptr);
  LObjPtr asBytes = LObjPtr::Adopt(new LPointerObj(byteClass));
  static_cast<LPointerObj *>(asBytes.Get())->SetPointer(words, 0, 8);
  LObjPtr asInt = LObjPtr::Adopt(new LPointerObj(intClass));
  static_cast<LPointerObj *>(asInt.Get())->SetPointer(words, 0, 8);
  LString intText, byteText;
  ASSERT_TRUE(asInt.Get()->ToExpression(intText, 0));
  ASSERT_TRUE(asBytes.Get()->ToExpression(byteText, 0));
  ASSERT_NE(intText, byteText);
  LExprValue held;
  static_cast<LValue &>(held) = LValue(LType(LType::typeObject, 0, intClass), asBytes.Get());
  EXPECT_EQ(ValueToExpression(held), intText);
  static_cast<LValue &>(held) = LValue(LType(LType::typeObject, 0, byteClass), asBytes.Get());
  EXPECT_EQ(ValueToExpression(held), byteText);
}

TEST_F(Evaluator, ValuesAreWrittenBackAsTheyRead) {
  EXPECT_EQ(ValueToExpression(Eval(U"1 == 1")), LString(U"true"));
  EXPECT_EQ(ValueToExpression(Eval(U"0xFF00 + 0")), LString(U"0xFF00"));
  EXPECT_EQ(ValueToExpression(LExprValue()), LString(U"null"));
  const LExprValue s = Eval(U"\"q\\\"\"");
  EXPECT_EQ(ValueToExpression(s), LString(U"\"q\\\"\""));
  EXPECT_EQ(ExprAsInteger(Eval(ValueToExpression(Eval(U"12 * 12")).c_str())), 144);
}

}  // namespace

namespace {

using namespace sorvath_test;
using namespace Sorvath;

class EvaluatorLocals : public ScriptFixture {};

LExprValue g_seen;

void EvaluateInFrame(LContext &context) {
  LStringParser text(U"count * 2");
  g_seen = EvaluateExpressionText(context, text, false, nullptr, 1);
}

TEST_F(EvaluatorLocals, ALocalOfTheCurrentFrameIsReadByName) {
  LFunctionObj *probe = Native(&EvaluateInFrame);
  LFunctionObj *f = Function({Enter(1), W(opStoreLocalImmediate, 0, 21, 0, 0, 7),
                              W(opCall, 0, Ptr(probe)), Imm(0), ResultLong(), Leave(), Ret()});
  auto scope = std::make_shared<LLocalVarArray>();
  std::shared_ptr<LLocalVar> count = scope->AllocVar(LType(LType::typeInt64));
  ASSERT_EQ(count->m_iSlot, 0);
  scope->AddVarName(U"count", *count);
  f->m_spCode->m_localScopes.push_back({scope, 1, 4});
  auto result = Call(f);
  EXPECT_FALSE(result.m_pException);
  EXPECT_EQ(g_seen.m_type.m_type, LType::typeInt64);
  EXPECT_EQ(g_seen.m_value, 42u);
  g_seen = LExprValue();
}

}  // namespace
