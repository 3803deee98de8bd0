/*
 * Checks how the compiler gets operands onto its modelled stack, and the words it writes for that.
 * Most tests build expression values by hand or with Push, call one compiler method, and compare
 * the listing from Words() and the reported diagnostics. Offsets count down from the top entry,
 * which is 0, so the order of the Push calls decides the operands expected. Reset() comes between
 * independent cases so that words, entries and diagnostics of one do not show up in the next.
 * References are a recurring concern: an object entry needs its own count and a link word, while
 * plain numbers and values reached through fetch_addr do not.
 */
#include <gtest/gtest.h>

#include "code_listing.h"
#include "sorvath/classes/l_class.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/objects/l_exception_obj.h"
#include "sorvath/objects/l_generic_obj.h"
#include "sorvath/objects/l_obj_ptr.h"
#include "sorvath/types/l_expr_value.h"
#include "sorvath/types/l_local_var.h"
#include "sorvath/types/l_local_var_array.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_opcode.h"

namespace {

using namespace Sorvath;
using sorvath_test::Diagnostic;
using sorvath_test::Line;

using SorvathStackOperands = sorvath_test::CodegenTest;

// Makes a constant that refers to an existing object, or to null. The address is stored in m_value
// as well as in m_pObject. noClone chooses between two ways of pushing it: false lets each push
// clone the object, true pushes the object itself and counts a reference.
std::shared_ptr<LExprValue> ObjectConstant(LObject *object, bool noClone) {
  auto value = std::make_shared<LExprValue>();
  value->m_type = LType(LType::typeString);
  value->m_pObject = LObjPtr(object);
  value->m_value = reinterpret_cast<uintptr_t>(object);
  value->m_bConstExpr = true;
  value->m_bNoClone = noClone;
  return value;
}

TEST_F(SorvathStackOperands, ACopyOfAnObjectEntryGetsItsOwnReferenceUnlessReachedThroughFetchAddr) {
  auto object = Push(true, LType::typeString);
  // Three entries above the object put it at offset 3, which is the operand opDuplicate must
  // carry.
  auto a = Push(), b = Push(), c = Push();
  auto copy = m_compiler.PushValueCopy(object);
  EXPECT_NE(copy, object);
  EXPECT_EQ(Words(), (std::vector<Line>{{opDuplicate, 3}, {opAddRef, 0}, {opLinkTopObject}}));
  // The copy is at offset 1 and not 0, because linking it leaves one more entry above it.
  EXPECT_EQ(m_compiler.GetStackOffset(copy.get()), 1);

  Reset();
  auto pointer = std::make_shared<LExprValue>();
  // The member's type is still a string, but its owner is a pointer with modFetchAddr. That alone
  // must suppress opAddRef and the link, leaving a bare duplicate.
  pointer->m_type = LType(LType::typePointer, LType::modFetchAddr);
  auto member = Push(true, LType::typeString);
  member->SetMemberOf(pointer, LExprValue::MakePrimitive(LType::typeInt64, 8, true));
  m_compiler.PushValueCopy(member);
  EXPECT_EQ(Words(), (std::vector<Line>{{opDuplicate, 0}}));

  // Not on the stack yet: pushed, not copied.
  Reset();
  m_compiler.PushValueCopy(LExprValue::MakePrimitive(LType::typeInt32, 7, true));
  EXPECT_EQ(Words(), (std::vector<Line>{{opPushImmediate, 0, 0, LType::typeInt32, 0, 7}}));
  EXPECT_TRUE(Diagnostics().empty());
}

TEST_F(SorvathStackOperands, ConstantsArePushedAsTheirKindsNeed) {
  LObjPtr literal = LObjPtr::Adopt(new LGenericObj(nullptr));
  // The words carry the object's address, so literal has to stay alive until the rows have been
  // compared.
  const auto address = static_cast<int64_t>(reinterpret_cast<uintptr_t>(literal.Get()));
  struct Row {
    const char *name;
    std::shared_ptr<LExprValue> value;
    std::vector<Line> words;
  };
  // Each list covers two pushes of the same value. For the double, 0.5 is 1.0 times 2 to the power
  // -1: the biased exponent is 1023 - 1 = 1022, or 0x3FE, and the fraction is zero, which gives
  // 0x3FE0000000000000.
  const Row rows[] = {
      {"a literal twice is cloned twice", ObjectConstant(literal.Get(), false),
       {{opCloneObject, 0, 0, 0, 0, address}, {opLinkTopObject}, {opCloneObject, 0, 0, 0, 0, address}, {opLinkTopObject}}},
      {"a named object is itself, counted", ObjectConstant(literal.Get(), true),
       {{opPushImmediate, 0, 0, LType::typeObject, 0, address}, {opAddRef}, {opLinkTopObject},
        {opPushImmediate, 0, 0, LType::typeObject, 0, address}, {opAddRef}, {opLinkTopObject}}},
      {"null is no reference", ObjectConstant(nullptr, false),
       {{opPushImmediate, 0, 0, LType::typeObject}, {opLinkTopObject}, {opPushImmediate, 0, 0, LType::typeObject}, {opLinkTopObject}}},
      {"a double keeps its bits", LExprValue::MakeDouble(0.5),
       {{opPushImmediate, 0, 0, LType::typeDouble, 0, 0x3FE0000000000000},
        {opPushImmediate, 0, 0, LType::typeDouble, 0, 0x3FE0000000000000}}},
  };
  for (const Row &row : rows) {
    Reset();
    auto first = m_compiler.PushValue(row.value);
    // The second push uses the same value object. It must write the same words again, which would
    // fail if the first push had turned the constant itself into a stack entry.
    auto second = m_compiler.PushValue(row.value);
    EXPECT_EQ(Words(), row.words) << row.name;
    // What comes back is a run-time entry with a place on the stack, no longer a constant.
    EXPECT_FALSE(first->m_bConstExpr) << row.name;
    EXPECT_GE(m_compiler.GetStackOffset(first.get()), 0) << row.name;
    EXPECT_EQ(m_compiler.GetStackOffset(second.get()) >= 0, true) << row.name;
  }
  // The code holds what its words point at.
  Reset();
  LObjPtr held = LObjPtr::Adopt(new LGenericObj(nullptr));
  // Adopt leaves the count at 1. The code buffer adds its own hold, making 2, because its word
  // contains a bare address that would dangle if the object went away. Reset drops the code, and
  // the count returns to 1.
  m_compiler.PushObjectConst(LType(LType::typeString), held.Get(), false, false);
  EXPECT_EQ(held->GetRefCount(), 2);
  Reset();
  EXPECT_EQ(held->GetRefCount(), 1);

  // Without code nothing is pushed: the expression is not constant.
  Ctx().m_spCode.reset();
  m_compiler.PushValue(LExprValue::MakePrimitive(LType::typeInt32, 1, true));
  EXPECT_EQ(Diagnostics().front().code, 88);
  // The failed push must not leave an entry behind, or later offsets would count a value that no
  // word ever pushed.
  EXPECT_TRUE(Ctx().m_vecStack.empty());
}

TEST_F(SorvathStackOperands, OperandsThatCannotBeFoldedAreReported) {
  LObjPtr f = LObjPtr::Adopt(new LGenericObj(nullptr));
  LObjPtr g = LObjPtr::Adopt(new LGenericObj(nullptr));
  auto overloads = std::make_shared<LExprValue>();
  overloads->m_bConstExpr = true;
  overloads->m_exprForm = LExprValue::exprFunction;
  overloads->m_spFuncList = std::make_shared<std::vector<LObjPtr>>(std::vector<LObjPtr>{f, g});
  // With two candidates there is nothing to choose by, so the operand comes back as the same
  // object, unfolded.
  EXPECT_EQ(m_compiler.ResolveConstOperand(overloads), overloads);
  overloads->m_spFuncList->pop_back();
  // Now only f is left, and the function list folds into an ordinary constant that holds it.
  auto one = m_compiler.ResolveConstOperand(overloads);
  EXPECT_EQ(one->m_pObject.Get(), f.Get());
  EXPECT_EQ(one->m_exprForm, LExprValue::exprValue);
  EXPECT_TRUE(one->m_bConstExpr);

  auto element = std::make_shared<LExprValue>();
  element->m_bConstExpr = true;
  // Element 1 of a null constant: both parts are constant, yet there is no object to take an
  // element from.
  element->SetIndexedElement(ObjectConstant(nullptr, false), LExprValue::MakeInteger(1));
  EXPECT_EQ(m_compiler.ResolveConstOperand(element), element);
  // Not constant and not on the stack: nothing can push it.
  auto runtime = std::make_shared<LExprValue>();
  runtime->m_exprForm = LExprValue::exprBoundFunction;
  m_compiler.EvaluateToStack(runtime);
  // The two diagnostics are the 36 and 37 from the folding above. The pending error they left
  // keeps this call quiet.
  EXPECT_EQ(Diagnostics().size(), 2u);  // not while the statement has an error
  m_compiler.m_nPendingError = 0;
  // With the pending error cleared the same call does report, which adds the second 37 to the
  // list.
  m_compiler.EvaluateToStack(runtime);
  EXPECT_EQ(Diagnostics(), (std::vector<Diagnostic>{{36, 0}, {37, 0}, {37, 0}}));
  EXPECT_TRUE(Code().empty());
}

// Each constant form is folded from its parts, or reported by what it lacks.
TEST_F(SorvathStackOperands, ConstantFormsResolveByTheirParts) {
  LObjPtr cls = LObjPtr::Adopt(new LClass(nullptr, LObjPtr(), nullptr, U"K"));
  // Two of the forms below keep a plain pointer to this vector, so it must outlive the loop over
  // the rows.
  const std::vector<size_t> slots{0};
  // Makes a constant of the given form with none of its parts set; each case then fills in just
  // the parts it is about.
  auto form = [](int32_t which) {
    auto value = std::make_shared<LExprValue>();
    value->m_bConstExpr = true;
    value->m_exprForm = which;
    return value;
  };
  // Only the first part is set, and the row expects 37. With both parts, as in boundBoth, the code
  // is 36 instead.
  auto bound = form(LExprValue::exprBoundFunction);
  bound->m_spFirst = LExprValue::MakeInteger(1);
  auto boundBoth = form(LExprValue::exprBoundFunction);
  boundBoth->m_spFirst = LExprValue::MakeInteger(1);
  boundBoth->m_spSecond = LExprValue::MakeInteger(2);
  auto method = form(LExprValue::exprVirtualFunction);
  method->m_pVirtClass = static_cast<LClass *>(cls.Get());
  method->m_pVirtFunc = &slots;
  // Unlike method, this one has no m_pVirtFunc, and it is expected to resolve to a plain value
  // without a diagnostic.
  auto classOnly = form(LExprValue::exprVirtualFunction);
  classOnly->m_pVirtClass = static_cast<LClass *>(cls.Get());
  auto operatorFunction = form(LExprValue::exprOperator);
  operatorFunction->m_pOperator = &slots;
  auto named = form(LExprValue::exprNamespace);
  named->m_pNamespace = cls;
  struct Row {
    const char *name;
    std::shared_ptr<LExprValue> value;
    std::vector<Diagnostic> reported;
    LObject *object;  // what the folded constant holds, when it folds
  } rows[] = {
      {"a bound function without its function", bound, {{37, 0}}, nullptr},
      {"a bound function", boundBoth, {{36, 0}}, nullptr},
      {"a method of a class", method, {{36, 0}}, nullptr},
      {"a class without the method's slots", classOnly, {}, nullptr},
      {"an operator function", operatorFunction, {{36, 0}}, nullptr},
      {"a class named as a value", named, {}, cls.Get()},
  };
  for (const Row &row : rows) {
    Reset();
    auto resolved = m_compiler.ResolveConstOperand(row.value);
    EXPECT_EQ(Diagnostics(), row.reported) << row.name;
    if (row.object != nullptr) {
      EXPECT_EQ(resolved->m_pObject.Get(), row.object) << row.name;
    }
    // Forms that were reported are not checked for their result; only a quiet resolution has to
    // end as exprValue.
    if (row.reported.empty()) {
      EXPECT_EQ(resolved->m_exprForm, LExprValue::exprValue) << row.name;
    }
  }
}

// A copy reaches only 255 entries down.
TEST_F(SorvathStackOperands, ACopyTooFarDownIsTooComplex) {
  auto deep = Push();
  // After 256 pushes deep lies at offset 256, one beyond the reach. The copy is refused with 38,
  // and no word is written.
  for (int i = 0; i < 256; ++i) Push(false);
  m_compiler.PushValueCopy(deep);
  EXPECT_EQ(Diagnostics(), (std::vector<Diagnostic>{{38, 0}}));
  EXPECT_TRUE(Code().empty());
}

TEST_F(SorvathStackOperands, AnExceptionOfACompileTimeRunIsReportedOnceAndCleared) {
  LContext context(nullptr, 16);
  LContext *saved = LContext::t_pCurrent;
  // The compiler looks for the exception in the thread's current context, so a local one stands in
  // for the call. The saved pointer must be put back before the function ends, since context lives
  // on this stack frame.
  LContext::t_pCurrent = &context;
  context.m_pThrowing = LObjPtr::Adopt(new LExceptionObj(nullptr, U"ゼロで除算しています"));
  m_compiler.ReportConstEvalException();
  // The first call clears m_pThrowing, so the second finds nothing, and the list below holds a
  // single 97.
  m_compiler.ReportConstEvalException();
  LContext::t_pCurrent = saved;
  EXPECT_EQ(context.m_pThrowing.Get(), nullptr);
  EXPECT_EQ(Diagnostics(), (std::vector<Diagnostic>{{97, 0, U"", U"ゼロで除算しています"}}));
}

TEST_F(SorvathStackOperands, BranchResultsMeetInOneEntry) {
  struct Row {
    const char *name;
    int32_t type;
    std::vector<Line> words;
  };
  const Row rows[] = {
      {"objects release the old one first", LType::typeString, {{opRelease, 1}, {opMove, 0, 1, 0, 1}}},
      {"integers only move", LType::typeInt32, {{opMove, 0, 1, 0, 1}}},
  };
  for (const Row &row : rows) {
    Reset();
    auto destination = Push(true, row.type);
    auto source = Push(true, row.type);
    // The source's reference is handed over, and its entry is gone afterwards: the two entries
    // become one.
    m_compiler.MoveValueToEntry(destination, std::move(source));
    EXPECT_EQ(Words(), row.words) << row.name;
    EXPECT_EQ(Ctx().m_vecStack.size(), 1u) << row.name;
  }
  Reset();
  // A destination that was never pushed has no offset to move to, so 152 is reported and no word
  // is written.
  m_compiler.MoveValueToEntry(std::make_shared<LExprValue>(), Push());
  EXPECT_EQ(Diagnostics(), (std::vector<Diagnostic>{{152, 0}}));
  EXPECT_TRUE(Code().empty());
}

TEST_F(SorvathStackOperands, ALocalIsLoadedWithOneWord) {
  // Slots are given out in order: the int8 takes 0, number 1, text 2 and 3 because an object local
  // needs two, and raw starts at 4. These are the last operands of the loads below.
  LLocalVarArray locals;
  locals.AllocVar(LType(LType::typeInt8));
  auto number = locals.AllocVar(LType(LType::typeInt32, LType::modConst));
  auto text = locals.AllocVar(LType(LType::typeString));
  auto raw = locals.AllocVar(LType(LType::typeString, LType::modFetchAddr));

  auto loaded = m_compiler.LoadReferenceValue(number);
  EXPECT_EQ(Words(), (std::vector<Line>{{opLoadLocal, 0, 0, LType::typeInt32, 0, 1}}));
  // The loaded value is a temporary of its own: it drops the local's const and no longer counts as
  // a local variable.
  EXPECT_EQ(loaded->m_type.m_accMod & LType::modConst, 0u);
  EXPECT_FALSE(loaded->m_bLocalVar);

  Reset();
  m_compiler.LoadReferenceValue(text);
  EXPECT_EQ(Words(), (std::vector<Line>{{opLoadLocal, 0, 0, LType::typeString, 0, 2}, {opAddRef}, {opLinkTopObject}}));

  Reset();
  // Same base type as text, but modFetchAddr makes it a bare address, so neither a reference nor a
  // link is added.
  m_compiler.LoadReferenceValue(raw);
  EXPECT_EQ(Words(), (std::vector<Line>{{opLoadLocal, 0, 0, LType::typeString, 0, 4}}));

  // A local whose value is known is that value.
  Reset();
  number->m_bConstExpr = true;
  number->SetInt(12);
  auto constant = m_compiler.LoadReferenceValue(number);
  EXPECT_TRUE(constant->m_bConstExpr);
  EXPECT_EQ(constant->GetInt(), 12);
  EXPECT_TRUE(Code().empty());
  EXPECT_TRUE(Diagnostics().empty());
}

TEST_F(SorvathStackOperands, AnObjectEntryIsRegisteredOnlyOnTop) {
  auto object = Push(true, LType::typeString);
  auto above = Push();
  // The link word works on the top entry, and here an int lies above the object. The word is still
  // written, and 151 reports the misplacement.
  m_compiler.RegisterObjectEntry(object);
  EXPECT_EQ(Words(), (std::vector<Line>{{opLinkTopObject}}));
  EXPECT_EQ(Diagnostics(), (std::vector<Diagnostic>{{151, 0}}));
  m_compiler.RegisterObjectEntry(above);  // an int: nothing to release
  EXPECT_EQ(Code().size(), 1u);

  // Asking for more entries than there are empties the stack and does not underflow.
  m_compiler.PopStack(10);
  EXPECT_TRUE(Ctx().m_vecStack.empty());
}

TEST_F(SorvathStackOperands, AValueIsCopiedBeforeAChangeOnlyWhenSomeoneElseHoldsIt) {
  auto alone = std::make_shared<LExprValue>();
  LExprValue *const address = alone.get();
  // The move matters: passing a copy would leave the test's own pointer as a second holder and
  // force a copy.
  EXPECT_EQ(m_compiler.MakeUniqueValue(std::move(alone)).get(), address);
  auto entry = Push();
  auto other = entry;
  // The variable other still refers to the value, so a duplicate is pushed and returned, and the
  // original stays unchanged for other.
  auto unique = m_compiler.MakeUniqueValue(std::move(entry));
  EXPECT_NE(unique, other);
  entry = other;
  EXPECT_EQ(Words(), (std::vector<Line>{{opDuplicate, 0}}));
  other.reset();
  // Once other lets go, entry counts as the only holder again.
  EXPECT_TRUE(m_compiler.IsOnlyReference(entry));
}

}  // namespace
