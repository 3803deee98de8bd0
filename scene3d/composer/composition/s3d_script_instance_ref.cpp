#include "scene3d/composer/composition/s3d_script_instance_ref.h"

#include "scene3d/composer/s3d_calmeth_hooks.h"
#include "scene3d/composer/s3d_sorvath_hooks.h"

namespace MovenaGL {

void ScriptInstanceRef::Release() {
  if (sorvathValue != nullptr) {
    Sorvath::LValue *value = sorvathValue;
    sorvathValue = nullptr;
    // Only the language that made the value can have installed hooks for it.
    if (S3DSorvathHooks *hooks = GetSorvathHooks()) hooks->ReleaseValue(value);
  }
  if (calmethObject != nullptr) {
    Calmeth::CMObject *object = calmethObject;
    Calmeth::CMContext *context = calmethContext;
    calmethObject = nullptr;
    calmethContext = nullptr;
    if (S3DCalmethHooks *hooks = GetCalmethHooks()) hooks->ReleaseObject(object, context);
  }
  language = -1;
}

}  // namespace MovenaGL
