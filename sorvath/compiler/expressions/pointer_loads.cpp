/*
 * Compiles the read of a primitive through an address. The address is split into a base, a
 * constant offset and a remainder known only at run time; if everything is constant the value is
 * read during compilation, otherwise one load instruction is emitted and its result pushed on the
 * modelled stack. Structures and data arrays are not loaded, and their address is the result.
 */
#include "sorvath/compiler/codegen/codegen_errors.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/objects/l_pointer_obj.h"
#include "sorvath/types/l_expr_value.h"
#include "sorvath/types/l_local_var.h"
#include "sorvath/vm/l_opcode.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

using namespace codegen_errors;

namespace {

constexpr uint32_t kNullPointer = 1;
constexpr uint32_t kNonPrimitiveRead = 89;
constexpr uint32_t kNotMemory = 121;
constexpr uint32_t kFetchAddrIndex = 162;

// Stands in as the result after a failed constant read: a constant of object type that holds no
// object.
std::shared_ptr<LExprValue> NullObject() {
  auto value = MakePooled<LExprValue>();
  value->m_type = LType(LType::typeObject);
  value->m_bConstExpr = true;
  return value;
}

// The value a load gives: the kind and its alias, nothing else.
std::shared_ptr<LExprValue> LoadedValue(const LType &type) {
  auto value = MakePooled<LExprValue>();
  value->m_type = LType(type.m_type);
  value->m_type.m_pAlias = type.m_pAlias;
  return value;
}

}  // namespace

std::shared_ptr<LExprValue> LCompiler::LoadThroughPointer(std::shared_ptr<LExprValue> value) {
  // Type and constness are noted first, because the value is released before they are used.
  const LType type = value->m_type;
  const bool constant = value->IsConstExpr();
  // A variable is passed on as a copy, so the caller's own value is not the one turned into a
  // pointer.
  std::shared_ptr<LExprValue> address = MakePointerValue(value->m_exprForm == LExprValue::exprVariable
                                                             ? MakePooled<LExprValue>(*value)
                                                             : value);
  value.reset();
  if (type.IsStructure() || type.IsDataArray()) return address;
  if (!type.IsPrimitive()) {
    OnError(kNonPrimitiveRead, nullptr, nullptr);
    return address;
  }
  const auto size = static_cast<int64_t>(LType::PrimitiveSizeOf(type.m_type));

  std::shared_ptr<LExprValue> base = address;
  std::shared_ptr<LExprValue> rest;
  const int64_t k = SumMemberOffsets(base, rest, 0);

  if (constant && !rest && base && base->IsConstExpr() && base->m_exprForm == LExprValue::exprValue) {
    // An object's own data is read through the pointer over its buffer.
    LObjPtr held = base->m_pObject;
    // Adopt takes over the returned reference, and `held` must outlive the raw pointer taken from
    // it below.
    if (held && dynamic_cast<LPointerObj *>(held.Get()) == nullptr) held = LObjPtr::Adopt(held->GetBufferPointer());
    auto *pointer = dynamic_cast<LPointerObj *>(held.Get());
    // A negative offset works through unsigned wraparound: position 16 with offset -8 gives 8.
    const uint64_t at = pointer != nullptr ? pointer->m_iPos + static_cast<uint64_t>(k) : 0;
    // The read happens inside the compiler, so the buffer, the pointer's own range and the full
    // width of the value are all tested before any byte is touched.
    if (pointer == nullptr || !pointer->m_spBuffer || pointer->m_iPos < pointer->m_iLower ||
        pointer->m_iPos > pointer->m_iUpper || !pointer->CanAccess(at, static_cast<uint64_t>(size))) {
      OnError(kNullPointer, nullptr, nullptr);
      return NullObject();
    }
    auto folded = LoadedValue(type);
    folded->m_bConstExpr = true;
    if (type.m_type == LType::typeFloat || type.m_type == LType::typeDouble) {
      folded->SetDouble(pointer->LoadDoubleAt(static_cast<uint64_t>(k), type.m_type));
    } else {
      folded->SetInt(pointer->LoadIntegerAt(static_cast<uint64_t>(k), type.m_type));
      // Read from a variable declared of its kind.
      folded->m_bKindWritten = folded->m_type.IsIntegerKind();
    }
    return folded;
  }

  base = MaterializeInlineLocal(std::move(base));
  // A base that is no local may need loading itself, and LoadReferenceValue can come back into
  // this method for it.
  if (base && !base->m_bLocalVar) base = LoadReferenceValue(std::move(base));
  // Made before the checks so that later error paths still return a value of the expected type.
  auto loaded = LoadedValue(type);
  if (!base || base->m_exprForm > LExprValue::exprNamespace || base->m_type.m_type < LType::typeObject) {
    OnError(kNotMemory, nullptr, nullptr);
    return loaded;
  }
  if (!m_spContext || !m_spContext->m_spCode) {
    OnError(kNotConstant, nullptr, nullptr);
    return loaded;
  }
  // Selects between the address and the pointer forms of the load instructions below.
  const bool fetch = IsFetchAddrDerived(*base);
  int opcode = opLoadPointer;
  int64_t op1 = 0;
  int64_t slot = 0;
  int64_t offset = k;
  if (rest) {
    if (fetch) OnWarning(kFetchAddrIndex, 1, nullptr, nullptr);
    auto indexed = MakePooled<LExprValue>();
    indexed->m_type = LType(LType::typeObject, 0, m_pVM != nullptr ? m_pVM->GetPointerClassAs(type) : nullptr);
    indexed->SetMemberOf(std::move(base), std::move(rest));
    auto raw = FetchAddress(std::move(indexed), k, size, nullptr, true);
    op1 = GetStackOffset(raw.get());
    opcode = opLoadAddress;
    // FetchAddress was already given the constant offset, so adding it again in the instruction
    // would count it twice.
    offset = 0;
  } else if (fetch && base->m_bLocalVar) {
    slot = FindLocalSlot(base.get());
    if (auto record = GetLocalVarAt(slot)) {
      // Records the farthest byte read through this local: 4 bytes at offset 8 raise the range to
      // at least 12.
      record->m_iFetchRange = std::max<uint64_t>(record->m_iFetchRange, static_cast<uint64_t>(k + size));
    }
    opcode = opLoadLocalAddress;
  } else if (fetch) {
    OnWarning(kFetchAddrIndex, 1, nullptr, nullptr);
    base = EvaluateToStack(std::move(base));
    op1 = GetStackOffset(base.get());
    opcode = opLoadAddress;
  } else if (base->m_bLocalVar) {
    // A local is addressed by its slot, so no pointer has to be put on the stack first.
    slot = FindLocalSlot(base.get());
    opcode = opLoadLocalPointer;
  } else {
    base = EvaluateToStack(std::move(base));
    op1 = GetStackOffset(base.get());
    opcode = opLoadPointer;
  }
  if (m_nPendingError != 0) return loaded;
  // The stack operand must lie within 0 to 255 and the offset within 32 signed bits; a negative
  // slot is refused as well.
  if (op1 < 0 || op1 > 255 || slot < 0 || offset < INT32_MIN || offset > INT32_MAX) {
    OnError(kTooComplex, nullptr, nullptr);
    return loaded;
  }
  if (!AddCode(opcode, static_cast<int>(op1), 0, type.m_type, static_cast<int32_t>(offset), &slot)) {
    return loaded;
  }
  // Pushed only once the instruction was added, which keeps the modelled stack in step with the
  // emitted code.
  PushStack(loaded);
  return loaded;
}

}  // namespace Sorvath
