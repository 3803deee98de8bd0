// The dispatch of every opcode byte and the bounds test that comes before every handler.
#include <gtest/gtest.h>

#include <vector>

#include "script/vm/core/fetch_loop.h"
#include "script/vm/core/instruction_set.h"
#include "script/vm/core/processor_context.h"
#include "test_machine.h"

namespace Status = BVSMovena2Processor::Status;
using ruxal_test::TestMachine;

namespace {

bool Unassigned(int op) {
  return (op >= 0x8C && op <= 0x8F) || op == 0x91 || op == 0x9F || op == 0xAE || op == 0xAF ||
         (op >= 0xB4 && op <= 0xB7) || op == 0xBE || op == 0xBF || op == 0xCE || op == 0xCF ||
         (op >= 0xD9 && op <= 0xDB) || (op >= 0xE6 && op <= 0xFC);
}

// The length of a complete instruction starting with `op`.
uint8_t LengthOf(int op) {
  const BVSMovena2::InstructionDefinition *row = BVSMovena2::FindBaseInstruction(static_cast<uint8_t>(op));
  return row != nullptr ? row->length : 1;
}

}  // namespace

TEST(Dispatch, ObjectLevelAndUnassignedOpcodesLeaveIpOnTheByte) {
  for (int op = 0; op < 256; ++op) {
    const bool object = op < 0x80;
    if (!object && !Unassigned(op)) {
      EXPECT_NE(BVSMovena2::FindBaseInstruction(static_cast<uint8_t>(op)), nullptr) << std::hex << op;
      continue;
    }
    EXPECT_EQ(BVSMovena2::FindBaseInstruction(static_cast<uint8_t>(op)), nullptr) << std::hex << op;
    for (bool loop : {false, true}) {
      TestMachine machine;
      machine.Load({static_cast<uint8_t>(op), 0, 0, 0, 0, 0, 0, 0});
      const uint32_t status = loop ? machine.Run() : machine.Step();
      EXPECT_EQ(status, object ? Status::kObjectMode : Status::kInvalidInstruction) << std::hex << op;
      EXPECT_EQ(machine.ip, 0u) << std::hex << op;
    }
  }
}

TEST(Dispatch, ExtensionSubOpcodesBreakAndNop) {
  struct Row {
    const char *name;
    std::vector<uint8_t> code;
    uint32_t status;
    uint32_t ip;
  };
  const Row rows[] = {
      {"E2 07 is not assigned", {0xE2, 0x07, 1, 2}, Status::kInvalidInstruction, 0},
      {"E1 0C is not assigned", {0xE1, 0x0C, 1, 2}, Status::kInvalidInstruction, 0},
      {"E5 02 is not assigned", {0xE5, 0x02, 2, 4, 0}, Status::kInvalidInstruction, 0},
      {"E0 FF is a 3-byte no-op", {0xE0, 0xFF, 0x00, 0xFE}, 0, 3},
      {"FD breaks on its byte", {0xFD, 0xFE}, Status::kBreak, 0},
      {"FE advances one byte", {0xFE}, 0, 1},
  };
  for (const Row &row : rows) {
    TestMachine machine;
    machine.Load(row.code);
    EXPECT_EQ(machine.Step(), row.status) << row.name;
    EXPECT_EQ(machine.ip, row.ip) << row.name;
  }
}

// Every instruction cut off by the end of its segment: nothing beyond the exactly sized
// buffer is read (AddressSanitizer watches) and ip stays on the opcode.
TEST(Dispatch, TruncatedInstructionsAreInvalid) {
  for (int op = 0x80; op < 256; ++op) {
    const uint8_t length = LengthOf(op);
    for (uint8_t have = 1; have < length; ++have) {
      std::vector<uint8_t> code(have, 0);
      code[0] = static_cast<uint8_t>(op);
      for (bool loop : {false, true}) {
        TestMachine machine;
        machine.Load(code);
        EXPECT_EQ(loop ? machine.Run() : machine.Step(), Status::kInvalidInstruction)
            << std::hex << op << " with " << int{have} << " bytes";
        EXPECT_EQ(machine.ip, 0u);
      }
    }
  }
}

TEST(Dispatch, RunningOffTheEndOfTheCodeIsInvalid) {
  TestMachine machine;
  machine.Load({0xFE, 0xFE});
  EXPECT_EQ(machine.Run(), Status::kInvalidInstruction);
  EXPECT_EQ(machine.ip, 2u);
  machine.Load({});
  EXPECT_EQ(machine.Run(), Status::kInvalidInstruction);
}

// The last instruction of a segment takes the loop's checked path: a closing conditional
// jump there must both jump back and, once its condition fails, fall off the end; a return
// there takes the fast path.
TEST(Dispatch, InstructionsEndingTheSegmentRunAndFallOffItsEnd) {
  TestMachine machine;
  ASSERT_EQ(machine.LoadSource("move r4, 5\nloop: inc r1\nmove r3, r1\ncmp.lt r3, r4\ncjump r3, loop"), "");
  EXPECT_EQ(machine.Run(), Status::kInvalidInstruction);
  EXPECT_EQ(machine.registers[1], 5u);
  EXPECT_EQ(machine.ip, 10u + 3 + 3 + 3 + 6);

  TestMachine calls(4096);
  ASSERT_EQ(calls.LoadSource("call step\ncall step\nbytes 0xFD\nstep: inc r1\nret"), "");
  EXPECT_EQ(calls.Run(), Status::kBreak);
  EXPECT_EQ(calls.registers[1], 2u);
  EXPECT_EQ(calls.ip, 10u);
}

TEST(Dispatch, BudgetEndsAnEndlessLoopAtAnInstructionBoundary) {
  TestMachine machine;
  machine.Load({0xFE, 0xD0, 0xFA, 0xFF, 0xFF, 0xFF});  // nop; jump -6
  machine.ClearCaches();
  EXPECT_EQ(BVSMovena2::RunInstructions(machine, 1001), 0u);
  EXPECT_EQ(machine.ip, 1u);  // 501 nops and 500 jumps
}
