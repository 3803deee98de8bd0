// The engine package's own Sorvath source, built into the library and served last on a hosted
// machine's search list, so that a game's copy of "ruxaltez4.svs" wins over it.
#pragma once

#include <memory>

#include "sorvath/text/l_directory.h"

namespace Sorvath {

extern const char32_t kEnginePackageFileName[];

// The source text (UTF-8) the library carries.
const char *EnginePackageSource();
// The scene-composition classes' part of it (first: the hosting's bases extend it).
const char *ScenePackageSource();
// The image classes' part of it.
const char *ImagePackageSource();
// The layered-image classes' part.
const char *CompositionPackageSource();
// The render context and vertex buffer classes' part.
const char *RenderPackageSource();
// The window, sprite and input classes' part.
const char *WindowSpritePackageSource();
// The collision and scene classes' part.
const char *CollisionPackageSource();
// The libraries' and models' part.
const char *ModelsPackageSource();
// The audio classes' part.
const char *AudioPackageSource();

class LEnginePackageDirectory : public LDirectory {
 public:
  // Read-only: the built-in name opens for reading only; every other path opens nothing.
  std::shared_ptr<LPureFile> OpenFile(const char32_t *path, uint32_t mode) override;
  std::shared_ptr<LDirectory> Duplicate() const override;
  bool QueryFileState(LFileState *state, const char32_t *path) override;
};

}  // namespace Sorvath
