#include "bindings/sorvath/frame/composition_script_instance.h"

#include "bindings/sorvath/hosting/engine_hosting.h"
#include "scene3d/composer/s3d_sorvath_hooks.h"
#include "sorvath/objects/l_object.h"
#include "sorvath/types/l_value.h"

namespace Sorvath {

void SetCompositionScriptInstance(MovenaGL::S3DSceneComposer::Composition &composition, LObject *owner) {
  // The holder lets go of the value through the hosting's hooks.
  if (MovenaGL::GetSorvathHooks() == nullptr) InstallEngineHosting();
  LClass *cls = owner != nullptr ? owner->GetClass() : nullptr;
  composition.SetScriptInstance(new LValue(LType(LType::typeObject, 0, cls), owner));
}

}  // namespace Sorvath
