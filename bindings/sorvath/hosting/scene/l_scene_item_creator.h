// A script class as the factory of a scene item or controller type: each creation makes an
// instance, runs its constructor without arguments and hands the engine object behind it to
// the composer, which from then on keeps the script object alive.
#pragma once

#include "scene3d/composer/s3d_item_creator.h"
#include "sorvath/objects/l_obj_ptr.h"

namespace Sorvath {

class LClass;

class LSceneItemCreator : public MovenaGL::S3DSceneComposer::ItemCreator {
  BSL_DECLARE_RUNTIME_CLASS(LSceneItemCreator)

 public:
  explicit LSceneItemCreator(LClass *cls);
  ~LSceneItemCreator() override;

  MovenaGL::S3DSceneComposer::Parameter *CreateItem() override;

  LClass *cls;
  LObjPtr constructor;
  LObjPtr task;
};

// The composer parameter behind a script object (a wrapper of a counted holder or of the
// engine object), or null.
MovenaGL::S3DSceneComposer::Parameter *ParameterBehind(LObject *object);
// Lets the engine own what the script object wraps: a scripted host keeps its script object
// from now on; another holder lets go of it; any other reference is detached.
void HandOverToEngine(LObject *object);

}  // namespace Sorvath
