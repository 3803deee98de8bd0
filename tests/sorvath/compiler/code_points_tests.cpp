/*
 * Checks how the compiler appends, merges, inserts and cuts code words, and how the points that
 * mark positions among them stay right. The fixture supplies a new function context and code
 * buffer; the tests drive the compiler directly, then compare words, points, the modelled stack
 * and the recorded diagnostics. A point ties a word index to a stack depth, a source position and
 * snapshots of the locals, and a jump is a point paired with its destination, so moving code means
 * updating both. Shared pointers decide which stack entries may be popped, which is why some are
 * kept in variables that are not read again.
 */
#include <gtest/gtest.h>

#include "code_listing.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/objects/l_generic_obj.h"
#include "sorvath/objects/l_obj_ptr.h"
#include "sorvath/types/l_expr_value.h"
#include "sorvath/types/l_local_var_array.h"
#include "sorvath/vm/l_opcode.h"

namespace {

using namespace Sorvath;
using sorvath_test::Diagnostic;
using sorvath_test::Line;

using SorvathCodePoints = sorvath_test::CodegenTest;

TEST_F(SorvathCodePoints, AWordIsWrittenWholeOrNotAtAll) {
  const int64_t imm = -5;
  EXPECT_TRUE(m_compiler.AddCode(opLoadLocal, 1, 2, 5, 7, &imm));
  EXPECT_EQ(Words(), (std::vector<Line>{{opLoadLocal, 1, 2, 5, 7, -5}}));
  // The extra value overlays the small operands: op2 holds its low byte, 0x34, so setting one
  // overwrites the other.
  Code()[0].SetExtra(0x1234);
  EXPECT_EQ(Code()[0].op2, 0x34);
  EXPECT_EQ(Code()[0].GetExtra(), 0x1234);

  // Three ways to miss the range of a field: an operand above 255, a negative one, and an opcode
  // above 255. Each is refused with error 38 and leaves the buffer at its single word.
  EXPECT_FALSE(m_compiler.AddCode(opMove, 256));
  EXPECT_FALSE(m_compiler.AddCode(opMove, 0, -1));
  EXPECT_FALSE(m_compiler.AddCode(300));
  EXPECT_EQ(Code().size(), 1u);
  // With no buffer, or no function context as in the second compiler, the refusal is error 88
  // instead, reported to the compiler that was asked.
  Ctx().m_spCode.reset();
  EXPECT_FALSE(m_compiler.AddCode(opMove));
  sorvath_test::RecordingCompiler none;
  EXPECT_FALSE(none.AddCode(opMove));
  EXPECT_EQ(Diagnostics(), (std::vector<Diagnostic>{{38, 0, U""}, {38, 0, U""}, {38, 0, U""}, {88, 0, U""}}));
  EXPECT_EQ(none.m_diagnostics, (std::vector<Diagnostic>{{88, 0, U""}}));
}

TEST_F(SorvathCodePoints, PopsMergeIntoTheLastWordOnlyWhenNoPointStandsBetween) {
  struct Row {
    const char *name;
    int last;  // -1: no word before
    bool point;
    uint64_t n;
    std::vector<uint8_t> opcodes;
    // The imm32 expected in the last word. The word before the pop is written with imm32 1, so a
    // pop of 3 that merges into a pop gives 4, and an untouched opCall still shows 1.
    int32_t lastImm;
  };
  const Row rows[] = {
      {"a pushing word is dropped", opPushImmediate, false, 1, {}, 0},
      {"a copy is dropped", opDuplicate, false, 1, {}, 0},
      {"a load is dropped", opLoadAddress, false, 1, {}, 0},
      {"a check is kept", opCheckPointer, false, 1, {opCheckPointer, opFreeStack}, 1},
      {"two pops are not a dropped push", opPushImmediate, false, 2, {opPushImmediate, opFreeStack}, 2},
      {"a pop grows", opFreeStack, false, 3, {opFreeStack}, 4},
      {"a point keeps the push", opPushImmediate, true, 1, {opPushImmediate, opFreeStack}, 1},
      {"a point keeps the pop apart", opFreeStack, true, 2, {opFreeStack, opFreeStack}, 2},
      {"nothing for zero", opCall, false, 0, {opCall}, 1},
  };
  for (const Row &row : rows) {
    Reset();
    if (row.last >= 0) m_compiler.AddCode(row.last, 0, 0, 0, 1);
    // Held so that the code point below leaves it on the stack. An entry nobody holds would be
    // popped there, and the extra opFreeStack would spoil the expected opcodes.
    auto kept = Push();
    if (row.point) m_compiler.MakeCodePoint();
    std::vector<std::shared_ptr<LExprValue>> above;
    // These go on after the point, so the point neither counts nor pops them. AddFreeStack takes
    // them off the model although they are still held.
    for (uint64_t i = 0; i < row.n; ++i) above.push_back(Push());
    const size_t depth = Ctx().m_vecStack.size();
    m_compiler.AddFreeStack(row.n);
    std::vector<uint8_t> opcodes;
    for (const auto &w : Code()) opcodes.push_back(w.opcode);
    EXPECT_EQ(opcodes, row.opcodes) << row.name;
    // A dropped push leaves no word at all, and back() on an empty vector is undefined.
    if (!Code().empty()) {
      EXPECT_EQ(Code().back().imm32, row.lastImm) << row.name;
    }
    EXPECT_EQ(Ctx().m_vecStack.size(), depth - row.n) << row.name;
  }
  EXPECT_TRUE(Diagnostics().empty());

  // More than the model holds empties it.
  Reset();
  Push();
  // One entry is modelled but five are popped: the model stops at empty instead of underflowing,
  // while the word keeps the full count of 5.
  m_compiler.AddFreeStack(5);
  EXPECT_TRUE(Ctx().m_vecStack.empty());
  EXPECT_EQ(Words(), (std::vector<Line>{{opFreeStack, 0, 0, 0, 5}}));
}

TEST_F(SorvathCodePoints, ACodePointPopsWhatNothingHoldsAndSnapshotsEveryNestOutermostFirst) {
  auto outer = std::make_shared<LCompiler::CodeNest>();
  outer->GetLocalVarArray()->m_nSlots = 1;
  auto middle = std::make_shared<LCompiler::CodeNest>(outer);
  auto inner = std::make_shared<LCompiler::CodeNest>(middle);
  auto locals = inner->GetLocalVarArray();
  // The middle nest was never asked for its locals, so the inner array's parent is the outer one,
  // skipping a level. The snapshots below still count three.
  EXPECT_EQ(locals->m_pParent, outer->m_spLocals);
  locals->m_nSlots = 2;
  Ctx().m_spNest = inner;

  m_compiler.AddCode(opCall);
  // The returned pointer is what keeps this entry alive at the point. The two pushed after it are
  // referenced by the stack alone, so one opFreeStack of 2 removes them and the depth becomes 1.
  auto held = Push(true);
  Push(false);
  Push(false);
  m_compiler.m_iStatementSource = 12;
  auto point = m_compiler.MakeCodePoint();
  EXPECT_EQ(Words(), (std::vector<Line>{{opCall}, {opFreeStack, 0, 0, 0, 2}}));
  // The index is taken after the pop is written: opCall is word 0, opFreeStack word 1, so the
  // point stands at 2.
  EXPECT_EQ(point->m_iCode, 2);
  EXPECT_EQ(point->m_iSource, 12u);
  EXPECT_EQ(point->m_nStackDepth, 1u);
  EXPECT_EQ(point->m_spNest, inner);
  EXPECT_TRUE(Ctx().m_bAtCodePoint);
  // A nest that declared nothing still has its level.
  ASSERT_EQ(point->m_vecSnapshot.size(), 3u);
  EXPECT_EQ(point->m_vecSnapshot[0]->m_nSlots, 1u);
  EXPECT_EQ(point->m_vecSnapshot[1]->m_nSlots, 0u);
  EXPECT_EQ(point->m_vecSnapshot[2]->m_nSlots, 2u);
  // A snapshot is a copy: later declarations do not change it.
  locals->m_nSlots = 9;
  EXPECT_EQ(point->m_vecSnapshot[2]->m_nSlots, 2u);
  EXPECT_EQ(m_compiler.GetStackOffset(held.get()), 0);

  // A point is returned even without a buffer, so callers need no null test; its index of -1 marks
  // it as standing nowhere.
  Ctx().m_spCode.reset();
  EXPECT_EQ(m_compiler.MakeCodePoint()->m_iCode, -1);
  EXPECT_EQ(Diagnostics().back().code, 88);
}

// Points share a nest's snapshot while its locals stand still; a name or a variable added
// without a new slot is a change all the same.
TEST_F(SorvathCodePoints, ASnapshotIsSharedUntilTheLocalsChange) {
  auto nest = std::make_shared<LCompiler::CodeNest>();
  auto locals = nest->GetLocalVarArray();
  auto var = locals->AllocVar(LType(LType::typeInt64));
  Ctx().m_spNest = nest;
  auto first = m_compiler.MakeCodePoint();
  auto second = m_compiler.MakeCodePoint();
  // Compares the pointers, so the two points must share one snapshot object, not merely equal
  // contents.
  EXPECT_EQ(first->m_vecSnapshot[0], second->m_vecSnapshot[0]);
  locals->AddVarName(U"x", *var);
  auto named = m_compiler.MakeCodePoint();
  EXPECT_EQ(first->m_vecSnapshot[0]->FindVar(U"x"), nullptr);
  // The snapshot copies the table of names but refers to the same variable object, hence the
  // comparison with var itself.
  EXPECT_EQ(named->m_vecSnapshot[0]->FindVar(U"x"), var);
  LExprValue value;
  value.m_type = LType(LType::typeInt64);
  locals->DeclareVarAt(1, value);
  auto declared = m_compiler.MakeCodePoint();
  EXPECT_EQ(declared->m_vecSnapshot[0]->m_mapVars.count(1), 1u);
  EXPECT_EQ(named->m_vecSnapshot[0]->m_mapVars.count(1), 0u);
}

TEST_F(SorvathCodePoints, TruncationInvalidatesThePointsPastTheCut) {
  m_compiler.AddCode(opCall);
  // The flag separates two meanings of one index. With true the point is a place between words,
  // and place 1 still exists as the end of a one-word buffer. With false it names the word written
  // there, which the cut removes, so it becomes -1.
  auto label = m_compiler.MakeCodePoint(true);
  auto jumpWord = m_compiler.MakeCodePoint(false);
  m_compiler.AddCode(opCall);
  auto later = m_compiler.MakeCodePoint(true);
  m_compiler.TruncateCode(1);
  EXPECT_EQ(label->m_iCode, 1);
  EXPECT_EQ(jumpWord->m_iCode, -1);
  EXPECT_EQ(later->m_iCode, -1);
  EXPECT_EQ(Code().size(), 1u);
}

TEST_F(SorvathCodePoints, InsertionMovesPointsRangesAndTargetsBehindTheNewWord) {
  auto top = m_compiler.MakeCodePoint(true);
  m_compiler.AddCode(opCall);
  auto pinned = m_compiler.MakeCodePoint(true);
  m_compiler.AddCode(opCall);
  auto back = m_compiler.AddJump(top);
  auto forward = m_compiler.AddJump(nullptr);
  m_compiler.AddCode(opCall);
  auto target = m_compiler.MakeCodePoint(true);
  m_compiler.LinkJump(forward, target);
  // A pushed code position follows its destination as a jump does.
  auto pushAt = m_compiler.MakeCodePoint(false);
  // The immediate equals the target's index at this moment. Pairing the two points in
  // m_vecJumpPoints is what makes a later insertion rewrite it, from 5 to 6 and then 7.
  const int64_t five = 5;
  m_compiler.AddCode(opPushImmediate, 0, 0, LType::typeInt64, 0, &five);
  Ctx().m_vecJumpPoints.emplace_back(pushAt, target);
  Ctx().m_spCode->m_debugRanges.push_back({1, 3, 10, 20});
  Ctx().m_spCode->m_debugRanges.push_back({3, 5, 10, 20});
  ASSERT_EQ(Code()[2].opcode, opJump);
  EXPECT_EQ(Code()[2].imm64, 0);
  EXPECT_EQ(Code()[3].imm64, 5);

  m_compiler.InsertCode(1, opNoOperation);
  EXPECT_EQ(top->m_iCode, 0);
  EXPECT_EQ(pinned->m_iCode, 1);  // the inserted word is now the word at the label
  EXPECT_EQ(back->m_iCode, 3);
  EXPECT_EQ(target->m_iCode, 6);
  EXPECT_EQ(Code()[3].imm64, 0);
  EXPECT_EQ(Code()[4].imm64, 6);
  EXPECT_EQ(Code()[6].imm64, 6);
  // A range ending at the position takes the new word in; one starting there does not move.
  EXPECT_EQ(Ctx().m_spCode->m_debugRanges[0].first, 1u);
  EXPECT_EQ(Ctx().m_spCode->m_debugRanges[0].end, 4u);
  EXPECT_EQ(Ctx().m_spCode->m_debugRanges[1].first, 4u);

  // Inserting at the very start leaves top at 0, so the backward jump now runs through the new
  // word, while the forward target goes from 6 to 7.
  m_compiler.InsertCode(0, opNoOperation);
  EXPECT_EQ(top->m_iCode, 0);
  EXPECT_EQ(Code()[4].imm64, 0);
  EXPECT_EQ(Code()[5].imm64, 7);

  // At the end it appends; past the end it does nothing.
  const size_t size = Code().size();
  m_compiler.InsertCode(size + 1, opCall);
  EXPECT_EQ(Code().size(), size);
  m_compiler.InsertCode(size, opCall);
  EXPECT_EQ(Code().back().opcode, opCall);
  EXPECT_TRUE(Diagnostics().empty());
}

// A jump's point taken before a label's on the same word: an insertion there moves the jump
// behind the new word and leaves the label on it, however many such insertions follow.
TEST_F(SorvathCodePoints, APointThatMovesMovesEvenWhenOneThatStaysFollowsIt) {
  m_compiler.AddCode(opCall);
  auto jumpWord = m_compiler.MakeCodePoint(false);
  auto label = m_compiler.MakeCodePoint(true);
  m_compiler.AddCode(opJump);
  auto after = m_compiler.MakeCodePoint(true);
  m_compiler.LinkJump(jumpWord, after);
  m_compiler.InsertCode(1, opNoOperation);
  // After the first insertion the jump stands at 2 and the label at 1, although the jump's point
  // was made first. The points are thus no longer in order of index, and the second insertion must
  // still reach the jump.
  m_compiler.InsertCode(1, opNoOperation);
  EXPECT_EQ(label->m_iCode, 1);
  EXPECT_EQ(jumpWord->m_iCode, 3);
  EXPECT_EQ(after->m_iCode, 4);
  EXPECT_EQ(Code()[3].imm64, 4);
  m_compiler.TruncateCode(2);
  EXPECT_EQ(label->m_iCode, 1);
  EXPECT_EQ(jumpWord->m_iCode, -1);
  EXPECT_EQ(after->m_iCode, -1);
  EXPECT_TRUE(Diagnostics().empty());
}

// Statement ranges come in order of their end, an outer statement's after its inner ones; a
// table out of that order shifts by the same rule.
TEST_F(SorvathCodePoints, InsertionShiftsEveryDebugRangeItReaches) {
  using Range = Sorvath::LCodeBuffer::DebugRange;
  // The rule the rows show for an insertion at 4: a start moves only when it is above 4, an end
  // when it is 4 or more. So {2, 4} becomes {2, 5}, {4, 6} becomes {4, 7}, {5, 8} becomes {6, 9},
  // and {0, 3} stays even when it comes last.
  struct Row {
    const char *name;
    std::vector<Range> before;
    std::vector<Range> after;  // inserting at word 4
  };
  const std::vector<Row> rows = {
      {"in order",
       {{0, 2, 0, 1}, {2, 4, 1, 2}, {4, 6, 2, 3}, {1, 7, 0, 3}, {5, 8, 3, 4}},
       {{0, 2, 0, 1}, {2, 5, 1, 2}, {4, 7, 2, 3}, {1, 8, 0, 3}, {6, 9, 3, 4}}},
      {"out of order",
       {{0, 2, 0, 1}, {2, 4, 1, 2}, {4, 6, 2, 3}, {5, 8, 3, 4}, {0, 3, 0, 1}},
       {{0, 2, 0, 1}, {2, 5, 1, 2}, {4, 7, 2, 3}, {6, 9, 3, 4}, {0, 3, 0, 1}}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Reset();
    for (int i = 0; i < 8; ++i) m_compiler.AddCode(opCall);
    // Taken after Reset, which replaces the buffer; a reference from the previous row would
    // dangle.
    auto &ranges = Ctx().m_spCode->m_debugRanges;
    // Some ranges are known before an insertion, the rest come after it.
    ranges.assign(row.before.begin(), row.before.begin() + 2);
    // Appends behind the eight words. The two ranges present end at 2 and 4, so they must come
    // through unchanged.
    m_compiler.InsertCode(8, opNoOperation);
    ranges.insert(ranges.end(), row.before.begin() + 2, row.before.end());
    m_compiler.InsertCode(4, opNoOperation);
    ASSERT_EQ(ranges.size(), row.after.size());
    for (size_t i = 0; i < ranges.size(); ++i) {
      EXPECT_EQ(ranges[i].first, row.after[i].first) << i;
      EXPECT_EQ(ranges[i].end, row.after[i].end) << i;
    }
  }
}

TEST_F(SorvathCodePoints, GotosMeetTheirLabelsWhenTheBodyCloses) {
  m_compiler.m_iStatementSource = 40;
  Ctx().m_vecForwardJumps.emplace_back(m_compiler.AddJump(nullptr), U"later");
  m_compiler.m_iStatementSource = 50;
  Ctx().m_vecForwardJumps.emplace_back(m_compiler.AddJump(nullptr), U"nowhere");
  m_compiler.AddCode(opCall);
  m_compiler.m_iStatementSource = 60;
  Ctx().m_mapLabels[U"later"].m_spPoint = m_compiler.MakeCodePoint(true);
  // Word 0 receives the label's index, 3. The goto without a label keeps 0 and is reported under
  // its name, with the statement source set back to 50, where that goto was written.
  m_compiler.ResolveForwardJumps();
  EXPECT_EQ(Code()[0].imm64, 3);
  EXPECT_EQ(Code()[1].imm64, 0);
  EXPECT_EQ(Diagnostics(), (std::vector<Diagnostic>{{126, 0, U"nowhere"}}));
  EXPECT_EQ(m_compiler.m_iStatementSource, 50u);
  EXPECT_TRUE(Ctx().m_vecForwardJumps.empty());
}

TEST_F(SorvathCodePoints, OnlyBooleanConstantsDecideAConditionalJumpAtCompileTime) {
  struct Row {
    const char *name;
    std::shared_ptr<LExprValue> condition;
    bool whenTrue;
    std::vector<Line> words;
    bool jumps;
  };
  auto boolean = [](bool b) { return LExprValue::MakePrimitive(LType::typeBoolean, b, true); };
  const Row rows[] = {
      {"true if true", boolean(true), true, {{opJump}}, true},
      {"true if false", boolean(true), false, {}, false},
      {"false if false", boolean(false), false, {{opJump}}, true},
      {"false if true", boolean(false), true, {}, false},
      {"the integer 1 is pushed and tested", LExprValue::MakePrimitive(LType::typeInt32, 1, true), true,
       {{opPushImmediate, 0, 0, LType::typeInt32, 0, 1}, {opJumpIfNonZero, 0, 0, 0, 1}}, true},
  };
  for (const Row &row : rows) {
    Reset();
    // A null result means the jump can never be taken, so there is nothing to link. A decided jump
    // that is taken becomes a plain opJump with no test.
    auto jump = row.whenTrue ? m_compiler.AddJumpIfTrue(row.condition)
                             : m_compiler.AddJumpIfFalse(row.condition);
    EXPECT_EQ(jump != nullptr, row.jumps) << row.name;
    EXPECT_EQ(Words(), row.words) << row.name;
    EXPECT_TRUE(Ctx().m_vecStack.empty()) << row.name;
  }
  EXPECT_TRUE(Diagnostics().empty());
}

TEST_F(SorvathCodePoints, AConditionalJumpTestsItsEntryAndReleasesWhatIsFree) {
  auto kept = Push();
  auto condition = Push();
  Push(false);
  // Moving the pointer gives up the test's hold on the condition, which lets the jump release it.
  // In the word, op1 is 1 because the condition lies one below the top, and imm32 is 2 for the
  // entries popped; the held one stays.
  auto jump = m_compiler.AddJumpIfFalse(std::move(condition));
  // The condition and the free entry above it go with the jump; the machine tests first.
  EXPECT_EQ(Words(), (std::vector<Line>{{opJumpIfZero, 1, 0, 0, 2}}));
  EXPECT_EQ(Ctx().m_vecStack.size(), 1u);
  auto target = m_compiler.MakeCodePoint(true);
  m_compiler.LinkJump(jump, target);
  EXPECT_EQ(Code()[0].imm64, 1);

  Reset();
  // This value is neither a constant nor on the stack, so there is nothing to test: error 37 and
  // no word.
  auto absent = std::make_shared<LExprValue>();
  m_compiler.AddJumpIfTrue(absent);
  EXPECT_EQ(Diagnostics().front().code, 37);
  EXPECT_TRUE(Code().empty());
}

TEST(SorvathCodeBuffer, ObjectsTheWordsCarryLiveAsLongAsTheCode) {
  LObjPtr object = LObjPtr::Adopt(new LGenericObj(nullptr));
  {
    LCodeBuffer code;
    // Adopt takes over the first reference, so the count goes from 1 to 2 here and back to 1 when
    // the buffer is destroyed. Null is ignored and takes no place in the list.
    code.HoldObject(object.Get());
    code.HoldObject(nullptr);
    EXPECT_EQ(code.m_held.size(), 1u);
    EXPECT_EQ(object->GetRefCount(), 2);
  }
  EXPECT_EQ(object->GetRefCount(), 1);
}

}  // namespace
