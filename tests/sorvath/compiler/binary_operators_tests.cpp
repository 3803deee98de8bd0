#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "machine_codegen_fixture.h"
#include "sorvath/classes/builtin_operators.h"
#include "sorvath/classes/l_class.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/compiler/operator_table.h"
#include "sorvath/types/l_expr_value.h"
#include "sorvath/types/l_local_var.h"
#include "sorvath/types/l_local_var_array.h"
#include "sorvath/vm/l_opcode.h"

namespace {

using namespace Sorvath;
using sorvath_test::Diagnostic;
using sorvath_test::Line;

using SorvathBinaryOperators = sorvath_test::MachineCodegenTest;

std::shared_ptr<LExprValue> Constant(int32_t kind, uint64_t word) {
  return LExprValue::MakePrimitive(kind, word, true);
}

TEST_F(SorvathBinaryOperators, ConstantOperandsFoldInTheirCommonKind) {
  constexpr uint64_t kLongMax = std::numeric_limits<int64_t>::max();
  struct Row {
    const char *name;
    int32_t leftKind;
    uint64_t left;
    int32_t op;
    int32_t rightKind;
    uint64_t right;
    int32_t kind;
    uint64_t value;
  };
  const Row rows[] = {
      {"10 - 3", LType::typeInt32, 10, kOpSub, LType::typeInt32, 3, LType::typeInt32, 7},
      {"int + uint8 is int", LType::typeInt32, 1, kOpAdd, LType::typeUint8, 2, LType::typeInt32, 3},
      {"byte + uint8 is short", LType::typeInt8, 1, kOpAdd, LType::typeUint8, 2, LType::typeInt16, 3},
      {"int + uint is long", LType::typeInt32, 1, kOpAdd, LType::typeUint32, 2, LType::typeInt64, 3},
      {"long + ulong is ulong", LType::typeInt64, 1, kOpAdd, LType::typeUint64, 2, LType::typeUint64, 3},
      {"LONG_MAX + 1 wraps", LType::typeInt64, kLongMax, kOpAdd, LType::typeInt64, 1, LType::typeInt64, kLongMax + 1},
      {"a sum past its kind takes the kind of its value", LType::typeInt32, 0x7FFFFFFF, kOpAdd,
       LType::typeInt32, 1, LType::typeUint32, 0x80000000ull},
      {"3 - 5 in uint8 is the byte -2", LType::typeUint8, 3, kOpSub, LType::typeUint8, 5, LType::typeInt8,
       static_cast<uint64_t>(-2)},
      {"-20 - 1000 keeps the -20 it promotes", LType::typeInt8, static_cast<uint64_t>(-20), kOpSub,
       LType::typeUint16, 1000, LType::typeInt16, static_cast<uint64_t>(-1020)},
      {"-7 / 2 meets in short", LType::typeInt8, static_cast<uint64_t>(-7), kOpDiv, LType::typeUint8, 2,
       LType::typeInt16, static_cast<uint64_t>(-3)},
      {"-7 / 70000 divides signed in uint", LType::typeInt8, static_cast<uint64_t>(-7), kOpDiv,
       LType::typeUint32, 70000, LType::typeUint32, 0},
      {"-7 < 70000 compares signed in uint", LType::typeInt8, static_cast<uint64_t>(-7), kOpLess,
       LType::typeUint32, 70000, LType::typeBoolean, 1},
      {"-7 % 2", LType::typeInt32, static_cast<uint64_t>(-7), kOpMod, LType::typeInt32, 2, LType::typeInt32,
       static_cast<uint64_t>(-1)},
      {"-8 >> 1 keeps the sign", LType::typeInt64, static_cast<uint64_t>(-8), kOpShr, LType::typeInt64, 1,
       LType::typeInt64, static_cast<uint64_t>(-4)},
      {"ulong comparisons stay signed", LType::typeUint64, ~0ull, kOpGreater, LType::typeUint64, 1,
       LType::typeBoolean, 0},
      {"3 * 4", LType::typeInt32, 3, kOpMul, LType::typeInt32, 4, LType::typeInt32, 12},
  };
  for (const Row &row : rows) {
    Reset();
    auto result = m_compiler.CompileBinaryOperator(Constant(row.leftKind, row.left), row.op,
                                                   Constant(row.rightKind, row.right));
    ASSERT_NE(result, nullptr) << row.name;
    EXPECT_TRUE(result->m_bConstExpr) << row.name;
    EXPECT_EQ(result->m_type.m_type, row.kind) << row.name;
    EXPECT_EQ(result->m_value, row.value) << row.name;
    EXPECT_TRUE(Code().empty()) << row.name;
    EXPECT_TRUE(Diagnostics().empty()) << row.name;
  }

  // With a float the common kind is double.
  auto sum = m_compiler.CompileBinaryOperator(LExprValue::MakeFloat(0.5), kOpAdd, Constant(LType::typeInt32, 2));
  EXPECT_EQ(sum->m_type.m_type, LType::typeDouble);
  EXPECT_EQ(sum->GetDouble(), 2.5);
}

TEST_F(SorvathBinaryOperators, AFoldThatThrowsIsReportedWithTheExceptionAndGivesZero) {
  auto result = m_compiler.CompileBinaryOperator(Constant(LType::typeInt32, 7), kOpDiv,
                                                 Constant(LType::typeInt32, 0));
  EXPECT_EQ(result->m_value, 0u);
  ASSERT_EQ(Diagnostics().size(), 1u);
  EXPECT_EQ(Diagnostics()[0].code, 97);
  EXPECT_EQ(Diagnostics()[0].text0, U"ArithmeticException");
  EXPECT_EQ(Diagnostics()[0].text1, U"ゼロで除算しています");
  EXPECT_EQ(m_context->m_pThrowing.Get(), nullptr);
}

TEST_F(SorvathBinaryOperators, RunTimeOperandsCallTheOperatorAndReleaseThemInTheCall) {
  auto a = Push(true, LType::typeInt32);
  auto b = Push(true, LType::typeInt32);
  auto result = m_compiler.CompileBinaryOperator(std::move(a), kOpLess, std::move(b));
  EXPECT_EQ(result->m_type.m_type, LType::typeBoolean);
  EXPECT_FALSE(result->m_bConstExpr);
  const LBinaryOperatorDesc *less =
      LClass::FindBinaryOperatorIn(kOpLess, nullptr, LType(LType::typeInt32), s_LongBinaryOperators,
                                   std::size(s_LongBinaryOperators), 1);
  ASSERT_NE(less, nullptr);
  const auto function = static_cast<int64_t>(reinterpret_cast<uintptr_t>(less->m_pfnFunc));
  EXPECT_EQ(Words(), (std::vector<Line>{{opBinaryOperator, 1, 0, kOpLess, 2, function}}));
  EXPECT_EQ(Ctx().m_vecStack.size(), 1u);
  EXPECT_EQ(m_compiler.GetStackOffset(result.get()), 0);
}

TEST_F(SorvathBinaryOperators, CompoundAssignmentsNeedAWritableTarget) {
  LLocalVarArray &locals = *m_compiler.OpenNest(LCompiler::nestFunction)->GetLocalVarArray();
  auto count = locals.AllocVar(LType(LType::typeInt32));
  auto fixed = locals.AllocVar(LType(LType::typeInt32, LType::modConst));
  Code().clear();

  auto result = m_compiler.CompileBinaryOperator(count, kOpAddAssign, Constant(LType::typeInt32, 2));
  EXPECT_EQ(result, count);
  const auto add = LClass::FindBinaryOperatorIn(kOpAdd, nullptr, LType(LType::typeInt32),
                                                s_LongBinaryOperators, std::size(s_LongBinaryOperators), 1);
  const auto function = static_cast<int64_t>(reinterpret_cast<uintptr_t>(add->m_pfnFunc));
  EXPECT_EQ(Words(), (std::vector<Line>{{opLoadLocal, 0, 0, LType::typeInt32, 0, 0},
                                        {opPushImmediate, 0, 0, LType::typeInt64, 0, 2},
                                        {opBinaryOperator, 1, 0, kOpAdd, 2, function},
                                        {opStoreLocal, 0, 0, LType::typeInt32, 1, 0}}));
  EXPECT_TRUE(Diagnostics().empty());
  EXPECT_TRUE(Ctx().m_vecStack.empty());

  // Each statement reports its first error.
  m_compiler.CompileBinaryOperator(fixed, kOpAddAssign, Constant(LType::typeInt32, 2));
  EXPECT_EQ(Diagnostics().at(0), (Diagnostic{94, 0, U"+="}));
  Diagnostics().clear();
  m_compiler.m_nPendingError = 0;
  m_compiler.CompileBinaryOperator(Constant(LType::typeInt32, 1), kOpAddAssign, Constant(LType::typeInt32, 2));
  EXPECT_EQ(Diagnostics().at(0), (Diagnostic{93, 0, U"+="}));
}

TEST_F(SorvathBinaryOperators, OperatorsThatDoNotApplyAreReported) {
  auto array = std::make_shared<LExprValue>();
  array->m_type = LType(LType::typeDataArray);
  auto result = m_compiler.CompileBinaryOperator(array, kOpAdd, Constant(LType::typeInt32, 1));
  EXPECT_TRUE(result->m_bConstExpr);
  EXPECT_EQ(result->m_type.m_type, LType::typeObject);
  // No "%" for doubles.
  m_compiler.m_nPendingError = 0;
  m_compiler.CompileBinaryOperator(LExprValue::MakeDouble(1), kOpMod, LExprValue::MakeDouble(2));
  EXPECT_EQ(Diagnostics()[0].code, 92);
  EXPECT_EQ(Diagnostics()[0].text1, U"+");
  EXPECT_EQ(Diagnostics()[1].code, 92);
  EXPECT_EQ(Diagnostics()[1].text1, U"%");
  EXPECT_TRUE(Code().empty());
}

TEST_F(SorvathBinaryOperators, ObjectsCompareByIdentityWhereTheirClassDeclaresNothing) {
  LClass *objectClass = vm().m_pObjectClass;
  ASSERT_NE(objectClass, nullptr);
  struct Row {
    const char *name;
    int32_t op;
    uint64_t (*function)(uint64_t, uint64_t, uint64_t);
  };
  const Row rows[] = {
      {"===", kOpSame, OpObjectIdentical},
      {"!==", kOpNotSame, OpObjectNotIdentical},
  };
  for (const Row &row : rows) {
    Reset();
    auto left = Push(true, LType::typeObject);
    left->m_type = ClassType(objectClass, LType::modConst);
    auto right = Push(true, LType::typeObject);
    right->m_type = ClassType(objectClass);
    auto result = m_compiler.CompileBinaryOperator(std::move(left), row.op, std::move(right));
    ASSERT_EQ(Code().size(), 1u) << row.name;
    EXPECT_EQ(Code()[0].opcode, opBinaryOperator) << row.name;
    EXPECT_EQ(Code()[0].imm64, static_cast<int64_t>(reinterpret_cast<uintptr_t>(row.function))) << row.name;
    EXPECT_EQ(result->m_type.m_type, LType::typeBoolean) << row.name;
    // Identity reads a const operand without changing it.
    EXPECT_TRUE(Diagnostics().empty()) << row.name;
  }
}

TEST_F(SorvathBinaryOperators, ConditionsBecomeComparisons) {
  auto number = Push(true, LType::typeInt32);
  auto condition = m_compiler.ConvertToBoolean(number);
  EXPECT_EQ(condition->m_type.m_type, LType::typeBoolean);
  ASSERT_EQ(Code().size(), 2u);
  EXPECT_EQ(Code()[0].opcode, opPushImmediate);
  EXPECT_EQ(Code()[1].opcode, opBinaryOperator);
  EXPECT_EQ(Code()[1].op3, kOpNotEqual);

  Reset();
  m_compiler.ConvertToBoolean(Push(true, LType::typeDouble));
  EXPECT_EQ(Diagnostics(), (std::vector<Diagnostic>{{165, 3, U"double", U"boolean"}}));

  Reset();
  auto structure = Push(true, LType::typeStructure);
  m_compiler.ConvertToBoolean(structure);
  EXPECT_EQ(Diagnostics().at(0).code, 124);
  EXPECT_EQ(Diagnostics().at(0).text1, U"boolean");
  EXPECT_TRUE(Code().empty());
}

}  // namespace

namespace {

TEST_F(SorvathBinaryOperators, ACopyAssignmentWithoutItsOperatorIsAPlainStore) {
  auto locals = m_compiler.OpenNest(LCompiler::nestFunction)->GetLocalVarArray();
  auto target = locals->AllocVar(ClassType(vm().m_pExceptionClass));
  Code().clear();
  auto value = Push(true, LType::typeObject);
  value->m_type = ClassType(vm().m_pExceptionClass);
  auto result = m_compiler.CompileBinaryOperator(target, kOpStore, std::move(value));
  EXPECT_EQ(result, target);
  EXPECT_EQ(Diagnostics(), (std::vector<Diagnostic>{{177, 3, U"Exception"}}));
  ASSERT_FALSE(Code().empty());
  EXPECT_EQ(Code().back().opcode, opExchangeLocal);
}

}  // namespace

namespace {

// The call word holds each operand's depth in a byte: one entry deeper is reported, not called.
TEST_F(SorvathBinaryOperators, AnOperandDeeperThanAByteHoldsIsReportedWithoutACall) {
  struct Row {
    int between;
    bool called;
  } rows[] = {{254, true}, {255, false}};
  for (const Row &row : rows) {
    Reset();
    auto left = Push(true, LType::typeInt32);
    std::vector<std::shared_ptr<LExprValue>> kept;
    for (int i = 0; i < row.between; ++i) kept.push_back(Push(true, LType::typeInt32));
    auto right = Push(true, LType::typeInt32);
    m_compiler.CompileBinaryOperator(std::move(left), kOpLess, std::move(right));
    bool called = false;
    for (const Line &word : Words()) called = called || word.opcode == opBinaryOperator;
    EXPECT_EQ(called, row.called) << row.between;
    if (row.called) {
      EXPECT_TRUE(Diagnostics().empty()) << row.between;
    } else {
      ASSERT_EQ(Diagnostics().size(), 1u) << row.between;
      EXPECT_EQ(Diagnostics()[0].code, 38);
    }
  }
}

// Folding an object operator on the constant null is refused before the operator runs.
TEST_F(SorvathBinaryOperators, AnObjectOperatorFoldedOnNullReportsTheNullReference) {
  auto left = LExprValue::MakeObject(nullptr);
  left->m_type = ClassType(vm().m_pObjectClass);
  auto right = LExprValue::MakeObject(nullptr);
  right->m_type = ClassType(vm().m_pObjectClass);
  m_compiler.CompileBinaryOperator(std::move(left), kOpEqual, std::move(right));
  ASSERT_EQ(Diagnostics().size(), 1u);
  EXPECT_EQ(Diagnostics()[0].code, 1);
  EXPECT_TRUE(Code().empty());
}

}  // namespace
