/*
 * Folds a material's flag words and the renderer's conditions into one bit mask. Lighting and
 * environment mapping are decided first, because they gate other bits: shadows, toon, rim and
 * spots need a lit surface, and the surface axes need either of the two. The remaining bits depend
 * on their own flags and conditions alone.
 */
#include "common/movenagl/opengl/shader/default/default_shader_draw_features.h"

#include <algorithm>

#include "common/movenagl/render/material/s3d_material_flags.h"

namespace MovenaGL {

uint32_t mglDrawFeaturesOf(uint64_t f, uint32_t exFlags, const DrawConditions &conditions) {
  uint32_t features = conditions.multipleTargets ? uint32_t{drawFeatureMultipleTargets} : 0u;
  const bool lit = (f & 0xFF) != 0;
  const bool environment = (f & (shadingEnvironmentMapping | shadingGEnvironmentMapping | shadingRefractEnvMapping)) != 0;
  if (lit) {
    features |= drawFeatureLighting;
    if (f & shadingSpecularMapping) features |= drawFeatureSpecularMap;
    if (f & shadingGlobalAOLightmap) features |= drawFeatureOcclusionMap;
    if (!(f & shadingNoDropShadow)) {
      // The cap comes before the shift so that the count stays in its three bits: 9 maps become 7,
      // or 0x700, instead of spilling into the trimming bit.
      features |= std::min<uint32_t>(conditions.liveShadowMaps, 7) << drawFeatureShadowShift;
    }
    if ((f & shadingMethodToon) || conditions.toon) features |= drawFeatureToon;
    if (exFlags & shadingExRimLight) features |= drawFeatureRimLight;
    if (conditions.spotLights) features |= drawFeatureSpotLights;
  }
  if (environment) features |= drawFeatureEnvironment;
  if ((lit || environment) && (f & (shadingNormalTexture | shadingHeightTexture))) {
    features |= drawFeatureSurfaceAxes;
  }
  if (f & shadingLuminousTexture) features |= drawFeatureLuminousMap;
  if (f & shadingAlphaTexture) features |= drawFeatureAlphaMap;
  if ((f & (shadingTextureTriming | shadingDrawOffsetBorder)) || conditions.border) features |= drawFeatureTrimming;
  if (conditions.fog && !(f & shadingNoFogEffect)) features |= drawFeatureFog;
  return features;
}

}  // namespace MovenaGL
