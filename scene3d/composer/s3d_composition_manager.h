// The context the scene composers of one script scene manager share: it makes composers, keeps
// the composers of imported scene files in its cache (searched here, then in the outer
// manager), and makes resource procedures by name.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "scene3d/composer/s3d_scene_composer.h"
#include "system/object/s_object.h"
#include "system/string/s_string.h"

namespace MovenaGL {

class S3DCompositionManager : public SSystem::SObject {
  BSL_DECLARE_RUNTIME_CLASS(S3DCompositionManager)

 public:
  S3DCompositionManager() = default;
  S3DCompositionManager(const S3DCompositionManager &) = delete;
  S3DCompositionManager &operator=(const S3DCompositionManager &) = delete;
  // Deletes the cached composers, the last first.
  ~S3DCompositionManager() override;

  // A new empty composer of this manager, owned by the caller.
  virtual S3DSceneComposer *CreateComposer();
  // The resource procedure of the name, or null; the caller owns it.
  virtual S3DSceneComposer::ResourceProcedure *CreateProcedure(const wchar_t *name);

  void SetOuterManager(S3DCompositionManager *outer) { outer_ = outer; }
  S3DCompositionManager *GetOuterManager() const { return outer_; }

  // The cached composer of the key, or null.
  S3DSceneComposer *FindCachedComposer(const SSystem::SString &key) const;
  // Takes the composer under the key (an entry of that key gets it; the old one is deleted).
  void CacheComposer(const SSystem::SString &key, S3DSceneComposer *composer);
  uint64_t GetCacheCount() const { return cache_.size(); }
  // Finds the entry holding the composer; takes one use off it and, with its last use,
  // removes the entry and deletes the composer. False when this cache does not hold it.
  bool ReleaseCachedComposer(S3DSceneComposer *composer);

  // Keys of imports being read right now, so that a cycle of imports ends.
  bool IsImportLoading(const SSystem::SString &key) const;
  void BeginImportLoad(const SSystem::SString &key) { loading_.push_back(key); }
  void EndImportLoad() {
    if (!loading_.empty()) loading_.pop_back();
  }
  uint64_t GetImportDepth() const { return loading_.size(); }

 private:
  struct CacheEntry {
    SSystem::SString key;
    S3DSceneComposer *composer = nullptr;  // owned
  };

  S3DCompositionManager *outer_ = nullptr;
  std::vector<CacheEntry> cache_;  // sorted by key
  std::vector<SSystem::SString> loading_;
};

}  // namespace MovenaGL
