/*
 * Builds function contexts by hand, without parsing any source, and checks the words that open and
 * close a function. CreateFunctionContext emits the prologue and becomes current;
 * FinishFunctionContext emits the epilogue and gives the place back to the enclosing context, so
 * contexts must be finished innermost first. Nests work the same way inside a context: closing one
 * frees its locals and links its jumps. The code goes into a buffer shared with the test, which
 * lists it at either stage.
 */
#include <gtest/gtest.h>

#include "machine_codegen_fixture.h"
#include "sorvath/classes/l_class.h"
#include "sorvath/classes/l_prototype.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/types/l_local_var_array.h"
#include "sorvath/vm/l_opcode.h"

namespace {

using namespace Sorvath;
using sorvath_test::Diagnostic;
using sorvath_test::Line;

class SorvathFunctionContext : public sorvath_test::MachineCodegenTest {
 protected:
  void SetUp() override {
    MachineCodegenTest::SetUp();
    // Starts without a context, so the first one that a test creates has nothing around it and
    // finishing it leaves m_spContext null.
    m_compiler.m_spContext.reset();
    m_code = std::make_shared<LCodeBuffer>();
  }
  // Arguments get their types by position and no names; a test that needs a name sets it
  // afterwards.
  std::shared_ptr<LPrototype> Prototype(LType result, std::vector<LType> arguments) {
    auto prototype = std::make_shared<LPrototype>();
    prototype->m_typeReturn = result;
    for (size_t i = 0; i < arguments.size(); ++i) prototype->m_argList.SetArgTypeAt(i, arguments[i]);
    return prototype;
  }
  std::vector<Line> Listing() { return sorvath_test::Listing(*m_code); }
  std::shared_ptr<LCodeBuffer> m_code;
};

// An object type that stands for "no result" here: a function returning it needs no return
// statement.
const LType kVoid(LType::typeObject);

TEST_F(SorvathFunctionContext, ArgumentsAreTakenFromTheCallerAndFreedAtTheEnd) {
  auto prototype = Prototype(kVoid, {LType(LType::typeInt32), LType(LType::typeInt32)});
  prototype->m_argList.SetArgNameAt(1, U"b");
  auto context = m_compiler.CreateFunctionContext(prototype, m_code, nullptr, LCompiler::nestFunction);
  EXPECT_EQ(m_compiler.m_spContext, context);
  // One word to enter plus a push and a store for each of the two arguments: 1 + 2 * 2 = 5 is
  // where the body starts.
  EXPECT_EQ(context->m_iBodyCode, 5u);
  ASSERT_NE(context->m_spNest->m_spLocals->FindVar(U"b"), nullptr);
  EXPECT_EQ(context->m_spNest->m_spLocals->FindVar(U"b")->m_iSlot, 1);
  m_compiler.FinishFunctionContext(context);
  // Each argument is copied into a slot of its own, including the first, which has no name. The
  // count 2 in opEnterFunction must match the one in opFreeStack, or the stack would not be level
  // on leaving.
  EXPECT_EQ(Listing(), (std::vector<Line>{{opEnterFunction, 0, 0, 0, 2},
                                          {opPushArgument, 0, 0, 0, 0},
                                          {opStoreLocal, 0, 0, LType::typeInt32, 1, 0},
                                          {opPushArgument, 0, 0, 0, 1},
                                          {opStoreLocal, 0, 0, LType::typeInt32, 1, 1},
                                          {opFreeStack, 0, 0, 0, 2},
                                          {opLeaveFunction},
                                          {opReturn}}));
  EXPECT_EQ(m_compiler.m_spContext, nullptr);
  EXPECT_TRUE(Diagnostics().empty());
}

TEST_F(SorvathFunctionContext, AStructureMethodTakesThisAsACountedPointer) {
  auto prototype = Prototype(kVoid, {});
  prototype->m_pThisClass = vm().m_pStructureClass;
  auto context = m_compiler.CreateFunctionContext(prototype, m_code, nullptr, LCompiler::nestFunction);
  auto self = context->m_spNest->m_spLocals->FindVar(U"this");
  ASSERT_NE(self, nullptr);
  EXPECT_TRUE(self->m_type.IsPointer());
  EXPECT_TRUE(self->m_bReadOnly);
  // The prototype has no arguments, so the three slots entered belong to `this` alone. The
  // variable at slot 2 must be read-only like the pointer in slot 0.
  EXPECT_TRUE(context->m_spNest->m_spLocals->m_mapVars.at(2)->m_bReadOnly);
  // The reference is counted before the pointer is stored, so the local holds a count of its own.
  // The listing is taken before the context is finished and therefore ends with the prologue.
  EXPECT_EQ(Listing(), (std::vector<Line>{{opEnterFunction, 0, 0, 0, 3},
                                          {opPushArgument, 0, 0, 0, 0},
                                          {opAddRef},
                                          {opStoreLocal, 0, 0, LType::typeObject, 1, 0},
                                          {opLinkLocalObject, 0, 0, 0, 0, 1}}));
  m_compiler.FinishFunctionContext(context);
}

TEST_F(SorvathFunctionContext, ASynchronizedMethodLocksThisInTwoMoreSlots) {
  auto prototype = Prototype(kVoid, {});
  prototype->m_pThisClass = vm().m_pObjectClass;
  prototype->m_accMod = LType::modSynchronized;
  auto context = m_compiler.CreateFunctionContext(prototype, m_code, nullptr, LCompiler::nestFunction);
  // The lock is the last word of the prologue, when `this` is already in its slot.
  EXPECT_EQ(Listing().back(), (Line{opSynchronize, 0, 0, 0, 0, 0}));
  // Two slots for `this` and two more for the lock.
  EXPECT_EQ(context->m_spNest->m_spLocals->m_nSlots, 4u);
  m_compiler.FinishFunctionContext(context);
  // The epilogue is free, leave, return, so the third word from the end is the free. It must cover
  // the lock's slots as well, hence 4.
  EXPECT_EQ(Listing()[Listing().size() - 3], (Line{opFreeStack, 0, 0, 0, 4}));
}

TEST_F(SorvathFunctionContext, AValueFunctionNeedsAReturnOnEveryPath) {
  struct Row {
    const char *name;
    LType result;
    bool flowEnded;
    std::vector<Diagnostic> diagnostics;
  };
  const Row rows[] = {
      {"int without return", LType(LType::typeInt32), false, {{77, 0, U"f"}}},
      {"int ending in return", LType(LType::typeInt32), true, {}},
      {"void never", kVoid, false, {}},
  };
  for (const Row &row : rows) {
    Reset();
    m_compiler.m_spContext.reset();
    auto context = m_compiler.CreateFunctionContext(Prototype(row.result, {}), m_code, U"f",
                                                    LCompiler::nestFunction);
    // Takes the place of a body: true is the state after a closing return statement. The int
    // function is reported with 77 only when this is false.
    context->m_spNest->m_bFlowEnded = row.flowEnded;
    m_compiler.FinishFunctionContext(context);
    EXPECT_EQ(Diagnostics(), row.diagnostics) << row.name;
  }
}

TEST_F(SorvathFunctionContext, AMissingLabelIsReportedOnceAtTheFirstGoto) {
  std::vector<LString> lines;
  LCompilerToReceiveOutput compiler(&vm(), nullptr, [&](const LString &line) { lines.push_back(line); });
  auto context = compiler.CreateFunctionContext(Prototype(kVoid, {}), m_code, nullptr, LCompiler::nestFunction);
  // Moves the source position between the two jumps, so they count as separate statements that
  // name the same label.
  compiler.m_iStatementSource = 10;
  context->m_vecForwardJumps.emplace_back(compiler.AddJump(), U"gone");
  compiler.m_iStatementSource = 20;
  context->m_vecForwardJumps.emplace_back(compiler.AddJump(), U"gone");
  compiler.FinishFunctionContext(context);
  // Both jumps wait for "gone", yet the label is reported a single time.
  EXPECT_EQ(compiler.m_nErrorCount, 1u);
  ASSERT_EQ(lines.size(), 1u);
  // Looks only for the quoted label, so the rest of the message may change.
  EXPECT_NE(lines[0].Text().find(U"'gone'"), std::u32string::npos);
}

TEST_F(SorvathFunctionContext, ContextsStackAndReturnCarriesTheCaptureCount) {
  auto outer = m_compiler.CreateFunctionContext(Prototype(kVoid, {}), m_code, nullptr, LCompiler::nestFunction);
  auto closure = Prototype(kVoid, {});
  closure->m_captureList.SetArgTypeAt(0, LType(LType::typeInt32));
  // The closure writes into a buffer of its own, which keeps its words out of the outer function's
  // code.
  auto innerCode = std::make_shared<LCodeBuffer>();
  auto inner = m_compiler.CreateFunctionContext(closure, innerCode, nullptr, LCompiler::nestFunction);
  EXPECT_EQ(inner->m_spEnclosing, outer);
  m_compiler.FinishFunctionContext(inner);
  EXPECT_EQ(m_compiler.m_spContext, outer);
  // The closure has one capture and no arguments, so the 1 in opReturn can only be the capture
  // count.
  EXPECT_EQ(sorvath_test::Listing(*innerCode).back(), (Line{opReturn, 0, 0, 0, 1}));
  m_compiler.FinishFunctionContext(outer);
  EXPECT_EQ(m_compiler.m_spContext, nullptr);
}

TEST_F(SorvathFunctionContext, ClosingANestFreesItsLocalsAndLinksItsJumps) {
  auto context = m_compiler.CreateFunctionContext(Prototype(kVoid, {}), m_code, nullptr, LCompiler::nestFunction);
  const size_t prologue = m_code->m_code.size();
  auto loop = m_compiler.OpenNest(LCompiler::nestWhile);
  loop->GetLocalVarArray()->AllocVar(LType(LType::typeInt32));
  // The int takes one slot and the String two, which gives the 3 that is freed below.
  loop->GetLocalVarArray()->AllocVar(LType(LType::typeString));
  loop->m_vecBreakJumps.push_back(m_compiler.AddJump());
  loop->m_vecBreakJumps.push_back(m_compiler.AddJump());
  loop->m_vecContinueJumps.push_back(m_compiler.AddJump());
  // Set on the loop and expected on the parent after closing, so the enclosing nest learns that
  // its end is not reached.
  loop->m_bFlowEnded = true;
  EXPECT_EQ(m_compiler.CloseNest(loop), context->m_spNest);
  EXPECT_EQ(context->m_spNest, m_compiler.m_spContext->m_spNest);
  EXPECT_TRUE(context->m_spNest->m_bFlowEnded);
  // A continue without a target is the compiler's own fault; the statement stops linking.
  EXPECT_EQ(Diagnostics(), (std::vector<Diagnostic>{{155, 0}}));
  const auto words = Listing();
  // Three jumps and one opFreeStack follow the prologue, so the first word after the loop is at
  // prologue + 4.
  const int64_t end = static_cast<int64_t>(prologue + 4);
  // A break carries the count 3 and frees the locals itself, then lands behind the opFreeStack.
  // Landing on that word instead would free the same three slots twice.
  EXPECT_EQ(words[prologue], (Line{opJump, 0, 0, 0, 3, end}));
  EXPECT_EQ(words[prologue + 1], (Line{opJump, 0, 0, 0, 3, end}));
  // The continue jump stays without a target, since nothing in this loop set one.
  EXPECT_EQ(words[prologue + 2], (Line{opJump}));
  EXPECT_EQ(words[prologue + 3], (Line{opFreeStack, 0, 0, 0, 3}));
  // Clears the error that CloseNest left, so that the steps after it start without a pending one.
  m_compiler.m_nPendingError = 0;
  m_compiler.FinishFunctionContext(context);
  ASSERT_EQ(m_code->m_localScopes.size(), 1u);
  // The locals of the loop are recorded as living from its first word up to, but not including,
  // the word at `end`.
  EXPECT_EQ(m_code->m_localScopes[0].first, prologue);
  EXPECT_EQ(m_code->m_localScopes[0].end, static_cast<uint64_t>(end));

  m_compiler.m_nPendingError = 0;
  Diagnostics().clear();
  // The context is finished by now, so there is no nest to return to: the result is null and the
  // error is 158.
  EXPECT_EQ(m_compiler.CloseNest(loop), nullptr);
  EXPECT_EQ(Diagnostics(), (std::vector<Diagnostic>{{158, 0}}));

  // Opened without a context: the same error, and a nest of its kind linked to nothing.
  m_compiler.m_nPendingError = 0;
  Diagnostics().clear();
  const auto orphan = m_compiler.OpenNest(LCompiler::nestBlock);
  ASSERT_NE(orphan, nullptr);
  EXPECT_EQ(orphan->m_nestType, LCompiler::nestBlock);
  EXPECT_EQ(orphan->m_spParent, nullptr);
  EXPECT_EQ(orphan->m_spStartPoint, nullptr);
  EXPECT_EQ(Diagnostics(), (std::vector<Diagnostic>{{158, 0}}));
}

TEST_F(SorvathFunctionContext, ClosingANestLeavesTheEntriesOfTheStatementAroundIt) {
  auto context = m_compiler.CreateFunctionContext(Prototype(kVoid, {}), m_code, nullptr, LCompiler::nestFunction);
  // An entry that belongs to a statement still in progress around the block, as a selector would.
  auto selector = Push();
  auto block = m_compiler.OpenNest(LCompiler::nestBlock);
  block->GetLocalVarArray()->AllocVar(LType(LType::typeInt32));
  m_compiler.CloseNest(block);
  EXPECT_EQ(Ctx().m_vecStack.size(), 1u);
  // Only the block's one int is freed. Counting the selector as well would give 2 and take away a
  // value that the outer statement still needs.
  EXPECT_EQ(Listing().back(), (Line{opFreeStack, 0, 0, 0, 1}));
  // Lets go of the entry while its context still exists.
  selector.reset();
  m_compiler.FinishFunctionContext(context);
}

}  // namespace
