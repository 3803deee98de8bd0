// The delete of one object (a naked class's own "<delete>" taking over) and the destruction
// of every element of an array of class objects.
#include "lindrel/compiler/expressions/objects/object_support.h"
#include "lindrel/runtime/context/instructions/legacy_opcodes.h"
#include "lindrel/runtime/structures/bvs_structure.h"

using namespace BVSObjects;

namespace {

constexpr char kSeveralDeletesTail[] = " クラスにデストラクタが複数あります";
constexpr std::uint32_t kPrivateAccess = 0x200;
constexpr std::uint8_t kGreater = 4;
constexpr std::uint8_t kSubtract = 1;
constexpr std::int32_t kHeldObjectSize = 8;

}  // namespace

const char* BVSCompiler::EmitDeleteCall(BVSClassInfo* info, bool* ownDeleteUsed) {
  if (ownDeleteUsed != nullptr) *ownDeleteUsed = false;
  if (!NakedMode || info == nullptr || !info->IsNaked()) return EmitDestructorCall(info, 0);
  Candidates found;
  FindNoArgumentMembers(*info, L"<delete>", false, true, found);
  if (found.GetLength() > 1) return Compose(nullptr, info->Name.GetText(), kSeveralDeletesTail);
  if (found.GetLength() == 0) return EmitDestructorCall(info, 0);
  if (ownDeleteUsed != nullptr) *ownDeleteUsed = true;
  BVSTypeInfo self(0, MakeTypeReference(new BVSStructure(info)));
  EObjArray<BVSTypeInfo> none;
  return EmitMemberFunctionCall(info, self, found.GetAt(0), none, 0, kPrivateAccess, false);
}

const char* BVSCompiler::EmitArrayDestruction(BVSClassInfo* elementClass, bool heldObjects) {
  heldObjects = heldObjects && NakedMode;
  const std::int32_t count = GetTempRegister(0);
  const std::int32_t address = GetTempRegister(1);
  ReportEncoderResult(Output->FlushRegisterCache());
  const std::uint32_t head = Output->GetCodeSize();
  if (NakedMode) {
    const auto t = static_cast<std::uint32_t>(AllocTempRegister());
    ReportEncoderResult(Output->EmitXor(t, t));
    ReportEncoderResult(Output->EmitCompareLess(t, static_cast<std::uint32_t>(count)));
  } else {
    DuplicateValue(0);
    EmitIntegerConstant(0);
    EmitCompareCode(kGreater);
  }
  const std::uint32_t exit = EmitConditionalBranch(false, false);
  DuplicateValue(1);
  if (heldObjects) {
    EmitObjectDelete();
  } else if (const char* m = EmitDestructorCall(elementClass, 0)) {
    return m;
  }
  const std::int32_t size = heldObjects ? kHeldObjectSize : elementClass != nullptr ? elementClass->InstanceSize : 0;
  if (NakedMode) {
    ReportEncoderResult(Output->EmitAddImmediate(static_cast<std::uint32_t>(count), static_cast<std::uint32_t>(count), -1));
    ReportEncoderResult(Output->EmitAddImmediate(static_cast<std::uint32_t>(address), static_cast<std::uint32_t>(address), size));
  } else {
    EmitIntegerConstant(1);
    EmitOperate(kSubtract);
    EmitSwap(1);
    EmitAddressOf(size);
    EmitNakedDereference(0);
    EmitSwap(1);
  }
  ReportEncoderResult(Output->FlushRegisterCache());
  EmitJumpTo(head);
  PatchBranch(exit);
  PopValue();
  PopValue();
  return nullptr;
}
