// The code that ends instances: a class's destructor call, the release of an object-mode
// object that naked memory holds, the generated "<delete>" of a naked class; and two pieces
// of scope bookkeeping, the object-stack entries the open scopes hold and the exceptions a
// function may let escape.
#include "lindrel/compiler/declarations/declaration_codes.h"
#include "lindrel/compiler/declarations/declaration_steps.h"
#include "lindrel/compiler/encoder/machine_registers.h"
#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/compiler/expressions/expression_common.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/context/instructions/legacy_opcodes.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "lindrel/runtime/types/bvs_class_info.h"

namespace {

using declarations::Report;

constexpr char kNoClassInfo[] = "naked クラスの破棄処理でクラス情報が見つかりません";
constexpr char kDestructorResult[] = " クラスのデストラクタに返り値が void ではありません";
constexpr char kNoDestructor[] = " クラスにデストラクタが見つかりませんでした";
constexpr char kSeveralDestructors[] = " クラスにデストラクタが複数あります";
constexpr char kObjectFromObject[] = "内部エラー：object モードから object のデストラクタを呼び出しています";

using machine_registers::kThisRegister;
// Destructors are called whatever their access.
constexpr std::uint32_t kCallAccess = 0x200;
using machine_registers::kStackPointer;

// Switches the compiler into naked mode for a few instructions.
class NakedScope {
 public:
  explicit NakedScope(BVSCompiler& c) : c_(c), saved_(c.NakedMode) { c_.NakedMode = 1; }
  ~NakedScope() { c_.NakedMode = saved_; }
  NakedScope(const NakedScope&) = delete;
  NakedScope& operator=(const NakedScope&) = delete;

 private:
  BVSCompiler& c_;
  std::uint8_t saved_;
};

}  // namespace

const char* BVSCompiler::EmitDestructorCall(BVSClassInfo* info, std::uint32_t callFlag) {
  if (info == nullptr) return kNoClassInfo;
  if (NakedMode != 0 && !info->IsNaked()) {
    EmitObjectDelete();
    return nullptr;
  }
  EPtrObjArray<BVSClassInfo::MemberFunction> found;
  const EObjArray<BVSTypeInfo> none;
  info->FindMemberFunctions(found, L"<destructor>", none, 0, true, 0, NakedMode != 0);
  if (found.GetLength() > 1) return Compose("", info->FullName.GetText(), kSeveralDestructors);
  if (found.GetLength() == 1) {
    BVSClassInfo::MemberFunction* destructor = found.GetAt(0);
    if (destructor->ResultType.TypeObject != nullptr) {
      Warn(Compose("", info->FullName.GetText(), kDestructorResult), FileName.GetText(), LineNumber);
    }
    if (NakedMode != 0) return declarations::EmitNakedMemberCall(*this, *destructor);
    // Object-mode code: the object is on top of the operand stack.
    BVSTypeInfo object(0, new BVSStructure(info));
    EObjArray<BVSTypeInfo> none;
    return EmitMemberFunctionCall(info, object, destructor, none, 0, kCallAccess | callFlag, true);
  }
  Warn(Compose("", info->FullName.GetText(), kNoDestructor), FileName.GetText(), LineNumber);
  if (const char* m = EmitMemberDestruction(info)) return m;
  if (NakedMode == 0) {
    Report(*this, Output->WriteOpcode(BVSLegacy::kOpDiscard));
  } else {
    ReleaseTempRegister();
  }
  return nullptr;
}

void BVSCompiler::EmitObjectDelete() {
  BVSExecutionImageCompiler& out = *Output;
  if (NakedMode == 0) {
    Warn(kObjectFromObject, FileName.GetText(), LineNumber);
    Report(*this, out.WriteOpcode(BVSLegacy::kOpDiscard));
    return;
  }
  const std::int32_t held = GetTempRegister(0);
  std::int32_t reg = held;
  Report(*this, out.EncodeMemoryOperand(false, 0, 0, reg, held, 0, -1, 0, false));
  if (reg != held) Report(*this, out.EmitMove(static_cast<std::uint32_t>(held), static_cast<std::uint32_t>(reg)));
  NakedScope naked(*this);
  Report(*this, out.EmitPush(static_cast<std::uint32_t>(held)));
  ReleaseTempRegister();
  Report(*this, out.EmitSyscall(L"object_delete"));
  Report(*this, out.EmitAddSP(8));
}

const char* BVSCompiler::CompileDefaultDelete(BVSClassInfo* info, BVSPrototypeInfo& entry) {
  if (const char* m = BeginFunction(info, entry, entry.ArgumentNames, 0)) return m;
  BVSExecutionImageCompiler& out = *Output;
  const std::int32_t self = AllocTempRegister();
  Report(*this, out.EmitMove(static_cast<std::uint32_t>(self), kThisRegister));
  if (const char* m = EmitDestructorCall(info, 0)) {
    BVSSourceStream empty(L"");
    EndFunctionBody(empty);
    return m;
  }
  const std::int32_t memory = AllocTempRegister();
  Report(*this, out.EmitMove(static_cast<std::uint32_t>(memory), kThisRegister));
  Report(*this, out.EmitPush(static_cast<std::uint32_t>(memory)));
  ReleaseTempRegister();
  Report(*this, out.EmitSyscall(L"free"));
  Report(*this, out.EmitAddSP(8));
  BVSSourceStream empty(L"");
  return EndFunctionBody(empty);
}

std::int32_t BVSCompiler::CountScopeObjectEntries() {
  std::int64_t total = 0;
  for (std::uint32_t i = ControlNests.GetLength(); i-- > 0;) {
    const EControlNest* nest = ControlNests.GetAt(i);
    if (nest == nullptr) continue;
    for (std::uint32_t j = nest->LocalObjects.GetLength(); j-- > 0;) {
      const BVSTypeInfo* local = nest->LocalObjects.GetAt(j);
      if (local == nullptr || local->TypeObject == nullptr || !OperandLocation::IsMemory(*local)) continue;
      total += declarations::DestructibleObjects(local->TypeObject, true);
    }
    if (nest->Kind == declarations::kFunctionNest) break;
  }
  return total > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<std::int32_t>(total);
}

void BVSCompiler::MergeThrowList(const EObjArray<EWideString>& names) {
  if (ControlNests.GetLength() == 0) return;
  EControlNest* top = ControlNests.GetAt(ControlNests.GetLength() - 1);
  if (top == nullptr) return;
  for (const EWideString* name : names) {
    const EWideString text = name != nullptr ? *name : EWideString();
    bool held = false;
    for (const EWideString* h : top->PendingNames) {
      if ((h != nullptr ? *h : EWideString()) == text) {
        held = true;
        break;
      }
    }
    if (!held) top->PendingNames.Add(new EWideString(text));
  }
}
