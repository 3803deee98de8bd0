// The Phong variants built for what a draw uses: which features a surface needs, the cache that
// keeps them, and the pixels of lit and unlit surfaces drawn through them against the full
// program.
#include <gtest/gtest.h>

#include <GLES3/gl32.h>

#include <cstdint>
#include <vector>

#include "common/movenagl/opengl/renderer/s3d_opengl_directly_renderer.h"
#include "common/movenagl/opengl/shader/default/default_shader_draw_features.h"
#include "common/movenagl/opengl/shader/default/draw_variant_cache.h"
#include "common/movenagl/opengl/shader/default/mgl_opengl_default_shader.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "common/movenagl/render/material/s3d_material_flags.h"
#include "renderer_test_images.h"
#include "tests/support/gl_rig.h"

namespace {

using namespace MovenaGL;

TEST(DrawFeatures, ASurfaceNeedsOnlyWhatItsFlagsUse) {
  const uint32_t one = 1u << drawFeatureShadowShift, two = 2u << drawFeatureShadowShift;
  DrawConditions plain, busy;
  busy.liveShadowMaps = 2;
  busy.fog = busy.toon = busy.spotLights = true;
  DrawConditions many;
  many.liveShadowMaps = 40;
  many.multipleTargets = true;
  const struct {
    const char *name;
    uint64_t flags;
    uint32_t ex;
    DrawConditions conditions;
    uint32_t features;
  } rows[] = {
      {"unlit under lights, shadows and fog", shadingTextureMapping, shadingExRimLight, busy, drawFeatureFog},
      {"unlit, its own maps and trimming", shadingLuminousTexture | shadingAlphaTexture | shadingTextureTriming, 0,
       plain, drawFeatureLuminousMap | drawFeatureAlphaMap | drawFeatureTrimming},
      {"unlit: a normal map bends nothing", shadingNormalTexture | shadingSpecularMapping, 0, plain, 0},
      {"unlit reflecting", shadingEnvironmentMapping | shadingNormalTexture, 0, plain,
       drawFeatureEnvironment | drawFeatureSurfaceAxes},
      {"fog the surface refuses", shadingMethodPhong | shadingNoFogEffect, 0, busy,
       drawFeatureLighting | two | drawFeatureToon | drawFeatureSpotLights},
      {"lit, drops no shadow", shadingMethodGouraud | shadingNoDropShadow, 0, plain, drawFeatureLighting},
      {"lit with its maps and rim", shadingMethodToon | shadingHeightTexture | shadingSpecularMapping |
       shadingGlobalAOLightmap, shadingExRimLight, DrawConditions{1, false, false, false, false},
       drawFeatureLighting | drawFeatureSurfaceAxes | drawFeatureSpecularMap | drawFeatureOcclusionMap | one |
           drawFeatureToon | drawFeatureRimLight},
      {"an offset border draws trimmed", shadingDrawOffsetBorder, 0, plain, drawFeatureTrimming},
      {"many shadow maps are capped", shadingMethodPhong, 0, many,
       drawFeatureLighting | drawFeatureShadowMask | drawFeatureMultipleTargets},
  };
  for (const auto &row : rows) {
    EXPECT_EQ(mglDrawFeaturesOf(row.flags, row.ex, row.conditions), row.features) << row.name;
  }
}

TEST(DrawVariantCache, EvictsTheLeastRecentlyUsedThatNoOneHolds) {
  // The cache never looks into its programs: objects that were never built do.
  std::vector<MGLOpenGLDefaultShader *> shaders;
  for (size_t i = 0; i < MGLDrawVariantCache::kCapacity + 3; ++i) shaders.push_back(new MGLOpenGLDefaultShader(nullptr));
  MGLDrawVariantCache cache;
  std::vector<MGLOpenGLDefaultShader *> evicted;
  for (size_t i = 0; i < MGLDrawVariantCache::kCapacity; ++i) cache.Add(static_cast<uint32_t>(i), shaders[i], nullptr, &evicted);
  EXPECT_TRUE(evicted.empty());
  // 0 is held, 1 is the device's program, 2 was used again: 3 is the oldest free one.
  MGLDrawVariantCache::Hold held = cache.HoldOf(shaders[0]);
  EXPECT_NE(held, nullptr);
  EXPECT_EQ(cache.Find(2), shaders[2]);
  const size_t k = MGLDrawVariantCache::kCapacity;
  EXPECT_EQ(cache.HoldOf(shaders[k]), nullptr);
  cache.Add(static_cast<uint32_t>(k), shaders[k], shaders[1], &evicted);
  ASSERT_EQ(evicted.size(), 1u);
  EXPECT_EQ(evicted[0], shaders[3]);
  EXPECT_EQ(cache.Find(3), nullptr);
  EXPECT_TRUE(cache.Contains(shaders[0]));
  EXPECT_EQ(cache.size(), MGLDrawVariantCache::kCapacity);
  // Let go, the held one goes next.
  held.reset();
  cache.Add(static_cast<uint32_t>(k + 1), shaders[k + 1], nullptr, &evicted);
  ASSERT_EQ(evicted.size(), 2u);
  EXPECT_EQ(evicted[1], shaders[0]);
  cache.MarkFailed(77);
  EXPECT_TRUE(cache.HasFailed(77));
  const std::vector<MGLOpenGLDefaultShader *> rest = cache.TakeAll();
  EXPECT_EQ(rest.size(), MGLDrawVariantCache::kCapacity);
  EXPECT_FALSE(cache.HasFailed(77));
  for (MGLOpenGLDefaultShader *shader : shaders) delete shader;
}

TEST(DrawVariantCache, AHoldFromBeforeTheCacheWasEmptiedHoldsNothingBuiltLater) {
  std::vector<MGLOpenGLDefaultShader *> shaders;
  for (size_t i = 0; i <= MGLDrawVariantCache::kCapacity; ++i) shaders.push_back(new MGLOpenGLDefaultShader(nullptr));
  MGLDrawVariantCache cache;
  std::vector<MGLOpenGLDefaultShader *> evicted;
  cache.Add(0, shaders[0], nullptr, &evicted);
  MGLDrawVariantCache::Hold stale = cache.HoldOf(shaders[0]);
  // The device released its resources; a variant built afterwards took the same address.
  cache.TakeAll();
  cache.Add(0, shaders[0], nullptr, &evicted);
  MGLDrawVariantCache::Hold fresh = cache.HoldOf(shaders[0]);
  EXPECT_NE(stale, fresh);
  // The stale holder lets go: the new holder's hold stands.
  stale.reset();
  for (uint32_t i = 1; i <= MGLDrawVariantCache::kCapacity; ++i) cache.Add(i, shaders[i], nullptr, &evicted);
  ASSERT_EQ(evicted.size(), 1u);
  EXPECT_EQ(evicted[0], shaders[1]);
  EXPECT_TRUE(cache.Contains(shaders[0]));
  cache.TakeAll();
  for (MGLOpenGLDefaultShader *shader : shaders) delete shader;
}

// Three quads at the screen distance under a vector light: unlit on the left, lit in the middle,
// unlit and translucent on the right, in the order unlit, lit, unlit, so that each program
// change must bring the lights, the camera and the projection along.
struct VariantFrame {
  std::vector<uint32_t> pixels;
  bool unlitDrewWithTheFullProgram = true;
  bool litDrewWithTheFullProgram = true;
};

VariantFrame DrawVariantFrame(gltest::Rig &rig, bool variants, bool fogAndSpot) {
  VariantFrame frame;
  gltest::RendererImage target(48, 16);
  EXPECT_TRUE(target.ok);
  rig.RunGL([&] {
    S3DOpenGLDirectlyRenderer renderer;
    renderer.AttachTargetImage(&target.image, nullptr, nullptr);
    const float screen[3] = {24, 8, 256};
    renderer.SetProjectionScreen(screen, 1.0, 1.0);
    renderer.SetShadingFlag(shadingMethodPhong);
    Light light{};
    light.typeLight = lightTypeVector;
    light.rgbColor = 0xFFC080;
    light.fpBrightness = 1.0f;
    light.vecDirection[0] = 0.5f;
    light.vecDirection[2] = 1.0f;
    Light lights[2] = {light, light};
    lights[1].typeLight = lightTypeSpot;
    lights[1].rgbColor = 0x4080FF;
    lights[1].vecPosition[2] = 200.0f;
    lights[1].fpAngle = 0.2f;
    lights[1].fpGradation = 0.5f;
    renderer.SetLightEntries(lights, fogAndSpot ? 2 : 1);
    if (fogAndSpot) {
      renderer.SetFog(0x2040C0, 200.0, 300.0);
      renderer.EnableFog(true);
    }
    renderer.Begin3DRenderer(0);
    renderer.FillClearTarget(0xFF000000u, 0);
    const auto quad = [&](S3DMaterial &material, float left) {
      const float p[16] = {left, -6, 256, 0, left, 6, 256, 0, left + 12, -6, 256, 0, left + 12, 6, 256, 0};
      const float n[16] = {0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0};
      const uint32_t colours[8] = {0xFF40A0E0u, 0, 0xFFE0A040u, 0, 0xFF80FF80u, 0, 0xFFFFFFFFu, 0};
      EXPECT_EQ(renderer.AddTriangleStrip(&material, 0, 2, p, n, nullptr, colours), 0);
    };
    MovenaGL::MGLOpenGLShaderProgram *phong = rig.producer->GetDefaultShader(2);
    S3DMaterial unlit, lit, translucent;
    SurfaceAttribute a = DefaultSurfaceAttribute();
    a.flagsShading = 0;
    unlit.SetSurfaceAttribute(a);
    a.nTransparency = 96;
    translucent.SetSurfaceAttribute(a);
    a = DefaultSurfaceAttribute();
    a.flagsShading = shadingMethodPhong;
    a.nDiffusion = 256;
    a.nAmbient = 40;
    a.nSpecular = 200;
    lit.SetSurfaceAttribute(a);
    // The full run starts with variants too and switches them off: from then on everything
    // draws through the full program, not the variant last used.
    quad(unlit, -22);
    renderer.SetDrawVariants(variants);
    renderer.FillClearTarget(0xFF000000u, 0);
    quad(unlit, -22);
    frame.unlitDrewWithTheFullProgram = renderer.GetCurrentProgram() == phong;
    quad(lit, -6);
    frame.litDrewWithTheFullProgram = renderer.GetCurrentProgram() == phong;
    quad(translucent, 10);
    renderer.End3DRenderer(0);
    renderer.Finish();
    renderer.DetachTargetImage();
  });
  for (uint32_t y = 0; y < 16; ++y) {
    for (uint32_t x = 0; x < 48; ++x) frame.pixels.push_back(target.At(x, y));
  }
  return frame;
}

TEST(DrawVariantGL, VariantsDrawTheFullProgramsPixels) {
  gltest::Rig rig;
  ASSERT_TRUE(rig.producer->CompileDefaultShader(2));
  for (bool fogAndSpot : {false, true}) {
    SCOPED_TRACE(fogAndSpot ? "fog and a spot light" : "one vector light");
    const VariantFrame full = DrawVariantFrame(rig, false, fogAndSpot);
    const VariantFrame trimmed = DrawVariantFrame(rig, true, fogAndSpot);
    EXPECT_TRUE(full.unlitDrewWithTheFullProgram);
    EXPECT_TRUE(full.litDrewWithTheFullProgram);
    EXPECT_FALSE(trimmed.unlitDrewWithTheFullProgram);
    EXPECT_FALSE(trimmed.litDrewWithTheFullProgram);
    ASSERT_EQ(full.pixels.size(), trimmed.pixels.size());
    // The light reaches the lit quad: it differs from its unlit neighbour.
    EXPECT_NE(full.pixels[8 * 48 + 24], full.pixels[8 * 48 + 8]);
    size_t differing = 0;
    for (size_t i = 0; i < full.pixels.size(); ++i) differing += full.pixels[i] != trimmed.pixels[i] ? 1 : 0;
    EXPECT_EQ(differing, 0u) << "of " << full.pixels.size();
  }
}

}  // namespace
