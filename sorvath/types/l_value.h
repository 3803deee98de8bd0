// A typed value: a type, one 64-bit value word and one counted object reference.
#pragma once

#include <bit>
#include <cstdint>

#include "sorvath/objects/l_obj_ptr.h"
#include "sorvath/types/l_type.h"

namespace Sorvath {

class LValue {
 public:
  LValue() = default;
  LValue(const LType &type, LObject *object);  // adds a reference to a borrowed object

  // Integer kinds keep a signed 64-bit number, float and double kinds a double, object kinds
  // the object's address.
  int64_t GetInt() const { return static_cast<int64_t>(m_value); }
  void SetInt(int64_t v) { m_value = static_cast<uint64_t>(v); }
  double GetDouble() const { return std::bit_cast<double>(m_value); }
  void SetDouble(double d) { m_value = std::bit_cast<uint64_t>(d); }

  LValue Clone() const;
  int64_t AsInteger(int64_t defaultValue) const;
  double AsDouble(double defaultValue) const;
  LString ToString(const char32_t *nullText) const;
  bool SetInteger(int64_t v);
  // What the value reaches when read: a pointer's primitive target (the pointer itself when the
  // target lies outside its window), an Integer or Double object's number, else the value.
  LValue LoadFromPointer() const;

  LType m_type;
  uint64_t m_value = 0;
  LObjPtr m_pObject;
};

}  // namespace Sorvath
