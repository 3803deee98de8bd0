// Leaving scopes of naked code: the destruction of a scope's local objects (directly, last
// declared first, or through the run-time destruction chain where an exception may also
// leave), the complete return of a naked function from any depth, and the destruction of a
// destructor's members and parents.
#include <algorithm>
#include <cstdint>

#include "lindrel/compiler/declarations/declaration_codes.h"
#include "lindrel/compiler/declarations/declaration_steps.h"
#include "lindrel/compiler/encoder/machine_registers.h"
#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "lindrel/runtime/types/bvs_prototype_info.h"
#include "lindrel/runtime/types/bvs_type_info.h"

namespace {

using declarations::Report;
using Nest = BVSCompiler::EControlNest;

constexpr std::int32_t kTryNest = 39;
using machine_registers::kStackPointer;
using machine_registers::kFrameBase;
using machine_registers::kThisRegister;
constexpr std::uint32_t kTryFrame = 13;
constexpr std::uint32_t kChainHead = 14;
constexpr std::uint32_t kZero = 240;
// Objects up to this count are destroyed by unrolled copies of the chain step.
constexpr std::int32_t kUnrolledChainSteps = 4;
constexpr char kNoReturnPointer[] = "内部エラー：返り値オブジェクトポインタを取得出来ませんでした";

// One object off the chain: r14 := next record, the recorded destructor called with the
// recorded object.
void EmitChainStep(BVSCompiler& c) {
  BVSExecutionImageCompiler& out = *c.Output;
  const std::int32_t function = c.AllocTempRegister();
  const std::int32_t object = c.AllocTempRegister();
  std::int32_t reg = function;
  Report(c, out.EncodeMemoryOperand(false, 1, 0, reg, kChainHead, 8, -1, 0, true));
  if (reg != function) Report(c, out.EmitMove(static_cast<std::uint32_t>(function), static_cast<std::uint32_t>(reg)));
  reg = object;
  Report(c, out.EncodeMemoryOperand(false, 1, 0, reg, kChainHead, 16, -1, 0, true));
  if (reg != object) Report(c, out.EmitMove(static_cast<std::uint32_t>(object), static_cast<std::uint32_t>(reg)));
  reg = kChainHead;
  Report(c, out.EncodeMemoryOperand(false, 0, 0, reg, kChainHead, 0, -1, 0, true));
  if (reg != static_cast<std::int32_t>(kChainHead)) Report(c, out.EmitMove(kChainHead, static_cast<std::uint32_t>(reg)));
  Report(c, out.EmitPush(static_cast<std::uint32_t>(object)));
  Report(c, out.EmitCallIndirect(static_cast<std::uint32_t>(function)));
  Report(c, out.EmitAddSP(8));
  c.ReleaseTempRegister();
  c.ReleaseTempRegister();
}

void EmitChainExit(BVSCompiler& c, std::int64_t objects) {
  BVSExecutionImageCompiler& out = *c.Output;
  Report(c, out.WriteBackRegisters());
  const std::int32_t live = c.TempRegisterCount;
  if (live == 1) Report(c, out.EmitPush(BVSCompiler::kFirstTempRegister));
  if (live > 1) Report(c, out.EmitPushRange(BVSCompiler::kFirstTempRegister, live));
  const std::int32_t counter = c.AllocTempRegister();
  if (objects <= kUnrolledChainSteps) {
    for (std::int64_t i = 0; i < objects; ++i) EmitChainStep(c);
  } else {
    const std::int32_t count = static_cast<std::int32_t>(std::min<std::int64_t>(objects, 0x7FFFFFFF));
    Report(c, out.EmitAddImmediate(static_cast<std::uint32_t>(counter), kZero, count));
    out.SettleRegisterCache();
    const std::uint32_t loop = out.GetCodeLength();
    out.NoteJoin();
    Report(c, out.EmitPush(static_cast<std::uint32_t>(counter)));
    EmitChainStep(c);
    Report(c, out.EmitPop(static_cast<std::uint32_t>(counter)));
    const std::int32_t scratch = c.AllocTempRegister();
    Report(c, out.EmitMove(static_cast<std::uint32_t>(scratch), kZero));
    Report(c, out.EmitAddImmediate(static_cast<std::uint32_t>(counter), static_cast<std::uint32_t>(counter), -1));
    Report(c, out.EmitCompare(static_cast<std::uint32_t>(scratch), static_cast<std::uint32_t>(counter)));
    std::uint32_t field = 0;
    Report(c, out.EmitConditionalJump(static_cast<std::uint32_t>(scratch), 0, &field));
    out.PatchDword(field, static_cast<std::uint32_t>(static_cast<std::int64_t>(loop) - (field + 4)));
    c.ReleaseTempRegister();
  }
  c.ReleaseTempRegister();
  if (live == 1) Report(c, out.EmitPop(BVSCompiler::kFirstTempRegister));
  if (live > 1) Report(c, out.EmitPopRange(BVSCompiler::kFirstTempRegister, live));
  Report(c, out.ReloadRegisters());
}

}  // namespace

const char* BVSCompiler::EmitScopeExit(EControlNest* nest, std::int32_t depth, std::uint32_t kept) {
  if (nest == nullptr) return nullptr;
  declarations::LayOutFrames(ControlNests);
  BVSExecutionImageCompiler& out = *Output;
  if (NakedMode != 0) {
    const std::int32_t from = static_cast<std::int32_t>(ControlNests.GetLength()) - 1 - depth;
    if (ChainAlways || ExceptionMayLeave(from)) {
      std::int64_t objects = 0;
      for (std::uint32_t i = kept; i < nest->LocalObjects.GetLength(); ++i) {
        const BVSTypeInfo* local = nest->LocalObjects.GetAt(i);
        if (local != nullptr && OperandLocation::IsMemory(*local)) {
          objects += declarations::DestructibleObjects(local->TypeObject, true);
        }
      }
      if (objects >= 1) EmitChainExit(*this, objects);
    } else {
      for (std::uint32_t i = nest->LocalObjects.GetLength(); i-- > kept;) {
        const BVSTypeInfo* local = nest->LocalObjects.GetAt(i);
        if (local == nullptr || !OperandLocation::IsMemory(*local)) continue;
        if (declarations::DestructibleObjects(local->TypeObject, true) == 0) continue;
        std::int32_t size = 0;
        std::int32_t slots = 0;
        BVSTypeInfo::GetNakedLayout(local->TypeObject, &size, &slots);
        const std::int32_t at = OperandLocation::Displacement(*local);
        const std::int32_t r = AllocTempRegister();
        Report(*this, out.InvalidateRegisterRange(at, at + std::max(size, 0)));
        Report(*this, out.EmitAddImmediate(static_cast<std::uint32_t>(r),
                                           static_cast<std::uint32_t>(OperandLocation::BaseRegister(*local)), at));
        if (const char* m = EmitDestroyObject(*local)) return m;
      }
    }
  }
  // The kept locals were declared first: they lie at the top of the nest's frame part.
  std::int32_t top = nest->FrameBase;
  if (kept != 0 && kept <= nest->LocalObjects.GetLength()) {
    const BVSTypeInfo* last = nest->LocalObjects.GetAt(kept - 1);
    if (last != nullptr && OperandLocation::IsMemory(*last)) top = OperandLocation::Displacement(*last);
  }
  out.SettleRegisterRange(nest->FrameBase - nest->LocalsSize, top);
  return nullptr;
}

void BVSCompiler::EmitScopeExitKeeping(EControlNest* nest, std::int32_t reg, bool keep) {
  if (NakedMode == 0 || nest == nullptr) return;
  bool any = false;
  for (const BVSTypeInfo* local : nest->LocalObjects) {
    if (local != nullptr && OperandLocation::IsMemory(*local) &&
        declarations::DestructibleObjects(local->TypeObject, true) != 0) {
      any = true;
      break;
    }
  }
  if (!any) return;
  if (!keep) {
    Report(*this, EmitScopeExit(nest, 0));
    return;
  }
  Report(*this, Output->EmitPush(static_cast<std::uint32_t>(reg)));
  Report(*this, EmitScopeExit(nest, 0));
  Report(*this, Output->EmitPop(static_cast<std::uint32_t>(reg)));
}

namespace {

// Named apart: other files of the same unity batch have helpers of their own.
namespace tail_frame {

// A local or parameter that the frame holds as a plain number or a pointer: nothing to
// release, nothing that refers into the frame by itself.
bool IsPlainSlot(const BVSTypeInfo* local) {
  if (local == nullptr || local->TypeObject == nullptr) return false;
  const std::int32_t kind = local->TypeObject->GetKind();
  return kind == BVSKind::kInteger || kind == BVSKind::kReal || kind == BVSKind::kPointer ||
         (kind != BVSKind::kReference && BVSTypeInfo::IsPrimitiveObject(local->TypeObject));
}

}  // namespace tail_frame

}  // namespace

// Whether a Return of a call of `function` itself, from the nests open now (`tried`: a Try
// among them), may reuse the frame (TakeTailCall): a frame of plain numbers whose slots no
// address reaches, no Try open or begun in the function, no `this`, no hidden "<return>" and a
// result in a register.
bool BVSCompiler::ReturnMayReuseFrame(const EControlNest& function, bool tried) const {
  using tail_frame::IsPlainSlot;
  const BVSExecutionImageCompiler& out = *Output;
  const BVSPrototypeInfo* prototype = function.Prototype;
  if (tried || prototype == nullptr || function.FrameImage != Output || function.FrameSizeOffset < 0 ||
      out.FrameMayBeReached() || out.HandlerInFunction() || (prototype->Flags & BVSPrototypeInfo::kMember) != 0) {
    return false;
  }
  BVSObject* result = prototype->ResultType.TypeObject;
  if (result != nullptr && !IsPlainSlot(&prototype->ResultType)) return false;
  if (function.LocalNames.FindTag(L"this") >= 0 || function.LocalNames.FindTag(L"<return>") >= 0) return false;
  for (std::uint32_t i = ControlNests.GetLength(); i-- > 0;) {
    const EControlNest* nest = ControlNests.GetAt(i);
    if (nest == nullptr) continue;
    for (const BVSTypeInfo* local : nest->LocalObjects) {
      if (!IsPlainSlot(local)) return false;
    }
    if (nest == &function) break;
  }
  for (const BVSTypeInfo* argument : prototype->ArgumentTypes) {
    if (!IsPlainSlot(argument)) return false;
  }
  return true;
}

const char* BVSCompiler::EmitFunctionReturn(const BVSTypeInfo* value) {
  BVSExecutionImageCompiler& out = *Output;
  const EControlNest* function = nullptr;
  bool tried = false;  // a Try open at the Return
  const std::uint32_t count = ControlNests.GetLength();
  for (std::uint32_t i = count; i-- > 0;) {
    EControlNest* nest = ControlNests.GetAt(i);
    if (nest == nullptr) continue;
    Report(*this, EmitScopeExit(nest, static_cast<std::int32_t>(count - 1 - i)));
    if (nest->Kind == kTryNest) {
      tried = true;
      Report(*this, out.EmitAddImmediate(kStackPointer, kTryFrame, 8));
      Report(*this, out.EmitPopRange(kTryFrame, 2));
      Report(*this, out.EmitPopRange(kFrameBase, 2));
    }
    if (nest->Kind == declarations::kFunctionNest) {
      function = nest;
      break;
    }
  }
  // A member function keeps `this` in register 10: its first argument.
  bool keepsThis = false;
  if (function != nullptr && function->LocalNames.GetLength() != 0 && function->LocalObjects.GetLength() != 0) {
    const BVSTypeInfo* first = function->LocalObjects.GetAt(0);
    keepsThis = function->LocalNames.FindTag(L"this") == 0 && first != nullptr &&
                OperandLocation::Displacement(*first) == 24;
  }
  if (value != nullptr && value->TypeObject != nullptr) {
    if (BVSTypeInfo::IsPrimitiveObject(value->TypeObject)) {
      // The returned value's temporary is spent by the move into the result register.
      Report(*this, out.EmitOperationOnSpentSource(0x90, 0, static_cast<std::uint32_t>(kFirstTempRegister - 1 + TempRegisterCount)));
    } else {
      BVSTypeInfo slot;
      if (FindLocalVariable(L"<return>", &slot) < 0 || !OperandLocation::IsMemory(slot)) return kNoReturnPointer;
      LoadReturnAddress(slot, 0);
    }
    if (NakedMode != 0) ReleaseTempRegister();
    // "add t, n, 1; move acc, t": with the temporary spent, the operation writes the result.
    if (NakedMode != 0 && TempRegisterCount == 0) out.DropSpentCopies();
  }
  // Returning what a call of the function itself returns: the frame serves that call.
  if (NakedMode != 0 && function != nullptr && !keepsThis && ReturnMayReuseFrame(*function, tried)) {
    bool taken = false;
    Report(*this, out.TakeTailCall(function->ScopeName.GetText(), static_cast<std::uint32_t>(function->FrameSizeOffset) + 4,
                                   static_cast<std::int32_t>(function->Prototype->ArgumentTypes.GetLength()), taken));
    if (taken) return nullptr;
  }
  out.SettleRegisterCache();
  Report(*this, out.EmitMove(kStackPointer, kFrameBase));
  Report(*this, keepsThis ? out.EmitPopRange(kFrameBase, 2) : out.EmitPop(kFrameBase));
  Report(*this, out.EmitReturn());
  return nullptr;
}

const char* BVSCompiler::EmitMemberDestruction(BVSClassInfo* info) {
  // Members of members: a class that ends up holding itself (a reopened class, a body left
  // open) must not recurse without end.
  DepthGuard guard(*this);
  if (guard.TooDeep()) return kNestingTooDeep;
  if (info == nullptr) return nullptr;
  BVSExecutionImageCompiler& out = *Output;
  const std::uint32_t inherited = declarations::InheritedMemberSlots(*info);
  // Forms the address of a part of the object held by the caller, at `offset`.
  auto address = [&](std::int32_t offset) {
    if (NakedMode != 0) {
      const std::int32_t self = GetTempRegister(0);
      const std::int32_t r = AllocTempRegister();
      Report(*this, out.EmitAddImmediate(static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(self), offset));
    } else {
      DuplicateValue(0);
      if (offset != 0) EmitObjectAddOffset(offset);
    }
  };
  for (std::uint32_t m = inherited; m < info->MemberTypes.GetLength(); ++m) {
    const BVSTypeInfo* type = info->MemberTypes.GetAt(m);
    if (type == nullptr || declarations::DestructibleObjects(type->TypeObject, NakedMode != 0) == 0) continue;
    const std::int32_t offset = m < info->MemberOffsets.GetLength() ? info->MemberOffsets.GetAt(m) : 0;
    address(offset);
    if (const char* msg = EmitDestroyObject(*type)) return msg;
  }
  for (const BVSClassInfo::ParentClass* p : info->ParentClasses) {
    if (p == nullptr || p->Class == nullptr || !p->Class->NeedsDestructorCall(NakedMode != 0)) continue;
    const BVSClassInfo::CastInfo* cast = info->FindCastInfo(p->Class->FullName.GetText());
    if (cast == nullptr) continue;
    address(cast->Offset);
    if (const char* msg = EmitDestructorCall(p->Class, 0)) return msg;
  }
  return nullptr;
}
