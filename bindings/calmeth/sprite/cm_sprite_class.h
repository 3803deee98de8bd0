// `Sprite`: the script class of the engine's sprite, the node every visible element of the
// scene tree is built from, with its parameter record class `Sprite.Parameter`.
#pragma once

#include "calmeth/corelib/native/cm_generic_native_object_class.h"

namespace Calmeth {

class CMSpriteClass : public CMGenericNativeObjectClass {
  BSL_DECLARE_RUNTIME_CLASS(CMSpriteClass)

 public:
  using CMGenericNativeObjectClass::CMGenericNativeObjectClass;

  // "Sprite.Parameter": a plain record whose instances start with a new sprite's parameters.
  class ParameterClass : public CMClass {
    BSL_DECLARE_RUNTIME_CLASS(ParameterClass)

   public:
    using CMClass::CMClass;
    void DeclareMembers(CMContext *ctx) override;
  };

  void DeclareMembers(CMContext *ctx) override;
  bool CastNativeObject(BSLObject *object) override;
};

}  // namespace Calmeth
