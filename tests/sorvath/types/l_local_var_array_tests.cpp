/*
 * Checks how a scope of local variables hands out stack slots, finds names, shrinks back and
 * compares itself with another scope, and then how the stack model decides which values can be
 * freed. Slot numbers in variables and in the map are absolute, counting the parent's slots first,
 * whereas a scope's own size and the arguments that restore or declare are relative to it. Freeing
 * rests on shared_ptr ownership, so the references a test keeps are part of its setup.
 */
#include "sorvath/types/l_local_var_array.h"

#include <gtest/gtest.h>

#include "sorvath/types/stack_model.h"

namespace {

using Sorvath::LExprValue;
using Sorvath::LLocalVar;
using Sorvath::LLocalVarArray;
using Sorvath::LType;

// A scope with base 5 and 2 slots of its own.
std::shared_ptr<LLocalVarArray> ScopeAtFiveWithTwo() {
  auto parent = std::make_shared<LLocalVarArray>();
  parent->m_nSlots = 5;
  auto scope = std::make_shared<LLocalVarArray>(parent);
  scope->m_nSlots = 2;
  return scope;
}

TEST(SorvathLocals, StorageAndSlotsByType) {
  struct Row {
    const char *name;
    LType type;
    uint32_t storage;
    uint64_t slots;
  } rows[] = {
      {"int", LType(LType::typeInt32), LLocalVar::storageSlot, 1},
      {"String", LType(LType::typeString), LLocalVar::storageObject, 2},
      {"pointer", LType(LType::typePointer), LLocalVar::storagePointer, 3},
      {"fetch_addr String", LType(LType::typeString, LType::modFetchAddr), LLocalVar::storageSlot, 1},
      {"structure", LType(LType::typeStructure), LLocalVar::storageInline, 1},
  };
  for (const Row &row : rows) {
    auto scope = ScopeAtFiveWithTwo();
    auto var = scope->AllocVar(row.type);
    // The parent's 5 slots come first and 2 are taken here, so the next variable starts at 5 + 2 =
    // 7 whatever its type.
    EXPECT_EQ(var->m_iSlot, 7) << row.name;
    EXPECT_EQ(var->m_storage, row.storage) << row.name;
    EXPECT_EQ(scope->m_nSlots, 2 + row.slots) << row.name;
    EXPECT_TRUE(var->m_bLocalVar);
    EXPECT_FALSE(var->m_bConstExpr);
    EXPECT_EQ(var->m_iReserved, -1);
  }
  auto scope = ScopeAtFiveWithTwo();
  scope->AllocVar(LType(LType::typePointer));
  // The pointer takes slots 7 to 9, and the last of them is registered as a 64-bit integer
  // variable of its own.
  ASSERT_EQ(scope->m_mapVars.count(9), 1u);
  EXPECT_EQ(scope->m_mapVars[9]->m_type.m_type, LType::typeInt64);
}

TEST(SorvathLocals, NamesKeepTheFirstAndRestoreDropsWhatIsAbove) {
  auto scope = ScopeAtFiveWithTwo();
  auto a = scope->AllocVar(LType(LType::typeInt32));
  auto b = scope->AllocVar(LType(LType::typeString));
  scope->AddVarName(U"a", *a);
  // The second use of a name does not replace the first, so "a" still finds the int.
  scope->AddVarName(U"a", *b);
  scope->AddVarName(U"b", *b);
  EXPECT_EQ(scope->FindVar(U"a"), a);
  EXPECT_EQ(scope->FindVar(U"c"), nullptr);
  EXPECT_EQ(scope->FindVar(nullptr), nullptr);
  EXPECT_EQ(scope->m_pParent->FindVar(U"a"), nullptr);  // this scope only

  auto before = std::make_shared<LLocalVarArray>(*scope);
  // The int took the third own slot (absolute 7) and the String the next two (8 and 9). Going back
  // to 3 own slots therefore keeps a and drops b, both its name and its map entry at 8.
  scope->RestoreSize(3);
  EXPECT_EQ(scope->m_nSlots, 3u);
  EXPECT_EQ(scope->FindVar(U"a"), a);
  EXPECT_EQ(scope->FindVar(U"b"), nullptr);
  EXPECT_EQ(scope->m_mapVars.count(8), 0u);
  // A size above the current one changes nothing: restoring can shrink a scope but not grow it.
  scope->RestoreSize(99);
  EXPECT_EQ(scope->m_nSlots, 3u);

  EXPECT_TRUE(scope->IsSubsetOf(*before, false));
  // With true the comparison fails while the sizes differ, 3 slots against 5; it holds further
  // down for a copy of equal size.
  EXPECT_FALSE(scope->IsSubsetOf(*before, true));
  EXPECT_FALSE(before->IsSubsetOf(*scope, false));
  LLocalVarArray empty;
  EXPECT_TRUE(empty.IsSubsetOf(*scope, false));

  auto kept = std::make_shared<LLocalVarArray>(*scope);
  EXPECT_TRUE(kept->IsSubsetOf(*scope, true));
  // Own slot 1 is absolute slot 5 + 1 = 6, which lies within the 3 slots already counted, so the
  // size stays as it is.
  auto declared = scope->DeclareVarAt(1, *LExprValue::MakeInteger(3));
  EXPECT_EQ(declared->m_iSlot, 6);
  EXPECT_EQ(scope->m_mapVars[6], declared);
  EXPECT_EQ(scope->m_nSlots, 3u);
  // Over the same slots a declaration is still told by its variable.
  EXPECT_TRUE(kept->IsSubsetOf(*scope, true));
  EXPECT_FALSE(scope->IsSubsetOf(*kept, false));
}

TEST(SorvathLocals, StackModelFreesWhatNothingHolds) {
  Sorvath::LStackModel stack;
  auto held = LExprValue::MakeInteger(1);
  stack.push_back(held);
  stack.push_back(LExprValue::MakeInteger(2));
  // The search goes by identity, not by value: held is one below the top, while a new value with
  // the same number is not found and gives -1.
  EXPECT_EQ(Sorvath::FindFromTop(stack, held), 1);
  EXPECT_EQ(Sorvath::FindFromTop(stack, LExprValue::MakeInteger(1)), -1);
  // The top value belongs to the stack alone, but held is also owned by this test, so the count
  // stops there at 1.
  EXPECT_EQ(Sorvath::CountFreeAtTop(stack), 1u);
  Sorvath::PopEntries(stack, 1);
  EXPECT_EQ(stack.size(), 1u);

  // Freeing a value can leave the entry below as the last holder of its operand.
  auto operand = LExprValue::MakeInteger(3);
  auto member = std::make_shared<LExprValue>();
  member->SetMemberOf(operand, nullptr);
  stack.push_back(operand);
  stack.push_back(member);
  // Without these two resets the test's own references would keep both entries from counting as
  // free. Afterwards the operand is owned by the stack and by member, so it becomes free once
  // member, above it, is counted.
  operand.reset();
  member.reset();
  EXPECT_EQ(Sorvath::CountFreeAtTop(stack), 2u);

  // Three entries are left, and asking for five empties the stack without running past its bottom.
  Sorvath::PopEntries(stack, 5);
  EXPECT_TRUE(stack.empty());
}

}  // namespace
