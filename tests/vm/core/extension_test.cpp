// Lane semantics of the extension families.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>

#include "vm/core/processor_context.h"
#include "test_machine.h"

using ruxal_test::TestMachine;

namespace {

uint64_t Floats(float lo, float hi) {
  return std::bit_cast<uint32_t>(lo) | (uint64_t{std::bit_cast<uint32_t>(hi)} << 32);
}
uint64_t Bits(double d) { return std::bit_cast<uint64_t>(d); }

struct Row {
  const char *name;
  const char *instruction;
  uint64_t r2, r3, r4, r5;  // inputs
  int reg;                   // register to check
  uint64_t expected;
};

}  // namespace

TEST(ExtensionInstructions, Lanes) {
  const float nan = std::nanf("");
  const Row rows[] = {
      {"padd.ub saturates", "padd.ub r2, r4", 200, 0, 100, 0, 2, 255},
      {"padd.b wraps", "padd.b r2, r4", 200, 0, 100, 0, 2, 44},
      {"padd.sb saturates at 127", "padd.sb r2, r4", 100, 0, 100, 0, 2, 127},
      {"padd.sw saturates at -32768", "padd.sw r2, r4", 0x8000, 0, 0xFFFF, 0, 2, 0x8000},
      {"psub.ub stops at 0", "psub.ub r2, r4", 5, 0, 10, 0, 2, 0},
      {"padd.d lanes stay apart", "padd.d r2, r4", 0xFFFFFFFF, 0, 1, 0, 2, 0},
      {"psrl.w by 17 shifts by 1", "psrl.w r2, r4", 0x0002000400060008, 0, 17, 0, 2, 0x0001000200030004},
      {"psll.d imm 33 shifts by 1", "psll.d r2, r4, 33", 0, 0, 0x8000000100000003, 0, 2, 0x0000000200000006},
      {"psra.w keeps signs", "psra.w r2, 1", 0x8000000000000004, 0, 0, 0, 2, 0xC000000000000002},
      // words -5, 300, 255, 1 become bytes 0, 255, 255, 1
      {"pcvt.uswb clamps to 0..255", "pcvt.uswb r2, r4", 0x000100FF012CFFFB, 0, 0, 0, 2, 0x01FFFF00},
      // words 128, 127, -256, 0 become bytes 127, 127, -128, 0
      {"pcvt.swb clamps to -128..127", "pcvt.swb r2, r4", 0x0000FF00007F0080, 0, 0, 0, 2, 0x00807F7F},
      {"pmadd.wd sums without overflow", "pmadd.wd r2, r4", 0x80008000, 0, 0x80008000, 0, 2, 0x80000000},
      {"pmul.hsw high half of the signed product", "pmul.hsw r2, r4", 0xFFFF, 0, 0x0002, 0, 2, 0xFFFF},
      {"pmul.husw high half of the unsigned product", "pmul.husw r2, r4", 0xFFFF, 0, 0x0002, 0, 2, 0x0001},
      {"pcvt.sdw clamps to -32768..32767", "pcvt.sdw r2, r4", 0x00009C40FFFF63C0, 0, 0x00000005FFFF8000, 0, 2,
       0x000580007FFF8000},
      {"frsqrt.32 divides one exactly", "frsqrt.32 r2, r4", 0, 0, Floats(4, 0), 0, 2, Floats(0.5f, 0)},
      {"frcp.32", "frcp.32 r2, r4", 0, 0, Floats(4, 0), 0, 2, Floats(0.25f, 0)},
      {"vcmp.ne.32 holds for NaN", "vcmp.ne.32 r2, r4", Floats(nan, 1), 0, Floats(nan, 1), 0, 2, 0xFFFFFFFF},
      {"pcmp.lt.sw signed lanes", "pcmp.lt.sw r2, r4", 0x0001FFFF, 0, 0x00000001, 0, 2, 0xFFFF},
      {"punpack.lbw interleaves", "punpack.lbw r2, r4", 0x04030201, 0, 0x0D0C0B0A, 0, 2, 0x0D040C030B020A01},
      {"pshuf.w reverses with 0x1B", "pshuf.w r2, r4, 0x1B", 0, 0, 0x0004000300020001, 0, 2, 0x0001000200030004},
      {"fround leaves an integer", "fround r2, r4", 0, 0, Bits(2.5), 0, 2, 3},
      {"ffloor of -0.5", "ffloor r2, r4", 0, 0, Bits(-0.5), 0, 2, ~0ull},
      {"fatan(1, -1) is 3 pi / 4", "fatan r2, r4", Bits(1.0), 0, Bits(-1.0), 0, 2, Bits(std::atan2(1.0, -1.0))},
      {"fpow", "fpow r2, r4", Bits(2.0), 0, Bits(10.0), 0, 2, Bits(1024.0)},
      {"fmax.32 with NaN in a gives b", "fmax.32 r2, r4", Floats(nan, 0) | 0x1234500000000000, 0, Floats(2, 0), 0,
       2, (Floats(2, 0) & 0xFFFFFFFF) | 0x1234500000000000},
      {"fadd.32 keeps the high half", "fadd.32 r2, r4", 0xABCD000000000000 | Floats(1, 0), 0, Floats(2, 9), 0, 2,
       0xABCD000000000000 | Floats(3, 0)},
      {"dcvt.f2i rounds and clears a + 1", "dcvt.f2i r2, r4", 0, 77, Floats(2.5f, -2.5f), 0, 3, 0},
      {"dcvt.f2i values", "dcvt.f2i r2, r4", 0, 77, Floats(2.5f, -2.5f), 0, 2, 0xFFFFFFFD00000003},
      {"vcvt.f2w clamps", "vcvt.f2w r2, r4", 0, 0, Floats(40000.f, -40000.f), Floats(1.5f, -1.5f), 2,
       0xFFFE00028000'7FFFull},
      {"vadd.32 lane 3", "vadd.32 r2, r4", 0, Floats(0, 1), 0, Floats(0, 2), 3, Floats(0, 3)},
      {"vshuf.32 0x1B reverses the lanes (low)", "vshuf.32 r2, r4, 0x1B", 0, 0, Floats(1, 2), Floats(3, 4), 2,
       Floats(4, 3)},
      {"vshuf.32 0x1B reverses the lanes (high)", "vshuf.32 r2, r4, 0x1B", 0, 0, Floats(1, 2), Floats(3, 4), 3,
       Floats(2, 1)},
      {"vunpack.l32", "vunpack.l32 r2, r4", Floats(1, 2), Floats(3, 4), Floats(5, 6), Floats(7, 8), 3, Floats(2, 6)},
      {"vunpack.h32", "vunpack.h32 r2, r4", Floats(1, 2), Floats(3, 4), Floats(5, 6), Floats(7, 8), 2, Floats(3, 7)},
  };
  for (const Row &row : rows) {
    TestMachine machine;
    machine.registers[2] = row.r2;
    machine.registers[3] = row.r3;
    machine.registers[4] = row.r4;
    machine.registers[5] = row.r5;
    ASSERT_EQ(machine.LoadSource(std::string(row.instruction) + "\nbytes 0xFD"), "") << row.name;
    EXPECT_EQ(machine.Run(), BVSMovena2Processor::Status::kBreak) << row.name;
    EXPECT_EQ(machine.registers[row.reg], row.expected)
        << row.name << std::hex << ": got 0x" << machine.registers[row.reg];
  }
}

TEST(ExtensionInstructions, MaskMoveTakesTheMaskPairOfImm8) {
  TestMachine machine;
  machine.registers[2] = 0x1111111111111111;
  machine.registers[3] = 0x2222222222222222;
  machine.registers[4] = 0xAAAAAAAAAAAAAAAA;
  machine.registers[5] = 0xBBBBBBBBBBBBBBBB;
  machine.registers[6] = 0x00000000FFFFFFFF;
  machine.registers[7] = 0xFFFFFFFF00000000;
  // imm8 7 names the pair r6, r7.
  machine.Load({0xE5, 0x00, 0x02, 0x04, 0x07, 0xFD});
  EXPECT_EQ(machine.Run(), BVSMovena2Processor::Status::kBreak);
  EXPECT_EQ(machine.registers[2], 0x11111111AAAAAAAAu);
  EXPECT_EQ(machine.registers[3], 0xBBBBBBBB22222222u);
}
