#include "scene3d/composer/s3d_composition_manager.h"

#include "scene3d/composer/composition/s3d_import_entry.h"
#include "scene3d/composer/s3d_id_order.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DCompositionManager, "MovenaGL::S3DCompositionManager",
                            SSystem::SObject)
BSL_IMPLEMENT_RUNTIME_CLASS(S3DSceneComposer::ImportEntry,
                            "MovenaGL::S3DSceneComposer::ImportEntry", BSLObject)

S3DCompositionManager::~S3DCompositionManager() {
  while (!cache_.empty()) {
    S3DSceneComposer *composer = cache_.back().composer;
    cache_.pop_back();
    delete composer;
  }
}

S3DSceneComposer *S3DCompositionManager::CreateComposer() { return new S3DSceneComposer(this); }

S3DSceneComposer::ResourceProcedure *S3DCompositionManager::CreateProcedure(const wchar_t *) {
  return nullptr;
}

S3DSceneComposer *S3DCompositionManager::FindCachedComposer(const SSystem::SString &key) const {
  bool found = false;
  const uint64_t at = LowerBoundComposerId(
      cache_.size(), key, [this](uint64_t i) -> const SSystem::SString & { return cache_[i].key; },
      found);
  return found ? cache_[at].composer : nullptr;
}

void S3DCompositionManager::CacheComposer(const SSystem::SString &key, S3DSceneComposer *composer) {
  bool found = false;
  const uint64_t at = LowerBoundComposerId(
      cache_.size(), key, [this](uint64_t i) -> const SSystem::SString & { return cache_[i].key; },
      found);
  if (found) {
    S3DSceneComposer *old = cache_[at].composer;
    cache_[at].composer = composer;
    if (old != composer) delete old;
    return;
  }
  CacheEntry entry;
  entry.key = key;
  entry.composer = composer;
  cache_.insert(cache_.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry));
}

bool S3DCompositionManager::ReleaseCachedComposer(S3DSceneComposer *composer) {
  for (size_t i = 0; i < cache_.size(); ++i) {
    if (cache_[i].composer != composer) continue;
    if (composer->ReleaseUse()) {
      cache_.erase(cache_.begin() + static_cast<std::ptrdiff_t>(i));
      delete composer;
    }
    return true;
  }
  return false;
}

bool S3DCompositionManager::IsImportLoading(const SSystem::SString &key) const {
  for (const SSystem::SString &loading : loading_) {
    if (CompareComposerIds(loading, key) == 0) return true;
  }
  return false;
}

S3DSceneComposer::ImportEntry::~ImportEntry() {
  if (composer == nullptr) return;
  for (S3DCompositionManager *m = manager; m != nullptr; m = m->GetOuterManager()) {
    if (m->ReleaseCachedComposer(composer)) break;
  }
  composer = nullptr;
}

SSystem::SString MakeImportKey(const wchar_t *path) {
  SSystem::SString text(path != nullptr ? path : L"");
  const char16_t *units = text.GetText();
  uint32_t start = 0;
  for (uint32_t i = 0; i < text.GetLength(); ++i) {
    if (units[i] == u'\\' || units[i] == u'/') start = i + 1;
  }
  std::u16string key(units != nullptr ? units + start : u"", text.GetLength() - start);
  for (char16_t &c : key) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  std::wstring wide(key.begin(), key.end());
  return SSystem::SString(wide.c_str(), static_cast<int64_t>(wide.size()));
}

}  // namespace MovenaGL
