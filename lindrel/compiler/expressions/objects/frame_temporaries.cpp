// Naked temporary objects in the frame of the function being compiled, and their in-place
// default construction from the class image.
#include "lindrel/compiler/encoder/machine_registers.h"
#include "lindrel/compiler/expressions/objects/object_support.h"

using namespace BVSObjects;

namespace {

constexpr char kOutsideFunction[] = "naked 関数内部でなければ、一時オブジェクトを生成することは出来ません";
constexpr auto kFrameBaseRegister = static_cast<std::int32_t>(machine_registers::kFrameBase);

}  // namespace

BVSTypeInfo* BVSCompiler::MakeTemporary(const BVSTypeInfo& declared) {
  if (ControlNests.GetLength() == 0) {
    RaiseError(kOutsideFunction, FileName.GetText(), LineNumber);
    return nullptr;
  }
  ++TemporaryObjectCount;
  if (TrialMode != 0) {
    auto* temporary = new BVSTypeInfo(declared);
    temporary->ResetLocation();
    OperandLocation::SetMemory(*temporary, kFrameBaseRegister, -1, 0, 0);
    TrialTemporaries.Add(temporary);
    return temporary;
  }
  return AllocateFrameTemporary(ControlNests.GetAt(ControlNests.GetLength() - 1), declared, L"<temp>");
}

BVSTypeInfo* BVSCompiler::AllocateFrameTemporary(EControlNest* scope, const BVSTypeInfo& declared,
                                                 const wchar_t* name) {
  if (scope == nullptr) return nullptr;
  auto* temporary = new BVSTypeInfo(declared);
  temporary->ResetLocation();
  // The scope places it below its locals (size rounded up to 8) and keeps it.
  const std::uint8_t mode = NakedMode;
  NakedMode = 1;
  AddLocalVariable(scope, name, temporary);
  NakedMode = mode;
  return temporary;
}

void BVSCompiler::ConstructNakedObject(BVSTypeInfo& result, const BVSTypeInfo& object, bool keep) {
  const std::int32_t address = AllocTempRegister();
  const auto a = static_cast<std::uint32_t>(address);
  auto loadAddress = [&] {
    if (OperandLocation::IsMemory(object)) {
      EmitMemoryAddress(*this, a, object);
    } else if (OperandLocation::InRegister(object)) {
      ReportEncoderResult(Output->EmitMove(a, static_cast<std::uint32_t>(OperandLocation::ValueRegister(object))));
    }
  };
  loadAddress();
  BVSObject* element = nullptr;
  const std::int64_t count = ArrayElementCount(object.TypeObject, &element);
  BVSClassInfo* info = element != nullptr && element->GetKind() == BVSKind::kByName ? element->GetClassInfo() : nullptr;
  if (info != nullptr && info->IsNaked() && count >= 1) {
    if (count == 1) {
      InitializeFromClassImage(info);
    } else {
      const auto d = static_cast<std::uint32_t>(AllocTempRegister());
      const auto e = static_cast<std::uint32_t>(AllocTempRegister());
      ReportEncoderResult(Output->EmitMove(d, a));
      ReportEncoderResult(Output->EmitAddImmediate(a, BVSExecutionImageCompiler::kZeroRegister,
                                                   static_cast<std::int32_t>(count)));
      ReportEncoderResult(Output->FlushRegisterCache());
      const std::uint32_t head = Output->GetCodeSize();
      ReportEncoderResult(Output->EmitMove(e, d));
      InitializeFromClassImage(info);
      ReportEncoderResult(Output->EmitMove(e, BVSExecutionImageCompiler::kZeroRegister));
      ReportEncoderResult(Output->EmitAddImmediate(a, a, -1));
      ReportEncoderResult(Output->EmitAddImmediate(d, d, info->InstanceSize));
      ReportEncoderResult(Output->EmitCompare(e, a));
      std::uint32_t field = 0;
      ReportEncoderResult(Output->EmitConditionalJump(e, 0, &field));
      Output->PatchDword(field, head - (field + 4));
      ReleaseTempRegister();
      ReleaseTempRegister();
      loadAddress();
    }
  }
  result.SetReference(object);
  OperandLocation::SetInRegister(result, address);
  if (!keep) RegisterNakedDestruction(object);
}
