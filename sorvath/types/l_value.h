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
  // Stores the source into the place this value designates: through a pointer, into an Array,
  // a String buffer, an Integer or a Double object. False when the place takes no store.
  bool SetValue(const LValue &source);
  // The element at the index: of a container object, or of the memory a pointer stands on
  // (a pointer to it with asPointer, else what it reaches when read). The empty value when
  // there is none.
  LValue GetElementAt(uint64_t index, bool asPointer) const;
  // The member of the name: an object's named element, a member of its native storage, or a
  // member of the structure a pointer stands on; the empty value when there is none.
  LValue GetMemberAs(const char32_t *name, bool asPointer) const;
  // What the value reaches when read: a pointer's primitive target (the pointer itself when the
  // target lies outside its window), an Integer or Double object's number, else the value.
  LValue LoadFromPointer() const;

  LType m_type;
  uint64_t m_value = 0;
  LObjPtr m_pObject;
};

}  // namespace Sorvath
