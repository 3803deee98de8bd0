// `PaintContext`: the script class of the engine's 2D painter, with its nested plain class
// `PaintContext.PaintParam` of per-image paint parameters.
#pragma once

#include "calmeth/corelib/native/cm_generic_native_object_class.h"

namespace Calmeth {

class CMPaintContextClass : public CMGenericNativeObjectClass {
  BSL_DECLARE_RUNTIME_CLASS(CMPaintContextClass)

 public:
  using CMGenericNativeObjectClass::CMGenericNativeObjectClass;

  void DeclareMembers(CMContext *ctx) override;
  bool CastNativeObject(BSLObject *object) override;

  // Instances are plain script objects with the eight paint-parameter members.
  class PaintParamClass : public CMClass {
    BSL_DECLARE_RUNTIME_CLASS(PaintParamClass)

   public:
    using CMClass::CMClass;
    void DeclareMembers(CMContext *ctx) override;
  };
};

}  // namespace Calmeth
