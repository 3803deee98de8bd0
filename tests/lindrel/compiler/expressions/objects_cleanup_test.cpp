// What the end of a statement tidies in naked code, and the small emitters next to it.
#include <gtest/gtest.h>

#include <string>

#include "lindrel/runtime/strings/bvs_string.h"
#include "tests/lindrel/compiler/expressions/objects_fixture.h"

using objectstest::Fixture;

TEST(StatementCleanup, NothingPendingWritesNothing) {
  for (const bool naked : {false, true}) {
    Fixture f(naked);
    f.c.EmitObjectStackFree(5);
    EXPECT_EQ(f.Bytes(), "");
  }
  // Object mode leaves naked bookkeeping alone.
  Fixture object(false);
  object.c.TemporaryStackBytes = 16;
  object.c.EmitObjectStackFree(-1);
  EXPECT_EQ(object.Bytes(), "");
  EXPECT_EQ(object.c.TemporaryStackBytes, 16);
}

TEST(StatementCleanup, TemporariesAreDestroyedLastFirstAroundAKeptRegister) {
  Fixture f(true);
  f.OpenFunction(false);
  for (int i = 0; i < 3; ++i) {
    f.c.NakedTemporaries.Add(new BVSTypeInfo(*f.c.MakeTemporary(BVSTypeInfo(BVSTypeInfo::kNaked, new BVSString(L"")))));
  }
  f.c.TemporaryStackBytes = 24;
  f.c.ObjectStackEntries = 3;
  f.c.EmitObjectStackFree(5);

  // The same work written step by step in the expected order.
  Fixture expected(true);
  BVSExecutionImageCompiler& out = *expected.c.Output;
  out.EmitPush(5);
  for (const std::int32_t displacement : {-24, -16, -8}) {
    expected.c.AllocTempRegister();
    out.EmitAddImmediate(16, 9, displacement);
    expected.c.EmitObjectDelete();
  }
  out.EmitPop(5);
  out.EmitAddSP(24);
  out.EmitPush(5);
  out.EmitMoveImmediate(16, 3);
  out.EmitPush(16);
  out.EmitSyscall(L"object_stack_free");
  out.EmitAddSP(8);
  out.EmitPop(5);
  EXPECT_EQ(f.Bytes(), expected.Bytes());
  EXPECT_EQ(f.c.NakedTemporaries.GetLength(), 0u);
  EXPECT_EQ(f.c.TemporaryStackBytes, 0);
  EXPECT_EQ(f.c.ObjectStackEntries, 0);
  EXPECT_EQ(f.c.TempRegisterCount, 0);
  EXPECT_TRUE(f.c.errors.empty());
}

TEST(StatementCleanup, PinnedCacheRegistersAreUnpinned) {
  Fixture f(true);
  auto& cache = f.c.Output->GetRegisterCache();
  cache[3] = {1, 1, 0, 2, 0, -8, 0};   // still used by another operand
  cache[4] = {1, 1, 0, 1, 0, -16, 0};  // the last use of a stale entry
  cache[5] = {1, 0, 0, 1, 0, -24, 0};  // the last use of a current entry
  f.c.PinnedCacheRegisters = {3, 4, 5, 9};
  f.c.EmitObjectStackFree(-1);
  EXPECT_EQ(cache[3].mapped, 1);
  EXPECT_EQ(cache[3].referenceCount, 1);
  EXPECT_EQ(cache[4].mapped, 0);
  EXPECT_EQ(cache[4].reloadPending, 0);
  EXPECT_EQ(cache[5].mapped, 1);
  EXPECT_TRUE(f.c.PinnedCacheRegisters.empty());
}

TEST(SmallEmitters, NativeCallPassesTheTopTemporaries) {
  Fixture f(true);
  for (int i = 0; i < 3; ++i) f.c.AllocTempRegister();
  f.c.EmitNativeCall(L"memmove", 2);
  BVSExecutionImageCompiler expected;
  expected.EmitPushRange(17, 2);
  expected.EmitSyscall(L"memmove");
  expected.EmitAddSP(16);
  EXPECT_EQ(f.Bytes(), objectstest::Hex(objectstest::CodeFrom(expected, 0)));
  EXPECT_EQ(f.c.TempRegisterCount, 1);
}

TEST(SmallEmitters, LocalLoadAndConditionMark) {
  Fixture f(false);
  f.c.EmitLoadLocal(3);
  EXPECT_EQ(f.Bytes(), "02 01 04 03 00 00 00 ");
  EXPECT_EQ(f.c.MarkConditionStart(), f.c.Output);
  EXPECT_EQ(f.c.Output->ConditionMark, static_cast<std::int32_t>(f.c.Output->GetCodeLength()));
  f.c.EndCondition();
  EXPECT_EQ(f.c.Output->ConditionMark, -1);
}
