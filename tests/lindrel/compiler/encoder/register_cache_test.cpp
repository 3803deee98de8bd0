// Frame slots kept in registers 1 to 7, 11 and 12: hits become moves, misses take a victim, write-backs
// happen once, and code written through the cache computes what uncached code would.
#include <gtest/gtest.h>

#include "lindrel/compiler/encoder/bvs_execution_image_compiler.h"
#include "vm/core/processor_context.h"
#include "tests/lindrel/compiler/support/code_bytes.h"
#include "tests/vm/core/test_machine.h"

using compilertest::Code;
using compilertest::Hex;
using Entry = BVSExecutionImageCompiler::RegisterCacheEntry;

namespace {

const char* Load(BVSExecutionImageCompiler& c, int32_t& reg, int32_t slot) {
  return c.AccessFrameSlot(false, false, 0, reg, slot, 0, 0, false);
}
const char* Store(BVSExecutionImageCompiler& c, int32_t reg, int32_t slot) {
  return c.AccessFrameSlot(true, false, 0, reg, slot, 0, 0, false);
}

constexpr int kEntries = BVSExecutionImageCompiler::kCacheEntries;

// Entries 1 to 9 mapped to slots -8, -16, ... with the given ages and reference counts.
void MapAll(BVSExecutionImageCompiler& c, const int32_t (&ages)[kEntries - 1], int32_t references) {
  for (int i = 1; i < kEntries; ++i) {
    Entry& e = c.GetRegisterCache()[i];
    e.mapped = 1;
    e.displacement = -8 * i;
    e.age = ages[i - 1];
    e.referenceCount = references;
  }
}

}  // namespace

TEST(RegisterCache, RepeatedLoadsOfASlotBecomeAMove) {
  BVSExecutionImageCompiler c;
  int32_t first = 20, second = 21;
  ASSERT_EQ(Load(c, first, -16), nullptr);
  ASSERT_EQ(Load(c, second, -16), nullptr);
  EXPECT_EQ(first, 1);    // the value is read from the cache register
  EXPECT_EQ(second, 21);  // the caller's register keeps its number
  EXPECT_EQ(Hex(Code(c)), Hex({0x88, 0x00, 0x01, 0xF0, 0xFF, 0xFF, 0xFF, 0x90, 0x15, 0x01}));
}

TEST(RegisterCache, AStoreIsWrittenBackOnce) {
  BVSExecutionImageCompiler c;
  ASSERT_EQ(Store(c, 30, -24), nullptr);
  ASSERT_EQ(c.WriteBackRegisters(), nullptr);
  ASSERT_EQ(c.WriteBackRegisters(), nullptr);
  EXPECT_EQ(Hex(Code(c)), Hex({0x90, 0x01, 0x1E, 0x8A, 0x00, 0x01, 0xE8, 0xFF, 0xFF, 0xFF}));
}

TEST(RegisterCache, VictimChoice) {
  struct Row {
    const char* what;
    int32_t ages[kEntries - 1];
    int32_t entry, reg;
  };
  const Row rows[] = {
      {"the oldest unreferenced entry, the lower one on equal ages", {3, 5, 5, 2, 0, 1, 4, 1, 0}, 2, 2},
      {"entries past 7 hold registers 11 and 12", {3, 5, 5, 2, 0, 1, 4, 6, 6}, 8, 11},
      {"the last entry", {3, 5, 5, 2, 0, 1, 4, 6, 7}, 9, 12},
  };
  for (const Row& row : rows) {
    BVSExecutionImageCompiler c;
    MapAll(c, row.ages, 0);
    int32_t reg = 20;
    ASSERT_EQ(Load(c, reg, -100), nullptr) << row.what;
    EXPECT_EQ(reg, row.reg) << row.what;
    EXPECT_EQ(c.GetRegisterCache()[row.entry].displacement, -100) << row.what;
    EXPECT_EQ(Code(c)[2], row.reg) << row.what;  // the load fills that register
  }
  {  // every entry referenced: read directly, cache unchanged
    BVSExecutionImageCompiler c;
    MapAll(c, {1, 1, 1, 1, 1, 1, 1, 1, 1}, 1);
    const auto before = c.GetRegisterCache();
    int32_t reg = 20;
    ASSERT_EQ(Load(c, reg, -100), nullptr);
    EXPECT_EQ(reg, 20);
    EXPECT_EQ(Hex(Code(c)), Hex({0x88, 0x00, 0x14, 0x9C, 0xFF, 0xFF, 0xFF}));
    for (int i = 0; i < kEntries; ++i) EXPECT_EQ(c.GetRegisterCache()[i].displacement, before[i].displacement) << i;
  }
}

TEST(RegisterCache, SettleKeepsReferencedEntriesForReload) {
  BVSExecutionImageCompiler c;
  Entry& held = c.GetRegisterCache()[2];
  held = Entry{1, 0, 0, 1, 0, -8, 0};
  c.GetRegisterCache()[3] = Entry{1, 0, 0, 0, 0, -16, 0};
  c.SettleRegisterCache();
  EXPECT_EQ(held.mapped, 1);
  EXPECT_EQ(held.reloadPending, 1);
  EXPECT_EQ(c.GetRegisterCache()[3].mapped, 0);
  ASSERT_EQ(c.ReloadRegisters(), nullptr);
  EXPECT_EQ(Hex(Code(c)), Hex({0x88, 0x00, 0x02, 0xF8, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(held.reloadPending, 0);

  // A stale entry that is dirty is not stored over its slot.
  held = Entry{1, 1, 1, 1, 0, -8, 0};
  const auto length = c.GetCodeSize();
  ASSERT_EQ(c.FlushRegister(2), nullptr);
  EXPECT_EQ(c.GetCodeSize(), length);
  EXPECT_EQ(held.dirty, 0);
}

TEST(RegisterCache, MatchAndRestoreSnapshots) {
  BVSExecutionImageCompiler c;
  BVSExecutionImageCompiler::RegisterCache snapshot{};
  snapshot[4] = Entry{1, 0, 0, 0, 0, -8, 0};
  c.GetRegisterCache()[4] = Entry{1, 0, 1, 0, 0, -16, 0};
  c.GetRegisterCache()[5] = Entry{1, 0, 1, 0, 0, -24, 0};
  EXPECT_FALSE(c.MatchRegisterCache(snapshot));
  // Only entry 5 (unmapped in the snapshot) was written back.
  EXPECT_EQ(Hex(Code(c)), Hex({0x8A, 0x00, 0x05, 0xE8, 0xFF, 0xFF, 0xFF}));

  c.GetRegisterCache()[4] = Entry{1, 0, 1, 0, 0, -8, 0};
  EXPECT_TRUE(c.MatchRegisterCache(snapshot));
  c.RestoreRegisterCache(snapshot);
  EXPECT_EQ(c.GetRegisterCache()[4].dirty, 1);  // dirty on either side stays dirty
  EXPECT_EQ(c.GetRegisterCache()[5].mapped, 0);
}

TEST(RegisterCache, InvalidatedRangeIsWrittenBackAndForgotten) {
  BVSExecutionImageCompiler c;
  ASSERT_EQ(Store(c, 30, -8), nullptr);
  ASSERT_EQ(Store(c, 31, -64), nullptr);
  const auto length = c.GetCodeSize();
  ASSERT_EQ(c.InvalidateRegisterRange(-16, 0), nullptr);
  EXPECT_EQ(c.GetCodeSize(), length + 7);
  EXPECT_EQ(c.GetRegisterCache()[1].mapped, 0);
  EXPECT_EQ(c.GetRegisterCache()[2].mapped, 1);
}

TEST(RegisterCache, DirectFrameAccessLimits) {
  BVSExecutionImageCompiler c;
  int32_t reg = 1;
  EXPECT_STREQ(c.AccessFrameSlot(false, true, 0, reg, 0, 3, 8, false), "内部エラー：スケーリングファクタが不正です");
  EXPECT_STREQ(c.AccessFrameSlot(false, true, 0, reg, 0, 128, 1, false),
               "内部エラー：インデックスレジスタ番号が不正です");
  reg = 128;
  EXPECT_STREQ(c.AccessFrameSlot(false, false, 0, reg, 0, 0, 0, false), "内部エラー：レジスタ番号が不正です");
  reg = 5;
  ASSERT_EQ(c.AccessFrameSlot(false, true, 2, reg, 16, 7, 7, false), nullptr);  // shift 7 is a frame form
  EXPECT_EQ(Hex(Code(c)), Hex({0x89, 0xE2, 0x07, 0x05, 0x10, 0x00, 0x00, 0x00}));
}

// Values stored and loaded through the cache, across a call-free jump, land in their slots.
TEST(RegisterCache, CachedFrameCodeRunsOnTheMachine) {
  BVSExecutionImageCompiler c;
  ASSERT_EQ(c.EmitMove(9, 8), nullptr);  // frame base = stack pointer
  ASSERT_EQ(c.EmitAddSP(-64), nullptr);
  ASSERT_EQ(c.EmitMoveImmediate(16, 11), nullptr);
  ASSERT_EQ(Store(c, 16, -8), nullptr);
  ASSERT_EQ(c.EmitMoveImmediate(16, 22), nullptr);
  ASSERT_EQ(Store(c, 16, -16), nullptr);
  int32_t a = 17, b = 18;
  ASSERT_EQ(Load(c, a, -8), nullptr);
  ASSERT_EQ(Load(c, b, -16), nullptr);
  ASSERT_EQ(c.EmitMove(20, static_cast<uint32_t>(a)), nullptr);
  ASSERT_EQ(c.EmitArithmetic(20, static_cast<uint32_t>(b)), nullptr);  // 33
  ASSERT_EQ(Store(c, 20, -8), nullptr);
  ASSERT_EQ(c.EmitJump(0), nullptr);  // writes both slots back
  int32_t uncachedA = 21, uncachedB = 22;
  ASSERT_EQ(c.AccessFrameSlot(false, false, 0, uncachedA, -8, 0, 0, true), nullptr);
  ASSERT_EQ(c.AccessFrameSlot(false, false, 0, uncachedB, -16, 0, 0, true), nullptr);
  ASSERT_EQ(c.WriteOpcode(0xFD), nullptr);

  ruxal_test::TestMachine machine;
  machine.Load(Code(c));
  ASSERT_EQ(machine.Run(), BVSMovena2Processor::Status::kBreak);
  EXPECT_EQ(machine.registers[21], 33u);
  EXPECT_EQ(machine.registers[22], 22u);
}
