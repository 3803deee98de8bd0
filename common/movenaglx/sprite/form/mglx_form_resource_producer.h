// The source of named resources that forms and their parser ask: the one operation through
// which a form finds an image or a sound without knowing who keeps it. Resource and skin
// managers offer it through an adapter; the basic-form parser is one.
#pragma once

#include "system/object/s_object.h"

namespace MovenaGL {

class MGLFormResourceProducer : public SSystem::SObject {
  BSL_DECLARE_RUNTIME_CLASS(MGLFormResourceProducer)

 public:
  MGLFormResourceProducer() = default;
  ~MGLFormResourceProducer() override = default;

  // The object registered under the name (zero-terminated UTF-32), or null.
  virtual SSystem::SObject *GetResource(const wchar_t *name) = 0;
};

}  // namespace MovenaGL
