// Screen-space global illumination: when it takes part in a frame, the values and images its
// two passes hand the shaders, the reduced sampling size, and the panorama around the camera.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "scene3d/items/cameras/s3d_dynamic_camera.h"
#include "scene3d/items/effects/s3d_ss_global_illumination_serializer.h"
#include "tests/scene3d/effects/effect_fakes.h"
#include "tests/scene3d/effects/effects_test_support.h"

namespace {

using MovenaGL::MGLImage;
using MovenaGL::MGLImageObject;
using MovenaGL::S3DScene;
using MovenaGL::S3DSSGlobalIlluminationSerializer;
using GI = S3DSSGlobalIlluminationSerializer;

// An item of "static_item1" that notes the flags and view direction of every draw.
class FlagItem : public S3DScene::Item {
 public:
  FlagItem() {
    SetRenderClass(9);
    SetItemFlags(MovenaGL::sceneItemRender);
  }
  // One record per Render call, with forward kept at unit length so that its components can be
  // compared with cosines.
  struct Draw {
    uint64_t flags;
    double forward[3];
  };
  std::vector<Draw> draws;
  // Takes the direction from the scene's eye and target at the moment of drawing, which tells the
  // views of one frame apart. Eye and target must differ, since the difference is divided by its
  // length.
  void Render(S3DScene *scene, MovenaGL::S3DRenderContextInterface *, uint64_t drawFlags) override {
    Draw d{drawFlags, {}};
    double length = 0;
    for (int i = 0; i < 3; ++i) {
      d.forward[i] = scene->worldTarget_[i] - scene->worldEye_[i];
      length += d.forward[i] * d.forward[i];
    }
    for (double &f : d.forward) f /= std::sqrt(length);
    draws.push_back(d);
  }
};

// The factory is a plain function pointer and cannot capture a fixture, so the context it made
// last is noted here for the test to compare.
scene_test::FrameContext *lastPanoramaContext = nullptr;
MovenaGL::S3DRenderContextInterface *MakePanoramaContext() {
  lastPanoramaContext = new scene_test::FrameContext;
  return lastPanoramaContext;
}

class GlobalIllumination : public effects_test::ComposedEffects {
 protected:
  void SetUp() override {
    ComposedEffects::SetUp();
    // The factory is static and shared by all tests, so the old one is kept here and put back in
    // TearDown.
    saved = GI::panoramaContextFactory;
    GI::panoramaContextFactory = MakePanoramaContext;
    target.device = &device;
    for (MGLImage &image : layers) scene_test::MakeImage(image, 8, 8);
    for (int i = 0; i < 6; ++i) targets[i] = &layers[i];
    // The scene's extra image is where the reduced sampling ends up. Its 1280 by 720 size is the
    // base of the scaled sizes expected below.
    scene_test::MakeImage(work, 1280, 720);
    MGLImage *list[1] = {&work};
    scene.SetExtraImages(list, 1);
  }
  void TearDown() override {
    GI::panoramaContextFactory = saved;
    ComposedEffects::TearDown();
  }
  // Uses EXPECT because the ASSERT macros return void and do not compile in a function with a
  // result.
  GI &Effect(const std::string &body) {
    Build("<ssgi_effect id=\"gi\">" + body + "</ssgi_effect>");
    GI *gi = Find<GI>(L"gi");
    EXPECT_NE(gi, nullptr);
    return *gi;
  }
  // Looks through the scene's effectors of order 0, the order the effect reports. The list is read
  // between Draw and EndDraw.
  bool Registered(GI &gi) {
    for (S3DScene::DrawLayerEffector *e : scene.GetSortedEffectors(0))
      if (e == static_cast<S3DScene::DrawLayerEffector *>(&gi)) return true;
    return false;
  }
  // An image that gives no information counts as 0 by 0, which is how a test sees that it was
  // never made.
  static void Size(MGLImage &image, uint32_t &w, uint32_t &h) {
    MovenaGL::MGLImageBufferInfo info{};
    if (image.GetImageInfo(&info) != 0) info = {};
    w = info.width;
    h = info.height;
  }

  MovenaGL::S3DRenderContextInterface *(*saved)() = nullptr;
  effects_test::EffectDevice device;
  effects_test::EffectContext target;
  // The layers stand for the six targets of a frame; index 0 is the image that gets sampled and
  // index 1 the emission target.
  MGLImage layers[6], depth, work;
  MGLImageObject *targets[6];
};

TEST_F(GlobalIllumination, OnlyABlendAboveTheThresholdBringsTheEffectIntoAFrame) {
  struct Row {
    const char *name;
    double ao, gi;
    bool registered;
    uint32_t mask;
  };
  // Registration and layer mask follow different rules. Two ratios of 0.004 keep the effect out of
  // the frame but leave the mask at 63; only when both are 0 is the mask 0. One ratio above the
  // threshold is enough, and the faint one beside it is still handed on unchanged.
  const Row rows[] = {
      {"the defaults", 0.5, 0.5, true, 63},
      {"both at 0.004", 0.004, 0.004, false, 63},
      {"both off", 0, 0, false, 0},
      {"a faint AO beside a GI", 0.003, 0.5, true, 63},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    char body[160];
    std::snprintf(body, sizeof body, "<ao_blend_ratio value=\"%f\"/><gi_blend_ratio value=\"%f\"/>", row.ao, row.gi);
    GI &gi = Effect(body);
    EXPECT_EQ(gi.GetLayerOrder(), 0);
    ASSERT_EQ(scene.Draw(&camera, 0), 0);
    EXPECT_EQ(Registered(gi), row.registered);
    EXPECT_EQ(gi.GetLayerMask(), row.mask);
    scene.EndDraw();
    if (row.registered) {
      gi.Apply(&scene, &target, targets, 6, &depth);
      EXPECT_FLOAT_EQ(device.ssgiComposer.occlusion, static_cast<float>(row.ao));
    }
    // Takes this row's composition out of the scene, so that the next row is judged by its own
    // effect alone.
    scene.GetRootSpace().DetachChildSpace(composition.get());
  }
}

TEST_F(GlobalIllumination, TheSamplerIsGivenCappedCountsAndNoGIWithoutItsBlend) {
  GI &gi = Effect(
      "<ao_sampling_count value=\"500\"/><gi_sampling_count value=\"300\"/><gi_blend_ratio value=\"0\"/>"
      "<ao_reach value=\"50\"/><ao_shade_color value=\"255 128 0\"/><write_emission value=\"true\"/>"
      "<gi_luminousness value=\"0.25\"/>");
  gi.Apply(&scene, &target, targets, 6, &depth);
  // Both counts are capped at 200: 500 becomes 200 here, and 300 becomes 200 further down. With a
  // GI blend of 0 the GI count is 0 whatever was asked for.
  EXPECT_EQ(device.sampler.aoCount, 200);
  EXPECT_EQ(device.sampler.giCount, 0);
  EXPECT_FLOAT_EQ(device.sampler.reach, 50);
  EXPECT_FLOAT_EQ(device.sampler.reachByDepth, 1);
  EXPECT_FLOAT_EQ(device.sampler.luminousness, 0.25f);
  EXPECT_EQ(device.sampler.threeWay, 0);
  EXPECT_EQ(device.sampler.sourceCount, 6u);
  // Red goes in the high byte: 255, 128, 0 is FF, 80, 00.
  EXPECT_EQ(device.ssgiComposer.shade, 0xFF8000u);
  // Raising the blend alone brings the GI samples back, so the count of 300 was kept and not
  // overwritten by the 0.
  gi.SetRealValue(GI::indexGIBlendRatio, 0.25);
  gi.Apply(&scene, &target, targets, 6, &depth);
  EXPECT_EQ(device.sampler.giCount, 200);
  ASSERT_FALSE(target.multiTargets.empty());
  EXPECT_EQ(target.multiTargets[0], std::vector<MGLImageObject *>{targets[1]}) << "the emission target";
  EXPECT_EQ(target.GetCustomShader(), nullptr);

  // The context's own extra targets come back after the frame; without emission output none
  // is attached while the effect draws.
  MGLImageObject *own[1] = {&layers[4]};
  target.AttachMultiTargetImages(own, 1);
  // Empties the log after the test's own attach, so that the two entries below both come from
  // Apply: first none attached, then the context's own image again.
  target.multiTargets.clear();
  gi.SetBooleanValue(GI::indexWriteEmission, false);
  gi.Apply(&scene, &target, targets, 6, &depth);
  ASSERT_EQ(target.multiTargets.size(), 2u);
  EXPECT_TRUE(target.multiTargets[0].empty());
  EXPECT_EQ(target.multiTargets[1], std::vector<MGLImageObject *>{&layers[4]});

  // A fresh context has an empty log, so anything drawn with five targets would show.
  effects_test::EffectContext few;
  few.device = &device;
  gi.Apply(&scene, &few, targets, 5, &depth);
  EXPECT_TRUE(few.drawn.empty()) << "fewer than six targets";
}

TEST_F(GlobalIllumination, AScaledSamplingRunsOnAShrunkImageAndIsStretchedBack) {
  GI &gi = Effect("<sampling_scale value=\"3\"/>");
  gi.Apply(&scene, &target, targets, 6, &depth);
  ASSERT_EQ(device.renderers.size(), 1u);
  // The sampling is drawn by a separate renderer that comes from the device, while the target only
  // receives the composed result.
  scene_test::FrameContext &sampling = *device.renderers[0];
  ASSERT_EQ(sampling.drawn.size(), 1u);
  EXPECT_EQ(sampling.drawn[0].image, targets[0]);
  // Sizes are cut to whole pixels: 1280 / 3 gives 426 and 720 / 3 gives 240. The factors come from
  // those sizes and not from the scale of 3, so the width shrinks by 426 / 1280 and is stretched
  // back by 1280 / 426, about 3.005, while the height goes by exactly 3.
  EXPECT_FLOAT_EQ(sampling.drawn[0].affine.a11, 426.0f / 1280);
  EXPECT_FLOAT_EQ(sampling.drawn[0].affine.a22, 240.0f / 720);
  EXPECT_FLOAT_EQ(device.ssgiComposer.scale[0], 1280.0f / 426);
  EXPECT_FLOAT_EQ(device.ssgiComposer.scale[1], 3.0f);
  ASSERT_EQ(target.drawn.size(), 1u);
  EXPECT_EQ(target.drawn[0].image, static_cast<MGLImageObject *>(&work));
  // Only the part of the work image that was sampled into is drawn.
  EXPECT_EQ(target.rects[0].width, 426);
  EXPECT_EQ(target.rects[0].height, 240);
  EXPECT_EQ(target.drawnThrough[0], &device.ssgiComposer);

  // A work image the scale leaves nothing of is not sampled at all.
  MGLImage tiny;
  // 2 / 3 is cut to 0 in both directions, so there is nothing to sample or to compose.
  scene_test::MakeImage(tiny, 2, 2);
  MGLImage *list[1] = {&tiny};
  scene.SetExtraImages(list, 1);
  effects_test::EffectContext other;
  other.device = &device;
  gi.Apply(&scene, &other, targets, 6, &depth);
  EXPECT_TRUE(other.drawn.empty());
  // Still the single draw of the first Apply, so the sampling was skipped as well as the
  // composition.
  EXPECT_EQ(device.renderers[0]->drawn.size(), 1u);
}

TEST_F(GlobalIllumination, ThePanoramaIsThreeViewsAroundTheCamera) {
  FlagItem item;
  scene.GetRootSpace().AddItem(&item);
  GI &gi = Effect("<make_panorama value=\"true\"/><panorama_size value=\"300\"/><panorama_ref_field value=\"false\"/>");
  // With panorama_ref_field off, bit 0x100 is missing: 0x3FFC0 becomes 0x3FEC0.
  EXPECT_EQ(gi.GetPanoramaClasses(), 0x3FFC0u & ~0x100u);
  // A top that is neither unit nor square to the view turns the views as the unit one would.
  const double top[3] = {0, -3, 0.5};
  // The view runs along z, so only the y part of this top is square to it. Turning about the
  // tilted top, even at unit length, would give the side views a z of about -0.46 instead of -0.5.
  camera.SetCameraTop(top);
  ASSERT_EQ(scene.Draw(&camera, 0), 0);
  uint32_t w, h;
  for (MGLImage *image : {&gi.GetPanoramaColor(), &gi.GetPanoramaEmission(), &gi.GetPanoramaDepth()}) {
    Size(*image, w, h);
    // The three views lie side by side: 3 * 300 = 900 wide and 300 high.
    EXPECT_EQ(w, 900u);
    EXPECT_EQ(h, 300u);
  }
  // The image keeps no render-target bit of the 0x148 it is made with.
  EXPECT_EQ(gi.GetPanoramaColor().GetBufferFlags() & 0x148, 0x108u);
  ASSERT_EQ(item.draws.size(), 3u);
  const uint64_t flags[3] = {0x4000000, 0x4060000, 0x4000000};
  // The views are 120 degrees apart, and the z part of each is the cosine of its turn: 1 for the
  // middle one and -0.5 for those beside it. The middle view also carries the extra flags 0x60000.
  const double facing[3] = {-0.5, 1, -0.5};
  for (int j = 0; j < 3; ++j) {
    EXPECT_EQ(item.draws[j].flags, flags[j]) << "view " << j;
    EXPECT_NEAR(item.draws[j].forward[2], facing[j], 1e-9) << "view " << j;
  }
  // The z parts of the side views are equal, so only opposite signs in x show that they turn
  // different ways.
  EXPECT_LT(item.draws[0].forward[0] * item.draws[2].forward[0], 0) << "the side views look to either side";
  ASSERT_NE(lastPanoramaContext, nullptr);
  EXPECT_EQ(gi.GetPrivateContext(), lastPanoramaContext);
  scene.EndDraw();

  // A new size takes effect at the next Draw, which makes the images again at 3 * 256 = 768.
  gi.SetIntegerValue(GI::indexPanoramaSize, 256);
  ASSERT_EQ(scene.Draw(&camera, 0), 0);
  Size(gi.GetPanoramaColor(), w, h);
  EXPECT_EQ(w, 768u);
  scene.EndDraw();
  gi.Apply(&scene, &target, targets, 6, &depth);
  EXPECT_EQ(device.sampler.threeWay, 1);
  ASSERT_EQ(device.sampler.threeWaySources.size(), 2u);
  EXPECT_EQ(device.sampler.threeWaySources[1], static_cast<MGLImageObject *>(&gi.GetPanoramaEmission()));
  EXPECT_EQ(device.sampler.threeWayDepth, &gi.GetPanoramaDepth());
  // The item is local to the test and the scene outlives it, so it has to be detached before it is
  // destroyed.
  scene.GetRootSpace().DetachItem(&item);
}

TEST_F(GlobalIllumination, WithoutAPanoramaNoPanoramaImagesAreMade) {
  GI &gi = Effect("");
  ASSERT_EQ(scene.Draw(&camera, 0), 0);
  scene.EndDraw();
  uint32_t w, h;
  Size(gi.GetPanoramaColor(), w, h);
  EXPECT_EQ(w, 0u);
  // The private context is made only when a panorama is needed.
  EXPECT_EQ(gi.GetPrivateContext(), nullptr);
}

// A dynamic camera is read through its accessors, which answer its base view: the offset turns
// the live view a quarter about its top and moves its eye, the panorama stays round the base.
TEST_F(GlobalIllumination, ThePanoramaOfADynamicCameraIsTakenFromItsBaseView) {
  FlagItem item;
  scene.GetRootSpace().AddItem(&item);
  // Built directly, since the composition needs the camera as well as the effect.
  Build("<dynamic_camera id=\"eye\"><controllers><camera_offset id=\"turn\">"
        "<offset_rotation value=\"0 0 1 0 1 0 -1 0 0\"/><offset_position value=\"0 0 -5\"/></camera_offset>"
        "</controllers></dynamic_camera>"
        "<ssgi_effect id=\"gi\"><make_panorama value=\"true\"/></ssgi_effect>");
  auto *eye = Find<MovenaGL::S3DDynamicCamera>(L"eye");
  GI *gi = Find<GI>(L"gi");
  ASSERT_NE(eye, nullptr);
  ASSERT_NE(gi, nullptr);
  ASSERT_EQ(scene.Draw(eye, 0), 0);
  const double *live = eye->Info().position;
  // The rotation takes z to x, so the live view looks along x while the base view looks along z.
  // This shows that the two really differ before the panorama is checked.
  EXPECT_NEAR(eye->target_[0] - live[0], 1, 1e-9) << "the offset turned the live view";
  EXPECT_GT(std::fabs(live[0]) + std::fabs(live[1]) + std::fabs(live[2]), 1) << "and moved its eye";
  ASSERT_EQ(item.draws.size(), 3u);
  EXPECT_NEAR(item.draws[1].forward[2], 1, 1e-9) << "the middle view looks along the base line of sight";
  // The position must equal what the camera's accessor answers exactly, hence no tolerance.
  const double *from = gi->GetPanoramaCamera().GetCameraPosition();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(from[i], eye->GetCameraPosition()[i]) << i;
  scene.EndDraw();
  scene.GetRootSpace().DetachItem(&item);
}

}  // namespace
