// The features of the Phong program one draw really uses. The full program compiles in every
// feature the device and settings allow; a variant built for a draw's features leaves the rest
// out, so that a fragment stage run under masks (software rasterisers run every branch) does not
// pay for shadow maps, texture layers or colour outputs that contribute nothing.
#pragma once

#include <cstdint>

namespace MovenaGL {

enum DrawFeature : uint32_t {
  drawFeatureLighting = 0x1,         // the material is lit
  drawFeatureSurfaceAxes = 0x2,      // normal or height texture (the UV axes, a geometry stage)
  drawFeatureSpecularMap = 0x4,
  drawFeatureOcclusionMap = 0x8,
  drawFeatureLuminousMap = 0x10,
  drawFeatureAlphaMap = 0x20,
  drawFeatureEnvironment = 0x40,     // environment or refraction mapping
  drawFeatureMultipleTargets = 0x80, // more than one draw buffer bound
  drawFeatureShadowShift = 8,        // bits 8-10: shadow maps evaluated (0-7)
  drawFeatureShadowMask = 0x700,
  drawFeatureAll = 0x7FF,
};

constexpr uint32_t mglDrawFeatureShadows(uint32_t features) {
  return (features & drawFeatureShadowMask) >> drawFeatureShadowShift;
}

// The features a draw needs: `shadingFlags` are the material's surfaces' flags or'ed together,
// `liveShadowMaps` the shadow maps the renderer hands the program, `multipleTargets` whether
// draw buffers beyond the first are bound. An unlit surface evaluates no light, so no shadow
// map nor the specular and occlusion layers; the surface axes only bend the light and the
// environment reflection.
uint32_t mglDrawFeaturesOf(uint64_t shadingFlags, uint32_t liveShadowMaps, bool multipleTargets);

}  // namespace MovenaGL
