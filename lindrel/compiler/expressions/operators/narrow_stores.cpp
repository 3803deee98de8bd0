// A naked integer variable narrower than 64 bits holds only what its type holds. Arithmetic
// on narrow operands runs on whole registers, so a worked-out value may carry bits beyond the
// type; the store cuts them, and a variable kept in a register then reads as its memory would.
// A sum, difference, left shift, negation or complement of the narrow type is cut where it is
// worked out, so its uses see the type's value; a store right after it cuts no second time.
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
    case 11: ReportEncoderResult(Output->EmitUnlessRepeated(kNarrowMoveSignExtendByte, r, r)); break;
    case 12: ReportEncoderResult(Output->EmitUnlessRepeated(kNarrowAnd, r, kByteMask)); break;
    case 13: ReportEncoderResult(Output->EmitUnlessRepeated(kNarrowMoveSignExtendWord, r, r)); break;
    case 14: ReportEncoderResult(Output->EmitUnlessRepeated(kNarrowAnd, r, kWordMask)); break;
    case 15: ReportEncoderResult(Output->EmitUnlessRepeated(kNarrowMoveSignExtendDword, r, r)); break;
    case 16: ReportEncoderResult(Output->EmitUnlessRepeated(kNarrowAnd, r, kDwordMask)); break;
    default: break;
  }
}

BVSCompiler::NarrowResultTyping BVSCompiler::NarrowResultOf(std::int32_t operation, std::int64_t leftRange,
                                                             std::int64_t rightRange, bool leftConstant,
                                                             bool rightConstant, std::int64_t range) const {
  const auto width = [](std::int64_t r) { return BVSTypeInfo::RangeBitWidth(static_cast<std::uint64_t>(r)); };
  const NarrowResultTyping kept{range, false};
  // A sum, difference, product, quotient or left shift of truths is a number (true - false is
  // -1, -1 << 1 is -2), which no Boolean holds: typed Boolean, a condition or a "&&" would take
  // it for a truth as it is.
  if (range == BVSInteger::kBoolean && (operation <= 3 || operation == 11)) return {BVSInteger::kFull, false};
  // A literal takes the narrowest range its value fits, which says nothing of the width the
  // author means: a variable operand's type types the result, unless the literal is wider;
  // a literal that would type the result alone leaves it a whole Integer, uncut.
  std::int64_t cut = 0;
  switch (operation) {
    case 0:
    case 1:  // sum, difference
      if (leftConstant != rightConstant) {
        const std::int64_t variable = leftConstant ? rightRange : leftRange;
        const std::int64_t literal = leftConstant ? leftRange : rightRange;
        cut = width(literal) > width(variable) ? BVSInteger::kFull : variable;
      } else {
        cut = NakedSumRange(leftRange, rightRange);
      }
      break;
    case 11:  // left shift: the shifted operand's type
      cut = leftConstant ? BVSInteger::kFull : leftRange;
      break;
    case 10:  // right shift: stays within the shifted operand's type, a literal's typing nothing
      if (leftConstant && !rightConstant) return {BVSInteger::kFull, false};
      return kept;
    case 2: {  // a product as wide as its operands together holds every product of them
      if (leftConstant && rightConstant) return kept;
      std::int64_t left = leftRange;
      std::int64_t right = rightRange;
      if (leftConstant != rightConstant) {
        // The literal rule of a sum: the variable's width stands for both, unless the literal is wider.
        const std::int64_t variable = leftConstant ? rightRange : leftRange;
        const std::int64_t literal = leftConstant ? leftRange : rightRange;
        if (width(literal) > width(variable)) return {BVSInteger::kFull, false};
        left = right = variable;
      }
      if (width(NakedProductRange(left, right)) >= width(left) + width(right)) return kept;
      cut = NakedProductRange(left, right);
      break;
    }
    case 3:  // a quotient's type holds it, but for the lowest signed value by -1
      if (rightConstant || leftRange >= 0 || rightRange >= 0) return kept;
      cut = range;
      break;
    case 5:
    case 6:
    case 7: {  // and, or, xor
      // A signed operand's register is sign-extended and an unsigned one's is not, so the
      // bits of the two are a value of neither type when the unsigned one is as wide (Uint8
      // 255 | Int8 -128 is -1): the signed type of the next width holds every such value. A
      // literal's range follows its value (3 is an Int8), not its sign: it types nothing here.
      if (leftConstant || rightConstant || (leftRange < 0) == (rightRange < 0)) return kept;
      const std::int64_t unsignedRange = leftRange < 0 ? rightRange : leftRange;
      const std::int64_t signedRange = leftRange < 0 ? leftRange : rightRange;
      if (width(unsignedRange) < width(signedRange)) return kept;
      const std::int32_t w = width(unsignedRange);
      return {w <= 8 ? BVSInteger::kInt16 : w <= 16 ? BVSInteger::kInt32 : BVSInteger::kFull, false};
    }
    default: return kept;  // remainders and right shifts stay within
  }
  return {cut, width(cut) < 64};
}

void BVSCompiler::CutNarrowResult(BVSTypeInfo& result, std::int32_t operation, std::int64_t leftRange,
                                  std::int64_t rightRange, bool leftConstant, bool rightConstant) {
  using namespace BVSConversions;
  if (!IsKind(SkipTypeReferences(result.TypeObject), BVSKind::kInteger) || !OperandLocation::InRegister(result)) return;
  const std::int64_t range = static_cast<const BVSInteger*>(SkipTypeReferences(result.TypeObject))->GetMask();
  const NarrowResultTyping typing = NarrowResultOf(operation, leftRange, rightRange, leftConstant, rightConstant, range);
  if (typing.range != range) result.SetTypeObject(new BVSInteger(0, typing.range));
  if (typing.cut) NarrowStoredValue(OperandLocation::ValueRegister(result), result);
}
