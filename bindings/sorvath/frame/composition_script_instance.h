// A script object made a composition's script instance: the owner a script names when it
// makes the composition or an instance of a sub-composition.
#pragma once

#include "scene3d/composer/composition/s3d_composition.h"

namespace Sorvath {

class LObject;

// The object with its own class, or an empty object value for null; the composition keeps a
// count on it until it is replaced or the composition goes.
void SetCompositionScriptInstance(MovenaGL::S3DSceneComposer::Composition &composition, LObject *owner);

}  // namespace Sorvath
