// The class-object base of the script classes derived from "Sprite" (the window, rectangle,
// text, button, message, movie and script-drawn sprites): Initialize finds the script base by
// name, so all Sprite methods work on their values.
#pragma once

#include "calmeth/corelib/native/cm_generic_native_object_class.h"

namespace Calmeth {

class CMSpriteDerivedClass : public CMGenericNativeObjectClass {
  BSL_DECLARE_RUNTIME_CLASS(CMSpriteDerivedClass)

 public:
  using CMGenericNativeObjectClass::CMGenericNativeObjectClass;

  // Without a registered Sprite (a library mask that leaves it out) the class falls back to
  // NativeObject: its own methods still work, the inherited ones are absent.
  void Initialize(CMContext *ctx) override;
};

}  // namespace Calmeth
