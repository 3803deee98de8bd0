// The post effectors: the glow's reduced passes and its final draw, the curtain's fill, the
// depth of field's two passes and blend, and what each does without its resources.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "scene3d/scene/effectors/s3d_curtain_effector.h"
#include "scene3d/scene/effectors/s3d_depth_of_field_effector.h"
#include "scene3d/scene/effectors/s3d_emissive_glow_effector.h"
#include "scene3d/scene/graph/s3d_scene_space.h"
#include "scene_frame_support.h"
#include "scene_test_support.h"

namespace {

using MovenaGL::MGLImage;
using MovenaGL::MGLImageObject;
using MovenaGL::S3DScene;
using scene_test::FrameContext;
using scene_test::FrameDevice;

// The fixture's context reports feature bit 0x200, which the glow needs before it reads an
// additional target; with features 0 a source of 1 draws nothing. Apply sends its intermediate
// passes to a renderer made by the device and its final draw to the view, so tests read
// device.renderers for the passes and view.drawn for the result.
class SceneEffectors : public scene_test::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    view.device = &device;
    view.features = 0x200;
  }
  // The record starts zeroed, so an image for which GetImageInfo writes nothing reads as 0 by 0
  // and fails the minimum size checks.
  static void Size(MGLImage &image, uint32_t &w, uint32_t &h) {
    MovenaGL::MGLImageBufferInfo info{};
    image.GetImageInfo(&info);
    w = info.width;
    h = info.height;
  }
  // The device is declared before the view that points at it, so it is destroyed after the view.
  FrameDevice device;
  FrameContext view;
  S3DScene scene;
};

// Traced for a 1280 x 720 picture at the default sampling scale of 2: the first pass halves the
// width into image A (640 x 720), the second halves the height into image B (640 x 360), and the
// final draw enlarges B by 2 to the full size. Each blur direction is 2 long, along x and then
// along y.
TEST_F(SceneEffectors, AGlowBlursAtItsSamplingScaleAndDrawsBackAtFullSize) {
  MGLImage colour, emission;
  scene_test::MakeImage(colour, 1280, 720);
  scene_test::MakeImage(emission, 1280, 720);
  MGLImageObject *layers[2] = {&colour, &emission};
  S3DScene::EmissiveGlowEffector glow;
  glow.effectAlpha_ = 0.25f;
  // Mask 2 is bit 1, the index of the emission image in the layer array.
  EXPECT_EQ(glow.GetLayerMask(), 2u);
  glow.Apply(&scene, &view, layers, 2, nullptr);
  uint32_t w, h;
  Size(glow.WorkImageA(), w, h);
  // The work images are checked for a minimum, not an exact size, because they are kept between
  // frames and may be larger than the current picture needs.
  EXPECT_GE(w, 640u);
  EXPECT_GE(h, 720u);
  Size(glow.WorkImageB(), w, h);
  EXPECT_GE(w, 640u);
  EXPECT_GE(h, 360u);
  ASSERT_EQ(device.renderers.size(), 1u);
  FrameContext &renderer = *device.renderers[0];
  // This has to be an ASSERT: it leaves the test on a wrong count, before the lines below index
  // entries that would not exist.
  ASSERT_EQ(renderer.drawn.size(), 2u);
  EXPECT_EQ(renderer.drawn[0].image, static_cast<MGLImageObject *>(&emission)) << "the emission target is blurred";
  EXPECT_FLOAT_EQ(renderer.drawn[0].affine.a11, 0.5f);
  EXPECT_FLOAT_EQ(renderer.drawn[1].affine.a22, 0.5f);
  ASSERT_EQ(device.blur.directions.size(), 2u);
  EXPECT_DOUBLE_EQ(device.blur.directions[0].first, 2.0);
  EXPECT_DOUBLE_EQ(device.blur.directions[1].second, 2.0);
  ASSERT_EQ(view.drawn.size(), 1u);
  EXPECT_EQ(view.drawn[0].flags, 0x80000010u);
  EXPECT_FLOAT_EQ(view.drawn[0].affine.a11, 2.0f);
  EXPECT_EQ(view.drawn[0].image, static_cast<MGLImageObject *>(&glow.WorkImageB()));
  EXPECT_DOUBLE_EQ(device.blur.brightness, 1.0);

  // Without the additive flag the glow is drawn over the view, with its own brightness.
  FrameContext plain;
  // A second context keeps this draw apart from the first one's record. The blur is still the
  // device's single instance, so its brightness now holds the value of the latest Apply.
  plain.device = &device;
  plain.features = 0x200;
  glow.additive_ = false;
  glow.brightness_ = 1.5f;
  glow.Apply(&scene, &plain, layers, 2, nullptr);
  ASSERT_EQ(plain.drawn.size(), 1u);
  EXPECT_EQ(plain.drawn[0].flags, 0x10u);
  EXPECT_DOUBLE_EQ(device.blur.brightness, 1.5);
}

// Records the transparency of every draw.
struct TransparencyContext : FrameContext {
  std::vector<int32_t> transparencies;
  // The transparency is noted before the call is passed on, and the base class still records the
  // draw, so both lists grow together.
  int32_t DrawImage(const MovenaGL::MGLPaintParam *p, MGLImageObject *image, const MovenaGL::MGLRect *r) override {
    transparencies.push_back(p->nTransparency);
    return FrameContext::DrawImage(p, image, r);
  }
};

// Transparency runs from 0 (opaque) to 256 (invisible) as 256 * (1 - alpha): 0.25 gives 192 and
// 1.0 gives 0. For 0.001 the result would be 255.744, so close to invisible that no draw at all is
// expected.
TEST_F(SceneEffectors, TheGlowsFinalDrawIsAsTransparentAsItsAlphaSays) {
  MGLImage colour;
  scene_test::MakeImage(colour, 16, 16);
  MGLImageObject *layers[1] = {&colour};
  struct Row {
    float alpha;
    std::vector<int32_t> transparencies;
  };
  const Row rows[] = {{0.25f, {192}}, {1.0f, {0}}, {0.001f, {}}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.alpha);
    TransparencyContext target;
    target.device = &device;
    S3DScene::EmissiveGlowEffector glow;
    // Source 0 is the composed image, which needs no capacity bit, so the glow runs although this
    // target reports no features and there is one layer image.
    glow.source_ = 0;
    glow.effectAlpha_ = row.alpha;
    glow.Apply(&scene, &target, layers, 1, nullptr);
    EXPECT_EQ(target.transparencies, row.transparencies);
  }
}

// A space without a layer effector draws its layer image itself, as opaque as its layer
// opacity says; opacities past any integer's range (a loaded body holds raw float bits) clamp.
TEST_F(SceneEffectors, ASpaceDrawsItsLayerAsOpaqueAsItsOpacity) {
  MGLImage colour;
  scene_test::MakeImage(colour, 16, 16);
  MGLImageObject *layers[1] = {&colour};
  struct Row {
    float opacity;
    int32_t transparency;
  };
  // The rows follow 256 * (1 - opacity), held within 0 to 256: 0.5 gives 128, 2.0 would give -256
  // and becomes 0, -1.0 would give 512 and becomes 256. In C++ converting a float outside the
  // integer's range is undefined, so for 1e30 and infinity the clamp has to come before the
  // conversion.
  const Row rows[] = {{0.5f, 128}, {1.0f, 0}, {0.0f, 256}, {2.0f, 0}, {-1.0f, 256},
                      {1e30f, 0}, {std::numeric_limits<float>::infinity(), 0}, {-1e30f, 256}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.opacity);
    TransparencyContext target;
    target.device = &device;
    S3DScene::Space space;
    space.layerOpacity_ = row.opacity;
    space.Apply(&scene, &target, layers, 1, nullptr);
    // The one-element list also demands exactly one draw, even at 256: unlike the glow, a space
    // does not skip an invisible layer.
    EXPECT_EQ(target.transparencies, std::vector<int32_t>{row.transparency});
  }
}

TEST_F(SceneEffectors, AGlowWithoutWhatItReadsDrawsNothing) {
  MGLImage colour;
  scene_test::MakeImage(colour, 16, 16);
  // Both entries are filled, so the row's count alone decides whether source 1 exists: with a
  // count of 1 the second entry must not be read, though it is there.
  MGLImageObject *layers[2] = {&colour, &colour};
  struct Row {
    const char *name;
    int32_t source;
    uint32_t features;
    uint32_t count;
    float samplingScale;
    size_t draws;
    float squeeze;  // the first pass's horizontal scale
  };
  const Row rows[] = {
      {"an additional target without the capacity bit", 1, 0, 2, 2, 0, 0},
      {"a source beyond the layer images", 1, 0x200, 1, 2, 0, 0},
      {"the composed image needs no capacity bit", 0, 0, 1, 2, 1, 0.5f},
      {"a sampling scale of 0 counts as 1", 0, 0, 1, 0, 1, 1},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    FrameContext target;
    target.device = &device;
    target.features = row.features;
    S3DScene::EmissiveGlowEffector glow;
    glow.source_ = row.source;
    glow.samplingScale_ = row.samplingScale;
    glow.Apply(&scene, &target, layers, row.count, nullptr);
    EXPECT_EQ(target.drawn.size(), row.draws);
    if (row.draws == 0) {
      // The source and capacity checks have to come before the renderer is made, so that a glow
      // which cannot run costs no resources.
      EXPECT_EQ(glow.GetRenderer(), nullptr) << "nothing is made either";
      continue;
    }
    // The device's list keeps growing over the rows, and each row has its own glow, so the last
    // entry is the renderer of this row.
    ASSERT_FALSE(device.renderers.back()->drawn.empty());
    // The horizontal scale is 1 / samplingScale: 2 gives 0.5. A scale of 0 would divide by zero,
    // hence its replacement by 1.
    EXPECT_FLOAT_EQ(device.renderers.back()->drawn[0].affine.a11, row.squeeze);
  }
}

TEST_F(SceneEffectors, TheCurtainFillsItsBlendedColourOverTheView) {
  struct Row {
    uint32_t colour;
    int32_t opacity;
    uint32_t base;
    uint32_t fill;
  };
  // Each colour byte is scaled by opacity / 256 and rounded down: 255 * 128 / 256 = 127.5 becomes
  // 127, or 0x7F. In the last row 255 + 240 = 495 is held at 255 instead of carrying into the next
  // channel.
  const Row rows[] = {
      {0x00FFFFFF, 0, 0, 0},  // the blend is 0xFF000000 before the flip
      {0x00FFFFFF, 256, 0, 0x00FFFFFF},
      {0x00FFFFFF, 128, 0, 0x007F7F7F},
      {0x00FFFFFF, 999, 0, 0x00FFFFFF},  // opacity beyond 256 counts as 256
      {0x00204080, 256, 0xFFF0F0F0, 0xFFF0F0F0},  // an opaque base shows through unchanged
      {0x00FFFFFF, 256, 0x00F0F0F0, 0x00FFFFFF},  // each channel saturates at 255
  };
  MGLImage colour;
  scene_test::MakeImage(colour, 32, 16);
  MGLImageObject *layers[1] = {&colour};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.fill);
    // The blend is checked by itself first and then through Apply, so a failure shows whether the
    // arithmetic or the passing on of the fields is wrong.
    EXPECT_EQ(S3DScene::CurtainEffector::BlendCurtain(row.colour, row.opacity, row.base), row.fill);
    FrameContext target;
    S3DScene::CurtainEffector curtain;
    curtain.curtainColor_ = row.colour;
    curtain.curtainOpacity_ = row.opacity;
    curtain.baseColor_ = row.base;
    curtain.Apply(&scene, &target, layers, 1, nullptr);
    // A blended value of 0 must lead to no FillRectangle call at all, not to a fill with 0.
    EXPECT_EQ(target.fills, row.fill != 0 ? std::vector<uint32_t>{row.fill} : std::vector<uint32_t>{});
  }
}

TEST_F(SceneEffectors, DepthOfFieldBlursTwiceAndBlendsByDepth) {
  MGLImage colour, depth;
  scene_test::MakeImage(colour, 40, 30);
  scene_test::MakeImage(depth, 40, 30);
  MGLImageObject *layers[1] = {&colour};
  S3DScene::DepthOfFieldEffector dof;
  dof.focusDepth_ = 500.0f;
  dof.nearRange_ = 300.0f;
  dof.farRange_ = 700.0f;
  // Only elements 10 and 11 (2 * 4 + 2 and 2 * 4 + 3) differ from 9, so reading any other element,
  // or the transposed one, shows up as a 9 in the blender's perspective values.
  for (int i = 0; i < 16; ++i) scene.perspectiveMatrix_.m[i] = static_cast<float>(i == 10 ? -1.5 : i == 11 ? -2.5 : 9);
  // The mask is empty because the depth image arrives as the last argument of Apply, not among the
  // layer images.
  EXPECT_EQ(dof.GetLayerMask(), 0u);
  dof.Apply(&scene, &view, layers, 1, nullptr);
  EXPECT_TRUE(view.drawn.empty()) << "without a depth image, not even the sharp image is drawn";
  EXPECT_TRUE(device.renderers.empty());

  dof.Apply(&scene, &view, layers, 1, &depth);
  ASSERT_EQ(device.renderers.size(), 1u);
  // Both blur passes go to the effector's own renderer at full size, which is why the directions
  // below are 1 long and not 2 as for the glow; the view receives just the blended result.
  EXPECT_EQ(device.renderers[0]->drawn.size(), 2u);
  ASSERT_EQ(device.blur.directions.size(), 2u);
  EXPECT_EQ(device.blur.directions[0], std::make_pair(1.0, 0.0));
  EXPECT_EQ(device.blur.directions[1], std::make_pair(0.0, 1.0));
  EXPECT_EQ(device.blender.depth, &depth);
  EXPECT_FLOAT_EQ(device.blender.focusDepth, 500.0f);
  EXPECT_EQ(device.blender.focusRange, std::make_pair(300.0, 700.0)) << "near, then far";
  EXPECT_EQ(device.blender.perspectiveZ, std::make_pair(-1.5, -2.5)) << "row 2, columns 2 and 3";
  ASSERT_EQ(view.drawn.size(), 1u);
  EXPECT_EQ(view.drawn[0].image, static_cast<MGLImageObject *>(&dof.WorkImageB()));
  ASSERT_NE(view.drawn[0].extra, nullptr);
  EXPECT_EQ(view.GetCustomShader(), nullptr) << "the context's render object is restored";

  // A render object the context had comes back; a taller picture grows both work images.
  view.AttachCustomShader(&device.blur);
  // Width 40 already fits, so the height alone has to trigger the growth from 30 to 60.
  MGLImage taller;
  scene_test::MakeImage(taller, 40, 60);
  MGLImageObject *tallLayers[1] = {&taller};
  dof.Apply(&scene, &view, tallLayers, 1, &depth);
  EXPECT_EQ(view.GetCustomShader(), &device.blur);
  uint32_t w, h;
  Size(dof.WorkImageA(), w, h);
  EXPECT_GE(h, 60u);
  Size(dof.WorkImageB(), w, h);
  EXPECT_GE(h, 60u);
}

// A second work image that is missing (its make failed, or it was let go) is made again on the
// next frame, though the first one is large enough.
TEST_F(SceneEffectors, DepthOfFieldMakesAgainAMissingSecondWorkImage) {
  MGLImage colour, depth;
  scene_test::MakeImage(colour, 40, 30);
  scene_test::MakeImage(depth, 40, 30);
  MGLImageObject *layers[1] = {&colour};
  S3DScene::DepthOfFieldEffector dof;
  dof.Apply(&scene, &view, layers, 1, &depth);
  ASSERT_EQ(view.drawn.size(), 1u);
  // Only the second image loses its buffer; a size check that looks at the first one alone would
  // find nothing to do.
  dof.WorkImageB().ReleaseBuffer();
  dof.Apply(&scene, &view, layers, 1, &depth);
  uint32_t w = 0, h = 0;
  Size(dof.WorkImageB(), w, h);
  EXPECT_GE(w, 40u);
  EXPECT_GE(h, 30u);
  // The view's record runs over both frames, so entry 0 is the first frame's draw and entry 1 the
  // one made with the new buffer.
  ASSERT_EQ(view.drawn.size(), 2u);
  EXPECT_EQ(view.drawn[1].image, static_cast<MGLImageObject *>(&dof.WorkImageB()));
}

// After the 16 x 32 picture, the 32 x 16 one needs more width but less height. The image has to
// take the larger of old and new in each direction, 32 x 32; taking over the new size as it is
// would shrink the height to 16.
TEST_F(SceneEffectors, WorkImagesGrowInEachDirectionTheyFallShort) {
  MGLImage narrow, wide;
  scene_test::MakeImage(narrow, 16, 32);
  scene_test::MakeImage(wide, 32, 16);
  S3DScene::EmissiveGlowEffector glow;
  glow.source_ = 0;
  // A scale of 1 keeps the passes at the picture's own size, so the work image can be compared
  // with it directly.
  glow.samplingScale_ = 1;
  for (MGLImage *image : {&narrow, &wide}) {
    MGLImageObject *layers[1] = {image};
    glow.Apply(&scene, &view, layers, 1, nullptr);
  }
  uint32_t w, h;
  Size(glow.WorkImageA(), w, h);
  EXPECT_GE(w, 32u);
  EXPECT_GE(h, 32u);
}

TEST_F(SceneEffectors, AnotherDeviceGetsAnotherRenderer) {
  MGLImage colour;
  scene_test::MakeImage(colour, 16, 16);
  MGLImageObject *layers[1] = {&colour};
  S3DScene::EmissiveGlowEffector glow;
  glow.source_ = 0;
  glow.Apply(&scene, &view, layers, 1, nullptr);
  glow.Apply(&scene, &view, layers, 1, nullptr);
  // Two frames on the same device share one renderer.
  ASSERT_EQ(device.renderers.size(), 1u);
  FrameDevice other;
  view.device = &other;
  // The renderer is bound to the device that made it, so a changed device has to be noticed in
  // Apply itself; nothing else tells the glow of the change.
  glow.Apply(&scene, &view, layers, 1, nullptr);
  ASSERT_EQ(other.renderers.size(), 1u);
  EXPECT_EQ(glow.GetRenderer(), other.renderers[0]);
}

}  // namespace
