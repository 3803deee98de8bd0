// An object whose members come and go at run time: instances of script classes made without
// a template, and the maps.
#pragma once

#include "calmeth/values/objects/cm_generic_object.h"

namespace Calmeth {

class CMDynamicObject : public CMGenericObject {
  BSL_DECLARE_RUNTIME_CLASS(CMDynamicObject)

 public:
  explicit CMDynamicObject(CMClass *cls) : CMGenericObject(cls, kKindDynamicObject) {}

  CMObject *Clone(CMContext *ctx) override;
  CMObject *CloneDeep(CMContext *ctx) override;
};

}  // namespace Calmeth
