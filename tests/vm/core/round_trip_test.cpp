// Every mnemonic of the instruction list, in each operand shape its encoder takes, is
// assembled and run: ip lands exactly at the end of the encoded bytes (transfers aim
// there), and no instruction is invalid.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "vm/core/instruction_set.h"
#include "vm/core/processor_context.h"
#include "test_assembler.h"
#include "test_machine.h"

namespace Status = BVSMovena2Processor::Status;
using BVSMovena2::EncoderClass;
using ruxal_test::TestMachine;

namespace {

std::vector<std::string> Shapes(EncoderClass encoder, const std::string &m) {
  switch (encoder) {
    case EncoderClass::Load:
      return {m + " r1, [r4]", m + " r1, [r4 + 8]", m + " r1, [r4 + r5 << 2]", m + " r1, [r4 + r5 << 1 + 8]",
              m + " r1, [bp + 8]", m + " r1, [bp + r5 << 3 + 8]"};
    case EncoderClass::Store:
      return {m + " [r4], r1", m + " [r4 + 8], r1", m + " [r4 + r5 << 2], r1", m + " [r4 + r5 << 1 + 8], r1",
              m + " [bp + 8], r1", m + " [bp + r5 << 3 + 8], r1"};
    case EncoderClass::Move:
      return {m + " r1, r2", m + " r1, 5", m + " r1, 2.5", m + " r1, [r4 + 8]", m + " [r4 + 8], r1",
              m + " r1, @end"};
    case EncoderClass::TwoRegisters: return {m + " r1, r2"};
    case EncoderClass::Shift:
    case EncoderClass::Arithmetic: return {m + " r1, r2", m + " r1, 3", m + " r1, r2, 3"};
    case EncoderClass::MaskMove: return {m + " r1, r2, r3"};
    case EncoderClass::StackAdjust: return {m + " -8"};
    case EncoderClass::OneRegister: return {m + " r1"};
    case EncoderClass::Jump: return {m + " end", m + " r6"};
    case EncoderClass::ConditionalJump: return {m + " r1, end", m + " r2, end"};
    case EncoderClass::NoOperand: return {m};
    case EncoderClass::PushPop: return {m + " r1", m + " r1, 3"};
    case EncoderClass::None: break;
  }
  return {};
}

std::vector<std::string> ExtensionShapes(uint8_t opcode, const std::string &m) {
  switch (opcode) {
    case 0xE0: return {m == "mfence" ? m : m + " r1"};
    case 0xE1: return {m + " r1", m + " r1, r2"};
    case 0xE2: return {m + " r1, r2"};
    case 0xE3: {
      std::vector<std::string> shapes = {m + " r1, 3", m + " r1, r2, 3"};
      if (m != "pshuf.w") shapes.push_back(m + " r1, r2");  // the register count of 0xE2
      return shapes;
    }
    case 0xE4:
      if (m == "vmove") return {m + " r2, r4", m + " r2, [r4 + 8]", m + " [r4 + 8], r2", m + " r2, [bp + 8]"};
      return {m + " r2, r4"};
    default:
      if (m == "vmaskmove") return {m + " r2, r4, r6"};
      return {m + " r2, r4, 27", m + " r2, 27"};
  }
}

std::vector<std::string> AllLines() {
  std::vector<std::string> lines;
  std::set<std::string> seen;
  for (int op = 0x80; op < 256; ++op) {
    const BVSMovena2::InstructionDefinition *row = BVSMovena2::FindBaseInstruction(static_cast<uint8_t>(op));
    if (row == nullptr || row->encoder == EncoderClass::None || !seen.insert(row->mnemonic).second) continue;
    for (const std::string &line : Shapes(row->encoder, row->mnemonic)) lines.push_back(line);
  }
  for (int op = 0xE0; op <= 0xE5; ++op) {
    for (int sub = 0; sub < 256; ++sub) {
      const char *name = BVSMovena2::FindExtensionMnemonic(static_cast<uint8_t>(op), static_cast<uint8_t>(sub));
      if (name == nullptr) continue;
      for (const std::string &line : ExtensionShapes(static_cast<uint8_t>(op), name)) lines.push_back(line);
    }
  }
  for (const char *width : {"64", "int32", "int16", "int8", "float", "uint32", "uint16", "uint8"}) {
    for (const std::string &line : Shapes(EncoderClass::Load, std::string("load.") + width)) lines.push_back(line);
    for (const std::string &line : Shapes(EncoderClass::Store, std::string("store.") + width)) lines.push_back(line);
  }
  for (const char *line :
       {"lea r1, [r4]", "lea r1, [r4 + 8]", "lea r1, [r4 + r5]", "lea r1, [r4 + r5 + 8]", "lea r1, [r4 + r5 << 2]",
        "lea r1, [r4 + r5 << 2 + 8]", "lea r4, [r4 + r5 << 3 + 8]", "lea r5, [r5 + r5 << 1]", "inc r1", "inc r1, 3",
        "dec r1", "dec r1, 3", "fload.32 r2, [r4 + 8]", "fload.32 r2, [bp + 8]", "fstore.32 [r4 + 8], r2",
        "vunpack.l32 r2, r4", "vunpack.h32 r2, r4"}) {
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

TEST(RoundTrip, EveryMnemonicInEveryShapeRunsToItsEnd) {
  const std::vector<std::string> lines = AllLines();
  for (const std::string &line : lines) {
    ruxal_test::AssembledProgram program = ruxal_test::Assemble(line + "\nend: bytes 0xFD");
    ASSERT_EQ(program.error, "") << line;
    const uint32_t end = program.labels.at("end");
    TestMachine machine;
    machine.AddSegment(0x04000001, 64);
    machine.Load(program.code);
    uint64_t *r = machine.registers;
    r[1] = 7;
    r[2] = 2;
    r[3] = 3;
    r[4] = 0x0400000100000000ull;
    r[5] = 1;
    r[6] = (uint64_t{BVSMovena2Processor::kFirstCodeSelector} << 32) | end;
    // A return address to the end on top of three more words, and bp inside the stack.
    uint8_t *stack = machine.StackBytes() + machine.StackLength();
    for (uint64_t word : {r[6], r[6], r[6], r[6]}) {
      stack -= 8;
      std::memcpy(stack, &word, 8);
    }
    r[8] -= 32;
    r[9] = r[8] - 64;
    const uint32_t status = machine.Run();
    EXPECT_EQ(machine.ip, end) << line;
    EXPECT_EQ(status & Status::kInvalidInstruction, 0u) << line;
    EXPECT_TRUE(status == Status::kBreak || status == Status::kSystemCall) << line << " status " << std::hex << status;
  }
}
