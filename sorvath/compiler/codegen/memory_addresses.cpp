/*
 * Turns pointer expressions, which are chains of member values carrying offsets, into instructions
 * that leave a pointer or raw address on the stack, folding constant parts on the way.
 * SumMemberOffsets splits a chain into base, run-time index and constant sum; MakeAddressOf,
 * FetchAddress and CheckPointerValue work from that split, and ConvertToPointer or
 * MakePointerValue supplies a pointer for a base. A new stack result is entered in the model stack
 * right after its instruction is added, which keeps the compiler's depths in step with the
 * machine's. Depths are therefore read after the last operand is pushed, and have to lie in 0 to
 * 255.
 */
#include "sorvath/classes/builtin_operators.h"
#include "sorvath/classes/l_class.h"
#include "sorvath/compiler/codegen/codegen_errors.h"
#include "sorvath/compiler/codegen/frame_array_pointer.h"
#include "sorvath/compiler/codegen/operand_forms.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/compiler/operator_table.h"
#include "sorvath/objects/l_pointer_obj.h"
#include "sorvath/types/l_expr_value.h"
#include "sorvath/types/l_local_var.h"
#include "sorvath/types/l_local_var_array.h"
#include "sorvath/vm/l_opcode.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

using namespace codegen_errors;

namespace {

constexpr uint32_t kCannotFetch = 113;
constexpr uint32_t kNotMemoryReference = 119;
constexpr uint32_t kFetchAddrIndex = 162;
constexpr uint32_t kMisalignedConstant = 90;
constexpr uint32_t kNotAPointer = 154;
constexpr uint32_t kMisaligned = 168;

// Relies on the integer kinds being numbered without a gap from typeInt8 to typeUint64; a kind
// inserted between them would count as an integer here.
bool IntegerKind(int32_t kind) { return kind >= LType::typeInt8 && kind <= LType::typeUint64; }

// Offsets come from the source text: they wrap instead of overflowing.
int64_t AddWrapping(int64_t a, int64_t b) {
  // Signed overflow is undefined in C++, while unsigned addition wraps: INT64_MAX plus 1 comes out
  // as INT64_MIN.
  return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}

// The range of a slot or stack depth operand. A negative depth, which stands for a value that
// isn't on the stack, fails the same test, so callers need no separate check.
bool Fits(int64_t v) { return v >= 0 && v <= 255; }

}  // namespace

// typeUnused is the answer for a type that isn't a pointer and for a pointer without a class; the
// callers here then fall back to an alignment of 1.
LType LCompiler::PointedTypeOf(const LType &type) {
  if (!type.IsPointer()) return LType(LType::typeUnused);
  LClass *cls = type.GetClass();
  return cls != nullptr ? cls->GetElementType() : LType(LType::typeUnused);
}

bool LCompiler::IsFetchAddrDerived(const LExprValue &value) { return ReadsThroughFetchAddr(value); }

// Peels the chain from the outside in: value ends as the innermost base, index as the sum of the
// run-time parts, and the result is offset plus the constant parts. For (p + i) + 8 with offset 0,
// that gives p, i as an int64, and 8. A value that isn't a member returns at once, with index and
// offset as they came in.
int64_t LCompiler::SumMemberOffsets(std::shared_ptr<LExprValue> &value,
                                    std::shared_ptr<LExprValue> &index, int64_t offset) {
  if (!value || value->m_exprForm != LExprValue::exprMember) return offset;
  if (index) {
    if (index->IsConstExpr() && IntegerKind(index->m_type.m_type)) {
      offset = AddWrapping(offset, index->GetInt());
      index.reset();
    } else {
      index = CastExprTo(LoadReferenceValue(std::move(index)), LType(LType::typeInt64), false);
    }
  }
  // Member chains are as deep as the expression's nesting, which the parser bounds.
  while (value && value->m_exprForm == LExprValue::exprMember && value->m_spFirst) {
    // A copy of the reference is taken, so moving it through the load and cast below leaves the
    // node's own operand in place for other holders of the chain.
    auto second = value->m_spSecond;
    if (second) {
      second = CastExprTo(LoadReferenceValue(std::move(second)), LType(LType::typeInt64), false);
      // Tested after the cast, so a constant of a narrower integer type is folded into the sum as
      // well.
      if (second && second->IsConstExpr() && IntegerKind(second->m_type.m_type)) {
        offset = AddWrapping(offset, second->GetInt());
      } else if (second) {
        // Several run-time parts are added into one index, since the address instructions take a
        // single index operand.
        index = index ? CompileBinaryOperator(std::move(index), kOpAdd, std::move(second)) : std::move(second);
      }
    }
    value = value->m_spFirst;
  }
  return offset;
}

// Joins the two halves that SumMemberOffsets separates into one int64 operand. No index gives a
// plain constant, and a constant index of 12 with offset 4 gives the constant 16; a run-time index
// gets an addition only when the offset isn't zero.
std::shared_ptr<LExprValue> LCompiler::MakeOffsetValue(std::shared_ptr<LExprValue> index, int64_t offset) {
  if (index && index->IsConstExpr() && IntegerKind(index->m_type.m_type)) {
    offset = AddWrapping(offset, index->GetInt());
    index.reset();
  }
  if (!index) return LExprValue::MakePrimitive(LType::typeInt64, static_cast<uint64_t>(offset), true);
  index = CastExprTo(LoadReferenceValue(std::move(index)), LType(LType::typeInt64), false);
  if (offset == 0) return index;
  return CompileBinaryOperator(std::move(index), kOpAdd,
                               LExprValue::MakePrimitive(LType::typeInt64, static_cast<uint64_t>(offset), true));
}

// Looks the value up by identity, from the innermost nest outwards, and returns -1 when it has no
// slot. Another record with equal contents doesn't match, so the caller has to pass the very
// object held in the map or a copy that is itself an LLocalVar.
int64_t LCompiler::FindLocalSlot(const LExprValue *value) const {
  if (!m_spContext || value == nullptr) return -1;
  for (const CodeNest *nest = m_spContext->m_spNest.get(); nest != nullptr; nest = nest->m_spParent.get()) {
    if (!nest->m_spLocals) continue;
    for (const auto &entry : nest->m_spLocals->m_mapVars) {
      if (entry.second.get() == value) return entry.first;
    }
  }
  // A local read through a copy keeps its slot.
  if (const auto *local = dynamic_cast<const LLocalVar *>(value)) return local->m_iSlot;
  return -1;
}

std::shared_ptr<LExprValue> LCompiler::MakePointerValue(std::shared_ptr<LExprValue> value) {
  if (!value) return value;
  auto pointerTo = [this](const LType &type) {
    // A pointer keeps its class, and a data array decays to its element type: an array of int32
    // gives a pointer to int32, not a pointer to the array.
    if (type.IsPointer()) return LType(LType::typeObject, 0, type.GetClass());
    const LType pointed = type.IsDataArray() && type.GetClass() != nullptr ? type.GetClass()->GetElementType() : type;
    return LType(LType::typeObject, 0, m_pVM != nullptr ? m_pVM->GetPointerClassAs(pointed) : nullptr);
  };
  if (value->m_exprForm == LExprValue::exprPointerElement) {
    // The element form becomes a member on a copy, with the same base and operand, because other
    // holders may still need the value as an element. SumMemberOffsets can then walk through it.
    auto copy = MakePooled<LExprValue>(*value);
    copy->m_type = pointerTo(value->m_type);
    copy->m_exprForm = LExprValue::exprMember;
    return copy;
  }
  if (value->m_exprForm == LExprValue::exprVariable) {
    // Unlike the element case, this rewrites the value in place, so everyone who holds it sees the
    // pointer type from here on.
    value->m_type = pointerTo(value->m_type);
    value->m_exprForm = LExprValue::exprValue;
    return value;
  }
  if (!value->m_bLocalVar) return value;
  const LType &type = value->m_type;
  // Types other than primitives, structures and data arrays are loaded as references; no pointer
  // over their slot is made.
  if (!type.IsPrimitive() && !type.IsStructure() && !type.IsDataArray()) return LoadReferenceValue(std::move(value));
  // A value held in the frame: a pointer over its slots.
  const int64_t slot = FindLocalSlot(value.get());
  auto pointer = MakePooled<LExprValue>();
  pointer->m_type = pointerTo(type);
  const uint32_t size = type.GetSizeOf();
  // Without a slot, or when the instruction can't be added, the typed value comes back with no
  // stack entry. The size is capped at INT32_MAX because it travels in a 32-bit operand.
  if (slot < 0 || !AddCode(opNewLocalPointer, 0, 0, 0, static_cast<int32_t>(std::min<uint32_t>(size, INT32_MAX)), &slot)) {
    return pointer;
  }
  PushStack(pointer);
  // Has to follow the push directly: RegisterObjectEntry reports an error unless the pointer is
  // the top entry.
  RegisterObjectEntry(pointer);
  return pointer;
}

std::shared_ptr<LExprValue> LCompiler::MaterializeInlineLocal(std::shared_ptr<LExprValue> value) {
  if (!value || !value->m_bLocalVar) return value;
  // The record found by slot is preferred to the value itself, which may be a copy. Locals with
  // other storage than storageInline go back unchanged.
  auto record = GetLocalVarAt(FindLocalSlot(value.get()));
  const auto *local = record ? record.get() : dynamic_cast<const LLocalVar *>(value.get());
  if (local == nullptr || local->m_storage != LLocalVar::storageInline) return value;
  return MakePointerValue(std::move(value));
}

// Reaches a pointer by one of four ways: a constant's object is asked at compile time, a
// fetch_addr value is used as it is, a local is read through its slot, and anything else is
// evaluated and read at its stack depth. A primitive has no buffer to point to and is reported in
// the constant, local and stack cases.
std::shared_ptr<LExprValue> LCompiler::ConvertToPointer(std::shared_ptr<LExprValue> value) {
  if (!value || m_pVM == nullptr) return value;
  // A typed constant with no object, so that callers can go on with a usable value after an error.
  auto nullPointer = [this]() {
    auto none = MakePooled<LExprValue>();
    none->m_type = LType(LType::typeObject, 0, m_pVM->m_pPointerClass);
    none->m_bConstExpr = true;
    return none;
  };
  if (value->IsConstExpr()) {
    value = EvaluateOperand(std::move(value));
    if (value && value->IsConstExpr()) {
      // The object returned by GetBufferPointer is adopted, not referenced again; the constant
      // built below then holds it.
      LObjPtr pointer = value->m_pObject ? LObjPtr::Adopt(value->m_pObject->GetBufferPointer()) : LObjPtr();
      if (pointer) {
        auto constant = MakePooled<LExprValue>();
        constant->m_type = LType(LType::typeObject, 0, pointer->GetClass());
        constant->m_pObject = pointer;
        constant->m_value = reinterpret_cast<uintptr_t>(pointer.Get());
        constant->m_bConstExpr = true;
        return constant;
      }
      if (value->m_type.IsPrimitive()) OnError(kNotMemoryReference, nullptr, nullptr);
      return nullPointer();
    }
  }
  // Taken before value is replaced by its evaluated form. A typed pointer keeps its type, and
  // other values get the general pointer class.
  LType resultType = value->m_type.IsPointer() ? value->m_type : LType(LType::typeObject, 0, m_pVM->m_pPointerClass);
  if (!value->m_type.IsPrimitive() && (value->m_type.m_accMod & LType::modFetchAddr) != 0) {
    // A fetch_addr value is a raw address already, no object to ask for a pointer.
    return EvaluateToStack(std::move(value));
  }
  if (value->m_bLocalVar) {
    if (value->m_type.IsStructure() || value->m_type.IsDataArray()) return MakePointerValue(std::move(value));
    if (value->m_type.IsPrimitive()) {
      OnError(kNotMemoryReference, nullptr, nullptr);
      return nullPointer();
    }
    const int64_t slot = FindLocalSlot(value.get());
    if (!AddCode(opGetLocalBufferPointer, 0, 0, 0, 0, &slot)) return value;
  } else {
    value = EvaluateToStack(std::move(value));
    if (value->m_type.IsPrimitive()) OnError(kNotMemoryReference, nullptr, nullptr);
    const int64_t d = GetStackOffset(value.get());
    if (!Fits(d)) {
      OnError(kTooComplex, nullptr, nullptr);
      return value;
    }
    if (!AddCode(opGetBufferPointer, static_cast<int>(d))) return value;
  }
  auto pointer = MakePooled<LExprValue>();
  pointer->m_type = resultType;
  PushStack(pointer);
  RegisterObjectEntry(pointer);
  return pointer;
}

// Reduces a member chain to one pointer plus at most one addition: p + 4 + 8 becomes p and a
// single constant 12. Other forms, and any value while an error is pending, are returned
// untouched.
std::shared_ptr<LExprValue> LCompiler::MakeAddressOf(std::shared_ptr<LExprValue> value) {
  if (!value || value->m_exprForm != LExprValue::exprMember || m_nPendingError != 0) return value;
  for (const LExprValue *v = value.get(); v != nullptr; v = v->m_spFirst.get()) {
    if (v->m_type.m_type >= LType::typeObject && (v->m_type.m_accMod & LType::modFetchAddr) != 0) {
      // The loop ends at the first fetch_addr object, so one expression gives at most one of these
      // warnings.
      OnWarning(kFetchAddrIndex, 1, nullptr, nullptr);
      break;
    }
    if (v->m_exprForm != LExprValue::exprMember && v->m_exprForm != LExprValue::exprPointerElement) break;
  }
  LType type = value->m_type;
  const bool fetch = IsFetchAddrDerived(*value);
  std::shared_ptr<LExprValue> base = value;
  std::shared_ptr<LExprValue> index;
  const int64_t c = SumMemberOffsets(base, index, 0);
  // The flag may sit on an inner link and be absent from the outer type. Carrying it over makes
  // the addition below choose OpAddressOffset for a raw address instead of OpPointerOffset for a
  // pointer object.
  if (fetch) type.m_accMod |= LType::modFetchAddr;
  auto pointer = ConvertToPointer(std::move(base));
  if (!pointer) return value;
  // The type is about to be overwritten, and a constant held elsewhere would change for its other
  // holders too, so a shared one is copied first.
  if (pointer->IsConstExpr() && !IsOnlyReference(pointer)) pointer = MakePooled<LExprValue>(*pointer);
  pointer->m_type = type;
  if (c == 0 && !index) return pointer;
  auto offset = MakeOffsetValue(std::move(index), c);
  const bool raw = !type.IsPrimitive() && (type.m_accMod & LType::modFetchAddr) != 0;
  return CompileOperatorCall(type, std::move(pointer), std::move(offset), kOpAdd,
                             raw ? &OpAddressOffset : &OpPointerOffset, 1, nullptr);
}

// Leaves a raw address on the stack for value plus offset, typed like value with modFetchAddr
// added. A chain that already holds a raw address gets a plain addition; any other pointer goes
// through an instruction that carries the size and the alignment.
std::shared_ptr<LExprValue> LCompiler::FetchAddress(std::shared_ptr<LExprValue> value, int64_t offset,
                                                    int64_t size,
                                                    const std::shared_ptr<LLocalVar> &fixup,
                                                    bool checkAlignment) {
  if (!value) return value;
  if (value->m_exprForm == LExprValue::exprVariable || value->m_exprForm == LExprValue::exprPointerElement) {
    value = MakeUniqueValue(std::move(value));
    value = DecayToPointer(std::move(value));
    value = LoadReferenceValue(std::move(value));
  }
  LType resultType = value->m_type;
  resultType.m_accMod |= LType::modFetchAddr;
  auto cannot = [&]() {
    OnError(kCannotFetch, value->m_type.GetTypeName().c_str(), nullptr);
    return value;
  };
  if (!m_spContext || !m_spContext->m_spCode) {
    OnError(kNotConstant, nullptr, nullptr);
    return value;
  }

  if (IsFetchAddrDerived(*value)) {
    std::shared_ptr<LExprValue> base = value;
    std::shared_ptr<LExprValue> index;
    const int64_t p = SumMemberOffsets(base, index, offset);
    if (base->m_bLocalVar && !index) {
      if (auto record = GetLocalVarAt(FindLocalSlot(base.get()))) {
        // Records how far from the local's address access may reach: offset 8 with size 4 raises
        // the range to at least 12, and a smaller later fetch leaves it there.
        record->m_iFetchRange = std::max<uint64_t>(record->m_iFetchRange, static_cast<uint64_t>(AddWrapping(size, p)));
      }
    }
    auto pushed = PushValueCopy(std::move(base));
    // The constant is merged into the index first, so one addition covers both; when neither
    // remains, the pushed copy only needs its new type.
    if (p != 0) {
      auto constant = LExprValue::MakePrimitive(LType::typeInt64, static_cast<uint64_t>(p), true);
      index = index ? CompileBinaryOperator(std::move(index), kOpAdd, std::move(constant)) : std::move(constant);
    }
    if (!index) {
      pushed->m_type = resultType;
      return pushed;
    }
    return CompileOperatorCall(resultType, std::move(pushed), std::move(index), kOpAdd,
                               &OpAddressOffset, 1, nullptr);
  }

  std::shared_ptr<LExprValue> base = value;
  std::shared_ptr<LExprValue> index;
  int64_t p = offset;
  if (value->m_exprForm == LExprValue::exprMember) {
    p = SumMemberOffsets(base, index, offset);
    if (value->m_type.IsPrimitive() || value->m_type.IsDataArray() || value->m_type.IsStructure()) return cannot();
  } else if (value->m_type.IsPrimitive() || value->m_type.IsDataArray() || value->m_type.IsStructure()) {
    return cannot();
  }
  const LType pointed = PointedTypeOf(value->m_type);
  const uint32_t a = pointed.m_type != LType::typeUnused ? std::max<uint32_t>(pointed.GetAlignment(), 1) : 1;
  // Zero tells the instruction that no alignment was asked for, which is why a real alignment is
  // kept at 1 or more.
  const int align = checkAlignment ? static_cast<int>(std::min<uint32_t>(a, 255)) : 0;
  if (size < INT32_MIN || size > INT32_MAX) {
    OnError(kTooComplex, nullptr, nullptr);
    return value;
  }
  const auto *frame = AsFrameArrayPointer(base.get());
  // Here the size goes into a small operand and the offset into the 32-bit one, the reverse of the
  // general path below, hence the tighter limits. A frame pointer that already has a stack entry,
  // or a fetch with a fixup, takes the general path.
  if (frame != nullptr && index && !fixup && GetStackOffset(frame) < 0 && size >= 0 && size <= 255 &&
      p >= INT32_MIN && p <= INT32_MAX) {
    // A subscript of a frame array: its slots are addressed in place, checked against the array.
    const int64_t place = frame->m_iArraySlot | (static_cast<int64_t>(frame->m_nArrayBytes) << 32);
    index = EvaluateToStack(std::move(index));
    const int64_t d = GetStackOffset(index.get());
    if (!Fits(d)) {
      OnError(kTooComplex, nullptr, nullptr);
      return value;
    }
    // The packed immediate holds the slot in its low 32 bits and the byte count above: slot 3 of a
    // 40-byte array gives 3 + 40 * 2^32 = 171798691843.
    if (!AddCode(opFrameElementAddress, static_cast<int>(d), static_cast<int>(size), align, static_cast<int32_t>(p),
                 &place)) {
      return value;
    }
    auto address = MakePooled<LExprValue>();
    address->m_type = resultType;
    PushStack(address);
    return address;
  }
  base = MaterializeInlineLocal(std::move(base));
  const int64_t slot = base->m_bLocalVar ? FindLocalSlot(base.get()) : -1;
  int opcode = opPointerAddress;
  int op1 = 0;
  int op2 = 0;
  // With an index, a pointer local can be read straight from its slot, which saves pushing it. A
  // slot above 255 doesn't fit the operand and is handled through the stack instead.
  if (slot >= 0 && index && slot <= 255) {
    index = EvaluateToStack(std::move(index));
    const int64_t d = GetStackOffset(index.get());
    if (!Fits(d)) {
      OnError(kTooComplex, nullptr, nullptr);
      return value;
    }
    opcode = opLocalPointerAddressIndexed;
    op1 = static_cast<int>(slot);
    op2 = static_cast<int>(d);
  } else {
    base = EvaluateToStack(std::move(base));
    if (index) index = EvaluateToStack(std::move(index));
    // Both depths are read only now, because pushing the index moves the base further from the
    // top: a base at 0 is at 1 after one more entry.
    const int64_t b = GetStackOffset(base.get());
    const int64_t d = index ? GetStackOffset(index.get()) : 0;
    if (!Fits(b) || !Fits(d)) {
      OnError(kTooComplex, nullptr, nullptr);
      return value;
    }
    opcode = index ? opPointerAddressIndexed : opPointerAddress;
    op1 = static_cast<int>(b);
    op2 = static_cast<int>(d);
  }
  // The code point is taken before the instruction is added, so the fixup marks the place where
  // the address instruction begins.
  if (fixup) m_spContext->m_vecFetchFixups.emplace_back(MakeCodePoint(false), fixup);
  if (!AddCode(opcode, op1, op2, align, static_cast<int32_t>(size), &p)) return value;
  auto address = MakePooled<LExprValue>();
  address->m_type = resultType;
  PushStack(address);
  return address;
}

// Checks that a pointer with its offsets is aligned for the type it points to, as far as possible
// at compile time and otherwise by an instruction. The result still carries the offsets that
// haven't been applied, as member links that SumMemberOffsets can take apart again.
std::shared_ptr<LExprValue> LCompiler::CheckPointerValue(std::shared_ptr<LExprValue> value) {
  if (!value || !value->m_type.IsPointer()) return value;
  const LType type = value->m_type;
  std::shared_ptr<LExprValue> base = value;
  std::shared_ptr<LExprValue> index;
  const int64_t d = SumMemberOffsets(base, index, 0);
  if (!base->m_type.IsPointer()) {
    OnError(kNotAPointer, nullptr, nullptr);
    return value;
  }
  const LType pointed = PointedTypeOf(type);
  const int64_t m = pointed.m_type != LType::typeUnused ? std::max<int64_t>(pointed.GetAlignment(), 1) : 1;
  auto moved = [&](std::shared_ptr<LExprValue> on, std::shared_ptr<LExprValue> by) {
    auto result = MakePooled<LExprValue>();
    result->m_type = type;
    result->SetMemberOf(std::move(on), std::move(by));
    return result;
  };
  if (index) {
    // The sum is what counts, not its parts: offset 2 with index 6 and alignment 4 gives 8, which
    // passes, while index 4 gives 6 and a warning.
    if (index->IsConstExpr() && (AddWrapping(d, index->GetInt()) % m) != 0) {
      OnWarning(kMisaligned, 2, nullptr, nullptr);
    }
    // An offset computed at run time is checked where it lands; a raw address was checked when
    // it was fetched.
    const bool computed = !index->IsConstExpr() && !IsFetchAddrDerived(*base);
    const int64_t slot = computed && base->m_bLocalVar ? FindLocalSlot(base.get()) : -1;
    if (computed && (m > 255 || d < INT32_MIN || d > INT32_MAX)) {
      OnError(kTooComplex, nullptr, nullptr);
      return value;
    }
    if (slot >= 0) {
      // A pointer variable: the check reads it in its slot; the offset stays on the stack for
      // the value that uses it.
      index = EvaluateToStack(std::move(index));
      const int64_t depth = GetStackOffset(index.get());
      if (!Fits(depth)) {
        OnError(kTooComplex, nullptr, nullptr);
        return value;
      }
      // The instruction takes the index's depth, the alignment and the constant offset, with the
      // slot as its immediate. Neither offset is applied to the variable, so both are wrapped
      // around the base below.
      AddCode(opCheckLocalPointer, static_cast<int>(depth), 0, static_cast<int>(m), static_cast<int32_t>(d),
              &slot);
    } else if (computed && GetStackOffset(base.get()) >= 0) {
      // A pointer on the stack (a variable's is read there to be indexed) is moved by the
      // offset first, and the moved pointer checked.
      auto landed = CompileOperatorCall(type, std::move(base), EvaluateToStack(std::move(index)), kOpAdd,
                                        &OpPointerOffset, 1, nullptr);
      const int64_t depth = GetStackOffset(landed.get());
      if (!Fits(depth)) {
        OnError(kTooComplex, nullptr, nullptr);
        return value;
      }
      AddCode(opCheckPointer, static_cast<int>(depth), 0, static_cast<int>(m), static_cast<int32_t>(d));
      // The index is already part of the moved pointer; only the constant offset is still pending,
      // so only that is wrapped again.
      return d != 0 ? moved(std::move(landed), LExprValue::MakeInteger(d)) : landed;
    }
    auto result = moved(std::move(base), std::move(index));
    return d != 0 ? moved(std::move(result), LExprValue::MakeInteger(d)) : result;
  }
  if (base->IsConstExpr()) {
    if (auto *pointer = dynamic_cast<LPointerObj *>(base->m_pObject.Get())) {
      // The position is known, so this is an error and not a warning: position 6 plus 4 is 10, and
      // 10 & 3 is 2 for alignment 4. The mask works only for alignments that are powers of two.
      const uint64_t at = pointer->m_iPos + static_cast<uint64_t>(d);
      if ((at & static_cast<uint64_t>(m - 1)) != 0) OnError(kMisalignedConstant, nullptr, nullptr);
      // The position is set on a clone, since the original constant may be used elsewhere with its
      // old position.
      LObjPtr copy = LObjPtr::Adopt(pointer->Clone());
      static_cast<LPointerObj *>(copy.Get())->m_iPos = at;
      auto constant = MakePooled<LExprValue>();
      constant->m_type = type;
      constant->m_pObject = copy;
      constant->m_value = reinterpret_cast<uintptr_t>(copy.Get());
      constant->m_bConstExpr = true;
      return constant;
    }
  }
  // The base's own position is unknown here, so an offset such as 6 with alignment 4 is merely
  // suspicious and gets a warning.
  if (d % m != 0) OnWarning(kMisaligned, 2, nullptr, nullptr);
  const int64_t depth = GetStackOffset(base.get());
  if (depth >= 0) {
    if (depth > 255 || m > 255 || d < INT32_MIN || d > INT32_MAX) {
      OnError(kTooComplex, nullptr, nullptr);
      return value;
    }
    AddCode(opCheckPointer, static_cast<int>(depth), 0, static_cast<int>(m), static_cast<int32_t>(d));
  }
  return d != 0 ? moved(std::move(base), LExprValue::MakeInteger(d)) : base;
}

}  // namespace Sorvath
