#include <gtest/gtest.h>

#include "sorvath/compiler/l_compiler.h"
#include "sorvath/objects/l_generic_obj.h"
#include "sorvath/objects/l_obj_ptr.h"
#include "sorvath/types/l_expr_value.h"
#include "sorvath/types/l_local_var_array.h"
#include "sorvath/vm/l_opcode.h"

namespace {

using Sorvath::LCodeBuffer;
using Sorvath::LCompiler;
using Sorvath::LExprValue;

std::vector<std::pair<int, std::u32string>> g_errors;

// Every error, not only a statement's first.
class RecordingCompiler : public LCompiler {
 public:
  void OnError(uint32_t code, const char32_t *text0, const char32_t *) override {
    g_errors.emplace_back(static_cast<int>(code), text0 != nullptr ? text0 : U"");
  }
};

class SorvathCodePoints : public ::testing::Test {
 protected:
  void SetUp() override {
    g_errors.clear();
    m_compiler.m_spContext = std::make_shared<LCompiler::Context>();
    m_compiler.m_spContext->m_spCode = std::make_shared<LCodeBuffer>();
  }

  std::vector<LCodeBuffer::Word> &Code() { return m_compiler.m_spContext->m_spCode->m_code; }
  std::vector<uint8_t> Opcodes() {
    std::vector<uint8_t> out;
    for (const auto &w : Code()) out.push_back(w.opcode);
    return out;
  }
  // An evaluation-stack entry the caller keeps (or, with keep false, only the stack holds).
  std::shared_ptr<LExprValue> Push(bool keep) {
    auto value = std::make_shared<LExprValue>();
    m_compiler.m_spContext->m_vecStack.push_back(value);
    return keep ? value : nullptr;
  }

  RecordingCompiler m_compiler;
};

TEST_F(SorvathCodePoints, AWordIsWrittenWholeOrNotAtAll) {
  const int64_t imm = -5;
  EXPECT_TRUE(m_compiler.AddCode(Sorvath::opLoadLocal, 1, 2, 5, 7, &imm));
  ASSERT_EQ(Code().size(), 1u);
  EXPECT_EQ(Code()[0].op3, 5);
  EXPECT_EQ(Code()[0].imm32, 7);
  EXPECT_EQ(Code()[0].imm64, -5);
  Code()[0].SetExtra(0x1234);
  EXPECT_EQ(Code()[0].op2, 0x34);
  EXPECT_EQ(Code()[0].GetExtra(), 0x1234);

  EXPECT_FALSE(m_compiler.AddCode(Sorvath::opMove, 256));
  EXPECT_FALSE(m_compiler.AddCode(Sorvath::opMove, 0, -1));
  EXPECT_FALSE(m_compiler.AddCode(300));
  EXPECT_EQ(Code().size(), 1u);
  m_compiler.m_spContext->m_spCode.reset();
  EXPECT_FALSE(m_compiler.AddCode(Sorvath::opMove));
  RecordingCompiler none;
  EXPECT_FALSE(none.AddCode(Sorvath::opMove));
  const std::vector<std::pair<int, std::u32string>> expected = {
      {38, U""}, {38, U""}, {38, U""}, {88, U""}, {88, U""}};
  EXPECT_EQ(g_errors, expected);
}

TEST_F(SorvathCodePoints, PopsMergeIntoTheLastWordOnlyWhenNoPointStandsBetween) {
  struct Row {
    const char *name;
    int last;  // -1: no word before
    bool point;
    uint64_t n;
    std::vector<uint8_t> opcodes;
    int32_t lastImm;
  };
  const Row rows[] = {
      {"a pushing word is dropped", Sorvath::opPushImmediate, false, 1, {}, 0},
      {"a load is dropped", Sorvath::opLoadAddress, false, 1, {}, 0},
      {"a check is kept", Sorvath::opCheckPointer, false, 1, {Sorvath::opCheckPointer, Sorvath::opFreeStack}, 1},
      {"two pops are not a dropped push", Sorvath::opPushImmediate, false, 2, {Sorvath::opPushImmediate, Sorvath::opFreeStack}, 2},
      {"a pop grows", Sorvath::opFreeStack, false, 3, {Sorvath::opFreeStack}, 4},
      {"a point keeps the push", Sorvath::opPushImmediate, true, 1, {Sorvath::opPushImmediate, Sorvath::opFreeStack}, 1},
      {"a point keeps the pop apart", Sorvath::opFreeStack, true, 2, {Sorvath::opFreeStack, Sorvath::opFreeStack}, 2},
      {"nothing for zero", Sorvath::opCall, false, 0, {Sorvath::opCall}, 1},
  };
  for (const Row &row : rows) {
    SetUp();
    if (row.last >= 0) m_compiler.AddCode(row.last, 0, 0, 0, 1);
    auto kept = Push(true);
    if (row.point) m_compiler.CreateCodePoint();
    for (uint64_t i = 0; i < row.n; ++i) Push(true);
    const size_t depth = m_compiler.m_spContext->m_vecStack.size();
    m_compiler.EmitPop(row.n);
    EXPECT_EQ(Opcodes(), row.opcodes) << row.name;
    if (!Code().empty()) EXPECT_EQ(Code().back().imm32, row.lastImm) << row.name;
    EXPECT_EQ(m_compiler.m_spContext->m_vecStack.size(), depth - row.n) << row.name;
  }
  EXPECT_TRUE(g_errors.empty());
}

TEST_F(SorvathCodePoints, ACodePointPopsWhatNothingHoldsAndSnapshotsTheNestsOutermostFirst) {
  auto outer = std::make_shared<LCompiler::CodeNest>();
  outer->GetLocalVarArray()->m_nSlots = 1;
  auto middle = std::make_shared<LCompiler::CodeNest>(outer);
  auto inner = std::make_shared<LCompiler::CodeNest>(middle);
  auto locals = inner->GetLocalVarArray();
  EXPECT_EQ(locals->m_pParent, outer->m_spLocals);
  locals->m_nSlots = 2;
  m_compiler.m_spContext->m_spNest = inner;

  m_compiler.AddCode(Sorvath::opCall);
  auto held = Push(true);
  Push(false);
  Push(false);
  auto point = m_compiler.CreateCodePoint();
  EXPECT_EQ(Opcodes(), (std::vector<uint8_t>{Sorvath::opCall, Sorvath::opFreeStack}));
  EXPECT_EQ(Code().back().imm32, 2);
  EXPECT_EQ(point->m_iCode, 2);
  EXPECT_EQ(point->m_nStackDepth, 1u);
  EXPECT_TRUE(m_compiler.m_spContext->m_bAtCodePoint);
  ASSERT_EQ(point->m_vecSnapshot.size(), 2u);
  EXPECT_EQ(point->m_vecSnapshot[0]->m_nSlots, 1u);
  EXPECT_EQ(point->m_vecSnapshot[1]->m_nSlots, 2u);
  // A snapshot is a copy: later declarations do not change it.
  locals->m_nSlots = 9;
  EXPECT_EQ(point->m_vecSnapshot[1]->m_nSlots, 2u);
  EXPECT_EQ(m_compiler.GetStackOffset(held.get()), 0);

  m_compiler.m_spContext->m_spCode.reset();
  EXPECT_EQ(m_compiler.CreateCodePoint()->m_iCode, -1);
  EXPECT_EQ(g_errors.back().first, 88);
}

TEST_F(SorvathCodePoints, JumpsCarryWordIndexesThatFollowInsertedWords) {
  auto top = m_compiler.CreateCodePoint();
  m_compiler.AddCode(Sorvath::opCall);
  auto pinned = m_compiler.CreateCodePoint(true);
  m_compiler.AddCode(Sorvath::opCall);
  auto back = m_compiler.EmitJump(top);
  auto forward = m_compiler.EmitJump(nullptr);
  m_compiler.AddCode(Sorvath::opCall);
  auto target = m_compiler.CreateCodePoint();
  m_compiler.ResolveJump(forward, target);
  m_compiler.m_spContext->m_spCode->m_debugRanges.push_back({1, 3, 10, 20});
  ASSERT_EQ(Code()[2].opcode, Sorvath::opJump);
  EXPECT_EQ(Code()[2].imm64, 0);
  EXPECT_EQ(Code()[3].imm64, 5);

  LCodeBuffer::Word word;
  word.opcode = Sorvath::opNoOperation;
  m_compiler.InsertCode(1, word);
  EXPECT_EQ(top->m_iCode, 0);
  EXPECT_EQ(pinned->m_iCode, 1);  // fixed at the insertion index
  EXPECT_EQ(back->m_iCode, 3);
  EXPECT_EQ(target->m_iCode, 6);
  EXPECT_EQ(Code()[3].imm64, 0);
  EXPECT_EQ(Code()[4].imm64, 6);
  const auto &range = m_compiler.m_spContext->m_spCode->m_debugRanges[0];
  EXPECT_EQ(range.first, 1u);
  EXPECT_EQ(range.end, 4u);

  m_compiler.InsertCode(0, word);
  EXPECT_EQ(top->m_iCode, 1);
  EXPECT_EQ(Code()[4].imm64, 1);
  EXPECT_EQ(Code()[5].imm64, 7);
}

TEST_F(SorvathCodePoints, GotosMeetTheirLabelsWhenTheBodyCloses) {
  auto &context = *m_compiler.m_spContext;
  m_compiler.m_iStatementSource = 40;
  context.m_vecForwardJumps.emplace_back(m_compiler.EmitJump(nullptr), U"later");
  m_compiler.m_iStatementSource = 50;
  context.m_vecForwardJumps.emplace_back(m_compiler.EmitJump(nullptr), U"nowhere");
  m_compiler.AddCode(Sorvath::opCall);
  m_compiler.m_iStatementSource = 60;
  context.m_mapLabels[U"later"].m_spPoint = m_compiler.CreateCodePoint();
  m_compiler.ResolveForwardJumps();
  EXPECT_EQ(Code()[0].imm64, 3);
  EXPECT_EQ(Code()[1].imm64, 0);
  const std::vector<std::pair<int, std::u32string>> expected = {{126, U"nowhere"}};
  EXPECT_EQ(g_errors, expected);
  EXPECT_EQ(m_compiler.m_iStatementSource, 50u);
  EXPECT_TRUE(context.m_vecForwardJumps.empty());
}

TEST_F(SorvathCodePoints, ConditionalJumpsFoldConstantsAndTestTheConditionsSlot) {
  struct Row {
    const char *name;
    std::shared_ptr<LExprValue> condition;
    bool whenTrue;
    bool jumps;
  };
  auto constant = [](std::shared_ptr<LExprValue> v) {
    v->m_bConstExpr = true;
    return v;
  };
  const Row rows[] = {
      {"1 if true", constant(LExprValue::MakeInteger(1)), true, true},
      {"1 if false", constant(LExprValue::MakeInteger(1)), false, false},
      {"0 if false", constant(LExprValue::MakeInteger(0)), false, true},
      {"-0.0 if true", constant(LExprValue::MakeDouble(-0.0)), true, false},
      {"0.5 if true", constant(LExprValue::MakeDouble(0.5)), true, true},
      {"null if false", constant(LExprValue::MakeObject(nullptr)), false, true},
  };
  for (const Row &row : rows) {
    SetUp();
    auto jump = row.whenTrue ? m_compiler.EmitJumpIfTrue(row.condition)
                             : m_compiler.EmitJumpIfFalse(row.condition);
    EXPECT_EQ(jump != nullptr, row.jumps) << row.name;
    EXPECT_EQ(Opcodes(), row.jumps ? std::vector<uint8_t>{Sorvath::opJump} : std::vector<uint8_t>{})
        << row.name;
  }
  EXPECT_TRUE(g_errors.empty());

  SetUp();
  auto condition = Push(true);
  auto above = Push(true);
  auto jump = m_compiler.EmitJumpIfFalse(condition);
  ASSERT_NE(jump, nullptr);
  ASSERT_EQ(Code().size(), 1u);
  EXPECT_EQ(Code()[0].opcode, Sorvath::opJumpIfZero);
  EXPECT_EQ(Code()[0].op1, 1);
  auto target = m_compiler.CreateCodePoint();
  m_compiler.ResolveJump(jump, target);
  EXPECT_EQ(Code()[0].imm64, 1);

  EXPECT_EQ(m_compiler.EmitJumpIfTrue(std::make_shared<LExprValue>()), nullptr);
  EXPECT_EQ(g_errors, (std::vector<std::pair<int, std::u32string>>{{152, U""}}));
}

TEST(SorvathCodeBuffer, ObjectsTheWordsCarryLiveAsLongAsTheCode) {
  Sorvath::LObjPtr object = Sorvath::LObjPtr::Adopt(new Sorvath::LGenericObj(nullptr));
  {
    LCodeBuffer code;
    code.HoldObject(object.Get());
    code.HoldObject(nullptr);
    EXPECT_EQ(code.m_held.size(), 1u);
    EXPECT_EQ(object->GetRefCount(), 2);
  }
  EXPECT_EQ(object->GetRefCount(), 1);
}

}  // namespace
