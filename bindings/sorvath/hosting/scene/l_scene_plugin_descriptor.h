// A pair of script functions as an entry of the composer's dynamic plug-in: one creates an
// item, the other answers a number about an item.
#pragma once

#include "scene3d/composer/s3d_scene_composer_plugin.h"
#include "sorvath/objects/l_obj_ptr.h"

namespace Sorvath {

class LFunctionObj;

class LScenePluginDescriptor : public MovenaGL::S3DSceneComposerDynamicPlugin::Descriptor {
 public:
  // The create function is required; the query function may be null.
  LScenePluginDescriptor(uint32_t id, const wchar_t *name, const wchar_t *caption, LFunctionObj *create,
                         LFunctionObj *query);
  ~LScenePluginDescriptor() override;

  // argument: 8 bytes of the composer, handed to the script as a copy. The new item, as its
  // composer parameter (0 when the function made none).
  using Entry = MovenaGL::S3DSceneComposerPluginInstance::Entry;
  int64_t Invoke(const Entry *entry, void *argument, uint64_t index, intptr_t a, intptr_t b) override;
  // sceneObject: the composer parameter asked about, or null.
  int64_t Query(const Entry *entry, void *sceneObject, uint64_t index, intptr_t a, intptr_t b) override;

  LObjPtr task;
  LObjPtr createFunction;
  LObjPtr queryFunction;
};

}  // namespace Sorvath
