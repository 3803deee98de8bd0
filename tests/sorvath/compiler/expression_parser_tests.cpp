/*
 * Runs constant, run-time and malformed expressions through the compiler and checks the value,
 * kind, diagnostics and emitted words. Constant drops the context and Parse keeps it, so the same
 * text parser serves folding tests and code listings. Local binds a name to a slot, after which a
 * test clears Code() so that the listing holds just the expression's own words. Table tests call
 * Reset before each row, since diagnostics gather on the shared m_compiler. The last two tests
 * call the static evaluation functions and check that the thread's current compiler and context
 * come back unchanged.
 */
#include <gtest/gtest.h>

#include <string>

#include "code_listing.h"
#include "machine_codegen_fixture.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/compiler/operator_table.h"
#include "sorvath/text/l_string_parser.h"
#include "sorvath/types/l_expr_value.h"
#include "sorvath/types/l_local_var.h"
#include "sorvath/types/l_local_var_array.h"
#include "sorvath/types/l_value.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_opcode.h"

namespace {

using namespace Sorvath;
using sorvath_test::Diagnostic;
using sorvath_test::Line;

class SorvathExpressions : public sorvath_test::CodegenTest {
 protected:
  // Compiles as a constant expression: no context, so nothing may need code.
  std::shared_ptr<LExprValue> Constant(const char32_t *text) {
    m_compiler.m_spContext.reset();
    return Parse(text);
  }
  // The source is kept in a member, so a test can look afterwards at where parsing stopped. The
  // LCurrentCompiler scope makes m_compiler the thread's current compiler for the length of the
  // call.
  std::shared_ptr<LExprValue> Parse(const char32_t *text) {
    m_source = LStringParser(text);
    LCurrentCompiler current(&m_compiler);
    return m_compiler.ParseExpression(m_source, nullptr, U";", 1);
  }
  // Opens a function nest if the context has none, then allocates a variable and binds the name to
  // it. Slots follow the order of the calls: in the test of `c && d`, c is loaded from slot 0 and
  // d from slot 1.
  std::shared_ptr<LLocalVar> Local(const char32_t *name, int32_t kind) {
    if (!Ctx().m_spNest) m_compiler.OpenNest(LCompiler::nestFunction);
    auto locals = Ctx().m_spNest->GetLocalVarArray();
    auto var = locals->AllocVar(LType(kind));
    locals->AddVarName(name, *var);
    return var;
  }
  LStringParser m_source;
};

TEST_F(SorvathExpressions, ConstantTextsFoldToTheirValueAndKind) {
  struct Row {
    const char32_t *text;
    int32_t kind;
    int64_t value;
    std::vector<Diagnostic> diagnostics;
  };
  // Each row pins grouping, kind or conversion. "10-3-2" must group to the left: (10-3)-2 is 5,
  // while 10-(3-2) would be 9. "(uint8)300" wraps to 300 - 256 = 44. "017" is octal, 1*8 + 7 = 15,
  // and also carries diagnostic 159. "sizeof 1.5 + 1" is (sizeof 1.5) + 1, so 8 + 1 = 9.
  const Row rows[] = {
      {U"10-3-2", LType::typeUint8, 5, {}},
      {U"2+3*4", LType::typeUint8, 14, {}},
      {U"(2+3)*4", LType::typeUint8, 20, {}},
      {U"256", LType::typeUint16, 256, {}},
      {U"4294967296", LType::typeInt64, 4294967296, {}},
      {U"017", LType::typeUint8, 15, {{159, 2}}},
      {U"0", LType::typeUint8, 0, {}},
      {U"0x1E", LType::typeUint8, 30, {}},
      {U"0b101", LType::typeUint8, 5, {}},
      // A negated literal takes the signed kind of its value.
      {U"-5", LType::typeInt8, -5, {}},
      {U"-300", LType::typeInt16, -300, {}},
      {U"~0", LType::typeInt8, -1, {}},
      {U"-0", LType::typeUint8, 0, {}},
      {U"!0", LType::typeBoolean, 1, {}},
      {U"int(2.5)", LType::typeInt32, 2, {{165, 2, U"double", U"int"}}},
      {U"(uint8)300", LType::typeUint8, 44, {}},
      {U"1 < 2 && 3 > 4", LType::typeBoolean, 0, {}},
      {U"false && true", LType::typeBoolean, 0, {}},
      {U"true || 1", LType::typeBoolean, 1, {}},
      {U"true ? 7 : 8", LType::typeUint8, 7, {}},
      {U"false ? 7 : 8", LType::typeUint8, 8, {}},
      {U"1, 2", LType::typeUint8, 2, {}},
      {U"'A'", LType::typeUint8, 65, {}},
      {U"''", LType::typeUint8, 0, {}},
      {U"sizeof(int)", LType::typeUint8, 4, {}},
      {U"sizeof 1.5 + 1", LType::typeUint8, 9, {}},
      {U"sizeof \"abc\"", LType::typeUint8, 3, {}},
  };
  for (const Row &row : rows) {
    // Without this, a warning from an earlier row such as "017" would still be in Diagnostics()
    // for the next one.
    Reset();
    auto value = Constant(row.text);
    const std::u32string text = row.text;
    // Narrows each char32_t to a char for the failure message, which loses nothing because the
    // rows are plain ASCII.
    const std::string name(text.begin(), text.end());
    ASSERT_NE(value, nullptr) << name;
    // The whole list is compared, so a warning that the row does not expect fails as well as a
    // missing one.
    EXPECT_EQ(Diagnostics(), row.diagnostics) << name;
    EXPECT_TRUE(value->IsConstExpr()) << name;
    EXPECT_EQ(value->m_type.m_type, row.kind) << name;
    EXPECT_EQ(value->GetInt(), row.value) << name;
  }
}

TEST_F(SorvathExpressions, NumberLiteralsReadTheirSignRadixFractionAndExponent) {
  // As a caller outside expressions reads them: a sign first, blanks allowed around it and
  // before the point.
  struct Row {
    const char32_t *text;
    int32_t kind;
    double value;
    std::vector<Diagnostic> diagnostics;
  };
  // The signed kinds change at their limit: -128 still fits int8, -129 needs int16. For "1.5e-1f"
  // the expected value is written 0.15f, so the double in the row holds the rounded float and not
  // the nearest double to 0.15.
  const Row rows[] = {
      {U"- 128", LType::typeInt8, -128, {}},
      {U"-129", LType::typeInt16, -129, {}},
      {U"0t017", LType::typeUint8, 17, {}},       // decimal by its prefix: no octal warning
      {U"0o17", LType::typeUint8, 15, {}},
      {U"019", LType::typeUint8, 19, {}},         // a 9 makes the leading zero decimal
      {U"0.5", LType::typeDouble, 0.5, {}},
      {U"2 .25", LType::typeDouble, 2.25, {}},
      {U"-1.5", LType::typeDouble, -1.5, {}},
      {U"1.5e2", LType::typeDouble, 150, {}},
      {U"1.5e-1f", LType::typeFloat, 0.15f, {}},
      {U"0x1.8", LType::typeDouble, 1.5, {}},
      {U"0x1.Ee1", LType::typeDouble, 1 + 14 / 16.0 + 14 / 256.0 + 1 / 4096.0, {}},  // E and e are digits here
  };
  for (const Row &row : rows) {
    Reset();
    const std::u32string text = row.text;
    const std::string name(text.begin(), text.end());
    LStringParser source(row.text);
    // ParseNumberLiteral is called on the class and not on m_compiler, so m_compiler has to be the
    // current compiler while it runs.
    LCurrentCompiler current(&m_compiler);
    auto value = LCompiler::ParseNumberLiteral(source);
    ASSERT_NE(value, nullptr) << name;
    EXPECT_EQ(Diagnostics(), row.diagnostics) << name;
    EXPECT_EQ(value->m_type.m_type, row.kind) << name;
    // Fractions are compared with the few units of rounding that EXPECT_DOUBLE_EQ allows, integers
    // exactly. The integers in the table are small enough for a double to hold them without loss.
    if (row.kind == LType::typeDouble || row.kind == LType::typeFloat) {
      EXPECT_DOUBLE_EQ(value->GetDouble(), row.value) << name;
    } else {
      EXPECT_EQ(value->GetInt(), static_cast<int64_t>(row.value)) << name;
    }
  }
}

TEST_F(SorvathExpressions, MalformedTextsReportTheirFirstError) {
  struct Row {
    const char32_t *text;
    int code;
  };
  // Texts that fail in the same way share a code: an absent operand is 67, whether the text is
  // empty, is only ";" or ends after "1 +", and a parenthesis left open is 60, also after sizeof.
  // "1e3" is an error although "1.5e2" is a number, so an exponent is accepted only after a
  // fraction.
  const Row rows[] = {
      {U"", 67},         {U";", 67},        {U"0b2", 91},      {U"1e3", 91},
      {U"++5", 93},      {U"int 2", 35},    {U"(1", 60},       {U"1 b", 84},
      {U"1 )", 85},      {U"nothing", 56},  {U"1 ? 2 ;", 82},  {U"1 +", 67},
      {U"~1.5", 92},     {U"sizeof(int", 60},     {U"\"open", 65},   {U"'x", 64},
  };
  for (const Row &row : rows) {
    Reset();
    Constant(row.text);
    const std::u32string text = row.text;
    // Stops the test before Diagnostics()[0] is read from an empty list. Errors that follow the
    // first one are not checked.
    ASSERT_FALSE(Diagnostics().empty()) << std::string(text.begin(), text.end());
    EXPECT_EQ(Diagnostics()[0].code, row.code) << std::string(text.begin(), text.end());
  }
}

TEST_F(SorvathExpressions, OperandsNestAtMostTwoHundredFiftySixDeep) {
  // 300 open parentheses exceed the limit of 256, so the parser must give up with error 38 before
  // it reaches the 1.
  std::u32string deep(300, U'(');
  deep += U"1";
  deep += std::u32string(300, U')');
  Constant(deep.c_str());
  ASSERT_FALSE(Diagnostics().empty());
  EXPECT_EQ(Diagnostics()[0].code, 38);
  // The depth counter must come back to zero on the error path too. If it did not, the next
  // expression on this compiler would start with part of its depth already used.
  EXPECT_EQ(m_compiler.m_nExpressionDepth, 0u);

  Reset();
  std::u32string minus;
  // Prefix operators nest as parentheses do and count against the same limit. The blank keeps two
  // signs from being read together as "--".
  for (int i = 0; i < 300; ++i) minus += U"- ";
  minus += U"1";
  Constant(minus.c_str());
  EXPECT_EQ(Diagnostics().at(0).code, 38);
}

TEST_F(SorvathExpressions, LocalsCompileToLoadsAndOperatorCalls) {
  // A long sum is the operator alone; a narrower one is cut to its kind after it (the
  // programs of narrow_value_programs_tests.cpp check what that gives).
  Local(U"a", LType::typeInt64);
  Code().clear();
  auto value = Parse(U"a + 1;");
  // The terminator is left unread, so the caller can consume it.
  EXPECT_EQ(m_source.CurrentChar(), U';');
  ASSERT_EQ(Code().size(), 3u);
  EXPECT_EQ(Words()[0], (Line{opLoadLocal, 0, 0, LType::typeInt64, 0, 0}));
  // The literal 1 alone would be a uint8, as in the constant table. Here it is pushed directly as
  // an int64 to match `a`, with no conversion word between the push and the operator.
  EXPECT_EQ(Words()[1], (Line{opPushImmediate, 0, 0, LType::typeInt64, 0, 1}));
  EXPECT_EQ(Code()[2].opcode, opBinaryOperator);
  EXPECT_EQ(Code()[2].op3, kOpAdd);
  EXPECT_EQ(value->m_type.m_type, LType::typeInt64);
  EXPECT_TRUE(Diagnostics().empty());
}

TEST_F(SorvathExpressions, TheSizeOfAnObjectIsCountedAtRunTime) {
  Local(U"s", LType::typeString);
  Code().clear();
  // Unlike "sizeof(int)", which folds to a uint8 constant, the size of a String variable is a
  // uint64 that exists only when the code runs, so the operator must be the last word.
  auto size = Parse(U"sizeof s");
  EXPECT_EQ(size->m_type.m_type, LType::typeUint64);
  ASSERT_FALSE(Code().empty());
  EXPECT_EQ(Code().back().opcode, opUnaryOperator);
  EXPECT_EQ(Code().back().op3, kOpSizeOf);
  EXPECT_TRUE(Diagnostics().empty());
}

TEST_F(SorvathExpressions, ADecidedOperandLeavesNeitherWordsNorEntries) {
  Local(U"a", LType::typeInt32);
  Code().clear();
  // The right side groups as (a + 1) > 0 and is still parsed in full, but `false` has already
  // decided the result. Both the words and the compile-time stack entries of that operand must go:
  // a leftover entry would shift the offset of whatever is pushed later.
  auto value = Parse(U"false && a + 1 > 0");
  EXPECT_TRUE(value->IsConstExpr());
  EXPECT_EQ(value->m_value, 0u);
  EXPECT_TRUE(Code().empty());
  EXPECT_TRUE(Ctx().m_vecStack.empty());
  EXPECT_TRUE(Diagnostics().empty());

  // Its errors are still reported.
  Reset();
  Constant(U"true || nothing");
  EXPECT_EQ(Diagnostics().at(0).code, 56);
}

TEST_F(SorvathExpressions, ARunTimeConditionJoinsBothPathsInOneEntry) {
  Local(U"c", LType::typeBoolean);
  Local(U"d", LType::typeBoolean);
  Code().clear();
  auto value = Parse(U"c && d");
  const std::vector<Line> words = Words();
  ASSERT_EQ(words.size(), 4u);
  EXPECT_EQ(words[0], (Line{opLoadLocal, 0, 0, LType::typeBoolean, 0, 0}));
  // The target 4 is one past the last word. When c is zero the jump skips the load of d, and c's
  // own entry is the result.
  EXPECT_EQ(words[1], (Line{opJumpIfZero, 0, 0, 0, 0, 4}));
  EXPECT_EQ(words[2], (Line{opLoadLocal, 0, 0, LType::typeBoolean, 0, 1}));
  // When c is not zero, d lies above it and is moved down over c's entry. Each path therefore ends
  // with one entry at offset 0, and code after the join need not know which path ran.
  EXPECT_EQ(words[3], (Line{opMove, 0, 1, 0, 1}));
  EXPECT_EQ(m_compiler.GetStackOffset(value.get()), 0);
  EXPECT_TRUE(Diagnostics().empty());
}

TEST_F(SorvathExpressions, APostfixIncrementGivesTheOldValue) {
  auto x = Local(U"x", LType::typeInt32);
  Code().clear();
  auto old = Parse(U"x++");
  // The result must be a value of its own and not the variable x, otherwise reading it later would
  // give the incremented number.
  EXPECT_FALSE(old->m_bLocalVar);
  const std::vector<Line> words = Words();
  ASSERT_GE(words.size(), 3u);
  EXPECT_EQ(words[0].opcode, opLoadLocal);
  // The duplicate is incremented and stored back to x, which leaves the first load on the stack as
  // the old value. Words between the increment and the final store are not pinned, hence ASSERT_GE
  // above.
  EXPECT_EQ(words[1], (Line{opDuplicate, 0}));
  EXPECT_EQ(words[2].opcode, opUnaryOperator);
  EXPECT_EQ(words[2].op3, kOpIncrement);
  EXPECT_EQ(words.back().opcode, opStoreLocal);
  EXPECT_EQ(m_compiler.GetStackOffset(old.get()), 0);
  EXPECT_TRUE(Diagnostics().empty());
}

TEST(SorvathImmediateEvaluation, ATextGivesItsValueAndLeavesTheThreadAsItWas) {
  struct Row {
    const char32_t *text;
    int64_t integer;
  };
  // "-3.9" gives -3, so the conversion cuts toward zero. An empty text and the broken "1 +" both
  // give 0, so this call's result alone does not tell a failure from a real zero.
  const Row rows[] = {{U"1+2", 3}, {U"-3.9", -3}, {U"true", 1}, {U"", 0}, {U"1 +", 0}};
  LCompiler outer;
  LCurrentCompiler current(&outer);
  for (const Row &row : rows) {
    LStringParser source(row.text);
    EXPECT_EQ(LCompiler::EvaluateExpressionAsInteger(source, nullptr, nullptr, nullptr, 1), row.integer);
    EXPECT_EQ(LCompiler::t_pCurrent, &outer);
    EXPECT_EQ(LContext::t_pCurrent, nullptr);
  }
  LStringParser bad(U"1 +");
  // With the general form a failure is visible as an object value that holds null. The error is
  // not counted on `outer`, although that is the current compiler during the call.
  const LValue none = LCompiler::EvaluateExpression(bad, nullptr, nullptr, nullptr, 1);
  EXPECT_EQ(none.m_type.m_type, LType::typeObject);
  EXPECT_EQ(none.m_pObject.Get(), nullptr);
  EXPECT_EQ(outer.m_nErrorCount, 0u);
}

// Folds run natives that need a context (a joined text is made on one, a division raises on
// one): with none current, as for an engine caller, the call installs its own, and with one
// current it leaves that one as it was.
using SorvathImmediateFolds = sorvath_test::MachineCodegenTest;

TEST_F(SorvathImmediateFolds, FoldsRunOnAContextOfTheirOwn) {
  LContext *running = LContext::t_pCurrent;
  // The cast gives both list elements the type LContext *, without which the type of the braced
  // list could not be deduced.
  for (LContext *current : {static_cast<LContext *>(nullptr), running}) {
    SCOPED_TRACE(current != nullptr ? "inside a run" : "no run");
    LContext::t_pCurrent = current;
    LStringParser joined(U"\"ab\" + \"cd\"");
    const LValue text = LCompiler::EvaluateExpression(joined, &vm(), nullptr, nullptr, 1);
    ASSERT_NE(text.m_pObject.Get(), nullptr);
    LString written;
    text.m_pObject->ToString(written);
    EXPECT_EQ(written.Text(), U"abcd");
    // The division throws while folding, so the addition has no left value and the whole
    // expression gives the null object, not a partial result.
    LStringParser divided(U"7 / 0 + 1");
    const LValue none = LCompiler::EvaluateExpression(divided, &vm(), nullptr, nullptr, 1);
    EXPECT_EQ(none.m_type.m_type, LType::typeObject);
    EXPECT_EQ(none.m_value, 0u);
    EXPECT_EQ(LContext::t_pCurrent, current);
  }
  EXPECT_FALSE(running->m_pThrowing.Get()) << "nothing is left on the caller's context";
  LContext::t_pCurrent = running;
}

}  // namespace
