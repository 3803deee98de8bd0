/*
 * Forwards named storing, lookup and removal to one sorted table that owns its objects, and
 * registers the class so that it can be created at run time. GetImage and GetAudioPlayer go
 * through the virtual GetResource, so an override of that lookup serves them too.
 */
#include "common/movenagl/resource/mgl_resource_manager.h"

#include "common/movenagl/audio/mgl_audio_player.h"
#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenagl/object/mgl_class_registry.h"

namespace MovenaGL {

namespace {

BSLObject *CreateEmptyResourceManager() { return static_cast<MGLObject *>(new MGLResourceManager()); }

const MGLClassRegistration kResourceManagerRegistration(MGLResourceManager::kClassRecord);

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(MGLResourceManager, "MovenaGL::MGLResourceManager", CreateEmptyResourceManager,
                              MGLObject, MGLResourceProducer)

MGLResourceManager::~MGLResourceManager() { resources_.RemoveAll(); }

int32_t MGLResourceManager::SetResource(const wchar_t *name, SSystem::SObject *object) {
  resources_.Set(name, object);
  return 0;
}

int32_t MGLResourceManager::RemoveResource(const wchar_t *name) {
  resources_.Remove(name);
  return 0;
}

void MGLResourceManager::RemoveAllResources() { resources_.RemoveAll(); }

void MGLResourceManager::CleanupResource() {
  // Runs from the last entry down, since a removal shifts the entries after it and an upward walk
  // would skip one. An entry that holds null stays in the table.
  for (uint32_t i = resources_.GetCount(); i-- > 0;) {
    const SSystem::SObject *object = resources_.GetEntryAt(i)->object;
    if (object != nullptr && object->GetReferenceHead() == nullptr) resources_.RemoveAt(i);
  }
}

SSystem::SObject *MGLResourceManager::GetResource(const wchar_t *name) { return resources_.Get(name); }

MGLImageObject *MGLResourceManager::GetImage(const wchar_t *name) {
  return BSLCast<MGLImageObject>(GetResource(name));
}

MGLAudioPlayer *MGLResourceManager::GetAudioPlayer(const wchar_t *name) {
  return BSLCast<MGLAudioPlayer>(GetResource(name));
}

}  // namespace MovenaGL
