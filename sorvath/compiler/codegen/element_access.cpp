#include "sorvath/classes/l_class.h"
#include "sorvath/compiler/codegen/frame_array_pointer.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/compiler/operator_table.h"
#include "sorvath/types/l_expr_value.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

namespace {

constexpr uint32_t kNotAnOperator = 48;
constexpr uint32_t kIndexNotInteger = 160;
constexpr uint32_t kKeyNotString = 161;

}  // namespace

std::shared_ptr<LExprValue> LCompiler::CompileElementAccess(std::shared_ptr<LExprValue> left,
                                                            std::shared_ptr<LExprValue> index) {
  if (!left || !index) return left;
  const LType &type = left->m_type;
  if (type.IsPrimitive()) {
    OnError(kNotAnOperator, nullptr, U"[]");
    return left;
  }
  // A structure answers a subscript with its own "[" operator wherever it is held: in a
  // local's slots, or in storage reached as a variable, a member or an element (the pointer it
  // decayed to stands for it).
  const bool storedStructure = left->m_bStructureStorage && type.IsPointer();
  const bool heldStructure =
      type.IsStructure() && (left->m_exprForm == LExprValue::exprVariable ||
                             left->m_exprForm == LExprValue::exprPointerElement ||
                             (left->m_bLocalVar && left->m_exprForm == LExprValue::exprValue));
  if (storedStructure || heldStructure) {
    LClass *structure = StructureOfType(storedStructure ? PointedTypeOf(type) : type);
    if (structure == nullptr ||
        structure->FindBinaryOperator(kOpSubscript, index->m_type, GetAccessLevel(structure)) == nullptr) {
      OnError(kNotAnOperator, nullptr, U"[]");
      return left;
    }
    return storedStructure ? CompilePointerOperator(std::move(left), kOpSubscript, std::move(index))
                           : CompileStructureOperator(std::move(left), kOpSubscript, std::move(index));
  }
  if (type.IsDataArray()) {
    // A data array is indexed through the pointer to its first element. One of primitives in
    // the frame keeps its pointer unmade until a word needs the object.
    if (left->m_bLocalVar && type.GetClass() != nullptr && type.GetClass()->GetElementType().IsPrimitive()) {
      const int64_t slot = FindLocalSlot(left.get());
      const uint32_t bytes = type.GetSizeOf();
      if (slot >= 0 && slot <= INT32_MAX && bytes <= INT32_MAX) {
        auto frame = std::make_shared<LFrameArrayPointer>();
        frame->m_type = LType(LType::typeObject, 0,
                              m_pVM != nullptr ? m_pVM->GetPointerClassAs(type.GetClass()->GetElementType()) : nullptr);
        frame->m_iArraySlot = slot;
        frame->m_nArrayBytes = bytes;
        return CompileElementAccess(std::move(frame), std::move(index));
      }
    }
    auto pointer = left->m_bLocalVar ? MakePointerValue(left) : DecayToPointer(MakePooled<LExprValue>(*left));
    if (pointer && pointer->m_type.IsPointer()) return CompileElementAccess(std::move(pointer), std::move(index));
  }
  const bool sequence = type.IsString() || type.IsStringBuf() || type.IsArray();
  if (type.IsPointer()) {
    if (!index->m_type.IsIntegerKind()) OnWarning(kIndexNotInteger, 3, nullptr, nullptr);
    index = CastExprTo(std::move(index), LType(LType::typeInt64), true);
    if (m_nPendingError != 0 || !index) return left;
    LType element = PointedTypeOf(type);
    // The pointer's own const (S* const p, a pointer member of a const object) keeps the
    // pointer from moving, not its elements from being written: only a pointer to const
    // elements (const S*) makes them read only.
    const uint32_t size = element.GetSizeOf();
    if (size != 1) index = CompileBinaryOperator(std::move(index), kOpMul, LExprValue::MakeInteger(size));
    const bool constant = left->IsConstExpr();
    auto result = MakePooled<LExprValue>();
    result->m_type = element;
    result->m_pObject = left->m_pObject;
    result->m_value = left->m_value;
    result->SetPointerElement(std::move(left), std::move(index));
    result->m_bConstExpr = constant;
    return DecayToPointer(std::move(result));
  }
  if (sequence) {
    if (!index->m_type.IsIntegerKind()) OnWarning(kIndexNotInteger, 3, nullptr, nullptr);
    index = CastExprTo(std::move(index), LType(LType::typeInt64), true);
  } else if (type.IsMap()) {
    if (!index->m_type.IsIntegerKind()) {
      if (!index->m_type.IsString() && !index->m_type.IsStringBuf()) {
        OnWarning(kKeyNotString, 3, nullptr, nullptr);
      }
      LClass *string = m_pVM != nullptr ? m_pVM->m_pStringClass : nullptr;
      index = CastExprTo(std::move(index), LType(LType::typeObject, 0, string), true);
    }
  } else {
    // A class indexes through its own "[" operator for the index's type, or not at all.
    LClass *cls = type.GetClass();
    if (cls == nullptr && m_pVM != nullptr) cls = m_pVM->m_pObjectClass;
    if (cls == nullptr || cls->FindBinaryOperator(kOpSubscript, index->m_type, GetAccessLevel(cls)) == nullptr) {
      OnError(kNotAnOperator, nullptr, U"[]");
      return left;
    }
    return CompileObjectOperator(std::move(left), kOpSubscript, std::move(index));
  }
  if (m_nPendingError != 0 || !index) return left;
  LType element = type.GetElementType();
  element.m_accMod |= type.m_accMod & LType::modConst;
  // A String's characters are read, never assigned, through a subscript.
  if (type.IsString()) element.m_accMod |= LType::modConst;
  auto result = MakePooled<LExprValue>();
  result->m_type = element;
  const bool keyed = type.IsMap() && !index->m_type.IsIntegerKind();
  if (keyed) {
    result->SetKeyedElement(std::move(left), std::move(index));
  } else {
    result->SetIndexedElement(std::move(left), std::move(index));
  }
  return result;
}

}  // namespace Sorvath
