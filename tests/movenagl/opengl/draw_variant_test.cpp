// The Phong variants built for what a draw uses: which features a surface needs, the cache that
// keeps them, and the pixels of lit and unlit surfaces drawn through them against the full
// program.
#include <gtest/gtest.h>

#include <GLES3/gl32.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "common/movenagl/opengl/device/mgl_opengl_window_producer.h"
#include "common/movenagl/opengl/renderer/s3d_opengl_directly_renderer.h"
#include "common/movenagl/paint/mgl_paint_types.h"
#include "common/movenagl/opengl/shader/default/default_shader_draw_features.h"
#include "common/movenagl/opengl/shader/default/draw_variant_cache.h"
#include "common/movenagl/opengl/shader/default/mgl_opengl_default_shader.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "common/movenagl/render/material/s3d_material_flags.h"
#include "renderer_test_images.h"
#include "tools/gl_rig/gl_rig.h"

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

// A fogged 2D draw in 3D after a list whose material refuses fog: the fill (or image) comes
// out fogged as the full program draws it, not with the fog-less variant of the list before.
struct PaintAfterList {
  std::vector<uint32_t> pixels;
  bool listDrewWithAVariant = false;
};

PaintAfterList DrawPaintAfterFoglessList(gltest::Rig &rig, bool variants, bool image) {
  PaintAfterList frame;
  gltest::RendererImage target(32, 16), white(4, 4, 0xFFFFFFFFu);
  EXPECT_TRUE(target.ok && white.ok);
  rig.RunGL([&] {
    S3DOpenGLDirectlyRenderer renderer;
    renderer.SetDrawVariants(variants);
    renderer.AttachTargetImage(&target.image, nullptr, nullptr);
    const float screen[3] = {16, 8, 256};
    renderer.SetProjectionScreen(screen, 1.0, 1.0);
    renderer.SetShadingFlag(shadingMethodPhong);
    Light light{};
    light.typeLight = lightTypeVector;
    light.rgbColor = 0xFFFFFF;
    light.fpBrightness = 1.0f;
    light.vecDirection[2] = 1.0f;
    renderer.SetLightEntries(&light, 1);
    renderer.SetFog(0x2040C0, 200.0, 300.0);
    renderer.EnableFog(true);
    renderer.Begin3DRenderer(0);
    renderer.FillClearTarget(0xFF000000u, 0);
    S3DMaterial fogless;
    SurfaceAttribute a = DefaultSurfaceAttribute();
    a.flagsShading = shadingMethodPhong | shadingNoFogEffect;
    a.nDiffusion = 256;
    fogless.SetSurfaceAttribute(a);
    const float p[16] = {-14, -6, 256, 0, -14, 6, 256, 0, -2, -6, 256, 0, -2, 6, 256, 0};
    const float n[16] = {0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0};
    const uint32_t colours[8] = {0xFFFFFFFFu, 0, 0xFFFFFFFFu, 0, 0xFFFFFFFFu, 0, 0xFFFFFFFFu, 0};
    EXPECT_EQ(renderer.AddTriangleStrip(&fogless, 0, 2, p, n, nullptr, colours), 0);
    frame.listDrewWithAVariant = rig.producer->IsDrawVariant(renderer.GetCurrentProgram());
    if (image) {
      MGLPaintParam param{};
      param.ptPaintX = 18;
      param.ptPaintY = 2;
      MGLAffine scale{3, 0, 0, 3, 0, 0};
      param.pAffine = &scale;
      EXPECT_EQ(renderer.DrawImage(&param, &white.image, nullptr), 0);
    } else {
      EXPECT_EQ(renderer.FillRectangle(18, 2, 12, 12, 0xFFFFFFFFu, 0, 0.0), 0);
    }
    renderer.End3DRenderer(0);
    renderer.Finish();
    renderer.DetachTargetImage();
  });
  for (uint32_t y = 0; y < 16; ++y) {
    for (uint32_t x = 0; x < 32; ++x) frame.pixels.push_back(target.At(x, y));
  }
  return frame;
}

TEST(DrawVariantGL, APaintDrawAfterAFoglessListKeepsItsFog) {
  gltest::Rig rig;
  ASSERT_TRUE(rig.producer->CompileDefaultShader(2));
  for (bool image : {false, true}) {
    SCOPED_TRACE(image ? "an image" : "a fill");
    const PaintAfterList full = DrawPaintAfterFoglessList(rig, false, image);
    const PaintAfterList trimmed = DrawPaintAfterFoglessList(rig, true, image);
    EXPECT_FALSE(full.listDrewWithAVariant);
    EXPECT_TRUE(trimmed.listDrewWithAVariant);
    // The fog reaches the white paint draw, and not the list that refuses it.
    const uint32_t paint = full.pixels[8 * 32 + 24] & 0xFFFFFF, list = full.pixels[8 * 32 + 8] & 0xFFFFFF;
    EXPECT_NE(paint, 0xFFFFFFu);
    EXPECT_NE(paint, 0u);
    EXPECT_NE(list, 0u);
    EXPECT_NE(paint, list);
    ASSERT_EQ(full.pixels.size(), trimmed.pixels.size());
    size_t differing = 0;
    for (size_t i = 0; i < full.pixels.size(); ++i) differing += full.pixels[i] != trimmed.pixels[i] ? 1 : 0;
    EXPECT_EQ(differing, 0u) << "of " << full.pixels.size();
  }
}

// Renderers each drawing with a variant of their own, more of them than the cache keeps: every
// held variant stays (and draws again), and once the renderers are gone, wherever they ended,
// the cache is back within its capacity; a release of the device's resources leaves holds that
// no later variant answers to.
struct HeldMaterial {
  S3DMaterial material;
  bool spot = false;
};

std::vector<std::unique_ptr<HeldMaterial>> DistinctVariantMaterials() {
  std::vector<std::unique_ptr<HeldMaterial>> out;
  for (uint32_t bits = 0; bits < 36; ++bits) {
    auto held = std::make_unique<HeldMaterial>();
    SurfaceAttribute a = DefaultSurfaceAttribute();
    // 32 lit sets (toon, rim light, trimming, fog refused, a spot light), then 4 unlit ones.
    const bool lit = bits < 32;
    a.flagsShading = lit ? uint64_t{shadingMethodPhong} : 0;
    if (lit && (bits & 1)) a.flagsShading |= shadingMethodToon;
    if (lit && (bits & 2)) a.nExFlags |= shadingExRimLight;
    if (bits & 4) a.flagsShading |= shadingTextureTriming;
    if (bits & 8) a.flagsShading |= shadingNoFogEffect;
    held->spot = lit && (bits & 16) != 0;
    a.nDiffusion = 256;
    held->material.SetSurfaceAttribute(a);
    out.push_back(std::move(held));
  }
  return out;
}

void DrawHeldQuad(S3DOpenGLDirectlyRenderer &renderer, gltest::RendererImage &target, HeldMaterial &held) {
  renderer.AttachTargetImage(&target.image, nullptr, nullptr);
  const float screen[3] = {8, 8, 256};
  renderer.SetProjectionScreen(screen, 1.0, 1.0);
  renderer.SetShadingFlag(shadingMethodPhong);
  Light lights[2] = {};
  lights[0].typeLight = lightTypeVector;
  lights[0].rgbColor = 0xFFFFFF;
  lights[0].fpBrightness = 1.0f;
  lights[0].vecDirection[2] = 1.0f;
  lights[1] = lights[0];
  lights[1].typeLight = lightTypeSpot;
  lights[1].vecPosition[2] = 200.0f;
  lights[1].fpAngle = 0.3f;
  renderer.SetLightEntries(lights, held.spot ? 2 : 1);
  renderer.SetFog(0x2040C0, 200.0, 300.0);
  renderer.EnableFog(true);
  renderer.Begin3DRenderer(0);
  const float p[16] = {-6, -6, 256, 0, -6, 6, 256, 0, 6, -6, 256, 0, 6, 6, 256, 0};
  const float n[16] = {0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0};
  const uint32_t colours[8] = {0xFFFFFFFFu, 0, 0xFFFFFFFFu, 0, 0xFFFFFFFFu, 0, 0xFFFFFFFFu, 0};
  EXPECT_EQ(renderer.AddTriangleStrip(&held.material, 0, 2, p, n, nullptr, colours), 0);
  renderer.End3DRenderer(0);
  renderer.Finish();
  renderer.DetachTargetImage();
}

TEST(DrawVariantGL, HeldVariantsStayAndRenderersLetGoWhereverTheyEnd) {
  gltest::Rig rig;
  ASSERT_TRUE(rig.producer->CompileDefaultShader(2));
  // Every variant is compiled: a small cache shows the same.
  rig.producer->SetDrawVariantCapacity(3);
  const size_t capacity = rig.producer->GetDrawVariantCapacity();
  const auto materials = DistinctVariantMaterials();
  const size_t holders = capacity + 3;
  ASSERT_LT(holders + 2, materials.size());
  gltest::RendererImage target(16, 16);
  ASSERT_TRUE(target.ok);
  std::vector<std::unique_ptr<S3DOpenGLDirectlyRenderer>> renderers;
  rig.RunGL([&] {
    for (size_t i = 0; i < holders; ++i) {
      renderers.push_back(std::make_unique<S3DOpenGLDirectlyRenderer>());
      DrawHeldQuad(*renderers.back(), target, *materials[i]);
    }
    // Every renderer still draws with its own variant, none evicted for the later ones.
    for (size_t i = 0; i < holders; ++i) {
      EXPECT_TRUE(rig.producer->IsDrawVariant(renderers[i]->GetCurrentProgram())) << i;
      DrawHeldQuad(*renderers[i], target, *materials[i]);
    }
    EXPECT_EQ(rig.producer->GetDrawVariantCount(), holders);
  });
  // Half end here, where no device is current, half on the render thread.
  renderers.resize(holders / 2);
  rig.RunGL([&] {
    renderers.clear();
    S3DOpenGLDirectlyRenderer next;
    DrawHeldQuad(next, target, *materials[holders]);
    EXPECT_LE(rig.producer->GetDrawVariantCount(), capacity);
  });
  // A renderer drawing when the device releases its resources ends after a new one began to
  // draw with a variant built afresh; that one is held still.
  auto before = std::make_unique<S3DOpenGLDirectlyRenderer>();
  rig.RunGL([&] { DrawHeldQuad(*before, target, *materials[0]); });
  rig.window->RunOnRenderThread([&] { rig.producer->DetachWindow(rig.window); });
  rig.producer->AttachWindow(rig.window);
  ASSERT_TRUE(rig.RunGL([&] { ASSERT_TRUE(rig.producer->CompileDefaultShader(2)); }));
  rig.producer->SetDrawVariantCapacity(3);
  auto after = std::make_unique<S3DOpenGLDirectlyRenderer>();
  rig.RunGL([&] {
    DrawHeldQuad(*after, target, *materials[0]);
    EXPECT_TRUE(rig.producer->IsDrawVariant(after->GetCurrentProgram()));
  });
  before.reset();
  rig.RunGL([&] {
    for (size_t i = 1; i <= capacity; ++i) {
      S3DOpenGLDirectlyRenderer other;
      DrawHeldQuad(other, target, *materials[i]);
    }
    EXPECT_TRUE(rig.producer->IsDrawVariant(after->GetCurrentProgram()));
    DrawHeldQuad(*after, target, *materials[0]);
    after.reset();
  });
}

}  // namespace
