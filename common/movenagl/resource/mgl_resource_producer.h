// The one operation through which forms, sprite builders and scripts look a resource up by
// name without knowing who keeps it: resource and skin managers, the basic-form parser and
// the 3D texture library implement it.
#pragma once

#include "system/object/s_object.h"

namespace MovenaGL {

class MGLResourceProducer : public SSystem::SObject {
  BSL_DECLARE_RUNTIME_CLASS(MGLResourceProducer)

 public:
  MGLResourceProducer() = default;
  ~MGLResourceProducer() override = default;

  // The object registered under the name (zero-terminated; null is the empty name), or
  // null. The caller narrows it with DynamicCast.
  virtual SSystem::SObject *GetResource(const wchar_t *name) = 0;
};

}  // namespace MovenaGL
