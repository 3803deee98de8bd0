// Scene-composer objects (items, cameras, controllers) handed to scripts: wrapped under the class
// path the object itself names, the engine keeping the object.
#pragma once

#include "scene3d/composer/parameter/s3d_parameter.h"

namespace Sorvath {

class LContext;
class LObject;

// The result: a new wrapper of the object's serializer part under its script class (or
// "RuxalTez4.SceneParameter" when the machine does not know that class); the null object for
// anything that is not a scene-composer object.
void ReturnSceneParameter(LContext &context, MovenaGL::S3DSceneComposer::Parameter *parameter);

}  // namespace Sorvath
