// The class objects of the 3D value structures (their members live in one file each).
#pragma once

#include "bindings/calmeth/cm_structure_class_macro.h"

namespace Calmeth {

RUXAL_CM_STRUCTURE_CLASS(CMVector3DClass)
RUXAL_CM_STRUCTURE_CLASS(CMColor3DClass)
RUXAL_CM_STRUCTURE_CLASS(CMQuaternionClass)
RUXAL_CM_STRUCTURE_CLASS(CMMatrix3DClass)
RUXAL_CM_STRUCTURE_CLASS(CMMatrix4DClass)

// Derives from Vector3D, found by name when it is set up.
class CMVector3D4Class : public CMStructuredPointerClass {
  BSL_DECLARE_RUNTIME_CLASS(CMVector3D4Class)

 public:
  using CMStructuredPointerClass::CMStructuredPointerClass;
  void Initialize(CMContext *ctx) override;
  void DeclareMembers(CMContext *ctx) override;
};

}  // namespace Calmeth
