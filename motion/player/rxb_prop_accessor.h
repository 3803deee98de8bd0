// Typed member reads of one RXS2 object, converted the way the motion metadata reads them.
#pragma once

#include <cstdint>

#include "rxs2/core/rxs_dispatch.h"
#include "rxs2/core/rxs_variant.h"

class rxbPropAccessor {
 public:
  // Takes a reference of its own on `object` (which may be null).
  explicit rxbPropAccessor(RXS::iRXSDispatch2 *object);
  // The object of an object value; anything else raises the conversion error to Object.
  explicit rxbPropAccessor(const RXS::tRXSVariant &value);
  rxbPropAccessor(const rxbPropAccessor &) = delete;
  rxbPropAccessor &operator=(const rxbPropAccessor &) = delete;
  ~rxbPropAccessor();

  RXS::iRXSDispatch2 *object() const { return object_; }

  // The member's value; a failing read raises its error, a null object reads void.
  RXS::tRXSVariant Read(const char16_t *name, uint32_t flags, uint32_t *hint) const;
  // False (and `out` untouched) when the member is absent under the must-exist flag.
  bool Probe(const char16_t *name, uint32_t *hint, RXS::tRXSVariant &out) const;
  RXS::tRXSVariant ReadAt(int32_t index) const;

  int32_t ReadInt(const char16_t *name, uint32_t flags, uint32_t *hint) const;
  bool ReadBool(const char16_t *name, uint32_t flags, uint32_t *hint) const;
  double ReadReal(const char16_t *name, uint32_t flags, uint32_t *hint) const;
  // The member "count", truncated toward zero.
  int32_t ReadCount() const;

 private:
  RXS::iRXSDispatch2 *object_;
};

namespace motion {

// The 32-bit integer of a value: void 0, reals truncated toward zero, strings by their number.
int32_t VariantToInt32(const RXS::tRXSVariant &value);

}  // namespace motion
