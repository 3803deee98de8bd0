// `ModelPose`, `ModelPoseLibrary` and `ModelBuffer`, a VertexBuffer holding a loaded model.
#pragma once

#include "bindings/calmeth/cm_wrapper_class_macro.h"

namespace Calmeth {

RUXAL_CM_WRAPPER_CLASS(CMModelPoseClass)
RUXAL_CM_WRAPPER_CLASS(CMModelPoseLibraryClass)

class CMModelBufferClass : public CMGenericNativeObjectClass {
  BSL_DECLARE_RUNTIME_CLASS(CMModelBufferClass)

 public:
  using CMGenericNativeObjectClass::CMGenericNativeObjectClass;
  // Derives from VertexBuffer, found by name.
  void Initialize(CMContext *ctx) override;
  void DeclareMembers(CMContext *ctx) override;
  bool CastNativeObject(BSLObject *object) override;
};

}  // namespace Calmeth
