// Operands that stand for memory and conversions that look at more than kinds, compiled on a
// machine into a bare function context.
#include <gtest/gtest.h>

#include <algorithm>

#include "machine_codegen_fixture.h"
#include "sorvath/classes/builtin_operators.h"
#include "sorvath/classes/l_prototype.h"
#include "sorvath/compiler/operator_table.h"
#include "sorvath/objects/l_enumerative_class.h"
#include "sorvath/objects/l_function_obj.h"
#include "sorvath/objects/l_pointer_obj.h"
#include "sorvath/vm/l_array_buf_storage.h"
#include "sorvath/types/l_expr_value.h"
#include "sorvath/types/l_local_var_array.h"
#include "sorvath/vm/l_opcode.h"

namespace {

using namespace Sorvath;
using sorvath_test::Diagnostic;

// Adds shortcuts for comparing emitted opcodes and for building member expressions, which are a
// base plus a byte offset that has not been computed yet.
class SorvathMemoryOperands : public sorvath_test::MachineCodegenTest {
 protected:
  std::vector<int> Opcodes() {
    std::vector<int> out;
    for (const auto &w : Code()) out.push_back(w.opcode);
    return out;
  }
  // Operator instructions carry the address of the function to call as their 64-bit immediate, so
  // tests compare against that address in the same form.
  static int64_t Address(uint64_t (*f)(uint64_t, uint64_t, uint64_t)) {
    return static_cast<int64_t>(reinterpret_cast<uintptr_t>(f));
  }
  // The result emits nothing by itself. Code appears when the compiler evaluates, pushes or checks
  // it, and flags decide whether it counts as a pointer object or a raw address.
  std::shared_ptr<LExprValue> Member(std::shared_ptr<LExprValue> base, int64_t offset, uint32_t flags = 0) {
    auto member = std::make_shared<LExprValue>();
    member->m_type = LType(LType::typeObject, flags, vm().m_pPointerClass);
    member->SetMemberOf(std::move(base), LExprValue::MakeInteger(offset));
    return member;
  }
};

// The base is an object on the stack, so its pointer is fetched first, then the constant 8 is
// pushed and added by the operator call. Each of the two new objects is linked after it is made.
TEST_F(SorvathMemoryOperands, AMemberUsedAsAValueIsAPointerMovedByItsOffsetInBytes) {
  auto object = Push(true, LType::typeObject);
  auto pointer = m_compiler.EvaluateOperand(Member(object, 8));
  EXPECT_TRUE(Diagnostics().empty());
  ASSERT_EQ(Opcodes(), (std::vector<int>{opGetBufferPointer, opLinkTopObject, opPushImmediate, opSetOperatorData,
                                         opBinaryOperator, opLinkTopObject}));
  // The register holds 1: a 0 would scale the offset away.
  EXPECT_EQ(Code()[3].imm64, 1);
  EXPECT_EQ(Code()[4].imm64, Address(&OpPointerOffset));
  ASSERT_TRUE(pointer);
  EXPECT_TRUE(pointer->m_type.IsPointer());
}

TEST_F(SorvathMemoryOperands, AMemberOfARawAddressStaysARawAddress) {
  auto address = Push(true, LType::typeObject);
  // The flag turns the pushed entry from an object reference into a bare address.
  address->m_type.m_accMod |= LType::modFetchAddr;
  auto pointer = m_compiler.EvaluateOperand(Member(address, 8));
  // Asking a raw address for its pointer object would have the machine take it for an object.
  const std::vector<int> opcodes = Opcodes();
  EXPECT_EQ(std::count(opcodes.begin(), opcodes.end(), opGetBufferPointer), 0);
  EXPECT_EQ(std::count(opcodes.begin(), opcodes.end(), opGetLocalBufferPointer), 0);
  // Opcodes keeps the order of Code, so a position found in one list is valid in the other.
  const auto call = std::find(opcodes.begin(), opcodes.end(), opBinaryOperator);
  ASSERT_NE(call, opcodes.end());
  EXPECT_EQ(Code()[static_cast<size_t>(call - opcodes.begin())].imm64, Address(&OpAddressOffset));
  ASSERT_TRUE(pointer);
  // The flag must survive the move, or later code would treat the address as an object.
  EXPECT_NE(pointer->m_type.m_accMod & LType::modFetchAddr, 0u);
}

TEST_F(SorvathMemoryOperands, AMemberPushedAsAnArgumentMovesItsBaseInBytes) {
  struct Row {
    const char *name;
    uint32_t flags;
    uint64_t (*function)(uint64_t, uint64_t, uint64_t);
  } rows[] = {
      {"through a pointer object", 0, &OpPointerOffset},
      // A fetch_addr member is a raw address: the same factor of 1.
      {"through a fetch_addr address", LType::modFetchAddr, &OpAddressOffset},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Reset();
    auto base = Push(true, LType::typeObject);
    auto offset = Push(true, LType::typeInt64);
    // Taken after both pushes, so the final check measures what the argument alone adds.
    const size_t depth = Ctx().m_vecStack.size();
    auto member = Member(base, 0, row.flags);
    // Replaces the constant 0 with the entry on the stack, so the offset is known only when the
    // code runs.
    member->m_spSecond = offset;
    m_compiler.PushArgumentEntry(member, false);
    EXPECT_TRUE(Diagnostics().empty());
    ASSERT_EQ(Opcodes(), (std::vector<int>{opDuplicate, opSetOperatorData, opBinaryOperator, opMove}));
    EXPECT_EQ(Code()[1].imm64, 1);
    EXPECT_EQ(Code()[2].imm64, Address(row.function));
    EXPECT_EQ(Code()[3].imm32, 1);  // the extra entry goes
    // The work may use an extra entry in between, but the net growth is exactly the one argument.
    EXPECT_EQ(Ctx().m_vecStack.size(), depth + 1);
  }
}

TEST_F(SorvathMemoryOperands, EnumerationFlagsKeepTheirEnumeration) {
  LObjPtr held = LObjPtr::Adopt(new LEnumerativeClass(&vm(), LObjPtr(), vm().m_pClassClass, U"Color"));
  auto *color = static_cast<LEnumerativeClass *>(held.Get());
  // The mask 5 covers the flags 1 and 4; bit 2 belongs to no flag.
  color->m_nIntegerMask = 5;
  auto alias = std::make_shared<LType::Alias>();
  alias->m_name = LString(U"Color");
  alias->m_pClass = color;
  // Makes a constant int32, with or without the enumeration's alias. The alias is the only thing
  // that tells a flag from a plain number.
  auto flag = [&](int64_t v, bool named) {
    auto value = LExprValue::MakePrimitive(LType::typeInt32, static_cast<uint64_t>(v), true);
    if (named) value->m_type.m_pAlias = alias;
    return value;
  };
  // OR and AND of two flags stay in the enumeration. One plain operand, or an addition, loses the
  // alias even when the number would fit: 1 + 4 is 5 but is no longer a Color.
  EXPECT_EQ(m_compiler.CompileBinaryOperator(flag(1, true), kOpOr, flag(4, true))->m_type.m_pAlias, alias);
  EXPECT_EQ(m_compiler.CompileBinaryOperator(flag(5, true), kOpAnd, flag(4, true))->m_type.m_pAlias, alias);
  EXPECT_EQ(m_compiler.CompileBinaryOperator(flag(1, true), kOpOr, flag(4, false))->m_type.m_pAlias, nullptr);
  EXPECT_EQ(m_compiler.CompileBinaryOperator(flag(1, true), kOpAdd, flag(4, true))->m_type.m_pAlias, nullptr);
  EXPECT_TRUE(Diagnostics().empty());

  LType colorType(LType::typeInt32);
  colorType.m_pAlias = alias;
  struct Row {
    const char *name;
    std::shared_ptr<LExprValue> value;
    // Whether the cast warns with 165. The number 5 has no bit outside the mask 5 and passes,
    // while 2 has one and warns. The cast goes ahead in each row.
    bool warned;
  } rows[] = {
      {"a flag of the enumeration", flag(4, true), false},
      {"a number that is a combination of its flags", flag(5, false), false},
      {"a number that is none", flag(2, false), true},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Diagnostics().clear();
    auto cast = m_compiler.CastExprTo(row.value, colorType, false);
    EXPECT_EQ(cast->m_type.m_pAlias, alias);
    EXPECT_EQ(Diagnostics() == (std::vector<Diagnostic>{{165, 2, U"int", U"Color"}}), row.warned) << Diagnostics().size();
  }
}

TEST_F(SorvathMemoryOperands, FunctionNamesBecomeTheOverloadAFunctionTypeNames) {
  // Builds a prototype that returns int64 and takes the given arguments, used for the functions
  // and for the types they are matched with.
  auto prototype = [](std::vector<LType> arguments) {
    auto p = std::make_shared<LPrototype>();
    p->m_typeReturn = LType(LType::typeInt64);
    for (size_t i = 0; i < arguments.size(); ++i) p->m_argList.SetArgTypeAt(i, arguments[i]);
    return p;
  };
  LObjPtr one = LObjPtr::Adopt(new LFunctionObj(vm().m_pFunctionClass, prototype({LType(LType::typeInt64)})));
  LObjPtr two = LObjPtr::Adopt(
      new LFunctionObj(vm().m_pFunctionClass, prototype({LType(LType::typeInt64), LType(LType::typeInt64)})));
  // Only the first overload gets a name, and the failed match below reports that name as its text.
  static_cast<LFunctionObj *>(one.Get())->m_name = LString(U"f");
  // Builds a new unresolved name for each cast: a constant function expression that lists both
  // candidates and has no single object chosen.
  auto overloads = [&]() {
    auto value = std::make_shared<LExprValue>();
    value->m_type = LType(LType::typeFunction);
    value->m_exprForm = LExprValue::exprFunction;
    value->m_bConstExpr = true;
    value->m_spFuncList = std::make_shared<std::vector<LObjPtr>>(std::vector<LObjPtr>{one, two});
    return value;
  };
  const LType takesTwo(LType::typeObject, 0,
                       vm().GetFunctionClassAs(prototype({LType(LType::typeInt64), LType(LType::typeInt64)}), nullptr));
  const LType takesString(LType::typeObject, 0,
                          vm().GetFunctionClassAs(prototype({LType(LType::typeObject, 0, vm().m_pStringClass)}), nullptr));
  // The target type takes two int64 arguments, so the second candidate is chosen although the
  // first comes earlier in the list.
  EXPECT_EQ(m_compiler.CastExprTo(overloads(), takesTwo, false)->m_pObject.Get(), two.Get());
  EXPECT_TRUE(Diagnostics().empty());
  // No candidate takes a String, so the cast reports 102.
  m_compiler.CastExprTo(overloads(), takesString, false);
  ASSERT_EQ(Diagnostics().size(), 1u);
  EXPECT_EQ(Diagnostics()[0].code, 102);
  EXPECT_EQ(Diagnostics()[0].text0, U"f");
  Diagnostics().clear();
  // Without this the pending 102 would suppress the next report and the check for 104 would fail.
  m_compiler.m_nPendingError = 0;
  // A plain Function names no prototype: the first of several, with 104.
  EXPECT_EQ(m_compiler.CastExprTo(overloads(), LType(LType::typeFunction), false)->m_pObject.Get(), one.Get());
  ASSERT_EQ(Diagnostics().size(), 1u);
  EXPECT_EQ(Diagnostics()[0].code, 104);
  // Choosing an overload happens entirely at compile time.
  EXPECT_TRUE(Code().empty());
}

TEST_F(SorvathMemoryOperands, APointerCheckedForItsElementsAlignment) {
  // The element is an int32, so positions must be multiples of 4.
  const LType intPointer(LType::typeObject, 0, vm().GetPointerClassAs(LType(LType::typeInt32)));
  // Describes the base moved by a constant number of bytes, still typed as an int pointer.
  auto moved = [&](std::shared_ptr<LExprValue> base, int64_t by) {
    auto member = std::make_shared<LExprValue>();
    member->m_type = intPointer;
    member->SetMemberOf(std::move(base), LExprValue::MakeInteger(by));
    return member;
  };
  // A constant pointer moved by 2 bytes cannot hold an int.
  LObjPtr buffer = LObjPtr::Adopt(new LPointerObj(intPointer.GetClass()));
  // The buffer has 16 bytes and the pointer starts at position 0, so a move by 2 or by 8 stays
  // inside it.
  static_cast<LPointerObj *>(buffer.Get())->SetPointer(LArrayBufStorage::Make(16), 0, 16);
  auto constant = std::make_shared<LExprValue>();
  constant->m_type = intPointer;
  constant->m_pObject = buffer;
  constant->m_bConstExpr = true;
  auto checked = m_compiler.CheckPointerValue(moved(constant, 2));
  EXPECT_EQ(Diagnostics(), (std::vector<Diagnostic>{{90, 0}}));
  // The move is folded even though it was reported: position 0 plus 2 gives 2.
  EXPECT_EQ(static_cast<LPointerObj *>(checked->m_pObject.Get())->m_iPos, 2u);
  Diagnostics().clear();
  // A pending error would hide a report from the next check and make its empty list meaningless.
  m_compiler.m_nPendingError = 0;
  // 8 is a multiple of 4, so the result is a constant with no report.
  EXPECT_TRUE(m_compiler.CheckPointerValue(moved(constant, 8))->IsConstExpr());
  EXPECT_TRUE(Diagnostics().empty());

  // One on the stack is checked when the code runs, after a warning.
  auto entry = Push(true, LType::typeObject);
  entry->m_type = intPointer;
  m_compiler.CheckPointerValue(moved(entry, 6));
  EXPECT_EQ(Diagnostics(), (std::vector<Diagnostic>{{168, 2}}));
  ASSERT_EQ(Words().size(), 1u);
  // The operands read as stack depth 0 for the pointer on top, 4 for the int element and 6 for the
  // constant offset.
  EXPECT_EQ(Words()[0], (sorvath_test::Line{opCheckPointer, 0, 0, 4, 6, 0}));
}

TEST_F(SorvathMemoryOperands, APointerMovedByAComputedOffsetIsCheckedWhereItLands) {
  const LType intPointer(LType::typeObject, 0, vm().GetPointerClassAs(LType(LType::typeInt32)));
  // Nests two moves, first by index and then by a constant, as for a field inside an indexed
  // element. The check has to take both into account.
  auto moved = [&](std::shared_ptr<LExprValue> base, std::shared_ptr<LExprValue> index, int64_t by) {
    auto inner = std::make_shared<LExprValue>();
    inner->m_type = intPointer;
    inner->SetMemberOf(std::move(base), std::move(index));
    auto outer = std::make_shared<LExprValue>();
    outer->m_type = intPointer;
    outer->SetMemberOf(std::move(inner), LExprValue::MakeInteger(by));
    return outer;
  };
  // A pointer variable: the variable's slot and the offset's depth.
  auto locals = m_compiler.OpenNest(LCompiler::nestFunction)->GetLocalVarArray();
  auto variable = locals->AllocVar(intPointer);
  auto offset = Push(true, LType::typeInt64);
  auto checked = m_compiler.CheckPointerValue(moved(variable, offset, 2));
  EXPECT_TRUE(Diagnostics().empty());
  ASSERT_EQ(Words().size(), 1u);
  // One instruction does the whole check, with 4 for the element, 2 for the constant offset and
  // the slot last. The variable does not have to be loaded first.
  EXPECT_EQ(Words()[0], (sorvath_test::Line{opCheckLocalPointer, 0, 0, 4, 2, variable->m_iSlot}));
  ASSERT_TRUE(checked);
  EXPECT_EQ(checked->m_type.GetClass(), intPointer.GetClass());

  // A pointer on the stack is moved by the offset first, then checked there.
  Code().clear();
  auto entry = Push(true, LType::typeObject);
  entry->m_type = intPointer;
  auto index = Push(true, LType::typeInt64);
  auto landed = m_compiler.CheckPointerValue(moved(entry, index, 2));
  EXPECT_TRUE(Diagnostics().empty());
  ASSERT_TRUE(landed && landed->m_spFirst);
  // The moved pointer's distance from the top of the stack is asked from the compiler instead of
  // assumed, since the code before the check may leave other entries above it.
  const int64_t depth = m_compiler.GetStackOffset(landed->m_spFirst.get());
  ASSERT_GE(depth, 0);
  ASSERT_GE(Words().size(), 2u);
  const auto words = Words();
  // Looks for the move anywhere in the code, so the instructions that prepare it may change
  // without breaking the test.
  EXPECT_TRUE(std::any_of(words.begin(), words.end(), [&](const sorvath_test::Line &w) {
    return w.opcode == opBinaryOperator && w.imm64 == Address(&OpPointerOffset);
  }));
  // The check comes last because it needs the pointer already moved by the index; only the
  // constant 2 is left for it to add.
  EXPECT_EQ(Words().back(), (sorvath_test::Line{opCheckPointer, static_cast<int>(depth), 0, 4, 2, 0}));
}

}  // namespace
