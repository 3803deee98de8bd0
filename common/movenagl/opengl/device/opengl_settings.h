// The GL gates that the first probed context opens. The "opengl" section of the engine
// configuration lives with the environment machine (BVSMovena2::GetOpenGLSettings); the device
// layer only reads it.
#pragma once

#include <atomic>
#include <cstdint>

namespace MovenaGL {

// Gates of GL call families, opened when the first context is probed; other code tests them
// before the corresponding calls.
struct OpenGLGates {
  std::atomic<bool> textureUnitQuery{false};
  std::atomic<bool> activeTexture{false};
  std::atomic<bool> frameBufferObject{false};
  std::atomic<bool> vertexArrayObject{false};
  std::atomic<bool> glsl{false};
  std::atomic<bool> programBinary{false};
  std::atomic<bool> multipleRenderTarget{false};
  std::atomic<bool> instancedDraw{false};
  std::atomic<bool> compute{false};
  // Set once any context finds multi-variant drawing; never cleared.
  std::atomic<bool> multiVariantDraw{false};
};

OpenGLGates &mglGates();

}  // namespace MovenaGL
