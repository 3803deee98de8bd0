// The scene classes of Calmeth: the run-time scene and its spaces, the composition manager and
// its composers, and the composer's parameter objects (parameters, tracks, properties,
// controllers, items and compositions).
#pragma once

#include "bindings/calmeth/cm_wrapper_class_macro.h"
#include "calmeth/values/class/cm_class.h"

namespace Calmeth {

// A plain class whose values are native objects; its script base is found by name first (none:
// the default "Object").
#define RUXAL_CM_SCENE_PLAIN_CLASS(Name)         \
  class Name : public CMClass {                  \
    BSL_DECLARE_RUNTIME_CLASS(Name)              \
                                                 \
   public:                                       \
    using CMClass::CMClass;                      \
    void Initialize(CMContext *ctx) override;    \
    void DeclareMembers(CMContext *ctx) override; \
    bool CastNativeObject(BSLObject *object) override; \
  };

// `Scene`, with its nested class `Scene.Space`.
class CMSceneClass : public CMClass {
  BSL_DECLARE_RUNTIME_CLASS(CMSceneClass)

 public:
  using CMClass::CMClass;
  void DeclareMembers(CMContext *ctx) override;
  bool CastNativeObject(BSLObject *object) override;

  class CMSpaceClass : public CMClass {
    BSL_DECLARE_RUNTIME_CLASS(CMSpaceClass)

   public:
    using CMClass::CMClass;
    void DeclareMembers(CMContext *ctx) override;
  };
};

RUXAL_CM_WRAPPER_CLASS(CMSceneManagerClass)
RUXAL_CM_WRAPPER_CLASS(CMSceneComposerClass)
RUXAL_CM_WRAPPER_CLASS(CMSceneParameterClass)

// Derive from SceneParameter.
RUXAL_CM_SCENE_PLAIN_CLASS(CMSceneSequencerClass)
RUXAL_CM_SCENE_PLAIN_CLASS(CMScenePropertyClass)
// Derive from SceneProperty.
RUXAL_CM_SCENE_PLAIN_CLASS(CMSceneControllerClass)
RUXAL_CM_SCENE_PLAIN_CLASS(CMSceneItemClass)
// Derives from SceneItem.
RUXAL_CM_SCENE_PLAIN_CLASS(CMSceneCompositionClass)

#undef RUXAL_CM_SCENE_PLAIN_CLASS

}  // namespace Calmeth
