// The canvas blur effect: when it is effective, and the passes it renders, each into the image
// the previous one did not read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene3d/items/canvas/s3d_canvas_blur_effect_controller.h"
#include "tests/scene3d/canvas/canvas_test_support.h"

namespace {

using MovenaGL::MGLImageObject;
using MovenaGL::S3DCanvasBlurEffectController;
using MovenaGL::S3DSceneComposer;
using Vector3 = S3DSceneComposer::Vector3;
using E = S3DCanvasBlurEffectController;

// Notes each drawing's flags, position and colour with the target it went to.
class PassContext : public scene_test::FrameContext {
 public:
  // The tests compare source and target by address to check that no pass reads the image it
  // writes. The position stays in the parameter block's own units, so a shift of half a pixel
  // reads as 32768, which is 0.5 * 65536.
  struct Pass {
    uint32_t flags;
    int32_t x, y;
    uint32_t colour;
    MGLImageObject *target, *source;
  };
  std::vector<Pass> passes;
  // The last target attached. Drawings and fills don't carry their target, so each record takes it
  // from here.
  MGLImageObject *attached = nullptr;
  std::vector<MGLImageObject *> filled;

  int32_t AttachTargetImage(MGLImageObject *target, MGLImageObject *z, const MovenaGL::MGLRect *view) override {
    attached = target;
    return FrameContext::AttachTargetImage(target, z, view);
  }
  int32_t DrawImage(const MovenaGL::MGLPaintParam *param, MGLImageObject *image, const MovenaGL::MGLRect *) override {
    // The drawing is noted and not passed on to the base, so no pixels change; the tests judge the
    // passes by these records alone.
    passes.push_back({param->nFlags, param->ptPaintX, param->ptPaintY, param->rgbColorParam, attached, image});
    return 0;
  }
  int32_t FillRectangle(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t argb, uint32_t flags, double z) override {
    // Unlike a drawing, a fill is also forwarded, because the tests read the inherited list of
    // fill colours next to this list of targets.
    filled.push_back(attached);
    return FrameContext::FillRectangle(x, y, w, h, argb, flags, z);
  }
};

// A radial blur that notes what it was told, on a device that also hands it out.
class RadialShader : public MovenaGL::S3DCustomShader, public MovenaGL::S3DGaussianRadialBlurShaderInterface {
  BSL_DECLARE_RUNTIME_CLASS(RadialShader)

 public:
  // One flat list shared by all the setters, so a single comparison checks the values and the
  // order in which the effect sets them.
  std::vector<double> calls;  // deviation, centre x, y, weight scale, sampling unit, length, power
  const SSystem::SString &GetInfoLog() const override { return empty_; }
  const SSystem::SString &GetFailedSource() const override { return empty_; }
  void DeclareUniform(const wchar_t *, uint32_t, uint64_t) override {}
  int64_t FindUniform(const wchar_t *) const override { return -1; }
  int32_t SetUniform(int64_t, uint32_t, const void *, uint64_t) override { return 1; }
  void SetDeviation(double value) override { calls.push_back(value); }
  void SetRadialCenter(double x, double y) override { calls.insert(calls.end(), {x, y}); }
  void SetWeightScale(double value) override { calls.push_back(value); }
  void SetSamplingUnit(float unit) override { calls.push_back(unit); }
  void SetBlurScale(double length, double power) override { calls.insert(calls.end(), {length, power}); }
  void ApplyToRenderBuffer(MovenaGL::S3DRenderBufferInterface *) override {}
  void WriteParameters(MovenaGL::S3DShaderParameterTable *) override {}

 private:
  SSystem::SString empty_;
};
BSL_IMPLEMENT_RUNTIME_CLASS(RadialShader, "CanvasBlurTest::RadialShader", MovenaGL::S3DCustomShader,
                            MovenaGL::S3DGaussianRadialBlurShaderInterface)

class RadialDevice : public scene_test::FrameDevice {
 public:
  // Held by value and handed out by address, so the device has to outlive the effects that use it.
  // The test declares it before them.
  RadialShader radial;
  MovenaGL::S3DCustomShader *CreateEffectShader(const wchar_t *name) override {
    // Other names go on to the base device, whose own blur shader serves the vector rows of the
    // same test.
    if (std::wstring(name) == L"GAUSSIAN_RADIAL_BLUR_X9") return &radial;
    return FrameDevice::CreateEffectShader(name);
  }
};

TEST(CanvasBlurEffect, ItIsEffectiveOnlyWhenSomePassWouldChangeTheImage) {
  E blur;
  EXPECT_TRUE(blur.IsEffective());  // biaxial, gauss 4
  const double small[2] = {0.005, 0.005}, half[2] = {0.5, 0};
  // With the blur itself off, each following check depends on the offset and the two colours
  // alone.
  blur.SetRealValue(E::indexGauss, 0);
  EXPECT_FALSE(blur.IsEffective());
  // The return value is the number of bytes taken: two doubles, 16 bytes. An offset of 0.005 on
  // both axes is too small to count as a shift, while 0.5 on one axis is enough.
  ASSERT_EQ(blur.SetValue(E::indexOffset, small, 16), 16u);
  EXPECT_FALSE(blur.IsEffective());
  ASSERT_EQ(blur.SetValue(E::indexOffset, half, 16), 16u);
  EXPECT_TRUE(blur.IsEffective());
  ASSERT_EQ(blur.SetValue(E::indexOffset, small, 16), 16u);
  blur.SetVectorValue(E::indexColorAdd, Vector3{{0, 0.4, 0}});
  EXPECT_FALSE(blur.IsEffective());  // rounds to black
  blur.SetVectorValue(E::indexColorMul, Vector3{{255, 254.6, 300}});
  EXPECT_FALSE(blur.IsEffective());  // rounds and clamps to white
  blur.SetVectorValue(E::indexColorMul, Vector3{{255, 128, -3}});
  // The components round and clamp one by one: 255 gives FF, 128 gives 80 and -3 is held at 00,
  // with the first component in the highest byte.
  EXPECT_EQ(blur.GetMultiplyColor(), 0xFF8000u);
  EXPECT_TRUE(blur.IsEffective());

  // Type texts: only the four names; sizes: exactly 16 bytes, a null buffer asks for it.
  blur.SetStringValue(E::indexBlurType, L"radial");
  // A name outside the accepted ones is ignored and the earlier type stays, so the effect remains
  // radial for the checks below.
  blur.SetStringValue(E::indexBlurType, L"none");
  EXPECT_STREQ(blur.GetStringValue(E::indexBlurType), L"radial");
  EXPECT_EQ(blur.GetValue(nullptr, 0, E::indexDirection), 16u);
  double two[2];
  EXPECT_EQ(blur.GetValue(two, 8, E::indexDirection), 0u);
  // The buffer holds only 16 bytes, so a size of 24 has to be refused before anything is read from
  // it.
  EXPECT_EQ(blur.SetValue(E::indexDirection, two, 24), 0u);
  // Which parameters are active follows the type: a radial blur has a centre and no direction.
  // With the type "no" the deviation goes inactive too, but the colours still apply.
  EXPECT_TRUE(blur.IsParameterActive(E::indexCenter));
  EXPECT_FALSE(blur.IsParameterActive(E::indexDirection));
  blur.SetStringValue(E::indexBlurType, L"no");
  EXPECT_FALSE(blur.IsParameterActive(E::indexGauss));
  EXPECT_TRUE(blur.IsParameterActive(E::indexColorAdd));
}

TEST(CanvasBlurEffect, PassesAlternateBetweenTheWorkImageAndTheDestination) {
  MovenaGL::MGLImage canvas;
  scene_test::MakeImage(canvas, 8, 4);
  scene_test::FrameDevice device;
  PassContext context;
  context.device = &device;
  E blur;
  const double half[2] = {0.5, 0};
  blur.SetValue(E::indexOffset, half, 16);
  blur.SetVectorValue(E::indexColorMul, Vector3{{128, 128, 128}});
  blur.SetVectorValue(E::indexColorAdd, Vector3{{0, 0, 16}});

  // The canvas is both destination and source, so the first pass has to go to the work image.
  // Offset, vertical blur, horizontal blur and multiply make four passes, an even number, so the
  // last one lands on the canvas again and no copy back is needed.
  MGLImageObject *result = blur.ApplyEffect(&context, &canvas, &canvas);
  MGLImageObject *work = &blur.GetWorkImage();
  // This has to stop the test on failure, since the loop and the colour check below index four
  // entries.
  ASSERT_EQ(context.passes.size(), 4u);
  const struct {
    uint32_t flags;
    int32_t x;
    MGLImageObject *source, *target;
  } expected[] = {{0x150, 32768, &canvas, work}, {0x10, 0, work, &canvas}, {0x10, 0, &canvas, work},
                  {0x820110, 0, work, &canvas}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(context.passes[i].flags, expected[i].flags) << i;
    EXPECT_EQ(context.passes[i].x, expected[i].x) << i;
    EXPECT_EQ(context.passes[i].source, expected[i].source) << i;
    EXPECT_EQ(context.passes[i].target, expected[i].target) << i;
  }
  // The multiply colour travels with the last pass: 128 in each component is 80, under a full
  // alpha of FF.
  EXPECT_EQ(context.passes[3].colour, 0xFF808080u);
  // The vertical pass first, then the horizontal one.
  EXPECT_EQ(device.blur.directions, (std::vector<std::pair<double, double>>{{0, 1}, {1, 0}}));
  // The test never sets the deviation, so this is the default of 4.
  EXPECT_EQ(device.blur.deviation, 4);
  // The add colour needs no pass of its own. It is filled over the image that holds the result,
  // and (0, 0, 16) becomes 0x10.
  EXPECT_EQ(context.filled, (std::vector<MGLImageObject *>{&canvas}));
  EXPECT_EQ(context.fills, (std::vector<uint32_t>{0x10}));
  EXPECT_EQ(result, &canvas);
  MovenaGL::MGLImageBufferInfo info{};
  // The work image is sized by the effect during the call, to the canvas's width of 8.
  ASSERT_EQ(work->GetImageInfo(&info), 0);
  EXPECT_EQ(info.width, 8u);
}

TEST(CanvasBlurEffect, WithoutADeviceOnlyTheColourStepsRunAndAnAddAloneFillsInPlace) {
  MovenaGL::MGLImage canvas, source;
  scene_test::MakeImage(canvas, 8, 4);
  scene_test::MakeImage(source, 8, 4);
  PassContext context;
  E blur;
  blur.SetVectorValue(E::indexColorAdd, Vector3{{255, 0, 0}});
  // The default deviation still asks for a blur, but the context was given no device and no pass
  // is drawn. With only the add left, the source itself is filled and returned, and the canvas is
  // not drawn to.
  EXPECT_EQ(blur.ApplyEffect(&context, &canvas, &source), &source);
  EXPECT_TRUE(context.passes.empty());
  EXPECT_EQ(context.filled, (std::vector<MGLImageObject *>{&source}));
  EXPECT_EQ(context.fills, (std::vector<uint32_t>{0xFF0000}));
}

TEST(CanvasBlurEffect, AVectorStepsByTheUnitAlongItsDirectionAndARadialBlurTakesItsCentre) {
  MovenaGL::MGLImage canvas, source;
  scene_test::MakeImage(canvas, 8, 4);
  scene_test::MakeImage(source, 8, 4);
  RadialDevice device;
  PassContext context;
  context.device = &device;

  // One pass from the source into the destination; no direction blurs with a zero step.
  const struct {
    // The step is the direction brought to length one, times the unit: (3, 4) has length 5, so a
    // unit of 2 gives (1.2, 1.6). A direction of zero length has to give a zero step, not a
    // division by zero.
    double direction[2], unit, step[2];
  } vectors[] = {{{3, 4}, 2, {1.2, 1.6}}, {{0, 0}, 1, {0, 0}}};
  for (const auto &row : vectors) {
    E vector;
    vector.SetStringValue(E::indexBlurType, L"vector");
    vector.SetValue(E::indexDirection, row.direction, 16);
    vector.SetRealValue(E::indexUnit, row.unit);
    // The device and the context are shared by the rows, so the records of the row before have to
    // go first.
    device.blur.directions.clear();
    context.passes.clear();
    // The source is a different image from the canvas here, so one pass can write straight to the
    // destination without the work image.
    EXPECT_EQ(vector.ApplyEffect(&context, &canvas, &source), &canvas) << row.direction[0];
    ASSERT_EQ(device.blur.directions.size(), 1u);
    EXPECT_NEAR(device.blur.directions[0].first, row.step[0], 1e-12);
    EXPECT_NEAR(device.blur.directions[0].second, row.step[1], 1e-12);
    ASSERT_EQ(context.passes.size(), 1u);
    EXPECT_EQ(context.passes[0].target, &canvas);
  }

  E radial;
  radial.SetStringValue(E::indexBlurType, L"radial");
  radial.SetVectorValue(E::indexCenter, Vector3{{3, 5, 7}});
  radial.SetRealValue(E::indexGauss, 6);
  radial.SetRealValue(E::indexBrightness, 1.5);
  radial.SetRealValue(E::indexUnit, 2);
  radial.SetRealValue(E::indexPower, 0.5);
  context.passes.clear();
  EXPECT_EQ(radial.ApplyEffect(&context, &canvas, &source), &canvas);
  // In call order: deviation 6, centre (3, 5), weight scale 1.5, sampling unit 1, then length 2
  // and power 0.5. The centre's third component, 7, is dropped, and the unit parameter arrives as
  // the blur length while the sampling unit stays 1.
  EXPECT_EQ(device.radial.calls, (std::vector<double>{6, 3, 5, 1.5, 1, 2, 0.5}));
  ASSERT_EQ(context.passes.size(), 1u);
  EXPECT_EQ(context.passes[0].flags, 0x10u);
  EXPECT_EQ(context.passes[0].source, &source);
}

}  // namespace
