/*
 * Converts, reads and writes run-time values. A primitive lives in the word m_value; anything else
 * lives in m_pObject, with the word repeating its address. Elements and members behind a pointer
 * are reached by making a new pointer into the same buffer, which is returned as it is or loaded
 * through LoadFromPointer. A lookup that finds nothing yields an object value of no class instead
 * of an error, so callers have to test for it; the setters report failure by returning false.
 */
#include "sorvath/types/l_value.h"

#include "sorvath/classes/l_arrangement.h"
#include "sorvath/objects/l_array_obj.h"
#include "sorvath/objects/l_number_obj.h"
#include "sorvath/objects/l_pointer_obj.h"
#include "sorvath/objects/l_string_buf_obj.h"
#include "sorvath/text/l_string.h"
#include "sorvath/types/type_class_hooks.h"

namespace Sorvath {

namespace {

// Kind 11 with no class and no object: what a missing element or member gives.
LValue EmptyValue() {
  LValue empty;
  empty.m_type = LType(LType::typeObject);
  return empty;
}

// A new pointer of the class `cls` into the buffer `from` stands on, over `bytes` from
// `address` (cut at the buffer's end): the pointer itself with asPointer, else what it reaches.
LValue PointerInto(const LPointerObj &from, LClass *cls, uint64_t address, uint64_t bytes, bool asPointer) {
  if (cls == nullptr) return EmptyValue();
  LObjPtr made = LObjPtr::Adopt(new LPointerObj(cls));
  auto *pointer = static_cast<LPointerObj *>(made.Get());
  pointer->SetPointer(from.Buffer(), address, bytes);
  // The value takes hold of the pointer while made still keeps it alive; made lets go on return.
  LValue value(LType(LType::typeObject, 0, cls), pointer);
  // Loading yields a number only for a primitive element. For a structure the pointer itself comes
  // back, even without asPointer.
  return asPointer ? value : value.LoadFromPointer();
}

// A member of the layout of `cls`, reached from where `base` stands.
LValue MemberThrough(const LPointerObj &base, LClass *cls, const char32_t *name, bool asPointer) {
  const TypeClassHooks &hooks = GetTypeClassHooks();
  const LArrangementBuffer *layout = cls != nullptr && hooks.pfnLayoutOf != nullptr ? hooks.pfnLayoutOf(cls) : nullptr;
  LArrangement::Desc desc;
  if (layout == nullptr || !layout->GetDescAs(name, desc) || hooks.pfnPointerClassFor == nullptr) return EmptyValue();
  // An array member is pointed at by its element type, but the window spans the whole array. With
  // the base at 16, an int[4] member at offset 8 gives an int pointer at 24 over 16 bytes, and
  // loading it reads the first int.
  const LType member = desc.type.IsDataArray() ? desc.type.GetElementType() : desc.type;
  return PointerInto(base, hooks.pfnPointerClassFor(base.GetClass(), member), base.Window().m_iPos + desc.offset, desc.size,
                     asPointer);
}

}  // namespace

LValue::LValue(const LType &type, LObject *object)
    : m_type(type), m_value(reinterpret_cast<uintptr_t>(object)), m_pObject(object) {}

LValue LValue::Clone() const {
  // Primitives and null references have nothing to duplicate, so a plain copy serves.
  if (m_type.IsPrimitive() || !m_pObject) return *this;
  LValue copy;
  copy.m_type = m_type;
  copy.m_pObject = LObjPtr::Adopt(m_pObject->Clone());
  // The word must follow the new object; copied from the source it would still hold the old
  // address.
  copy.m_value = reinterpret_cast<uintptr_t>(copy.m_pObject.Get());
  return copy;
}

int64_t LValue::AsInteger(int64_t defaultValue) const {
  // Only the low byte of the word belongs to a boolean.
  if (m_type.m_type == LType::typeBoolean) return static_cast<int64_t>(m_value & 0xFF);
  if (m_type.IsIntegerKind()) return GetInt();
  if (m_type.IsFloatKind()) {
    // Truncated toward zero; a double beyond the 64-bit range gives the default.
    const double d = GetDouble();
    // Written as a negated range test so that NaN, which fails every comparison, also gives the
    // default; converting such a double to int64_t would be undefined. Within the range, -2.9
    // gives -2.
    if (!(d > -9223372036854775809.0 && d < 9223372036854775808.0)) return defaultValue;
    return static_cast<int64_t>(d);
  }
  int64_t value = 0;
  // The object's number counts only when it reports success; otherwise the caller's default is
  // returned.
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
  // Floating kinds have to be picked out first, because IsPrimitive holds for them too and would
  // send them down the integer path.
  if (m_type.IsFloatKind()) return LString::NumberOf(0, false, GetDouble());
  if (m_type.IsPrimitive()) return LString::IntegerOf(GetInt(), 0, 10);
  LString text;
  if (m_pObject && m_pObject->ToString(text)) return text;
  return LString(nullText);
}

bool LValue::SetInteger(int64_t v) {
  // Once an object is held, it alone decides and m_type is not consulted.
  if (m_pObject) {
    // A pointer stores through its element type (the store checks the window); an Integer
    // object takes the number; no other object holds an integer to set.
    if (auto *pointer = dynamic_cast<LPointerObj *>(m_pObject.Get())) {
      const LType element = pointer->GetElementType();
      // A pointer to structures or objects has no single number to overwrite.
      if (!element.IsPrimitive()) return false;
      LValue number;
      // The number travels as a 64-bit integer, and StoreValueAs is given the element type to
      // store it as.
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
  // A boolean, and a reference holding no object, end here unchanged.
  return false;
}

// Turns a pointer or a boxed number into a plain number. Whatever cannot be loaded comes back as
// the value itself, so the caller tells success by the type of the result, not by a flag.
LValue LValue::LoadFromPointer() const {
  LObject *object = m_pObject.Get();
  if (object == nullptr) return *this;
  LValue number;
  if (auto *pointer = dynamic_cast<LPointerObj *>(object)) {
    const int kind = pointer->GetElementType().m_type;
    // Rebuilt from the kind alone, so the loaded number does not inherit a const or class from the
    // pointer's element.
    const LType element(kind);
    // The whole element must be reachable from the current position before it is read; otherwise
    // the pointer is returned unread.
    if (!element.IsPrimitive() || pointer->AddressPastPosition(0, element.GetSizeOf()) == nullptr) {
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

// Writes into the object this value refers to, so other holders of that object see the change. The
// value's own type and reference stay as they are.
bool LValue::SetValue(const LValue &source) {
  LObject *object = m_pObject.Get();
  if (m_type.IsPointer()) {
    auto *pointer = dynamic_cast<LPointerObj *>(object);
    return pointer != nullptr && pointer->StoreValueAs(0, pointer->GetElementType(), source);
  }
  // A primitive has no object to write into and is refused.
  if (m_type.IsPrimitive() || object == nullptr) return false;
  if (auto *array = dynamic_cast<LArrayObj *>(object)) return array->AssignFrom(source.m_pObject.Get());
  // Only a String buffer changes its text: a plain String is immutable and may be shared
  // between holders and threads.
  if (auto *buffer = dynamic_cast<LStringBufObj *>(object)) {
    buffer->SetText(source.ToString(nullptr));
    return true;
  }
  if (auto *integer = dynamic_cast<LIntegerObj *>(object)) {
    // A source with no integer reading stores 0 and still counts as success; the Double case below
    // works the same way with 0.0.
    integer->m_value = source.AsInteger(0);
    return true;
  }
  if (auto *real = dynamic_cast<LDoubleObj *>(object)) {
    real->m_value = source.AsDouble(0.0);
    return true;
  }
  return false;
}

LValue LValue::GetElementAt(uint64_t index, bool asPointer) const {
  LObject *object = m_pObject.Get();
  if (m_type.IsPrimitive() || object == nullptr) return EmptyValue();
  // Any object that is not a pointer supplies its own elements, and asPointer has no effect on
  // this path.
  if (!m_type.IsPointer()) {
    const LType type = object->GetElementTypeAt(index);
    LObjPtr element = LObjPtr::Adopt(object->GetElementAt(index));
    if (type.IsPointer() && dynamic_cast<LPointerObj *>(element.Get()) != nullptr) {
      // Pointers are not shared between values: the element's is copied.
      LObjPtr copy = LObjPtr::Adopt(element->Clone());
      return LValue(type, copy.Get());
    }
    return LValue(type, element.Get());
  }
  auto *pointer = dynamic_cast<LPointerObj *>(object);
  const TypeClassHooks &hooks = GetTypeClassHooks();
  if (pointer == nullptr || hooks.pfnPointerClassFor == nullptr) return EmptyValue();
  const LType pointed = pointer->GetElementType();
  const LType element = pointed.IsDataArray() ? pointed.GetElementType() : pointed;
  // Steps by the size of one element from the current position, not from the start of the buffer:
  // a pointer to int at 16 with index 3 reaches 28. For a pointer to int[4] the step is also one
  // int, while the window keeps the array's 16 bytes.
  const uint64_t address = pointer->Window().m_iPos + static_cast<uint64_t>(element.GetSizeOf()) * index;
  return PointerInto(*pointer, hooks.pfnPointerClassFor(pointer->GetClass(), element), address, pointed.GetSizeOf(),
                     asPointer);
}

LValue LValue::GetMemberAs(const char32_t *name, bool asPointer) const {
  LObject *object = m_pObject.Get();
  if (m_type.IsPrimitive() || object == nullptr) return EmptyValue();
  const TypeClassHooks &hooks = GetTypeClassHooks();
  if (!m_type.IsPointer()) {
    // Named elements come before the native layout, so an element hides a layout member of the
    // same name.
    const int64_t index = object->FindElementAs(name);
    if (index >= 0) return GetElementAt(static_cast<uint64_t>(index), asPointer);
    // A member of the object's native storage, laid out by its class.
    LClass *cls = m_type.GetClass();
    // With no class from the type or the current machine, the object's own class is used to find a
    // machine to ask.
    if (cls == nullptr && hooks.pfnMachineClassOf != nullptr) {
      cls = hooks.pfnMachineClassOf(object->GetClass(), LType::typeObject);
    }
    LObjPtr storage = LObjPtr::Adopt(object->GetBufferPointer());
    auto *base = dynamic_cast<LPointerObj *>(storage.Get());
    // An object that gives no buffer pointer has no layout members; the cast of a null pointer is
    // null, so that case ends here too.
    return base != nullptr ? MemberThrough(*base, cls, name, asPointer) : EmptyValue();
  }
  auto *pointer = dynamic_cast<LPointerObj *>(object);
  if (pointer == nullptr) return EmptyValue();
  const LType pointed = pointer->GetElementType();
  // Members are reached only through a pointer to a structure; one to a number or an array has
  // none.
  if (!pointed.IsStructure()) return EmptyValue();
  LClass *structure = pointed.GetClass();
  if (structure == nullptr && hooks.pfnMachineClassOf != nullptr) {
    structure = hooks.pfnMachineClassOf(pointer->GetClass(), LType::typeStructure);
  }
  // The pointer itself serves as the base, so member offsets count from where it stands now.
  return MemberThrough(*pointer, structure, name, asPointer);
}

}  // namespace Sorvath
