// The typed element access of every object.
#include "sorvath/classes/l_arrangement.h"
#include "sorvath/objects/l_native_obj.h"
#include "sorvath/objects/l_number_obj.h"
#include "sorvath/objects/l_obj_ptr.h"
#include "sorvath/objects/l_object.h"
#include "sorvath/objects/l_pointer_obj.h"
#include "sorvath/objects/l_string_buf_obj.h"
#include "sorvath/objects/runtime_exceptions.h"
#include "sorvath/objects/typed_memory.h"
#include "sorvath/types/type_class_hooks.h"

namespace Sorvath {

namespace {

// The load and store tables are indexed by kind, so a kind must pass here before it reaches them;
// the -1 of an unfilled Place fails.
bool IsPrimitiveKind(int kind) { return kind >= 0 && kind < kPrimitiveKinds; }

// Where a primitive lies in the object's memory: the pointer over it, its byte index and kind.
struct Place {
  // A counted reference, which keeps the pointer object alive for as long as the place is used.
  LObjPtr pointer;
  uint64_t at = 0;
  int kind = -1;

  // The static cast rests on BufferPointerOf, which yields an LPointerObj or nothing. Call it only
  // on a place that was filled.
  LPointerObj *P() const { return static_cast<LPointerObj *>(pointer.Get()); }
  // Finds the address (kept for Address) within the window as it stands now.
  bool Fits() const {
    // Must succeed before Address is used: until then the address is null, and the loads and
    // stores do not test it. The size asked for covers the whole primitive, not just its first
    // byte.
    address = P()->AddressIn(at, LType::PrimitiveSizeOf(kind));
    return address != nullptr;
  }
  uint8_t *Address() const { return address; }
  mutable uint8_t *address = nullptr;
};

// Adopt takes over the reference GetBufferPointer returns, so a result of the wrong class is
// released on the way out. The cast of a null pointer is null too, so an object without a buffer
// ends in the same empty answer.
LObjPtr BufferPointerOf(LObject *object) {
  LObjPtr pointer = LObjPtr::Adopt(object->GetBufferPointer());
  if (dynamic_cast<LPointerObj *>(pointer.Get()) == nullptr) return LObjPtr();
  return pointer;
}

// Element i of a pointer object's primitive array.
bool IndexedPlace(LObject *object, uint64_t index, Place &place) {
  const auto &hooks = GetTypeClassHooks();
  LClass *cls = object->GetClass();
  // Without the hooks there is no place, and callers go on to their default or to a boxed element.
  if (cls == nullptr || hooks.pfnFamilyOf == nullptr || hooks.pfnElementTypeOf == nullptr ||
      hooks.pfnFamilyOf(cls) != LType::typePointer) {
    return false;
  }
  const LType element = hooks.pfnElementTypeOf(cls);
  if (!IsPrimitiveKind(element.m_type)) return false;
  place.pointer = BufferPointerOf(object);
  if (!place.pointer) return false;
  place.kind = element.m_type;
  // Counted from the window's start: with a start of 16 and 4-byte elements, index 3 lies at byte
  // 28. Nothing is compared with the window's end here; that is left to Fits.
  place.at = place.P()->Window().m_iPos + index * element.GetSizeOf();
  return true;
}

// A data member of the object's class, by name. With anyKind, members of any type qualify.
bool NamedPlace(LObject *object, const char32_t *name, Place &place, bool anyKind = false) {
  const auto &hooks = GetTypeClassHooks();
  LClass *cls = object->GetClass();
  if (cls == nullptr || hooks.pfnLayoutOf == nullptr) return false;
  const LArrangementBuffer *layout = hooks.pfnLayoutOf(cls);
  LArrangement::Desc desc;
  if (layout == nullptr || !layout->GetDescAs(name, desc)) return false;
  // With anyKind the kind may lie outside the load and store tables, so such a place serves for
  // its byte index only.
  if (!anyKind && !IsPrimitiveKind(desc.type.m_type)) return false;
  place.pointer = BufferPointerOf(object);
  if (!place.pointer) return false;
  place.kind = desc.type.m_type;
  place.at = place.P()->Window().m_iPos + desc.offset;
  return true;
}

// The class for a boxed value, looked up from the receiving object's own class; null when the hook
// is not installed, and the box is then made without a class.
LClass *StandardOf(LObject *object, int kind) {
  const auto &hooks = GetTypeClassHooks();
  return hooks.pfnMachineClassOf != nullptr ? hooks.pfnMachineClassOf(object->GetClass(), kind)
                                            : nullptr;
}

// Control comes back after the raise, so each caller must itself return before touching the
// memory.
void OutOfBounds() {
  ThrowExceptionInCurrent(kPointerOutOfBoundsMessage, kPointerOutOfBoundsException);
}

// The reference taken here ends with the call: the address returned does not keep the memory
// alive.
void *PointerOfElement(LObject *element, uint64_t bytes) {
  if (element == nullptr) return nullptr;
  LObjPtr pointer = BufferPointerOf(element);
  if (!pointer) return nullptr;
  auto *p = static_cast<LPointerObj *>(pointer.Get());
  return p->AddressPastPosition(0, bytes);
}

// A null element and one of another class both fail the cast and give an empty pointer.
std::shared_ptr<Object> NativeOf(LObject *element) {
  auto *native = dynamic_cast<LNativeObj *>(element);
  return native != nullptr ? native->GetNativeObject() : nullptr;
}

// Needs a primitive kind and a Fits that returned true.
int64_t LoadInteger(const Place &p) { return s_pfnLoadInteger[p.kind](p.Address()); }
double LoadDouble(const Place &p) { return s_pfnLoadDouble[p.kind](p.Address()); }

}  // namespace

// An element object that converts wins. One that is missing or refuses leads on to the primitive
// memory, and the default is returned only when there is no such place either. A place outside the
// window gives 0 with the exception, not the default.
int64_t LObject::GetIntegerAt(uint64_t index, int64_t defaultValue) {
  LObjPtr element = LObjPtr::Adopt(GetElementAt(index));
  int64_t value = 0;
  if (element && element->AsInteger(value)) return value;
  Place place;
  if (!IndexedPlace(this, index, place)) return defaultValue;
  if (!place.Fits()) {
    OutOfBounds();
    return 0;
  }
  return LoadInteger(place);
}

double LObject::GetDoubleAt(uint64_t index, double defaultValue) {
  LObjPtr element = LObjPtr::Adopt(GetElementAt(index));
  double value = 0.0;
  if (element && element->AsDouble(value)) return value;
  Place place;
  if (!IndexedPlace(this, index, place)) return defaultValue;
  if (!place.Fits()) {
    OutOfBounds();
    return 0.0;
  }
  return LoadDouble(place);
}

// The same order as by index, with the class layout supplying the offset in place of index times
// size.
int64_t LObject::GetIntegerAs(const char32_t *name, int64_t defaultValue) {
  LObjPtr element = LObjPtr::Adopt(GetElementAs(name));
  int64_t value = 0;
  if (element && element->AsInteger(value)) return value;
  Place place;
  if (!NamedPlace(this, name, place)) return defaultValue;
  if (!place.Fits()) {
    OutOfBounds();
    return 0;
  }
  return LoadInteger(place);
}

double LObject::GetDoubleAs(const char32_t *name, double defaultValue) {
  LObjPtr element = LObjPtr::Adopt(GetElementAs(name));
  double value = 0.0;
  if (element && element->AsDouble(value)) return value;
  Place place;
  if (!NamedPlace(this, name, place)) return defaultValue;
  if (!place.Fits()) {
    OutOfBounds();
    return 0.0;
  }
  return LoadDouble(place);
}

// Unlike the number getters this never looks at primitive memory: with no element object, the
// default text is the answer.
LString LObject::GetStringAt(uint64_t index, const char32_t *defaultText) {
  LObjPtr element = LObjPtr::Adopt(GetElementAt(index));
  LString text;
  if (element && element->ToString(text)) return text;
  return LString(defaultText);
}

LString LObject::GetStringAs(const char32_t *name, const char32_t *defaultText) {
  LObjPtr element = LObjPtr::Adopt(GetElementAs(name));
  LString text;
  if (element && element->ToString(text)) return text;
  return LString(defaultText);
}

void *LObject::GetPointerAt(uint64_t index, uint64_t bytes) {
  LObjPtr element = LObjPtr::Adopt(GetElementAt(index));
  return PointerOfElement(element.Get(), bytes);
}

void *LObject::GetPointerAs(const char32_t *name, uint64_t bytes) {
  LObjPtr element = LObjPtr::Adopt(GetElementAs(name));
  // An element, once found, decides the result even when that is null; the layout is asked only
  // when there is none.
  if (element) return PointerOfElement(element.Get(), bytes);
  Place place;
  if (!NamedPlace(this, name, place, true)) return nullptr;
  // No exception here, unlike the number getters: a range that does not fit is reported by null
  // alone.
  return place.P()->AddressIn(place.at, bytes);
}

std::shared_ptr<Object> LObject::GetNativeObjectAt(uint64_t index) {
  LObjPtr element = LObjPtr::Adopt(GetElementAt(index));
  return NativeOf(element.Get());
}

std::shared_ptr<Object> LObject::GetNativeObjectAs(const char32_t *name) {
  LObjPtr element = LObjPtr::Adopt(GetElementAs(name));
  return NativeOf(element.Get());
}

// Writing tries the memory first, the reverse of reading, so a primitive array is changed in place
// without boxing. A place outside the window raises and does not fall back to SetElementAt.
void LObject::SetIntegerAt(uint64_t index, int64_t value) {
  Place place;
  if (IndexedPlace(this, index, place)) {
    if (place.Fits()) {
      s_pfnStoreInteger[place.kind](place.Address(), value);
    } else {
      OutOfBounds();
    }
    return;
  }
  // The new box starts with a count of one, which is handed to SetElementAt; whatever reference
  // comes back is dropped. The root's version returns the box itself, so an object that stores no
  // elements has it deleted here.
  LObject *back = SetElementAt(index, new LIntegerObj(StandardOf(this, LType::typeInteger), value));
  ReleaseRef(&back);
}

void LObject::SetDoubleAt(uint64_t index, double value) {
  Place place;
  if (IndexedPlace(this, index, place)) {
    if (place.Fits()) {
      s_pfnStoreDouble[place.kind](place.Address(), value);
    } else {
      OutOfBounds();
    }
    return;
  }
  LObject *back = SetElementAt(index, new LDoubleObj(StandardOf(this, LType::typeDoubleObj), value));
  ReleaseRef(&back);
}

// Text is boxed as a string buffer object and has no path into primitive memory.
void LObject::SetStringAt(uint64_t index, const LString &text) {
  LObject *back = SetElementAt(index, new LStringBufObj(StandardOf(this, LType::typeStringBuf), text));
  ReleaseRef(&back);
}

void LObject::SetIntegerAs(const char32_t *name, int64_t value) {
  Place place;
  if (NamedPlace(this, name, place)) {
    if (place.Fits()) {
      s_pfnStoreInteger[place.kind](place.Address(), value);
    } else {
      OutOfBounds();
    }
    return;
  }
  LObject *back = SetElementAs(name, new LIntegerObj(StandardOf(this, LType::typeInteger), value));
  ReleaseRef(&back);
}

// A double written to a named member goes through the store function of that member's kind; only a
// name without a primitive place gets a boxed Double.
void LObject::SetDoubleAs(const char32_t *name, double value) {
  Place place;
  if (NamedPlace(this, name, place)) {
    if (place.Fits()) {
      s_pfnStoreDouble[place.kind](place.Address(), value);
    } else {
      OutOfBounds();
    }
    return;
  }
  LObject *back = SetElementAs(name, new LDoubleObj(StandardOf(this, LType::typeDoubleObj), value));
  ReleaseRef(&back);
}

void LObject::SetStringAs(const char32_t *name, const LString &text) {
  LObject *back = SetElementAs(name, new LStringBufObj(StandardOf(this, LType::typeStringBuf), text));
  ReleaseRef(&back);
}

void LObject::SetPointerAs(const char32_t *name, const std::shared_ptr<LArrayBuffer> &buffer) {
  LObject *made = nullptr;
  // An empty buffer stores a null element rather than a pointer object over nothing.
  if (buffer != nullptr) {
    auto *pointer = new LPointerObj(StandardOf(this, LType::typePointer));
    pointer->SetPointer(buffer, 0, UINT64_MAX);  // the whole buffer
    made = pointer;
  }
  LObject *back = SetElementAs(name, made);
  // ReleaseRef accepts null, so a null handed back needs no test.
  ReleaseRef(&back);
}

}  // namespace Sorvath
