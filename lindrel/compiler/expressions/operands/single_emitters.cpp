// Object-mode instructions written whole, and the jump back to a known offset.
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

void BVSCompiler::EmitSwap(std::int32_t depth) {
  std::uint8_t bytes[9] = {0};
  Little32(bytes + 5, static_cast<std::uint32_t>(depth));
  EmitOpcodeAndBytes(BVSLegacy::kOpSwap, bytes, sizeof bytes);
}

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

void BVSCompiler::EmitNakedDereference(std::uint8_t storageCode) {
  if (NakedMode) return;
  ReportEncoderResult(Output->WriteOpcode(BVSLegacy::kOpDereferencePointer));
  ReportEncoderResult(Output->WriteByte(storageCode));
}

void BVSCompiler::EmitJumpTo(std::uint32_t target) {
  const std::uint32_t field = EmitBranch();
  Output->PatchDword(field, target - (field + 4));
}
