// Sorvath's side of the scene's script-object instances: a class is found by its dotted path in
// the composer's manager's machine, an instance is an object the class makes, and its members
// are the properties its documentation comments define: the scene publishes the property set's
// own descriptors and hands it every typed access. Installed with the engine hosting.
#pragma once

#include "scene3d/items/script/s3d_script_class_runtime.h"

namespace Sorvath {

// The one table of the process (lives as long as the process).
MovenaGL::S3DScriptClassRuntime &SorvathScriptClassRuntime();

}  // namespace Sorvath
