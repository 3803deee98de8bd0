// The features of a lit default program one draw really uses. The full program compiles in
// every feature the device and settings allow; a variant built for a draw's features leaves the
// rest out, so that a fragment stage run under masks (software rasterisers run every branch)
// does not pay for shadow maps, texture layers, colour outputs or material effects that
// contribute nothing.
#pragma once

#include <cstdint>

namespace MovenaGL {

enum DrawFeature : uint32_t {
  drawFeatureLighting = 0x1,          // the material is lit
  drawFeatureSurfaceAxes = 0x2,       // normal or height texture (the UV axes, a geometry stage)
  drawFeatureSpecularMap = 0x4,
  drawFeatureOcclusionMap = 0x8,
  drawFeatureLuminousMap = 0x10,
  drawFeatureAlphaMap = 0x20,
  drawFeatureEnvironment = 0x40,      // environment or refraction mapping
  drawFeatureMultipleTargets = 0x80,  // more than one draw buffer bound
  drawFeatureShadowShift = 8,         // bits 8-10: shadow maps evaluated (0-7)
  drawFeatureShadowMask = 0x700,
  drawFeatureTrimming = 0x800,        // transparent texels dropped or dithered
  drawFeatureFog = 0x1000,
  drawFeatureToon = 0x2000,
  drawFeatureRimLight = 0x4000,
  drawFeatureSpotLights = 0x8000,     // a spot light is among the lights
  drawFeatureAll = 0xFFFF,
};

constexpr uint32_t mglDrawFeatureShadows(uint32_t features) {
  return (features & drawFeatureShadowMask) >> drawFeatureShadowShift;
}

// What the renderer holds for every draw.
struct DrawConditions {
  uint32_t liveShadowMaps = 0;   // shadow maps handed to the program
  bool multipleTargets = false;  // draw buffers beyond the first bound
  bool fog = false;              // fog enabled
  bool toon = false;             // toon shading forced by the render state
  bool spotLights = false;
  bool border = false;           // offset borders forced by the render state
};

// The features a draw needs: `shadingFlags` and `exFlags` are its material's surfaces' flags
// or'ed together. An unlit surface evaluates no light, so no shadow map, spot, toon or rim
// term, nor the specular and occlusion layers; the surface axes only bend the light and the
// environment reflection. The offset-border pass draws its surface again, trimmed.
uint32_t mglDrawFeaturesOf(uint64_t shadingFlags, uint32_t exFlags, const DrawConditions &conditions);

}  // namespace MovenaGL
