#include "sorvath/compiler/codegen/codegen_errors.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/types/l_expr_value.h"
#include "sorvath/types/l_local_var.h"
#include "sorvath/vm/l_opcode.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

using namespace codegen_errors;

namespace {

constexpr uint32_t kNotStorage = 107;
constexpr uint32_t kFetchAddrIndex = 162;

bool Fits(int64_t v) { return v >= 0 && v <= 255; }

}  // namespace

void LCompiler::StoreThroughReference(std::shared_ptr<LExprValue> target, std::shared_ptr<LExprValue> value) {
  const LType type = target->m_type;
  if (type.IsPrimitive()) {
    std::shared_ptr<LExprValue> pointer;
    if (target->m_exprForm == LExprValue::exprPointerElement) {
      pointer = MakePooled<LExprValue>(*target);
      pointer->m_type = LType(LType::typeObject, 0, m_pVM != nullptr ? m_pVM->GetPointerClassAs(LType(type.m_type)) : nullptr);
      pointer->m_exprForm = LExprValue::exprMember;
    } else if (!target->IsConstExpr()) {
      // The constant pointer object itself, at offset 0.
      auto base = MakePooled<LExprValue>(*target);
      base->m_type = LType(LType::typeObject, 0, m_pVM != nullptr ? m_pVM->GetPointerClassAs(LType(type.m_type)) : nullptr);
      base->m_exprForm = LExprValue::exprValue;
      base->m_bConstExpr = true;
      base->m_bNoClone = true;
      pointer = MakePooled<LExprValue>();
      pointer->m_type = base->m_type;
      pointer->SetMemberOf(std::move(base), LExprValue::MakePrimitive(LType::typeUint8, 0, true));
    } else {
      OnError(kNotStorage, nullptr, nullptr);
      return;
    }
    CompileStoreThroughPointer(std::move(pointer), nullptr, type.m_type, std::move(value));
    return;
  }
  if (type.IsStructure() && target->m_exprForm == LExprValue::exprPointerElement) {
    CopyStructure(std::move(target), std::move(value));
    return;
  }
  OnError(kNotStorage, nullptr, nullptr);
}

void LCompiler::CompileStoreThroughPointer(std::shared_ptr<LExprValue> pointer,
                                           std::shared_ptr<LExprValue> index, int32_t kind,
                                           std::shared_ptr<LExprValue> value) {
  if (!m_spContext || !m_spContext->m_spCode) {
    OnError(kNotConstant, nullptr, nullptr);
    return;
  }
  pointer = LoadReferenceValue(std::move(pointer));
  if (index) index = EvaluateOperand(std::move(index));
  value = EvaluateOperand(std::move(value));
  if (!pointer || !value) return;
  const int64_t offset = SumMemberOffsets(pointer, index, 0);
  pointer = MaterializeInlineLocal(std::move(pointer));
  if (!pointer->m_bLocalVar) pointer = LoadReferenceValue(std::move(pointer));
  value = EvaluateToStack(std::move(value));
  const int64_t vd = GetStackOffset(value.get());
  const bool fetch = IsFetchAddrDerived(*pointer);
  const auto size = static_cast<int64_t>(LType::PrimitiveSizeOf(kind));

  int opcode = opStorePointer;
  int64_t op1 = 0;
  int64_t slot = 0;
  int64_t imm32 = offset;
  if (index) {
    if (fetch) OnWarning(kFetchAddrIndex, 1, nullptr, nullptr);
    auto address = MakePooled<LExprValue>();
    address->m_type = LType(LType::typeObject, 0, m_pVM != nullptr ? m_pVM->GetPointerClassAs(LType(kind)) : nullptr);
    address->SetMemberOf(std::move(pointer), std::move(index));
    auto raw = FetchAddress(std::move(address), offset, size, nullptr, true);
    op1 = GetStackOffset(raw.get());
    opcode = opStoreAddress;
    imm32 = 0;
  } else if (pointer->m_bLocalVar) {
    slot = FindLocalSlot(pointer.get());
    if (fetch) {
      if (auto record = GetLocalVarAt(slot)) {
        record->m_iFetchRange = std::max<uint64_t>(record->m_iFetchRange, static_cast<uint64_t>(offset + size));
      }
      opcode = opStoreLocalAddress;
    } else {
      opcode = opStoreLocalPointer;
    }
  } else {
    if (fetch) OnWarning(kFetchAddrIndex, 1, nullptr, nullptr);
    pointer = EvaluateToStack(std::move(pointer));
    op1 = GetStackOffset(pointer.get());
    opcode = fetch ? opStoreAddress : opStorePointer;
  }
  // The value's depth is taken again: the address words may have pushed above it.
  const int64_t depth = GetStackOffset(value.get());
  (void)vd;
  if (m_nPendingError != 0) return;
  if (!Fits(op1) || !Fits(depth) || kind < 0 || kind > 255 || slot < 0 || imm32 < INT32_MIN ||
      imm32 > INT32_MAX) {
    OnError(kTooComplex, nullptr, nullptr);
    return;
  }
  AddCode(opcode, static_cast<int>(op1), static_cast<int>(depth), kind, static_cast<int32_t>(imm32), &slot);
}

}  // namespace Sorvath
