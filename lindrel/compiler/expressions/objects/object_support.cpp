#include "lindrel/compiler/expressions/objects/object_support.h"

#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/objects/bvs_object.h"
#include "lindrel/runtime/types/bvs_prototype_info.h"

namespace BVSObjects {

namespace {
constexpr char kConstructorResult[] = "構築関数の返り値が定義されています。";
}  // namespace

std::uint32_t FindNoArgumentMembers(const BVSClassInfo& info, const wchar_t* name, bool ownOnly, bool naked,
                                    Candidates& found) {
  const EObjArray<BVSTypeInfo> none;
  found.RemoveAll();
  info.FindMemberFunctions(found, name, none, 0, ownOnly, 0, naked);
  return found.GetLength();
}

const char* CompileConstructorCall(BVSCompiler& compiler, BVSSourceStream& stream, BVSClassInfo& info,
                                   BVSTypeInfo& object, bool keepObject) {
  BVSPrototypeInfo* chosen = nullptr;
  if (const char* m = compiler.CompileMemberFunctionCall(stream, &info, object, info.Name.GetText(), keepObject,
                                                         &chosen, 0)) {
    return m;
  }
  if (chosen == nullptr || chosen->ResultType.TypeObject == nullptr) return nullptr;
  if (compiler.WarningLevel > 0) {
    if (const char* m = compiler.Warn(kConstructorResult, compiler.FileName.GetText(), compiler.LineNumber)) {
      return m;
    }
  }
  compiler.PopValue();
  return nullptr;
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

void Store64(BVSCompiler& compiler, std::int32_t reg, std::int32_t base, std::int32_t displacement) {
  std::int32_t stored = reg;
  compiler.ReportEncoderResult(compiler.Output->EncodeMemoryOperand(true, displacement != 0 ? 1 : 0, 0, stored, base,
                                                                    displacement, -1, 0, false));
}

EWideString ClassImageName(const BVSClassInfo& info) {
  EWideString name(info.FullName.GetLength() != 0 ? info.FullName : info.Name);
  name += L"::<image>";
  return name;
}

std::int64_t ArrayElementCount(BVSObject* type, BVSObject** element) {
  std::int64_t count = 1;
  for (std::int32_t depth = 0; type != nullptr && type->GetKind() == BVSKind::kArray; ++depth) {
    auto* level = static_cast<BVSArray*>(type);
    const auto size = static_cast<std::int32_t>(level->GetDeclaredSize());
    if (size < 0 || depth >= BVSCompiler::kMaxDepth) return -1;
    count *= size;
    if (count > 0x7FFFFFFF) return -1;
    type = level->GetTemplate();
  }
  *element = type;
  return count;
}

bool HoldsObjectValue(BVSObject* type) {
  if (type == nullptr) return false;
  switch (type->GetKind()) {
    case BVSKind::kArray:
    case BVSKind::kHash:
    case BVSKind::kString: return true;
    default: return BVSTypeInfo::GetObjectClass(type, nullptr) != nullptr;
  }
}

BVSClassInfo* StructureClass(BVSObject* typeObject) {
  BVSObject* t = SkipTypeReferences(typeObject);
  if (t == nullptr || t->GetKind() != BVSKind::kByName) return nullptr;
  return t->GetClassInfo();
}

}  // namespace BVSObjects
