#include "sorvath/types/l_value.h"

#include "sorvath/objects/l_number_obj.h"
#include "sorvath/objects/l_pointer_obj.h"
#include "sorvath/text/l_string.h"

namespace Sorvath {

LValue::LValue(const LType &type, LObject *object)
    : m_type(type), m_value(reinterpret_cast<uintptr_t>(object)), m_pObject(object) {}

LValue LValue::Clone() const {
  if (m_type.IsPrimitive() || !m_pObject) return *this;
  LValue copy;
  copy.m_type = m_type;
  copy.m_pObject = LObjPtr::Adopt(m_pObject->Clone());
  copy.m_value = reinterpret_cast<uintptr_t>(copy.m_pObject.Get());
  return copy;
}

int64_t LValue::AsInteger(int64_t defaultValue) const {
  if (m_type.m_type == LType::typeBoolean) return static_cast<int64_t>(m_value & 0xFF);
  if (m_type.IsIntegerKind()) return GetInt();
  if (m_type.IsFloatKind()) {
    // Truncated toward zero; a double beyond the 64-bit range gives the default.
    const double d = GetDouble();
    if (!(d > -9223372036854775809.0 && d < 9223372036854775808.0)) return defaultValue;
    return static_cast<int64_t>(d);
  }
  int64_t value = 0;
  if (m_pObject && m_pObject->AsInteger(value)) return value;
  return defaultValue;
}

double LValue::AsDouble(double defaultValue) const {
  if (m_type.m_type == LType::typeBoolean) return (m_value & 0xFF) != 0 ? 1.0 : 0.0;
  if (m_type.IsIntegerKind()) return static_cast<double>(GetInt());
  if (m_type.IsFloatKind()) return GetDouble();
  double value = 0;
  if (m_pObject && m_pObject->AsDouble(value)) return value;
  return defaultValue;
}

LString LValue::ToString(const char32_t *nullText) const {
  if (m_type.IsFloatKind()) return LString::NumberOf(0, false, GetDouble());
  if (m_type.IsPrimitive()) return LString::IntegerOf(GetInt(), 0, 10);
  LString text;
  if (m_pObject && m_pObject->ToString(text)) return text;
  return LString(nullText);
}

bool LValue::SetInteger(int64_t v) {
  if (m_pObject) {
    // A pointer stores through its element type (the store checks the window); an Integer
    // object takes the number; no other object holds an integer to set.
    if (auto *pointer = dynamic_cast<LPointerObj *>(m_pObject.Get())) {
      const LType element = pointer->GetElementType();
      if (!element.IsPrimitive()) return false;
      LValue number;
      number.m_type = LType(LType::typeInt64);
      number.SetInt(v);
      return pointer->StoreValueAs(0, element, number);
    }
    if (auto *integer = dynamic_cast<LIntegerObj *>(m_pObject.Get())) {
      integer->m_value = v;
      return true;
    }
    return false;
  }
  if (m_type.IsIntegerKind()) {
    SetInt(v);
    return true;
  }
  if (m_type.IsFloatKind()) {
    SetDouble(static_cast<double>(v));
    return true;
  }
  return false;
}

LValue LValue::LoadFromPointer() const {
  LObject *object = m_pObject.Get();
  if (object == nullptr) return *this;
  LValue number;
  if (auto *pointer = dynamic_cast<LPointerObj *>(object)) {
    const int kind = pointer->GetElementType().m_type;
    const LType element(kind);
    if (!element.IsPrimitive() || !pointer->CanAccess(pointer->m_iPos, element.GetSizeOf())) {
      return *this;
    }
    number.m_type = element;
    if (element.IsFloatKind()) {
      number.SetDouble(pointer->LoadDoubleAt(0, kind));
    } else {
      number.SetInt(pointer->LoadIntegerAt(0, kind));
    }
    return number;
  }
  if (auto *integer = dynamic_cast<LIntegerObj *>(object)) {
    number.m_type = LType(LType::typeInt64);
    number.SetInt(integer->m_value);
    return number;
  }
  if (auto *real = dynamic_cast<LDoubleObj *>(object)) {
    number.m_type = LType(LType::typeDouble);
    number.SetDouble(real->m_value);
    return number;
  }
  return *this;
}

}  // namespace Sorvath
