// A table of engine objects kept under names ("IDSE_BUTTON_FOCUS", the id of a skin image),
// so that sprites, forms and scripts ask for a resource by name instead of holding it. The
// manager owns what it holds. It takes no lock of its own: callers that share one manager
// between threads serialise their calls (the skin manager locks its own).
#pragma once

#include <cstdint>

#include "common/movenagl/object/mgl_object.h"
#include "common/movenagl/resource/mgl_resource_name_table.h"
#include "common/movenagl/resource/mgl_resource_producer.h"

namespace MovenaGL {

class MGLAudioPlayer;
class MGLImageObject;

class MGLResourceManager : public MGLObject, public MGLResourceProducer {
  BSL_DECLARE_RUNTIME_CLASS(MGLResourceManager)

 public:
  MGLResourceManager() = default;
  MGLResourceManager(const MGLResourceManager &) = delete;
  MGLResourceManager &operator=(const MGLResourceManager &) = delete;
  // Deletes every entry and its object.
  ~MGLResourceManager() override;

  // Adds or replaces: an object the name held before is deleted (unless it is this one).
  // The table owns the object from now on. 0.
  virtual int32_t SetResource(const wchar_t *name, SSystem::SObject *object);
  // Removes the name's entry and deletes its object; nothing for an unknown name. 0.
  virtual int32_t RemoveResource(const wchar_t *name);
  virtual void RemoveAllResources();
  // Removes the entries whose object nothing else references.
  virtual void CleanupResource();
  SSystem::SObject *GetResource(const wchar_t *name) override;
  // The resource narrowed to an image or an audio player; null for another class.
  virtual MGLImageObject *GetImage(const wchar_t *name);
  virtual MGLAudioPlayer *GetAudioPlayer(const wchar_t *name);

  uint32_t GetResourceCount() const { return resources_.GetCount(); }

 protected:
  MGLResourceNameTable<SSystem::SObject> resources_;
};

}  // namespace MovenaGL
