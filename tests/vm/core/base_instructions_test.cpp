// Base instruction semantics: each row is a small program that ends on a break, and the
// register it leaves.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "vm/core/processor_context.h"
#include "test_machine.h"

using BVSMovena2Processor::Status::kBreak;
using ruxal_test::TestMachine;

namespace {

// One case: source is assembled and run, then the register numbered reg must hold expected. The
// comparison is on the raw 64 bits, so negative results are cast to uint64_t and reals go through
// Bits.
struct Row {
  const char *name;
  std::string source;
  int reg;
  uint64_t expected;
};

uint64_t Bits(double d) { return std::bit_cast<uint64_t>(d); }
// std::to_string writes six decimals, so 2.5 becomes "2.500000". Pass values that six decimals
// hold exactly, or the register will differ from Bits of the same value.
std::string MoveReal(const char *reg, double value) { return std::string("move ") + reg + ", " + std::to_string(value) + "\n"; }

// Each row gets a fresh machine, so no register or stack word carries over from the row before.
// The break byte is appended here; a row needs its own only where a path must end before the last
// line of its source.
void RunRows(const Row *rows, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const Row &row = rows[i];
    TestMachine machine;
    // The assertion leaves RunRows, so the rows after one that does not assemble are not run. The
    // two expectations below let the remaining rows go on.
    ASSERT_EQ(machine.LoadSource(row.source + "\nbytes 0xFD"), "") << row.name;
    EXPECT_EQ(machine.Run(), kBreak) << row.name;
    EXPECT_EQ(machine.registers[row.reg], row.expected) << row.name << std::hex << " got 0x" << machine.registers[row.reg];
  }
}

}  // namespace

TEST(BaseInstructions, IntegerArithmeticAndComparisons) {
  // Register shift counts and immediate ones are both taken modulo 64: 65 & 63 = 1 gives 3 << 1 =
  // 6, and 200 & 63 = 8 gives 0x1200 >> 8 = 0x12. Division truncates toward zero and the remainder
  // takes the dividend's sign, so -7 / 2 is -3 with remainder -1. lea must read its registers
  // before it writes its target: with r5 = 3 in every place, 3 + (3 << 1) - 1 = 8.
  const Row rows[] = {
      {"cmp.lt -1 < 1 signed", "move r1, -1\nmove r2, 1\ncmp.lt r1, r2", 1, ~0ull},
      {"cmp.c -1 < 1 unsigned", "move r1, -1\nmove r2, 1\ncmp.c r1, r2", 1, 0},
      {"cmp.cz equal", "move r1, 7\nmove r2, 7\ncmp.cz r1, r2", 1, ~0ull},
      {"cmp.ge", "move r1, -3\nmove r2, -3\ncmp.ge r1, r2", 1, ~0ull},
      {"sll by 65 shifts by 1", "move r1, 3\nmove r2, 65\nsll r1, r2", 1, 6},
      {"srl imm 200 shifts by 8", "move r1, 0x1200\nsrl r1, r1, 200", 1, 0x12},
      {"sra keeps the sign", "move r1, -16\nsra r1, r1, 2", 1, static_cast<uint64_t>(-4)},
      {"idiv.qd -7 / 2", "move r1, -7\nmove r2, 2\nidiv.qd r1, r2", 1, static_cast<uint64_t>(-3)},
      {"imod.qd -7 % 2", "move r1, -7\nmove r2, 2\nimod.qd r1, r2", 1, static_cast<uint64_t>(-1)},
      {"div.qd uses the low half", "move r1, 100\nmove r2, 0x100000002\ndiv.qd r1, r2", 1, 50},
      {"div 7 / -2", "move r1, 7\nmove r2, -2\ndiv r1, r2", 1, static_cast<uint64_t>(-3)},
      {"mod 7 % -2", "move r1, 7\nmove r2, -2\nmod r1, r2", 1, 1},
      {"mod -7 % 2", "move r1, -7\nmove r2, 2\nmod r1, r2", 1, static_cast<uint64_t>(-1)},
      {"mul.dq full product", "move r1, 0xFFFFFFFF\nmove r2, 0xFFFFFFFF\nmul.dq r1, r2", 1, 0xFFFFFFFE00000001ull},
      {"imul.dq signed halves", "move r1, 0xFFFFFFFF\nmove r2, 3\nimul.dq r1, r2", 1, static_cast<uint64_t>(-3)},
      {"mul imm wraps", "move r1, 0x4000000000000000\nmul r1, r1, 4", 1, 0},
      {"add imm sign-extends", "move r1, 10\nadd r1, r1, -11", 1, ~0ull},
      {"maskmove", "move r1, 0xF0F0\nmove r2, 0x0F0F\nmove r3, 0x00FF\nmaskmove r1, r2, r3", 1, 0xF00F},
      {"mov.sx.wq", "move r2, 0x18000\nmov.sx.wq r1, r2", 1, static_cast<uint64_t>(-32768)},
      {"mov.sx.bq", "move r2, 0x80\nmov.sx.bq r1, r2", 1, static_cast<uint64_t>(-128)},
      {"neg", "move r1, 5\nneg r1", 1, static_cast<uint64_t>(-5)},
      {"inc with #one", "move r5, 41\ninc r5", 5, 42},
      {"dec by 3", "move r5, 41\ndec r5, 3", 5, 38},
      {"lea", "move r4, 100\nmove r5, 3\nlea r1, [r4 + r5 << 2 + 8]", 1, 120},
      {"lea into its own base", "move r4, 100\nmove r5, 3\nlea r4, [r4 + r5 << 3 + 8]", 4, 132},
      {"lea with one register for all", "move r5, 3\nlea r5, [r5 + r5 << 1 - 1]", 5, 8},
  };
  RunRows(rows, std::size(rows));
}

TEST(BaseInstructions, FloatingPoint) {
  const double nan = std::nan("");
  // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3, where rounding to even would give
  // 2 and -2. The divisor of fdiv is loaded as integer 0, whose bits are also those of +0.0.
  const Row rows[] = {
      {"cvt.f2i 2.5", MoveReal("r2", 2.5) + "cvt.f2i r1, r2", 1, 3},
      {"cvt.f2i -2.5", MoveReal("r2", -2.5) + "cvt.f2i r1, r2", 1, static_cast<uint64_t>(-3)},
      {"cvt.i2f", "move r2, -4\ncvt.i2f r1, r2", 1, Bits(-4.0)},
      {"fadd", MoveReal("r1", 1.5) + MoveReal("r2", 2.25) + "fadd r1, r2", 1, Bits(3.75)},
      {"fdiv by zero is infinite", MoveReal("r1", 1.0) + "move r2, 0\nfdiv r1, r2", 1, Bits(INFINITY)},
      {"fneg", MoveReal("r1", 2.0) + "fneg r1", 1, Bits(-2.0)},
  };
  RunRows(rows, std::size(rows));
  // NaN: only fcmp.ne holds.
  const char *names[] = {"fcmp.ne", "fcmp.eq", "fcmp.lt", "fcmp.le", "fcmp.gt", "fcmp.ge"};
  for (int i = 0; i < 6; ++i) {
    // NaN is tried on either side, because a comparison built by swapping or negating another one
    // can be right for one order alone.
    for (bool nanFirst : {true, false}) {
      TestMachine machine;
      // The operands are put straight into the registers, since MoveReal would print a NaN as a
      // word instead of a number. They are set before LoadSource, so the test relies on loading to
      // leave r1 and r2 as they are.
      machine.registers[1] = nanFirst ? Bits(nan) : Bits(1.0);
      machine.registers[2] = nanFirst ? Bits(1.0) : Bits(nan);
      ASSERT_EQ(machine.LoadSource(std::string(names[i]) + " r1, r2\nbytes 0xFD"), "");
      machine.Run();
      EXPECT_EQ(machine.registers[1], i == 0 ? ~0ull : 0) << names[i] << " nan first " << nanFirst;
    }
  }
}

TEST(BaseInstructions, JumpsCallsAndTheStack) {
  // A comparison overwrites its first operand, which is why the loop row copies its counter to r3
  // before cmp.le. The push sp row ends with sp back at its start, so subtracting the stored word
  // leaves 8. In the last row -3 << 3 = -24, so the indexed store and the plain load at bp - 24
  // must meet in the same word.
  const Row rows[] = {
      {"cjump taken on all ones",
       "move r1, 1\nmove r2, 2\ncmp.lt r1, r2\ncjump r1, yes\nmove r3, 1\nbytes 0xFD\nyes: move r3, 2", 3, 2},
      {"cnjump not taken on all ones", "move r1, -1\ncnjump r1, no\nmove r3, 5\nbytes 0xFD\nno: move r3, 6", 3, 5},
      {"call and ret", "call f\nmove r2, 9\nbytes 0xFD\nf: move r1, 4\nret", 2, 9},
      {"call register and ret", "move r6, @f\ncall r6\nbytes 0xFD\nf: move r1, 4\nret", 1, 4},
      {"jump register same segment", "move r6, @t\njump r6\nmove r1, 1\nt: move r1, 2", 1, 2},
      {"loop sums 1..10",
       "move r1, 0\nmove r2, 1\nloop: add r1, r2\nadd r2, r2, 1\nmove r3, r2\nmove r4, 10\ncmp.le r3, r4\ncjump r3, loop", 1,
       55},
      {"push and pop", "move r1, 77\npush r1\npop r2", 2, 77},
      {"push block then pop block", "move r1, 1\nmove r2, 2\nmove r3, 3\npush r1, 3\nmove r1, 0\nmove r3, 0\npop r1, 3",
       3, 3},
      {"push sp stores the lowered sp", "push sp\npop r1\nmove r2, sp\nsub r2, r1", 2, 8},
      {"pop sp adds 8 to the popped value", "move r1, 0x0700000100000100\npush r1\npop sp", 8, 0x0700000100000108},
      {"bp-relative store and load", "move r1, 0x55\nmove bp, sp\nadd.sp -16\nstore [bp - 8], r1\nload r2, [bp - 8]", 2,
       0x55},
      {"bp-relative indexed with shift 3",
       "move r1, 0x66\nmove bp, sp\nadd.sp -32\nmove r4, -3\nstore [bp + r4 << 3], r1\nload r2, [bp - 24]", 2, 0x66},
  };
  RunRows(rows, std::size(rows));
}

TEST(BaseInstructions, GuardedLoadsAndStoresConvertByWidth) {
  TestMachine machine;
  uint8_t *data = machine.AddSegment(0x04000001, 64, 0x100);
  // Each byte tells its own offset, so a load from the wrong place shows in the result. The values
  // wrap to 0x00 at offset 16.
  for (int i = 0; i < 64; ++i) data[i] = static_cast<uint8_t>(0xF0 + i);
  const float f = 1.5f;
  std::memcpy(data + 32, &f, 4);
  machine.registers[4] = 0x0400000100000100ull;  // base of the segment
  // As an index r5 = 2 gives offset 2 << 1 = 4 for the uint32 load, and (2 << 3) + 8 = 24 for the
  // 64-bit one.
  machine.registers[5] = 2;
  ASSERT_EQ(machine.LoadSource(R"(
    load.int8 r10, [r4]
    load.uint8 r11, [r4]
    load.int16 r12, [r4 + 2]
    load.uint32 r13, [r4 + r5 << 1]
    load.float r14, [r4 + 32]
    load.64 r15, [r4 + r5 << 3 + 8]
    move r1, 0x1122334455667788
    store.int16 [r4 + 48], r1
    load.64 r16, [r4 + 48]
    bytes 0xFD)"),
            "");
  EXPECT_EQ(machine.Run(), kBreak);
  EXPECT_EQ(machine.registers[10], static_cast<uint64_t>(-16));  // 0xF0 sign-extended
  EXPECT_EQ(machine.registers[11], 0xF0u);
  EXPECT_EQ(machine.registers[12], static_cast<uint64_t>(static_cast<int16_t>(0xF3F2)));
  // Bytes F4 F5 F6 F7 at offset 4, lowest byte first, with the upper half of the register zero.
  EXPECT_EQ(machine.registers[13], 0xF7F6F5F4u);
  // The four bytes of the float are widened to a double in the register.
  EXPECT_EQ(machine.registers[14], Bits(1.5));
  EXPECT_EQ(machine.registers[15], 0x0F0E0D0C0B0A0908ull);  // offset 24 (bytes wrap past 0xFF)
  // Offset 48 held 20 21 22 up to 27; the store replaces the first two bytes with 88 77 and must
  // leave the other six.
  EXPECT_EQ(machine.registers[16], 0x2726252423227788ull);  // only the low 16 bits stored
}

// A block of n registers pushed lands in n words, the first register lowest, with nothing written
// below it; popped into another block it gives the same values back and leaves the registers past
// the block alone. Every count from one to past the short blocks, through the fetch loop and in
// single steps, the block alone and before a call (the fetch loop runs the two apart; the
// call's return address then lies below the block).
TEST(BaseInstructions, BlocksOfEveryCountKeepTheirWordsInOrder) {
  for (uint32_t n = 1; n <= 12; ++n) {
    for (const auto &[steps, call] : {std::pair{false, false}, {true, false}, {false, true}, {true, true}}) {
      TestMachine machine;
      std::string source;
      // Every register of the block gets its own value, 1000 upward, so swapped or repeated words
      // are caught.
      for (uint32_t i = 0; i < n; ++i) source += "move r" + std::to_string(100 + i) + ", " + std::to_string(1000 + i) + "\n";
      source += "push r100, " + std::to_string(n) + "\n";
      // The call targets the very next instruction, and add.sp 8 then drops the return address, so
      // that pop finds the block on top again.
      if (call) source += "call f\nf: add.sp 8\n";
      source += "pop r150, " + std::to_string(n) + "\nbytes 0xFD";
      ASSERT_EQ(machine.LoadSource(source), "");
      // Read after loading and before running: the balanced push and pop must bring sp back to
      // this value.
      const uint64_t sp0 = machine.registers[BVSMovena2Processor::Register::kSp];
      uint32_t status = 0;
      if (steps) {
        while (status == 0) status = machine.Step();
      } else {
        status = machine.Run();
      }
      const std::string name = "count " + std::to_string(n) + (steps ? ", steps" : ", loop") + (call ? ", call" : "");
      EXPECT_EQ(status, kBreak) << name;
      EXPECT_EQ(machine.registers[BVSMovena2Processor::Register::kSp], sp0) << name;
      // The popped words are still in stack memory, so they can be read after the run. The block
      // ends at the top of the stack: for n = 3 it starts 24 bytes below the end, with r100 lowest
      // and r102 in the last word.
      const uint8_t *words = machine.StackBytes() + machine.StackLength() - 8 * n;
      for (uint32_t i = 0; i < n; ++i) {
        uint64_t word;
        std::memcpy(&word, words + 8 * i, 8);
        EXPECT_EQ(word, 1000 + i) << name << ", word " << i;
        EXPECT_EQ(machine.registers[150 + i], 1000 + i) << name << ", r" << 150 + i;
      }
      // With a call this word holds the return address, so it can be expected to stay zero in the
      // plain case alone.
      if (!call) {
        uint64_t below;
        std::memcpy(&below, words - 8, 8);
        EXPECT_EQ(below, 0u) << name << ": a word below the block";
      }
      EXPECT_EQ(machine.registers[149], 0u) << name;
      EXPECT_EQ(machine.registers[150 + n], 0u) << name << ": a register past the block";
    }
  }
}

// A block that holds sp stores it lowered by the whole block, and a pop into it adds the whole
// block to the word it took.
TEST(BaseInstructions, BlocksHoldingSpStoreItLoweredAndPopItRaised) {
  TestMachine machine;
  // The block r5 to r11 is 7 words, 56 bytes, and takes in r8, which is sp. Its two end registers
  // are cleared between push and pop, so their old values can come back from the stack alone.
  ASSERT_EQ(machine.LoadSource("move r5, 55\nmove r11, 111\npush r5, 7\nmove r5, 0\nmove r11, 0\npop r5, 7\nbytes 0xFD"),
            "");
  const uint64_t sp0 = machine.registers[BVSMovena2Processor::Register::kSp];
  EXPECT_EQ(machine.Run(), kBreak);
  uint64_t stored;
  std::memcpy(&stored, machine.StackBytes() + machine.StackLength() - 56 + 8 * 3, 8);  // r8, the fourth word
  // The whole 56 bytes are taken off, although the word itself lies at sp0 - 32.
  EXPECT_EQ(stored, sp0 - 56);
  // The popped word is sp0 - 56, and adding the block's 56 bytes gives sp0 again.
  EXPECT_EQ(machine.registers[BVSMovena2Processor::Register::kSp], sp0);
  EXPECT_EQ(machine.registers[5], 55u);
  EXPECT_EQ(machine.registers[11], 111u);
}
