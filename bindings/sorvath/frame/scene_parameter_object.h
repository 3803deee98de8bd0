// Scene-composer objects (items, cameras, controllers) handed to scripts: wrapped under the class
// path the object itself names, the engine keeping the object.
#pragma once

#include <memory>
#include <string>

#include "bindings/sorvath/hosting/l_reference.h"
#include "scene3d/composer/parameter/s3d_parameter.h"
#include "sorvath/objects/l_obj_ptr.h"

namespace Sorvath {

class LContext;
class LVirtualMachine;

// What a wrapper of a parameter needs, taken while the caller knows the parameter lives; the
// reference clears when it dies. Empty for a null parameter.
struct SceneParameterRef {
  std::u32string classPath;
  // The package class when the machine does not know classPath (static text).
  const char32_t *fallbackPath = nullptr;
  std::shared_ptr<LReference> reference;
  // A scripted item's or controller's own script object, handed out instead of a new wrapper.
  LObjPtr scriptObject;
};
SceneParameterRef ReferSceneParameter(MovenaGL::S3DSceneComposer::Parameter *parameter);
// The scripted object's own script object when the machine is its own; else a new wrapper
// under the parameter's script class (or, when the machine does not know that
// class, under the package class of its kind: "RuxalTez4.SceneItem", "RuxalTez4.SceneController",
// the scripted bases, else "RuxalTez4.SceneParameter"); an empty pointer for an empty ref.
LObjPtr WrapSceneParameter(LVirtualMachine &vm, const SceneParameterRef &ref);
// The same as the native's result; the null object for a null parameter.
void ReturnSceneParameter(LContext &context, MovenaGL::S3DSceneComposer::Parameter *parameter);

}  // namespace Sorvath
