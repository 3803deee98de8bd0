/*
 * Builds RXS2 containers as values and writes their members, turning a negative result code into
 * an exception.
 */
#include "motion/player/motion_values.h"

#include "motion/player/rxb_prop_accessor.h"
#include "rxs2/classes/rxs_array.h"
#include "rxs2/classes/rxs_dictionary.h"
#include "rxs2/core/rxs_error.h"

namespace motion {

namespace {
// The creation reference is released once the value holds the object, which leaves the value as
// sole owner. Without the Release the object would outlive its last value.
RXS::tRXSVariant Adopt(RXS::iRXSDispatch2 *object) {
  RXS::tRXSVariant v;
  v.SetObject(object, object);
  object->Release();
  return v;
}
}  // namespace

RXS::tRXSVariant MakeArray() { return Adopt(RXS::CreateArrayObject()); }

RXS::tRXSVariant MakeDictionary() { return Adopt(RXS::CreateDictionaryObject()); }

void AppendToArray(const RXS::tRXSVariant &array, const RXS::tRXSVariant &value) {
  // A value of another type, or an object that is no Array, raises the conversion error before
  // anything is added.
  RXS::tRXSArrayNI *ni = array.Type() == RXS::tRXSVariant::kObject ? RXS::GetArrayNI(array.Object()) : nullptr;
  if (!ni) RXS::ThrowVariantConvertError(array, RXS::tRXSVariant::kObject);
  RXS::tRXSArrayObject::Add(array.Object(), ni, value);
}

// The accessor must hold an object, as its pointer is used directly.
void SetMember(const rxbPropAccessor &object, const char16_t *name, const RXS::tRXSVariant &value) {
  const int32_t rc = object.object()->PropSet(RXS::MemberFlag::MemberEnsure, name, nullptr, &value, object.object());
  if (rc < 0) RXS::ThrowFromErrorCode(rc, name);
}

void SetRealMember(const rxbPropAccessor &object, const char16_t *name, double value, uint32_t flags, uint32_t *hint) {
  const RXS::tRXSVariant v = RXS::tRXSVariant::FromReal(value);
  const int32_t rc = object.object()->PropSet(flags, name, hint, &v, object.object());
  if (rc < 0) RXS::ThrowFromErrorCode(rc, name);
}

}  // namespace motion
