// `ImageComposition`: the script class of the engine's layered image, with its nested class
// `ImageComposition.Layer`, an Image whose engine object is one layer.
#pragma once

#include "calmeth/corelib/native/cm_generic_native_object_class.h"

namespace Calmeth {

class CMImageCompositionClass : public CMGenericNativeObjectClass {
  BSL_DECLARE_RUNTIME_CLASS(CMImageCompositionClass)

 public:
  using CMGenericNativeObjectClass::CMGenericNativeObjectClass;

  void DeclareMembers(CMContext *ctx) override;
  bool CastNativeObject(BSLObject *object) override;

  class LayerClass : public CMClass {
    BSL_DECLARE_RUNTIME_CLASS(LayerClass)

   public:
    using CMClass::CMClass;
    // Derives from Image, found by name.
    void Initialize(CMContext *ctx) override;
    void DeclareMembers(CMContext *ctx) override;
  };
};

}  // namespace Calmeth
