// An object seen as one of its parent classes: the access of the inheritance is checked and the
// adjustment that the class's cast entry asks for is written.
#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/compiler/expressions/expression_common.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/context/instructions/legacy_opcodes.h"
#include "lindrel/runtime/types/bvs_class_info.h"

using namespace BVSExpressions;

namespace {

constexpr char kPrivateParent[] = "private な親クラスへの型キャストです。";
constexpr char kProtectedParent[] = "protected な親クラスへの型キャストです。";
constexpr char kNotFromReference[] = "Native 型親クラスへのキャストが、クラスの参照型からの変換ではありません。";
constexpr char kNakedNativeParent[] = "naked モードで object クラスの native へのキャストは未対応です";
constexpr char kNakedObjectCast[] = "naked モードで object クラスのキャストは未対応です";

constexpr std::uint8_t kAdjustToParent = 4;

bool IsTrivialAdjustment(const BVSClassInfo::CastInfo& entry) {
  return entry.MemberBase == 0 && entry.MemberCount < 0 && entry.FunctionBase == 0;
}

}  // namespace

const char* BVSCompiler::CastToParentClass(BVSTypeInfo& result, const BVSClassInfo::CastInfo& entry,
                                           BVSClassInfo* source, const BVSTypeInfo& operand, std::uint32_t access) {
  if (static_cast<std::uint32_t>(entry.Access) > access) {
    return (entry.Access & 0x200) != 0 ? kPrivateParent : kProtectedParent;
  }
  result = operand;
  if (NakedMode) {
    // At most one reference level stays.
    while (IsTypedReference(result.TypeObject) &&
           IsTypedReference(static_cast<BVSReference*>(result.TypeObject)->GetTarget())) {
      LoadReference(result, -1);
    }
  }
  if (source != nullptr && source->IsNativeClass()) return nullptr;

  if (entry.Class != nullptr && entry.Class->IsNativeClass()) {
    if (!IsTypedReference(result.TypeObject) && WarningLevel > 0) {
      if (const char* stop = Warn(kNotFromReference, FileName.GetText(), LineNumber)) return stop;
    }
    if (NakedMode) return kNakedNativeParent;
    // The element instruction takes a 32-bit index, as the machine reads it: a wider operand
    // would leave its high half to be run as the next instruction. The index is a member
    // number of the class, which an image keeps in 32 bits.
    std::uint8_t bytes[5] = {BVSLegacy::kSelectIndex};
    Little32(bytes + 1, static_cast<std::uint32_t>(entry.ObjectIndex));
    EmitOpcodeAndBytes(BVSLegacy::kOpElementReference, bytes, sizeof bytes);
    return nullptr;
  }

  if (source == nullptr || !source->IsNaked()) {
    if (IsTrivialAdjustment(entry)) return nullptr;
    if (NakedMode) return kNakedObjectCast;
    std::uint8_t bytes[13] = {kAdjustToParent};
    Little32(bytes + 1, static_cast<std::uint32_t>(entry.MemberBase));
    Little32(bytes + 5, static_cast<std::uint32_t>(entry.MemberCount));
    Little32(bytes + 9, static_cast<std::uint32_t>(entry.FunctionBase));
    EmitOpcodeAndBytes(BVSLegacy::kOpSpecialOperate, bytes, sizeof bytes);
    return nullptr;
  }

  if (!NakedMode) {
    EmitAddressOf(entry.Offset);
    EmitNakedDereference(0);
    return nullptr;
  }
  if (OperandLocation::IsMemory(result)) {
    result.Displacement[1] += entry.Offset;
    return nullptr;
  }
  AllocOperandRegister(result);
  result.LocationBytes[0] = 0;
  result.LocationRegisters[0] = -1;
  EmitNullPreservingOffset(OperandLocation::ValueRegister(result), entry.Offset);
  return nullptr;
}

void BVSCompiler::EmitNullPreservingOffset(std::int32_t reg, std::int32_t offset) {
  // f = f != 0 ? f + offset : 0, without a branch: the mask -1 or 0 selects the offset.
  const auto f = static_cast<std::uint32_t>(reg);
  const auto saved = static_cast<std::uint32_t>(AllocTempRegister());
  const auto step = static_cast<std::uint32_t>(AllocTempRegister());
  if (offset != 0) {
    ReportEncoderResult(Output->EmitMove(saved, f));
    ReportEncoderResult(Output->EmitCompare(f, BVSExecutionImageCompiler::kZeroRegister));
    ReportEncoderResult(Output->EmitAddImmediate(step, BVSExecutionImageCompiler::kZeroRegister, offset));
    ReportEncoderResult(Output->EmitAnd(f, step));
    ReportEncoderResult(Output->EmitArithmetic(f, saved));
  }
  ReleaseTempRegister();
  ReleaseTempRegister();
}
