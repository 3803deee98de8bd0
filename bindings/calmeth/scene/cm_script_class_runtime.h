// Calmeth's side of the scene's script-object instances: a class is found by name in the
// composer's manager's machine, its members are a structure's fields (in layout order) or the
// fields of a script class's instance template, each with the documentation comment of its
// declaration as its annotation, and an instance is made through a context of its own.
// Installed with the engine's classes.
#pragma once

#include "scene3d/items/script/s3d_script_class_runtime.h"

namespace Calmeth {

// The one table of the process (lives as long as the process).
MovenaGL::S3DScriptClassRuntime &CalmethScriptClassRuntime();

}  // namespace Calmeth
