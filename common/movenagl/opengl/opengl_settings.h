// Process-wide settings of the OpenGL layer: the "opengl" section of the engine configuration
// (written once by the script environment, read here) and the GL gates that the first probed
// context opens.
#pragma once

#include <atomic>
#include <cstdint>

namespace MovenaGL {

struct OpenGLConfiguration {
  bool nonPowerOf2Disabled = false;
  bool elementIndexUintDisabled = false;
  bool gl2Disabled = false;
  bool stdGouraudShaderDisabled = true;
  bool stdPhongShaderDisabled = true;
  bool computeShaderDisabled = false;
  int32_t limitBone = 12;
  int32_t limitLight = 2;
  int32_t limitShadowMap = 6;
};

// The configuration in force; defaults until the script environment sets it.
OpenGLConfiguration mglGetOpenGLConfiguration();
void mglSetOpenGLConfiguration(const OpenGLConfiguration &configuration);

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
