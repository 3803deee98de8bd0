/*
 * Drives the compiler's code generator directly, without source text, to check how jumps are tied
 * to their destinations. A test opens nests, adds a jump, goes back to another nest, makes a code
 * point there and links the two. Linking may put unwinding words in front of the jump, write a
 * release count into it, or refuse with a diagnostic. The tests then compare the emitted words and
 * the diagnostics, and start afresh with Reset between cases.
 */
#include <gtest/gtest.h>

#include "code_listing.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/types/l_expr_value.h"
#include "sorvath/types/l_local_var_array.h"
#include "sorvath/vm/l_opcode.h"

namespace {

using namespace Sorvath;
using sorvath_test::Diagnostic;
using sorvath_test::Line;
using Nest = std::shared_ptr<LCompiler::CodeNest>;

// Nests are opened on the compiler's current context, so the order of the Open calls is the
// nesting.
class SorvathJumpLinking : public sorvath_test::CodegenTest {
 protected:
  // Declares locals by the stack slots they take: 1 gives an Int32, 2 gives a String. The new nest
  // stays current until Return puts another in its place.
  Nest Open(int32_t type, int slotsOfLocals = 0) {
    Nest nest = m_compiler.OpenNest(type);
    if (slotsOfLocals == 1) nest->GetLocalVarArray()->AllocVar(LType(LType::typeInt32));
    if (slotsOfLocals == 2) nest->GetLocalVarArray()->AllocVar(LType(LType::typeString));
    return nest;
  }
  // Back in an enclosing nest, as closing the inner ones leaves it.
  void Return(const Nest &nest) { Ctx().m_spNest = nest; }
};

// The jump is added as word 0 and the point stands at 1. Linking puts two words in front, so the
// jump's own record moves to 2 and the destination to 3. The stack top is set to 2 because the
// function nest holds a String in two slots.
TEST_F(SorvathJumpLinking, LeavingATryUnwindsItAndSetsTheStackTopOfTheDestination) {
  Nest function = Open(LCompiler::nestFunction, 2);
  Open(LCompiler::nestWhile);
  Open(LCompiler::nestTry, 1);
  auto jump = m_compiler.AddJump();
  Return(function);
  auto end = m_compiler.MakeCodePoint(true);
  m_compiler.LinkJump(jump, end);
  EXPECT_EQ(Words(), (std::vector<Line>{{opLeaveTry}, {opSetStackTop, 0, 0, 0, 0, 2}, {opJump, 0, 0, 0, 0, 3}}));
  EXPECT_EQ(jump->m_iCode, 2);
  EXPECT_TRUE(Diagnostics().empty());
}

// The inner nest has one local of one slot. Leaving a finally releases it with a word of its own
// ahead of opAbandonFinally, while leaving a catch needs only opLeaveTry, as setting the stack top
// drops the local too. The top is 0 here, since the function nest has no locals.
TEST_F(SorvathJumpLinking, LeavingAFinallyFreesItsLocalsAndACatchLeavesItsTryWithIt) {
  struct Row {
    const char *name;
    int32_t inner;
    std::vector<Line> words;
  };
  const Row rows[] = {
      {"finally", LCompiler::nestFinally,
       {{opFreeStack, 0, 0, 0, 1}, {opAbandonFinally}, {opSetStackTop}, {opJump, 0, 0, 0, 0, 4}}},
      {"catch", LCompiler::nestCatch, {{opLeaveTry}, {opSetStackTop}, {opJump, 0, 0, 0, 0, 3}}},
  };
  for (const Row &row : rows) {
    Reset();
    Nest function = Open(LCompiler::nestFunction);
    Open(LCompiler::nestBlock);
    Open(LCompiler::nestTry);
    Open(row.inner, 1);
    auto jump = m_compiler.AddJump();
    Return(function);
    m_compiler.LinkJump(jump, m_compiler.MakeCodePoint(true));
    EXPECT_EQ(Words(), row.words) << row.name;
    EXPECT_TRUE(Diagnostics().empty()) << row.name;
  }

  // From a catch clause to the end of its own try statement nothing is left.
  Reset();
  // The destination lies in the try nest itself, so no unwinding word is needed. The catch's
  // one-slot local is released by the jump word itself, which carries 1 in imm32 and goes to word
  // 1.
  Open(LCompiler::nestFunction);
  Nest statement = Open(LCompiler::nestTry);
  Open(LCompiler::nestCatch, 1);
  auto jump = m_compiler.AddJump();
  Return(statement);
  m_compiler.LinkJump(jump, m_compiler.MakeCodePoint(true));
  EXPECT_EQ(Words(), (std::vector<Line>{{opJump, 0, 0, 0, 1, 1}}));
}

TEST_F(SorvathJumpLinking, JumpsThatCannotLeaveTheirBlockAreRefused) {
  // A conditional jump may not unwind.
  Nest function = Open(LCompiler::nestFunction);
  Open(LCompiler::nestTry);
  Open(LCompiler::nestFinally);
  auto jump = m_compiler.AddJumpIfFalse(Push());
  Return(function);
  m_compiler.LinkJump(jump, m_compiler.MakeCodePoint(true));
  EXPECT_EQ(Diagnostics(), (std::vector<Diagnostic>{{157, 0, U""}}));

  // Into a block that does not enclose the jump.
  Reset();
  function = Open(LCompiler::nestFunction);
  Open(LCompiler::nestBlock);
  jump = m_compiler.AddJump();
  Return(function);
  Open(LCompiler::nestBlock);
  auto inside = m_compiler.MakeCodePoint(true);
  // Registers the point under a label, so that the diagnostic can name the label. The refused jump
  // keeps its target of 0.
  Ctx().m_mapLabels[U"there"].m_spPoint = inside;
  m_compiler.LinkJump(jump, inside);
  EXPECT_EQ(Diagnostics(), (std::vector<Diagnostic>{{157, 0, U"there"}}));
  EXPECT_EQ(Code()[0].imm64, 0);
}

TEST_F(SorvathJumpLinking, TheStackAndTheLocalsAtTheDestinationMustBeThoseAtTheJump) {
  struct Row {
    const char *name;
    bool destinationHasEntry;  // one kept entry below the point
    bool jumpHasTwo;           // one more kept entry at the jump
    bool localBetween;         // a local declared between point and jump
    bool forward;
    std::vector<Diagnostic> diagnostics;
    int32_t imm32;
  };
  // The stack may be deeper at the jump only when nothing is kept at the destination: 1 entry
  // against 2 is refused, 0 against 1 releases the extra one. A local may be jumped over
  // backwards, where its slot is released, but not forwards, where the destination would count on
  // a local that was never set up.
  const Row rows[] = {
      {"depth 1 against 2", true, true, false, false, {{153, 0, U""}}, 0},
      {"depth 0 takes the extra entry", false, true, false, false, {}, 1},
      {"back over a declaration releases it", false, false, true, false, {}, 1},
      {"forward over a declaration", false, false, true, true, {{156, 0, U""}}, 0},
  };
  for (const Row &row : rows) {
    Reset();
    Open(LCompiler::nestFunction);
    std::vector<std::shared_ptr<LExprValue>> kept;
    if (row.destinationHasEntry) kept.push_back(Push());
    // The order of making point and jump decides the direction; whatever is pushed or declared
    // after the first of them lies between the two.
    std::shared_ptr<LCompiler::CodePoint> point, jump;
    if (row.forward) jump = m_compiler.AddJump();
    else point = m_compiler.MakeCodePoint(true);
    if (row.jumpHasTwo) kept.push_back(Push());
    if (row.localBetween) Ctx().m_spNest->GetLocalVarArray()->AllocVar(LType(LType::typeInt32));
    if (row.forward) point = m_compiler.MakeCodePoint(true);
    else jump = m_compiler.AddJump();
    m_compiler.LinkJump(jump, point);
    EXPECT_EQ(Diagnostics(), row.diagnostics) << row.name;
    EXPECT_EQ(Code().at(static_cast<size_t>(jump->m_iCode)).imm32, row.imm32) << row.name;
  }
}

// Two entries were pushed after the point, the extra one and the condition, and the word carries
// 2. The target is 0 because the point was made before there was code.
TEST_F(SorvathJumpLinking, AConditionalJumpCarriesItsReleaseInItsUpperBytes) {
  Open(LCompiler::nestFunction);
  auto point = m_compiler.MakeCodePoint(true);
  auto extra = Push();
  auto condition = Push();
  auto jump = m_compiler.AddJumpIfTrue(condition);
  condition.reset();
  m_compiler.LinkJump(jump, point);
  EXPECT_EQ(Code()[0].opcode, opJumpIfNonZero);
  EXPECT_EQ(Code()[0].GetExtra(), 2);
  EXPECT_EQ(Code()[0].imm64, 0);
}

TEST_F(SorvathJumpLinking, OuterLevelsMustMatchAndAFailedStatementLinksNothing) {
  // A local of an enclosing nest declared between the point and the jump.
  Nest function = Open(LCompiler::nestFunction);
  Nest block = Open(LCompiler::nestBlock);
  auto point = m_compiler.MakeCodePoint(true);
  // Declares the local in the function nest although the point lies in the block below it:
  // matching the innermost level alone would miss the difference.
  function->GetLocalVarArray()->AllocVar(LType(LType::typeInt32));
  Open(LCompiler::nestBlock);
  auto jump = m_compiler.AddJump();
  m_compiler.LinkJump(jump, point);
  EXPECT_EQ(Diagnostics(), (std::vector<Diagnostic>{{156, 0, U""}}));

  // With an error pending in the statement the jump is neither patched nor recorded.
  Reset();
  Open(LCompiler::nestFunction);
  jump = m_compiler.AddJump();
  // Without the pending error the target would become 1, the word after the jump, so a target of 0
  // shows that linking stopped early.
  m_compiler.m_nPendingError = 31;
  m_compiler.LinkJump(jump, m_compiler.MakeCodePoint(true));
  EXPECT_EQ(Code().at(static_cast<size_t>(jump->m_iCode)).imm64, 0);
  EXPECT_TRUE(Ctx().m_vecJumpPoints.empty());

  // A conditional jump holds at most 0xFFFF entries to release.
  Reset();
  Open(LCompiler::nestFunction);
  point = m_compiler.MakeCodePoint(true);
  std::vector<std::shared_ptr<LExprValue>> kept;
  // 0x10000 entries are one more than the field can hold, even before the condition is pushed.
  for (int i = 0; i < 0x10000; ++i) kept.push_back(Push());
  auto condition = Push();
  jump = m_compiler.AddJumpIfTrue(condition);
  condition.reset();
  m_compiler.LinkJump(jump, point);
  EXPECT_EQ(Diagnostics(), (std::vector<Diagnostic>{{38, 0, U""}}));
}

TEST_F(SorvathJumpLinking, AJumpIsLinkedOnce) {
  auto jump = m_compiler.AddJump();
  auto first = m_compiler.MakeCodePoint(true);
  auto second = m_compiler.MakeCodePoint(true);
  // The first link has to stand through the calls that follow: word 0 still goes to 1 and a single
  // jump point is recorded.
  m_compiler.LinkJump(jump, first);
  m_compiler.LinkJump(jump, first);
  m_compiler.LinkJump(jump, second);
  m_compiler.AddCode(opCall);
  m_compiler.AddCode(opCall);
  // The point stands on the word after the call: not a jump.
  m_compiler.LinkJump(std::make_shared<LCompiler::CodePoint>(*m_compiler.MakeCodePoint(false)), first);
  auto notJump = std::make_shared<LCompiler::CodePoint>();
  notJump->m_iCode = 1;
  m_compiler.LinkJump(notJump, first);
  EXPECT_EQ(Diagnostics(), (std::vector<Diagnostic>{{155, 3, U""}, {155, 0, U""}, {155, 0, U""}}));
  EXPECT_EQ(Code()[0].imm64, 1);
  EXPECT_EQ(Ctx().m_vecJumpPoints.size(), 1u);
}

TEST_F(SorvathJumpLinking, NestsOpenInTheContextWithTheirStartPoint) {
  Nest function = m_compiler.OpenNest(LCompiler::nestFunction);
  Nest block = m_compiler.OpenNest(LCompiler::nestBlock);
  EXPECT_EQ(block->m_spParent, function);
  EXPECT_EQ(Ctx().m_spNest, block);
  ASSERT_NE(block->m_spStartPoint, nullptr);
  EXPECT_EQ(block->m_spStartPoint->m_spNest, block);
  EXPECT_FALSE(block->m_spStartPoint->m_bMovesOnInsert);

  // This compiler has no context to open a nest in. The caller still gets a usable object of the
  // asked type, with neither parent nor start point, and the diagnostic tells of the failure.
  sorvath_test::RecordingCompiler none;
  Nest loose = none.OpenNest(LCompiler::nestBlock);
  EXPECT_EQ(loose->m_nestType, LCompiler::nestBlock);
  EXPECT_EQ(loose->m_spParent, nullptr);
  EXPECT_EQ(loose->m_spStartPoint, nullptr);
  EXPECT_EQ(none.m_diagnostics, (std::vector<Diagnostic>{{158, 0, U""}}));
}

}  // namespace
