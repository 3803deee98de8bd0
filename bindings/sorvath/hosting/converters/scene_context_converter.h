// The scene manager's context record and the script's SceneManager.Context: the composer, the
// window, the scene sprite and the virtual input, as wrappers holding references.
#pragma once

#include <cstdint>

#include "scene3d/composer/s3d_composition_manager.h"

namespace MovenaGL {
class MGLVirtualInput;
class MGLWindowSprite;
class S3DSceneSprite;
}  // namespace MovenaGL

namespace Sorvath {

class LObject;

// The record a scene is started with (the manager copies it whole). The four pointers and the
// word after them are what the converters write; the rest is the caller's.
struct LSceneContext {
  MovenaGL::S3DSceneComposer *composer = nullptr;
  MovenaGL::MGLWindowSprite *window = nullptr;
  MovenaGL::S3DSceneSprite *scene = nullptr;
  MovenaGL::MGLVirtualInput *input = nullptr;
  uint64_t reserved = 0;
  uint8_t further[MovenaGL::S3DCompositionManager::kSceneContextBytes - 40] = {};
};
static_assert(sizeof(LSceneContext) == MovenaGL::S3DCompositionManager::kSceneContextBytes);

// Each pointer is the engine object the member's wrapper refers to, when it is of that class.
void ConvertSceneContext(LSceneContext &out, LObject *context);
// Each member becomes a new wrapper of the object (null for a null pointer).
void ConvertSceneContextBack(LObject *context, const LSceneContext &record);

}  // namespace Sorvath
