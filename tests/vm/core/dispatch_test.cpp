// The dispatch of every opcode byte and the bounds test that comes before every handler.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "vm/core/fetch_loop.h"
#include "vm/core/instruction_set.h"
#include "vm/core/processor_context.h"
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

namespace {

// A comparison or sign test followed by a conditional jump: the source of one case, the
// register the jump tests and what it must leave. `marker` in r5: 1 when the jump fell
// through, 2 when it was taken.
struct FusionCase {
  std::string name;
  std::string source;
  uint64_t tested;  // the tested register (r1) afterwards
  uint64_t marker;
};

std::string FusionSource(const std::string &setup, const std::string &test, const std::string &jump) {
  return setup + "\n" + test + "\n" + jump + " r1, taken\nmove r5, 1\nbytes 0xFD\ntaken: move r5, 2\nbytes 0xFD";
}

uint64_t FusionTruth(bool value) { return value ? ~uint64_t{0} : 0; }

std::vector<FusionCase> FusionCases() {
  struct Comparison {
    const char *mnemonic;
    bool (*truth)(uint64_t, uint64_t);
  };
  static const Comparison comparisons[] = {
      {"cmp.ne", [](uint64_t a, uint64_t b) { return a != b; }},
      {"cmp.eq", [](uint64_t a, uint64_t b) { return a == b; }},
      {"cmp.lt", [](uint64_t a, uint64_t b) { return static_cast<int64_t>(a) < static_cast<int64_t>(b); }},
      {"cmp.le", [](uint64_t a, uint64_t b) { return static_cast<int64_t>(a) <= static_cast<int64_t>(b); }},
      {"cmp.gt", [](uint64_t a, uint64_t b) { return static_cast<int64_t>(a) > static_cast<int64_t>(b); }},
      {"cmp.ge", [](uint64_t a, uint64_t b) { return static_cast<int64_t>(a) >= static_cast<int64_t>(b); }},
      {"cmp.c", [](uint64_t a, uint64_t b) { return a < b; }},
      {"cmp.cz", [](uint64_t a, uint64_t b) { return a <= b; }},
  };
  static const Comparison doubleComparisons[] = {
      {"fcmp.ne", [](uint64_t a, uint64_t b) { return !(std::bit_cast<double>(a) == std::bit_cast<double>(b)); }},
      {"fcmp.eq", [](uint64_t a, uint64_t b) { return std::bit_cast<double>(a) == std::bit_cast<double>(b); }},
      {"fcmp.lt", [](uint64_t a, uint64_t b) { return std::bit_cast<double>(a) < std::bit_cast<double>(b); }},
      {"fcmp.le", [](uint64_t a, uint64_t b) { return std::bit_cast<double>(a) <= std::bit_cast<double>(b); }},
      {"fcmp.gt", [](uint64_t a, uint64_t b) { return std::bit_cast<double>(a) > std::bit_cast<double>(b); }},
      {"fcmp.ge", [](uint64_t a, uint64_t b) { return std::bit_cast<double>(a) >= std::bit_cast<double>(b); }},
  };
  const uint64_t integers[][2] = {{1, 2}, {2, 1}, {5, 5}, {~0ull, 1}, {0x8000000000000000ull, 0x7FFFFFFFFFFFFFFFull}};
  const uint64_t nan = std::bit_cast<uint64_t>(std::nan(""));
  const uint64_t doubles[][2] = {{std::bit_cast<uint64_t>(1.5), std::bit_cast<uint64_t>(2.5)},
                                 {std::bit_cast<uint64_t>(2.5), std::bit_cast<uint64_t>(-1.0)},
                                 {std::bit_cast<uint64_t>(0.0), std::bit_cast<uint64_t>(-0.0)},
                                 {nan, std::bit_cast<uint64_t>(1.0)}};
  std::vector<FusionCase> cases;
  auto add = [&](const Comparison &comparison, const uint64_t (&operands)[2]) {
    const bool truth = comparison.truth(operands[0], operands[1]);
    const std::string setup = "move r1, " + std::to_string(operands[0]) + "\nmove r2, " + std::to_string(operands[1]);
    const std::string test = std::string(comparison.mnemonic) + " r1, r2";
    for (const char *jump : {"cjump", "cnjump"}) {
      const bool taken = truth == (std::string(jump) == "cjump");
      cases.push_back({test + " " + std::to_string(operands[0]) + ", " + std::to_string(operands[1]) + " then " + jump,
                       FusionSource(setup, test, jump), FusionTruth(truth), taken ? 2u : 1u});
    }
  };
  for (const Comparison &comparison : comparisons) {
    for (const auto &operands : integers) add(comparison, operands);
  }
  for (const Comparison &comparison : doubleComparisons) {
    for (const auto &operands : doubles) add(comparison, operands);
  }
  // The sign test of a counter, and srl by other counts: bit 0 of the shifted value decides.
  const std::pair<int64_t, int> shifts[] = {{-5, 63}, {5, 63}, {6, 1}, {5, 1}, {3, 0}, {-2, 127}};
  for (const auto &[value, count] : shifts) {
    const uint64_t shifted = static_cast<uint64_t>(value) >> (count & 63);
    for (const char *jump : {"cjump", "cnjump"}) {
      const bool taken = ((shifted & 1) != 0) == (std::string(jump) == "cjump");
      const std::string test = "srl r1, r2, " + std::to_string(count);
      cases.push_back({test + " of " + std::to_string(value) + " then " + jump,
                       FusionSource("move r2, " + std::to_string(value), test, jump), shifted, taken ? 2u : 1u});
    }
  }
  return cases;
}

}  // namespace

// The fetch loop runs a comparison (or a sign test) and the conditional jump on its register
// that follows in one step; single steps run them apart. Both give what the two instructions
// give one after the other.
TEST(Dispatch, ComparisonAndConditionalJumpTogetherMatchThemApart) {
  for (const FusionCase &row : FusionCases()) {
    for (bool loop : {true, false}) {
      TestMachine machine;
      ASSERT_EQ(machine.LoadSource(row.source), "") << row.name;
      uint32_t status = 0;
      if (loop) {
        status = machine.Run();
      } else {
        for (int steps = 0; steps < 20 && status == 0; ++steps) status = machine.Step();
      }
      EXPECT_EQ(status, Status::kBreak) << row.name << (loop ? " (loop)" : " (steps)");
      EXPECT_EQ(machine.registers[1], row.tested) << row.name << (loop ? " (loop)" : " (steps)");
      EXPECT_EQ(machine.registers[5], row.marker) << row.name << (loop ? " (loop)" : " (steps)");
    }
  }
}

// The conditional jump keeps its own handler: reached by a jump, or testing another register
// than the comparison before it wrote, it tests what its register holds.
TEST(Dispatch, ConditionalJumpAfterAComparisonRunsAloneWhenReachedOtherwise) {
  struct Row {
    const char *name;
    const char *source;
    uint64_t r3;
    uint64_t r5;
  };
  const Row rows[] = {
      {"jump onto the cjump skips the comparison",
       "move r2, 3\nmove r3, 0\njump check\ncmp.lt r3, r2\ncheck: cjump r3, taken\nmove r5, 1\nbytes 0xFD\n"
       "taken: move r5, 2\nbytes 0xFD",
       0, 1},
      {"jump onto the cnjump skips the comparison",
       "move r2, 3\nmove r3, 1\njump check\ncmp.gt r3, r2\ncheck: cnjump r3, taken\nmove r5, 1\nbytes 0xFD\n"
       "taken: move r5, 2\nbytes 0xFD",
       1, 1},
      {"a loop whose back edge lands on its cjump",
       // r3 counts down through the comparison once, then the back edge reaches the cjump
       // directly with r3 = 0 and falls through.
       "move r2, 1\nmove r3, 0\nmove r6, 0\ncmp.lt r3, r2\ncheck: cjump r3, again\nmove r5, 1\nbytes 0xFD\n"
       "again: inc r6\nmove r3, 0\njump check",
       0, 1},
      {"cjump on another register than the comparison wrote",
       "move r1, 1\nmove r2, 2\nmove r3, 1\ncmp.gt r1, r2\ncjump r3, taken\nmove r5, 1\nbytes 0xFD\n"
       "taken: move r5, 2\nbytes 0xFD",
       1, 2},
  };
  for (const Row &row : rows) {
    TestMachine machine;
    ASSERT_EQ(machine.LoadSource(row.source), "") << row.name;
    EXPECT_EQ(machine.Run(), Status::kBreak) << row.name;
    EXPECT_EQ(machine.registers[3], row.r3) << row.name;
    EXPECT_EQ(machine.registers[5], row.r5) << row.name;
  }
}

// A fused conditional jump to a target outside the segment: the comparison has run, the jump
// raises the invalid-instruction bit and ip stays on it, as when they run apart.
TEST(Dispatch, FusedConditionalJumpOutsideTheSegmentStopsOnTheJump) {
  const std::vector<uint8_t> code = {0xC3, 0x01, 0x02,                    // cmp.le r1, r2
                                     0xD3, 0x01, 0x00, 0x01, 0x00, 0x00,  // cjump r1, +256
                                     0xFD};
  for (bool loop : {true, false}) {
    TestMachine machine;
    machine.Load(code);
    machine.registers[1] = 1;
    machine.registers[2] = 2;
    uint32_t status = 0;
    if (loop) {
      status = machine.Run();
    } else {
      for (int steps = 0; steps < 3 && status == 0; ++steps) status = machine.Step();
    }
    EXPECT_EQ(status, Status::kInvalidInstruction) << loop;
    EXPECT_EQ(machine.ip, 3u) << loop;
    EXPECT_EQ(machine.registers[1], ~uint64_t{0}) << loop;
  }
}

// A comparison or sign test in the last bytes of the segment, with no whole conditional jump
// after it: it runs alone, and what follows it runs (or fails to fit) on its own.
TEST(Dispatch, ComparisonAtTheSegmentEndRunsAlone) {
  const struct {
    const char *name;
    std::vector<uint8_t> code;
    uint32_t status;
    uint32_t ip;
    uint64_t r1;
  } rows[] = {
      {"cmp.lt then a cut cjump", {0xC2, 0x01, 0x02, 0xD3, 0x01, 0x00}, Status::kInvalidInstruction, 3, ~0ull},
      {"cmp.lt then break", {0xC2, 0x01, 0x02, 0xFD}, Status::kBreak, 3, ~0ull},
      {"cmp.lt then a cjump one byte short",
       {0xC2, 0x01, 0x02, 0xD3, 0x01, 0x00, 0x00, 0x00},
       Status::kInvalidInstruction,
       3,
       ~0ull},
      {"srl then a cut cjump", {0x94, 0x01, 0x02, 0x3F, 0xD3, 0x01}, Status::kInvalidInstruction, 4, 1},
  };
  for (const auto &row : rows) {
    for (bool loop : {true, false}) {
      TestMachine machine;
      machine.Load(row.code);
      machine.registers[1] = 1;
      machine.registers[2] = static_cast<uint64_t>(-5);
      if (row.code[0] == 0xC2) machine.registers[2] = 2;
      uint32_t status = 0;
      if (loop) {
        status = machine.Run();
      } else {
        for (int steps = 0; steps < 3 && status == 0; ++steps) status = machine.Step();
      }
      EXPECT_EQ(status, row.status) << row.name << (loop ? " (loop)" : " (steps)");
      EXPECT_EQ(machine.ip, row.ip) << row.name << (loop ? " (loop)" : " (steps)");
      EXPECT_EQ(machine.registers[1], row.r1) << row.name << (loop ? " (loop)" : " (steps)");
    }
  }
}

// Register-only instructions are followed by no status test, so none may raise a bit or
// leave ip anywhere but after itself, whatever its operands and register values (one that
// raised a bit and stayed would run again and again).
TEST(Dispatch, RegisterOnlyInstructionsNeverRaiseABit) {
  const uint64_t values[] = {0, 1, ~0ull, 0x8000000000000000ull, std::bit_cast<uint64_t>(std::nan(""))};
  int checked = 0;
  for (int op = 0x80; op < 256; ++op) {
    if (!BVSMovena2::RegisterOnly(static_cast<uint8_t>(op))) continue;
    ASSERT_NE(BVSMovena2::FindBaseInstruction(static_cast<uint8_t>(op)), nullptr) << std::hex << op;
    const uint8_t length = LengthOf(op);
    for (uint64_t value : values) {
      for (int operands = 0; operands < 16; ++operands) {
        std::vector<uint8_t> code(length, static_cast<uint8_t>(operands * 17));
        code[0] = static_cast<uint8_t>(op);
        TestMachine machine;
        machine.Load(code);
        for (int r = 0; r < 240; ++r) machine.registers[r] = value;
        EXPECT_EQ(machine.Step(), 0u) << std::hex << op << " value " << value << " operands " << operands;
        EXPECT_EQ(machine.ip, length) << std::hex << op;
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 0);
}
