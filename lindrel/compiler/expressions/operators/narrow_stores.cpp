// A naked integer variable narrower than 64 bits holds only what its type holds. Arithmetic
// on narrow operands runs on whole registers, so a worked-out value may carry bits beyond the
// type; the store cuts them, and a variable kept in a register then reads as its memory would.
#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/compiler/expressions/conversions/conversion_support.h"
#include "lindrel/compiler/expressions/conversions/naked_integer_width.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "vm/core/instruction_set.h"

namespace {

enum NarrowOpcode : std::uint8_t {
#define RUXAL_OPCODE(code, name, mnemonic, form, encoder) kNarrow##name = code,
  RUXAL_BASE_INSTRUCTIONS(RUXAL_OPCODE)
#undef RUXAL_OPCODE
};

}  // namespace

bool BVSCompiler::MayExceedItsType(const BVSTypeInfo& value) {
  return OperandLocation::InRegister(value) && (value.Flags & BVSTypeInfo::kConstant) == 0;
}

void BVSCompiler::NarrowStoredValue(std::int32_t reg, const BVSTypeInfo& target) {
  using namespace BVSConversions;
  if (!NakedMode || reg < 0 || reg >= static_cast<std::int32_t>(kZero)) return;  // constant registers hold no excess
  const BVSObject* type = SkipTypeReferences(target.TypeObject);
  if (!IsKind(type, BVSKind::kInteger)) return;
  const auto r = static_cast<std::uint32_t>(reg);
  switch (RangeStorageCode(static_cast<const BVSInteger*>(type)->GetMask())) {
    case 11: ReportEncoderResult(Output->EmitOperation(kNarrowMoveSignExtendByte, r, r)); break;
    case 12: ReportEncoderResult(Output->EmitAnd(r, kByteMask)); break;
    case 13: ReportEncoderResult(Output->EmitOperation(kNarrowMoveSignExtendWord, r, r)); break;
    case 14: ReportEncoderResult(Output->EmitAnd(r, kWordMask)); break;
    case 15: ReportEncoderResult(Output->EmitOperation(kNarrowMoveSignExtendDword, r, r)); break;
    case 16: ReportEncoderResult(Output->EmitAnd(r, kDwordMask)); break;
    default: break;
  }
}
