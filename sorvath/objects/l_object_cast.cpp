// The root's conversion of an object to a class: by the family of the target class, so that
// classes derived from the pointer, text and number classes convert the same way.
#include "sorvath/objects/l_number_obj.h"
#include "sorvath/objects/l_object.h"
#include "sorvath/objects/l_string_buf_obj.h"
#include "sorvath/objects/l_string_obj.h"
#include "sorvath/types/type_class_hooks.h"

namespace Sorvath {

bool LObject::CastsToItself(LClass *target) {
  const TypeClassHooks &hooks = GetTypeClassHooks();
  if (m_pClass == nullptr || hooks.pfnIsSubclassOf == nullptr) return false;
  // Its own class, the usual cast (an element read back as what was stored), needs no walk.
  return m_pClass == target || hooks.pfnIsSubclassOf(m_pClass, target) == 1;
}

LObject *LObject::CastClassTo(LClass *target) {
  if (LObject::CastsToItself(target)) {
    AddRef();
    return this;
  }
  const TypeClassHooks &hooks = GetTypeClassHooks();
  if (target == nullptr || hooks.pfnFamilyOf == nullptr) return nullptr;
  switch (hooks.pfnFamilyOf(target)) {
    case LType::typePointer:
      return GetBufferPointer();
    case LType::typeString: {
      LString text;
      if (!ToString(text)) return nullptr;
      return new LStringObj(target, std::move(text));
    }
    case LType::typeInteger: {
      int64_t value = 0;
      if (!AsInteger(value)) return nullptr;
      return new LIntegerObj(target, value);
    }
    case LType::typeDoubleObj: {
      double value = 0.0;
      if (!AsDouble(value)) return nullptr;
      return new LDoubleObj(target, value);
    }
    case LType::typeStringBuf: {
      LString text;
      if (!ToString(text)) return nullptr;
      return new LStringBufObj(target, std::move(text));
    }
    default:
      return nullptr;
  }
}

}  // namespace Sorvath
