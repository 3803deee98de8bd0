// Object-mode instructions written whole, the jump back to a known offset, and the naked
// loads and stores of one word.
#include "lindrel/compiler/expressions/expression_common.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/context/instructions/legacy_opcodes.h"

using namespace BVSExpressions;

void BVSCompiler::EmitStoreOperator(std::uint8_t operation) {
  EmitOpcodeAndByte(BVSLegacy::kOpStore, operation);
}

void BVSCompiler::EmitCompareCode(std::uint8_t comparison) {
  EmitOpcodeAndByte(BVSLegacy::kOpCompare, comparison);
}

// The nine operand bytes are five zeros and then the depth as a 32-bit field; depth 1 puts 1 in
// the last four bytes.
void BVSCompiler::EmitSwap(std::int32_t depth) {
  std::uint8_t bytes[9] = {0};
  Little32(bytes + 5, static_cast<std::uint32_t>(depth));
  EmitOpcodeAndBytes(BVSLegacy::kOpSwap, bytes, sizeof bytes);
}

// Naked code adds the offset to the newest temporary in place, so the register count does not
// change. Object code writes the instruction for a zero offset too.
void BVSCompiler::EmitAddressOf(std::int32_t offset) {
  if (NakedMode) {
    const auto top = static_cast<std::uint32_t>(GetTempRegister(0));
    ReportEncoderResult(offset == 0 ? Output->EmitMove(top, top) : Output->EmitAddImmediate(top, top, offset));
    return;
  }
  std::uint8_t bytes[4];
  Little32(bytes, static_cast<std::uint32_t>(offset));
  EmitOpcodeAndBytes(BVSLegacy::kOpPointerFrom, bytes, sizeof bytes);
}

// Naked code gets nothing from this call; the load there has to come from LoadReference or an
// indirect load.
void BVSCompiler::EmitNakedDereference(std::uint8_t storageCode) {
  if (NakedMode) return;
  ReportEncoderResult(Output->WriteOpcode(BVSLegacy::kOpDereferencePointer));
  ReportEncoderResult(Output->WriteByte(storageCode));
}

// The displacement counts from the end of the four-byte field. With the field at 100 and a target
// of 40 it is 40 - 104 = -64, stored as 0xFFFFFFC0 by unsigned wraparound.
void BVSCompiler::EmitJumpTo(std::uint32_t target) {
  const std::uint32_t field = EmitBranch();
  Output->PatchDword(field, target - (field + 4));
}

// The encoder may answer with another register than the one asked for, so the caller must use
// `reg` as it stands after the call.
void BVSCompiler::EmitLoadOperand(std::int32_t& reg, const BVSTypeInfo& operand) {
  ReportEncoderResult(Output->EmitLoad(reg, operand, false, 0, false));
}

// The value ends up in `reg` whichever register the encoder picks: it works on a copy of the
// number, and a move follows where the two differ.
void BVSCompiler::EmitLoadIndirect(std::int32_t reg, std::int32_t form, std::int32_t base,
                                   std::int32_t displacement, std::int32_t index) {
  std::int32_t loaded = reg;
  ReportEncoderResult(Output->EncodeMemoryOperand(false, form, 0, loaded, base, displacement, index, 0, false));
  if (loaded != reg) {
    ReportEncoderResult(Output->EmitMove(static_cast<std::uint32_t>(reg), static_cast<std::uint32_t>(loaded)));
  }
}

// The encoder takes the register by reference; the local copy keeps a change from being mistaken
// for the caller's. The address is used as it is, with no displacement and no index (-1).
void BVSCompiler::EmitStoreIndirect(std::int32_t value, std::int32_t address) {
  std::int32_t stored = value;
  ReportEncoderResult(Output->EncodeMemoryOperand(true, 0, 0, stored, address, 0, -1, 0, false));
}
