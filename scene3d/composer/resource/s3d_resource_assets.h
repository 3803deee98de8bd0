// A scene's resource table: asset containers by id (sorted), the tables of imported scenes that
// lookups fall back to, and the scene's shared pose, texture and material libraries, through
// which images, libraries and models loaded as assets are shared with the scene's items.
#pragma once

#include <cstdint>
#include <vector>

#include "scene3d/composer/s3d_scene_composer.h"
#include "scene3d/model/s3d_material_library.h"
#include "scene3d/model/s3d_model_pose_library.h"
#include "scene3d/model/s3d_texture_library.h"
#include "system/string/s_string.h"

namespace SSystem {
class SByteBuffer;
class SStringArray;
}  // namespace SSystem

namespace MovenaGL {

class MGLAudioPlayer;
class MGLBasicFormParser;
class MGLImageObject;
struct MGLImageMemory;
class MGLMediaPlayer;
class S3DModelBuffer;

class S3DSceneComposer::ResourceAssets : public BSLObject {
  BSL_DECLARE_RUNTIME_CLASS(ResourceAssets)

 public:
  struct Entry {
    SSystem::SString id;
    ResourceContainer *container = nullptr;  // owned
  };
  // The kind names, indexed as ListResourceIDsOfKind takes them.
  static constexpr uint32_t kKindCount = 13;
  static const wchar_t *const kKindNames[kKindCount];

  ResourceAssets() = default;
  ResourceAssets(const ResourceAssets &) = delete;
  ResourceAssets &operator=(const ResourceAssets &) = delete;
  ~ResourceAssets() override;

  virtual S3DModelBuffer *GetModel(const wchar_t *id);
  virtual MGLImageObject *GetImage(const wchar_t *id);
  virtual MGLAudioPlayer *GetAudio(const wchar_t *id);
  virtual MGLMediaPlayer *GetMovie(const wchar_t *id);
  virtual S3DModelPoseLibrary *GetPoseLibrary(const wchar_t *id);
  virtual S3DMaterialLibrary *GetMaterialLibrary(const wchar_t *id);
  virtual UserShader *GetUserShader(const wchar_t *id);
  virtual MGLBasicFormParser *GetBasicForm(const wchar_t *id);
  virtual SSystem::SByteBuffer *GetBinary(const wchar_t *id);
  // This table first, then each linked table in order.
  virtual ResourceContainer *FindResource(const wchar_t *id);
  // The id of the entry holding the container (null: the first entry without one).
  virtual const wchar_t *GetResourceID(const ResourceContainer *container);
  // The id of the entry whose object is that object.
  virtual const wchar_t *GetResourceIDOf(BSLObject *object);
  virtual void RegisterSharedResource(const wchar_t *id, BSLObject *object);
  virtual void UnregisterSharedResource(const wchar_t *id, BSLObject *object);

  // Takes the container; one stored under the id before is deleted.
  void SetResource(const wchar_t *id, ResourceContainer *container);
  // Gives a stored container a new object (wrapped here), sharing it in place of the old.
  void SetResourceObject(ResourceContainer *container, BSLObject *object);
  void RemoveResourceRange(uint64_t index, uint64_t count);
  // Entries, linked tables and the three libraries emptied, as when the scene is cleared.
  void Clear();

  uint64_t GetEntryCount() const { return entries_.size(); }
  const Entry *GetEntryAt(uint64_t index) const {
    return index < entries_.size() ? &entries_[index] : nullptr;
  }
  // The entry holding the container, or null (linear search, this table only).
  Entry *FindEntryOf(const ResourceContainer *container);
  // The scene's module manager (taken), or null.
  void SetModuleManager(NGLSubManager *manager);
  NGLSubManager *GetModuleManager() const { return moduleManager_; }
  void AddLinkedTable(ResourceAssets *table) { linked_.push_back(table); }
  uint64_t GetLinkedTableCount() const { return linked_.size(); }
  ResourceAssets *GetLinkedTableAt(uint64_t index) const {
    return index < linked_.size() ? linked_[index] : nullptr;
  }

  S3DModelPoseLibrary poseLibrary;
  S3DTextureLibrary textureLibrary;
  S3DMaterialLibrary materialLibrary;

 private:
  ResourceContainer *FindOwn(const wchar_t *id) const;
  template <class T>
  T *GetAs(const wchar_t *id);

  std::vector<Entry> entries_;           // sorted by id
  std::vector<ResourceAssets *> linked_;  // not owned
  NGLSubManager *moduleManager_ = nullptr;  // owned
};

}  // namespace MovenaGL
