// Faults: each raises its status bit and leaves the context consistent; the mended cases
// (divisions, code that leaves its segment, register blocks and pairs past r255, the host
// escape) never trap the process or read outside their buffers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "vm/core/native_escape.h"
#include "vm/core/processor_context.h"
#include "test_machine.h"

namespace Status = BVSMovena2Processor::Status;
using ruxal_test::TestMachine;

namespace {

constexpr uint64_t kData = 0x0400000100000000ull;  // a 64-byte data segment at offset 0
constexpr uint32_t kSpLow = BVSMovena2Processor::kInitialStackOffset;

struct FaultRow {
  const char *name;
  std::string source;
  uint32_t status;
  uint32_t ip;  // where execution stands afterwards
};

void RunFaultRows(const std::vector<FaultRow> &rows) {
  for (const FaultRow &row : rows) {
    TestMachine machine;
    machine.AddSegment(0x04000001, 64);
    machine.registers[4] = kData;
    machine.registers[1] = 0x1234;
    ASSERT_EQ(machine.LoadSource(row.source), "") << row.name;
    EXPECT_EQ(machine.Run(), row.status) << row.name;
    EXPECT_EQ(machine.ip, row.ip) << row.name;
  }
}

}  // namespace

TEST(Faults, MemoryAndStack) {
  RunFaultRows({
      {"unmapped load advances", "move r2, 0x0500000100000000\nload r1, [r2]", Status::kMemoryRead, 10 + 3},
      {"unmapped store advances", "move r2, 0x0500000100000000\nstore [r2], r1", Status::kMemoryWrite, 10 + 3},
      {"8-byte load 4 before the end", "load r1, [r4 + 60]", Status::kMemoryRead, 7},
      {"load below the segment", "load.uint8 r1, [r4 - 1]", Status::kMemoryRead, 7},
      {"bp-relative load below the stack", "move bp, sp\nload r1, [bp - 4104]", Status::kMemoryRead, 3},
      {"bp-relative store past the top", "move bp, sp\nstore.int16 [bp - 1], r1", Status::kMemoryWrite, 3},
      {"pop on an empty stack", "pop r1", Status::kMemoryRead, 0},
      {"ret on an empty stack", "ret", Status::kMemoryRead, 0},
      {"add.sp -12 misaligns", "add.sp -12", Status::kMisalignedStack, 5},
      {"add.sp past the stack top", "add.sp 8", Status::kStackExtension, 5},
      // A faulting access in the middle of the code stops the loop before the next instruction
      // (the rows above end the code, where the loop stops anyway).
      {"64-bit load fault stops the loop", "load r1, [r4 + 60]\nmove r1, 5", Status::kMemoryRead, 7},
      {"indexed 64-bit store fault stops the loop", "move r2, r241\nsll r2, r2, 6\nstore [r4 + r2], r1\nmove r1, 5",
       Status::kMemoryWrite, 3 + 4 + 4},
      {"narrow load fault stops the loop", "load.uint16 r1, [r4 + 63]\nmove r1, 5", Status::kMemoryRead, 7},
      {"narrow store fault stops the loop", "store.int32 [r4 - 1], r1\nmove r1, 5", Status::kMemoryWrite, 7},
  });
  // The values: the faulting load wrote 0, the misaligned sp still moved, 8 before the end
  // succeeds.
  TestMachine machine;
  uint8_t *data = machine.AddSegment(0x04000001, 64);
  data[56] = 0xAB;
  machine.registers[4] = kData;
  machine.registers[1] = 99;
  ASSERT_EQ(machine.LoadSource("load r2, [r4 + 56]\nmove r3, 0x0500000100000000\nload r1, [r3]"), "");
  machine.Run();
  EXPECT_EQ(machine.registers[2], 0xABu);
  EXPECT_EQ(machine.registers[1], 0u);
  ASSERT_EQ(machine.LoadSource("add.sp -12"), "");
  machine.Run();
  EXPECT_EQ(static_cast<uint32_t>(machine.registers[8]), kSpLow - 12);
}

// A segment whose bytes begin at offset 0x100, so an access 1 to 8 bytes before it stays in its
// selector: every width, loaded and stored, at base - 1, base - 4 and base - 8, faults and
// leaves the register or the segment's bytes as they were. (The segment is an allocation of
// its own, so a read or write in front of it also shows under AddressSanitizer.)
TEST(Faults, AccessesJustBelowASegmentFault) {
  constexpr uint32_t kBase = 0x100;
  const char *const widths[] = {"", ".int32", ".int16", ".int8", ".float", ".uint32", ".uint16", ".uint8"};
  for (const char *width : widths) {
    for (const int below : {1, 4, 8}) {
      const std::string at = "[r4 - " + std::to_string(below) + "]";
      const std::string load = std::string("load") + width + " r1, " + at;
      const std::string store = std::string("store") + width + " " + at + ", r2";
      for (const bool storing : {false, true}) {
        const std::string &source = storing ? store : load;
        TestMachine machine;
        uint8_t *data = machine.AddSegment(0x04000001, 64, kBase);
        machine.registers[4] = kData | kBase;
        machine.registers[1] = 0x1234;
        machine.registers[2] = ~0ull;
        ASSERT_EQ(machine.LoadSource(source), "") << source;
        EXPECT_EQ(machine.Run(), storing ? Status::kMemoryWrite : Status::kMemoryRead) << source;
        EXPECT_EQ(machine.ip, 7u) << source;
        EXPECT_EQ(machine.registers[1], storing ? 0x1234u : 0u) << source;
        EXPECT_EQ(std::count(data, data + 64, 0), 64) << source;
      }
    }
  }
  // The first byte and the last word of that segment are reachable.
  TestMachine machine;
  uint8_t *data = machine.AddSegment(0x04000001, 64, kBase);
  data[0] = 0x5A;
  data[56] = 0x6B;
  machine.registers[4] = kData | kBase;
  ASSERT_EQ(machine.LoadSource("load.uint8 r1, [r4]\nload r2, [r4 + 56]\nbytes 0xFD"), "");
  EXPECT_EQ(machine.Run(), Status::kBreak);
  EXPECT_EQ(machine.registers[1], 0x5Au);
  EXPECT_EQ(machine.registers[2], 0x6Bu);
}

// The segment an access reaches is the one its own address names, also when the index or the
// displacement carries it out of the base register's selector, and also when the base's
// segment is already in the cache (the first load of each program puts it there).
TEST(Faults, AnAddressCarriedIntoAnotherSelectorReachesThatSegment) {
  const struct {
    const char *name;
    uint64_t base;
    uint64_t index;
    const char *access;
    uint64_t expected;  // the byte loaded, or 0 for a fault
  } rows[] = {
      {"index carries into the next selector", 0x04000001FFFFFFF8ull, 1, "load.uint8 r1, [r4 + r2 << 3]", 0xB0},
      {"displacement carries into the next selector", 0x04000001FFFFFFF8ull, 0, "load.uint8 r1, [r4 + 8]", 0xB0},
      {"index reaches a selector of the same cache entry", 0x04000001FFFFFFC0ull, 0x0000000300000040ull,
       "load.uint8 r1, [r4 + r2]", 0xC0},
      {"index reaches an unmapped selector", 0x04000001FFFFFFC0ull, 0x0000000700000040ull,
       "load.uint8 r1, [r4 + r2]", 0},
      {"64-bit load past the carry", 0x04000001FFFFFFF8ull, 1, "load r1, [r4 + r2 << 3]", 0xB0},
      {"64-bit load in the base's segment", 0x04000001FFFFFFC0ull, 0, "load r1, [r4 + r2]", 0xA0},
  };
  for (const auto &row : rows) {
    TestMachine machine;
    // 64 bytes at the top of selector 0x04000001, 64 at the bottom of 0x04000002 and 0x04000005.
    machine.AddSegment(0x04000001, 64, -64)[0] = 0xA0;
    machine.AddSegment(0x04000002, 64)[0] = 0xB0;
    machine.AddSegment(0x04000005, 64)[0] = 0xC0;
    machine.registers[4] = row.base;
    machine.registers[2] = row.index;
    ASSERT_EQ(machine.LoadSource(std::string("load.uint8 r3, [r4]\nload r3, [r4]\n") + row.access + "\nbytes 0xFD"), "")
        << row.name;
    EXPECT_EQ(machine.Run(), row.expected != 0 ? Status::kBreak : Status::kMemoryRead) << row.name;
    EXPECT_EQ(machine.registers[1] & 0xFF, row.expected) << row.name;
  }
}

TEST(Faults, FirstPushOnAFreshContextAsksForStack) {
  for (const char *source : {"push r1", "push r1, 2", "bytes 0xD4 0 0 0 0", "push r1, 0"}) {
    TestMachine machine(0);
    const uint64_t sp = machine.registers[8];
    ASSERT_EQ(machine.LoadSource(source), "");
    EXPECT_EQ(machine.Run(), Status::kStackExtension) << source;
    EXPECT_EQ(machine.registers[8], sp) << source;
    EXPECT_EQ(machine.ip, 0u) << source;
  }
}

// A push that does not fit changes nothing, so it succeeds when run again on a grown stack.
TEST(Faults, PushOnAFullStackRunsAgainAfterTheStackGrows) {
  TestMachine machine(16);
  machine.registers[1] = 11;
  machine.registers[2] = 22;
  machine.registers[3] = 33;
  ASSERT_EQ(machine.LoadSource("push r1\npush r2\npush r3\nbytes 0xFD"), "");
  EXPECT_EQ(machine.Run(), Status::kStackExtension);
  EXPECT_EQ(machine.ip, 4u);
  EXPECT_EQ(static_cast<uint32_t>(machine.registers[8]), kSpLow - 16);
  machine.GrowStack(64);
  EXPECT_EQ(machine.Run(), Status::kBreak);
  EXPECT_EQ(static_cast<uint32_t>(machine.registers[8]), kSpLow - 24);
  uint64_t top[3];
  std::memcpy(top, machine.StackBytes() + 64 - 24, 24);
  EXPECT_EQ(top[0], 33u);
  EXPECT_EQ(top[1], 22u);
  EXPECT_EQ(top[2], 11u);
}

TEST(Faults, ScaleBitsOfTheGeneralForm) {
  // 82 mode index r1: base r4 (mode 0x20), index r5 with bit 7; the mode byte's bit 7 adds
  // bit 1 of the shift.
  const struct {
    const char *name;
    uint8_t mode;
    uint64_t expected;
  } rows[] = {{"both bit 7s scale by 8", 0xA0, 0x18}, {"index bit 7 alone scales by 2", 0x20, 0x06}};
  for (const auto &row : rows) {
    TestMachine machine;
    uint8_t *data = machine.AddSegment(0x04000001, 64);
    for (int i = 0; i < 64; ++i) data[i] = static_cast<uint8_t>(i);
    machine.registers[4] = kData;
    machine.registers[5] = 3;
    machine.Load({0x82, row.mode, 0x85, 0x01, 0xFD});
    EXPECT_EQ(machine.Run(), Status::kBreak) << row.name;
    EXPECT_EQ(machine.registers[1] & 0xFF, row.expected) << row.name;
  }
}

TEST(Faults, DivisionsRaiseDivisionByZeroWithoutTrapping) {
  const struct {
    const char *op;
    uint64_t a, b;
  } rows[] = {
      {"div", 7, 0},          {"mod", 7, 0},          {"idiv.qd", 7, 0x500000000},
      {"imod.qd", 7, 0},      {"div.qd", 7, 0x100000000}, {"mod.qd", 7, 0x700000000},
      {"div", 1ull << 63, ~0ull}, {"mod", 1ull << 63, ~0ull},
      {"idiv.qd", 1ull << 63, 0xFFFFFFFF}, {"imod.qd", 1ull << 63, 0x12345678FFFFFFFF},
  };
  for (const auto &row : rows) {
    TestMachine machine;
    machine.registers[1] = row.a;
    machine.registers[2] = row.b;
    ASSERT_EQ(machine.LoadSource(std::string("nop\n") + row.op + " r1, r2"), "");
    EXPECT_EQ(machine.Run(), Status::kDivisionByZero) << row.op << " " << row.a << " / " << row.b;
    EXPECT_EQ(machine.ip, 1u) << row.op;
    EXPECT_EQ(machine.registers[1], row.a) << row.op;
  }
}

TEST(Faults, CodeThatLeavesItsSegmentIsInvalid) {
  RunFaultRows({
      {"move imm64 four bytes before the end", "nop\nbytes 0x9B 0x01 0 0 0 0", Status::kInvalidInstruction, 1},
      {"relative jump past the end", "nop\nbytes 0xD0 0x00 0x01 0x00 0x00", Status::kInvalidInstruction, 1},
      {"relative jump before the start", "nop\nbytes 0xD0 0xF0 0xFF 0xFF 0xFF", Status::kInvalidInstruction, 1},
      {"taken cjump out", "nop\nbytes 0xD3 0xF1 0x00 0x10 0x00 0x00", Status::kInvalidInstruction, 1},
      {"call out", "bytes 0xD4 0x00 0x10 0x00 0x00", Status::kInvalidInstruction, 0},
      {"jump register out", "move r2, 0x0100000000001000\njump r2", Status::kInvalidInstruction, 10},
      {"call register out", "move r2, 0x0100000000001000\ncall r2", Status::kInvalidInstruction, 10},
      {"ret out", "move r2, 0x0100000000001000\npush r2\nret", Status::kInvalidInstruction, 12},
      {"push block r250 count 10", "push r250, 10", Status::kInvalidInstruction, 0},
      {"pop block r255 count 2", "push r1, 2\npop r255, 2", Status::kInvalidInstruction, 3},
      {"vadd.32 with a at r255", "bytes 0xE4 0x10 0xFF 0x02", Status::kInvalidInstruction, 0},
      {"vmove with b at r255", "bytes 0xE4 0x28 0x02 0xFF", Status::kInvalidInstruction, 0},
      {"dcvt.f2i writes past r255", "bytes 0xE4 0x30 0xFF 0x02", Status::kInvalidInstruction, 0},
      {"vshuf.32 on r255", "bytes 0xE5 0x01 0xFF 0xFF 0x1B", Status::kInvalidInstruction, 0},
  });
  // A far transfer is the owner's to check: it goes, with its bit.
  TestMachine machine;
  ASSERT_EQ(machine.LoadSource("move r2, 0x0100000200000010\njump r2"), "");
  EXPECT_EQ(machine.Run(), Status::kFarTransfer);
  EXPECT_EQ(machine.GetCodeAddress(), 0x0100000200000010u);
}

namespace {

void TestRoutine(BVSMovena2Processor::Context &context) {
  context.registers[0] = 0xC0FFEE;
  context.ip += 1;
}
void ThrowingRoutine(BVSMovena2Processor::Context &) { throw std::runtime_error("host failure"); }

std::vector<uint8_t> ImageWith(uint64_t entry, size_t at, size_t length) {
  std::vector<uint8_t> image(length, 0);
  for (int i = 0; i < 8 && at + i < length; ++i) image[at + i] = static_cast<uint8_t>(entry >> (8 * i));
  return image;
}

}  // namespace

TEST(Faults, NativeEscapeCallsOnlyRegisteredRoutines) {
  ASSERT_TRUE(BVSMovena2::RegisterNativeEscape(TestRoutine));
  const uint64_t registered = BVSMovena2::NativeEscapeEntry(TestRoutine);
  const struct {
    const char *name;
    std::vector<uint8_t> image;
    uint32_t status;
    uint64_t acc;
  } rows[] = {
      {"no image", {}, Status::kInvalidInstruction, 0},
      {"unregistered value", ImageWith(registered + 16, 1, 16), Status::kInvalidInstruction, 0},
      {"entry past the image's end", ImageWith(registered, 1, 5), Status::kInvalidInstruction, 0},
      {"registered routine", ImageWith(registered, 1, 9), Status::kBreak, 0xC0FFEE},
  };
  for (const auto &row : rows) {
    TestMachine machine;
    machine.Load({0xFE, 0xFF, 0xFD}, row.image);
    EXPECT_EQ(machine.Run(), row.status) << row.name;
    EXPECT_EQ(machine.registers[0], row.acc) << row.name;
    EXPECT_EQ(machine.ip, row.acc != 0 ? 2u : 1u) << row.name;
  }
  BVSMovena2::UnregisterNativeEscape(TestRoutine);
  TestMachine machine;
  machine.Load({0xFF, 0xFD}, ImageWith(registered, 0, 8));
  EXPECT_EQ(machine.Run(), Status::kInvalidInstruction);  // no longer registered

  // A host exception stays inside the fetch loop.
  ASSERT_TRUE(BVSMovena2::RegisterNativeEscape(ThrowingRoutine));
  machine.Load({0xFF, 0xFD}, ImageWith(BVSMovena2::NativeEscapeEntry(ThrowingRoutine), 0, 8));
  EXPECT_EQ(machine.Run(), Status::kInvalidInstruction);
  BVSMovena2::UnregisterNativeEscape(ThrowingRoutine);
}
