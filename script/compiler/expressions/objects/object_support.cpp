#include "script/compiler/expressions/objects/object_support.h"

#include "script/runtime/objects/bvs_object.h"

namespace BVSObjects {

std::uint32_t FindNoArgumentMembers(const BVSClassInfo& info, const wchar_t* name, bool ownOnly, bool naked,
                                    Candidates& found) {
  const EObjArray<BVSTypeInfo> none;
  found.RemoveAll();
  info.FindMemberFunctions(found, name, none, 0, ownOnly, 0, naked);
  return found.GetLength();
}

void EmitMemoryAddress(BVSCompiler& compiler, std::uint32_t out, const BVSTypeInfo& operand) {
  BVSExecutionImageCompiler& code = *compiler.Output;
  const std::int32_t base = OperandLocation::BaseRegister(operand);
  const std::int32_t index = OperandLocation::IndexRegister(operand);
  const std::int32_t displacement = OperandLocation::Displacement(operand);
  const auto baseRegister = static_cast<std::uint32_t>(base < 0 ? BVSExecutionImageCompiler::kZeroRegister : base);
  if (index < 0) {
    compiler.ReportEncoderResult(code.EmitAddImmediate(out, baseRegister, displacement));
    return;
  }
  compiler.ReportEncoderResult(
      code.EmitShiftImmediate(out, static_cast<std::uint32_t>(index), OperandLocation::IndexShift(operand)));
  compiler.ReportEncoderResult(code.EmitArithmetic(out, baseRegister));
  if (displacement != 0) compiler.ReportEncoderResult(code.EmitAddImmediate(out, out, displacement));
}

BVSClassInfo* StructureClass(BVSObject* typeObject) {
  BVSObject* t = SkipTypeReferences(typeObject);
  if (t == nullptr || t->GetKind() != BVSKind::kByName) return nullptr;
  return t->GetClassInfo();
}

}  // namespace BVSObjects
