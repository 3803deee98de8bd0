// `Image`: the script class of the engine's image objects, with its records `Image.BufferInfo`
// and `Image.BuildAtlasParam`.
#pragma once

#include <vector>

#include "calmeth/corelib/native/cm_generic_native_object_class.h"

namespace MovenaGL {
class MGLImageObject;
}

namespace Calmeth {

class CMImageClass : public CMGenericNativeObjectClass {
  BSL_DECLARE_RUNTIME_CLASS(CMImageClass)

 public:
  using CMGenericNativeObjectClass::CMGenericNativeObjectClass;

  void DeclareMembers(CMContext *ctx) override;
  bool CastNativeObject(BSLObject *object) override;

  // A new Image value that owns the engine image (consumed); null when the class is missing.
  static CMObject *WrapImage(CMContext *ctx, MovenaGL::MGLImageObject *image);
  // The engine images of an Image[] value's elements, skipping null elements and values that
  // are no image; the array keeps them alive.
  static std::vector<MovenaGL::MGLImageObject *> CollectImages(CMContext *ctx, CMObject *array);
};

}  // namespace Calmeth
