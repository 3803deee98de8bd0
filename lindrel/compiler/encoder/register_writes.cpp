// Which registers a stretch of straight code leaves as they were: the compiler drops a store of
// a register into a slot that the register was loaded from, where nothing between changed it.
// Anything the reading does not follow (a jump, a call, a return, an escape, an indexed store
// into the frame) counts as changing every register.
#include "lindrel/compiler/encoder/bvs_execution_image_compiler.h"
#include "vm/core/instruction_set.h"

namespace {

namespace register_writes {

using BVSMovena2::InstructionForm;

constexpr std::uint8_t kPush = 0xDC, kPopBlock = 0xDF, kStoreLocalIndexed = 0x8B;

bool EndsStraightCode(std::uint8_t opcode) {
  return (opcode >= 0xD0 && opcode <= 0xD8) || opcode == kStoreLocalIndexed || opcode == 0xFD || opcode == 0xFF;
}

// The registers [low, high) the instruction at `at` writes, as bits from `low`.
std::uint32_t Written(std::uint8_t opcode, InstructionForm form, const std::uint8_t* at, std::uint32_t low,
                      std::uint32_t high) {
  const auto bit = [&](std::uint32_t reg) { return reg >= low && reg < high ? 1u << (reg - low) : 0u; };
  switch (form) {
    case InstructionForm::R: return opcode == kPush ? 0 : bit(at[1]);
    case InstructionForm::RR:
    case InstructionForm::RRR:
    case InstructionForm::RRI8:
    case InstructionForm::RRI32:
    case InstructionForm::RI64:
    case InstructionForm::RI32: return bit(at[1]);
    case InstructionForm::RN: {
      if (opcode != kPopBlock) return 0;
      std::uint32_t bits = 0;
      for (std::uint32_t r = at[1], n = 0; n < at[2] && r < 256; ++r, ++n) bits |= bit(r);
      return bits;
    }
    case InstructionForm::XR:
    case InstructionForm::XRR:
    case InstructionForm::XRRI8: return bit(at[2]) | bit(at[2] + 1u);
    case InstructionForm::M0:
    case InstructionForm::M1: return opcode <= 0x83 ? bit(at[2]) : 0;
    case InstructionForm::M2:
    case InstructionForm::M3: return opcode <= 0x83 ? bit(at[3]) : 0;
    case InstructionForm::L0: return opcode == 0x88 ? bit(at[2]) : 0;
    case InstructionForm::L1: return opcode == 0x89 ? bit(at[3]) : 0;
    default: return 0;  // a stack adjustment, no operand
  }
}

}  // namespace register_writes

}  // namespace

std::uint32_t BVSExecutionImageCompiler::RegistersUnchangedSince(std::uint32_t from, std::uint32_t first,
                                                                 std::int32_t count) {
  if (count <= 0 || count > 32 || from > GetCodeLength()) return 0;
  const std::uint32_t all = count == 32 ? ~0u : (1u << count) - 1;
  const std::uint8_t* code = CodeBytes().GetData();
  const std::uint32_t end = GetCodeLength();
  std::uint32_t written = 0;
  for (std::uint32_t at = from; at < end;) {
    const std::uint8_t opcode = code[at];
    const BVSMovena2::InstructionDefinition* row = BVSMovena2::FindBaseInstruction(opcode);
    const std::uint32_t length = row != nullptr ? row->length : 0;
    if (row == nullptr || length == 0 || std::uint64_t{at} + length > end || register_writes::EndsStraightCode(opcode)) {
      return 0;
    }
    written |= register_writes::Written(opcode, row->form, code + at, first, first + static_cast<std::uint32_t>(count));
    at += length;
  }
  return all & ~written;
}
