// A scene's reference to the composer of a scene file it imports, shared through the manager's
// import cache; and the key under which that cache keeps a file.
#pragma once

#include "scene3d/composer/s3d_scene_composer.h"
#include "system/string/s_string.h"

namespace MovenaGL {

class S3DSceneComposer::ImportEntry : public BSLObject {
  BSL_DECLARE_RUNTIME_CLASS(ImportEntry)

 public:
  // `composer` may be null (the import was not opened or not loaded).
  ImportEntry(const SSystem::SString &path, S3DCompositionManager *manager,
              S3DSceneComposer *composer)
      : path(path), manager(manager), composer(composer) {}
  ImportEntry(const ImportEntry &) = delete;
  ImportEntry &operator=(const ImportEntry &) = delete;
  // Takes one use off the composer in the first cache (this manager's, then outer ones) that
  // holds it, removing and deleting it with its last use.
  ~ImportEntry() override;

  SSystem::SString path;
  S3DCompositionManager *manager;
  S3DSceneComposer *composer;
};

// The file name part of the path, ASCII capitals made small.
SSystem::SString MakeImportKey(const wchar_t *path);

}  // namespace MovenaGL
