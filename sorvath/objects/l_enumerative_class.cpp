#include "sorvath/objects/l_enumerative_class.h"

#include "sorvath/objects/l_string_obj.h"

namespace Sorvath {

namespace {

bool IsIntegerKind(int kind) { return kind >= LType::typeInt8 && kind <= LType::typeUint64; }
bool IsRealKind(int kind) { return kind == LType::typeFloat || kind == LType::typeDouble; }

bool IsText(const LType &type, LObject *object) {
  return type.m_type == LType::typeString ||
         (type.m_type > 10 && dynamic_cast<LStringObj *>(object) != nullptr);
}

}  // namespace

bool LEnumerativeClass::IsEnumerativeValue(const LValue &value) {
  const int element = m_typeElement.m_type;
  const int kind = value.m_type.m_type;
  if (IsIntegerKind(element)) {
    return IsIntegerKind(kind) && (value.m_value & ~m_nIntegerMask) == 0;
  }
  // The enumerators the compiler declared, and constants set on the class as elements.
  const uint64_t count = GetElementCount();
  if (IsRealKind(element)) {
    if (!IsRealKind(kind)) return false;
    for (uint64_t i = 0; i < count; ++i) {
      LObjPtr constant = LObjPtr::Adopt(GetElementAt(i));
      double d = 0;
      if (constant && constant->AsDouble(d) && d == value.GetDouble()) return true;
    }
    for (const LValue &constant : m_vecEnumerators) {
      if (IsRealKind(constant.m_type.m_type) && constant.GetDouble() == value.GetDouble()) return true;
    }
    return false;
  }
  if (element == LType::typeString ||
      (element > 10 && m_typeElement.m_pClass != nullptr &&
       m_typeElement.m_pClass->GetFamily() == LType::typeString)) {
    if (!IsText(value.m_type, value.m_pObject.Get())) return false;
    const LString text = value.ToString(U"");
    for (uint64_t i = 0; i < count; ++i) {
      LObjPtr constant = LObjPtr::Adopt(GetElementAt(i));
      if (!constant) continue;
      LString other;
      constant->ToString(other);
      if (other == text) return true;
    }
    for (const LValue &constant : m_vecEnumerators) {
      if (IsText(constant.m_type, constant.m_pObject.Get()) && constant.ToString(U"") == text) return true;
    }
    return false;
  }
  return false;
}

void LEnumerativeClass::AddEnumerator(const LValue &value) { m_vecEnumerators.push_back(value.Clone()); }

}  // namespace Sorvath
