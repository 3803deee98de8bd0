// The delay light: its settings as a scene file gives them, the cone and colour it derives, the
// distance at which it fades and leaves the frame, its share of the exposure, and the light
// and images its pass hands the shader.
#include <gtest/gtest.h>

#include <cmath>

#include "scene3d/items/effects/s3d_delay_light_serializer.h"
#include "tests/scene3d/effects/effect_fakes.h"
#include "tests/scene3d/effects/effects_test_support.h"

namespace {

using MovenaGL::MGLImage;
using MovenaGL::MGLImageObject;
using MovenaGL::S3DDelayLightSerializer;
using MovenaGL::S3DScene;
using Vector3 = MovenaGL::S3DSceneComposer::Vector3;

constexpr double kDegree = 3.14159265358979323846 / 180;

class DelayLight : public effects_test::ComposedEffects {
 protected:
  // Wraps the body in a delay_light element, builds the scene from it and looks the light up by
  // its id, so the settings go through the same reading as a scene file.
  S3DDelayLightSerializer &Light(const std::string &body) {
    Build("<delay_light id=\"l\">" + body + "</delay_light>");
    S3DDelayLightSerializer *light = Find<S3DDelayLightSerializer>(L"l");
    EXPECT_NE(light, nullptr);
    return *light;
  }
  // Tells whether the scene holds the light among its sorted effectors. The tests ask between Draw
  // and EndDraw, while the frame is open. The cast makes both sides pointers to the same base.
  bool Registered(S3DDelayLightSerializer &light) {
    for (S3DScene::DrawLayerEffector *e : scene.GetSortedEffectors(0))
      if (e == static_cast<S3DScene::DrawLayerEffector *>(&light)) return true;
    return false;
  }
};

TEST_F(DelayLight, ANewLightIsABlackPointWithNoConeYetAndWritesItsPosition) {
  // Made directly, without XML or a composition, so what is checked is what the constructor
  // leaves.
  S3DDelayLightSerializer light;
  EXPECT_EQ(light.GetLayerMask(), 44u);
  EXPECT_EQ(light.GetLayerOrder(), 10);
  EXPECT_EQ(light.GetPlacement(), 0);
  const MovenaGL::Light &record = light.GetLightRecord();
  EXPECT_EQ(record.typeLight, 4u);
  EXPECT_EQ(record.rgbColor, 0u);
  EXPECT_EQ(record.fpBrightness, 0.0f);
  // The default angles of 30 degrees are not yet in the cone values.
  EXPECT_EQ(record.fpAngle, 0.0f);
  EXPECT_EQ(record.fpGradation, 0.0f);
  EXPECT_EQ(light.GetRealValue(S3DDelayLightSerializer::indexAngle), 30.0);
  const std::string text = Written(light);
  EXPECT_NE(text.find("<position"), std::string::npos) << text;
  // A point light shines all around, so its direction and cone are left out of the text even
  // though the angles have values.
  for (const char *absent : {"<light_direction", "<light_angle", "<light_gradation", "<zoom"})
    EXPECT_EQ(text.find(absent), std::string::npos) << absent << " of a point light in " << text;
}

TEST_F(DelayLight, ColourAndConeAreDerivedFromWhatIsSet) {
  // The colour parts are clamped to 0..255 and rounded: 300 becomes FF, -5 becomes 00 and 127.5
  // becomes 128, or 80. Red ends up in the highest byte, giving FF0080.
  S3DDelayLightSerializer &light =
      Light("<light_type value=\"spot\"/><light_color value=\"300 -5 127.5\"/><light_angle value=\"40\"/>");
  // A reference to the light's own record, so the checks after later setters see the new values
  // without fetching it again.
  const MovenaGL::Light &record = light.GetLightRecord();
  EXPECT_EQ(record.typeLight, 6u);
  EXPECT_EQ(record.rgbColor, 0xFF0080u);
  EXPECT_FLOAT_EQ(record.fpAngle, static_cast<float>(std::cos(40 * kDegree)));
  // The cone is kept as cosines. The gradation was not given and is still 30, so full strength
  // ends at 40 - 30 = 10 degrees, and the field holds the difference of the two cosines.
  EXPECT_FLOAT_EQ(record.fpGradation, static_cast<float>(std::cos(10 * kDegree) - std::cos(40 * kDegree)));
  // A gradation of 50 is wider than the angle of 40. The inner angle stops at 0, whose cosine is
  // 1, instead of becoming -10.
  light.SetRealValue(S3DDelayLightSerializer::indexGradation, 50);
  EXPECT_FLOAT_EQ(record.fpAngle, static_cast<float>(std::cos(40 * kDegree))) << "the gradation keeps the cosine";
  EXPECT_FLOAT_EQ(record.fpGradation, static_cast<float>(1 - std::cos(40 * kDegree)));
  const Vector3 colour = light.GetVectorValue(S3DDelayLightSerializer::indexLightColor);
  // The colour reads back as it was stored, clamped and rounded, not as it was written in the
  // text.
  EXPECT_EQ(colour.v[0], 255);
  EXPECT_EQ(colour.v[2], 128);

  // A name the light does not know leaves the type as it was, a spot.
  light.SetStringValue(S3DDelayLightSerializer::indexLightType, L"directional");
  EXPECT_EQ(record.typeLight, 6u);
  // Type 2 can be set by number but has no name to read back. It makes use of a direction but not
  // of attenuation, and which parameters are active follows from that.
  light.SetIntegerValue(S3DDelayLightSerializer::indexLightType, 2);
  EXPECT_EQ(light.GetStringValue(S3DDelayLightSerializer::indexLightType), nullptr);
  EXPECT_TRUE(light.IsParameterActive(S3DDelayLightSerializer::indexDirection));
  EXPECT_FALSE(light.IsParameterActive(S3DDelayLightSerializer::indexAttenuation));
  EXPECT_TRUE(light.IsParameterActive(S3DDelayLightSerializer::indexBrightness));
  light.SetIntegerValue(S3DDelayLightSerializer::indexLightType, 3);  // no kind of light
  EXPECT_FALSE(light.IsParameterActive(S3DDelayLightSerializer::indexBrightness));
}

TEST_F(DelayLight, NearTheCutoffTheLightFadesAndBeyondItLeavesTheFrame) {
  struct Row {
    const char *name;
    double cutoff, fadeout, distance;
    bool registered;
    double fade;
  };
  // The fade is the distance left to the cutoff divided by the fade-out distance, held to 0..1:
  // (10000 - 9950) / 100 = 0.5. At the cutoff itself the light is already out. A fade-out distance
  // of 0 cannot be divided by and has to mean full strength.
  const Row rows[] = {
      {"well inside", 10000, 100, 9000, true, 1.0},
      {"half way through the fade", 10000, 100, 9950, true, 0.5},
      {"at the cutoff", 10000, 100, 10000, false, 0.0},
      {"no fade: full strength up to the cutoff", 500, 0, 499, true, 1.0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    char body[256];
    // The camera stands at z = -10, so a light at z = distance - 10 is exactly that distance away.
    std::snprintf(body, sizeof body,
                  "<position value=\"0 0 %f\"/><cutoff_distance value=\"%f\"/><fadeout_distance value=\"%f\"/>",
                  row.distance - 10, row.cutoff, row.fadeout);
    S3DDelayLightSerializer &light = Light(body);
    ASSERT_EQ(scene.Draw(&camera, 0), 0);
    EXPECT_EQ(Registered(light), row.registered);
    EXPECT_NEAR(light.GetFadeFactor(), row.fade, 1e-9);
    scene.EndDraw();
    // Each row builds a composition of its own, so the old one is taken out of the scene first and
    // its light does not take part in the next draw.
    scene.GetRootSpace().DetachChildSpace(composition.get());
  }
}

TEST_F(DelayLight, AVisibleLightCountsTowardTheExposure) {
  // A point light of brightness 1 and attenuation 2, 0.5 from the camera, brings 4.
  S3DDelayLightSerializer &light =
      Light("<position value=\"0 0 -9.5\"/><light_brightness value=\"1\"/><light_attenuation value=\"2\"/>");
  ASSERT_EQ(scene.Draw(&camera, 0), 0);
  EXPECT_DOUBLE_EQ(scene.GetLightTotal(), 4.0);
  EXPECT_DOUBLE_EQ(scene.GetIntensityFactor(), 0.5);
  scene.EndDraw();
  // The total is worked out anew for each frame: once the light is hidden, the next draw gives 0
  // and not the 4 of the frame before.
  light.SetBooleanValue(S3DDelayLightSerializer::indexVisible, false);
  ASSERT_EQ(scene.Draw(&camera, 0), 0);
  EXPECT_DOUBLE_EQ(scene.GetLightTotal(), 0.0);
  scene.EndDraw();
}

// Calls the pass directly, without a scene draw around it. The fixture therefore supplies what a
// frame would have set up: the view, the device, six target images and a depth image.
class DelayLightPass : public DelayLight {
 protected:
  void SetUp() override {
    DelayLight::SetUp();
    target.device = &device;
    for (MGLImage &image : layers) scene_test::MakeImage(image, 8, 8);
    // These are plain pointers into layers, which lives as long as the fixture does.
    for (int i = 0; i < 6; ++i) targets[i] = &layers[i];
    // The view turns a quarter about z and moves by (1, 2, 3).
    const double R[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
    std::copy(R, R + 9, scene.viewMatrix_);
    scene.viewPosition_[0] = 1, scene.viewPosition_[1] = 2, scene.viewPosition_[2] = 3;
  }
  effects_test::EffectDevice device;
  effects_test::EffectContext target;
  MGLImage layers[6], depth;
  MGLImageObject *targets[6];
};

TEST_F(DelayLightPass, TheShaderSeesTheLightInViewTermsWithYTurnedOver) {
  S3DDelayLightSerializer &light = Light(
      "<position value=\"10 20 30\"/><light_type value=\"spot\"/><light_brightness value=\"0.5\"/>"
      "<light_direction value=\"0 0 1\"/><write_emission value=\"true\"/><light_diffusion value=\"0.25\"/>"
      "<air_unit_length value=\"4\"/>");
  // Turns the light itself a quarter about z as well. Its direction (0, 0, 1) lies on that axis,
  // so neither this turn nor that of the view changes it.
  light.Info().matrix[0] = 0, light.Info().matrix[1] = -1, light.Info().matrix[3] = 1, light.Info().matrix[4] = 0;
  // The context gets a target list of its own before the pass, so that the end of the test can
  // check it is put back.
  MGLImageObject *own[1] = {&depth};
  target.AttachMultiTargetImages(own, 1);
  light.Apply(&scene, &target, targets, 6, &depth);
  ASSERT_EQ(device.delayLight.lights.size(), 1u);
  const MovenaGL::Light &shown = device.delayLight.lights[0];
  // R (10, 20, 30) - t = (-20, 10, 30) - (1, 2, 3) = (-21, 8, 27); y turned over.
  EXPECT_FLOAT_EQ(shown.vecPosition[0], -21);
  EXPECT_FLOAT_EQ(shown.vecPosition[1], -8);
  EXPECT_FLOAT_EQ(shown.vecPosition[2], 27);
  EXPECT_FLOAT_EQ(shown.vecDirection[2], 1);
  EXPECT_EQ(shown.typeLight, 6u);
  EXPECT_FLOAT_EQ(shown.fpBrightness, 0.5f);
  EXPECT_FLOAT_EQ(device.delayLight.diffusion, 0.25f);
  EXPECT_FLOAT_EQ(device.delayLight.unit, 4);
  EXPECT_EQ(device.delayLight.perspective, scene.perspectiveMatrix_.m);
  EXPECT_EQ(device.delayLight.sources.size(), 6u);
  EXPECT_EQ(device.delayLight.depth, &depth);
  ASSERT_EQ(target.drawn.size(), 1u);
  EXPECT_EQ(target.drawn[0].image, targets[3]) << "drawn from the diffusion target";
  EXPECT_EQ(target.drawnThrough[0], &device.delayLight);
  EXPECT_EQ(target.transparencies[0], 0);
  // The first recorded list is the one attached above by the test, so the pass's own starts at
  // index 1 and the restored one comes last.
  ASSERT_GE(target.multiTargets.size(), 3u);
  EXPECT_EQ(target.multiTargets[1], std::vector<MGLImageObject *>{targets[1]}) << "the emission target";
  EXPECT_EQ(target.multiTargets.back(), std::vector<MGLImageObject *>{&depth}) << "the context's own list is back";
  // The pass also has to take its shader off the context again, or later drawing would go through
  // it.
  EXPECT_EQ(target.GetCustomShader(), nullptr);
}

TEST_F(DelayLightPass, WithoutWhatItNeedsThePassDrawsNothing) {
  struct Row {
    const char *name;
    const char *body;
    uint32_t count;
    bool shader;
  };
  // Each row takes away one thing: the brightness, which is 0 unless set, three of the six
  // targets, or the device's shader. The other conditions hold, so the missing one alone has to
  // stop the drawing.
  const Row rows[] = {
      {"no brightness", "", 6, true},
      {"three targets", "<light_brightness value=\"1\"/>", 3, true},
      {"no shader on the device", "<light_brightness value=\"1\"/>", 6, false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    effects_test::EffectContext context;
    scene_test::FrameDevice plain;
    // The cast gives both arms of the choice the same pointer type. The plain device has no delay
    // light shader to offer.
    context.device = row.shader ? static_cast<MovenaGL::S3DRenderDevice *>(&device) : &plain;
    S3DDelayLightSerializer &light = Light(row.body);
    light.Apply(&scene, &context, targets, row.count, &depth);
    EXPECT_TRUE(context.drawn.empty());
    scene.GetRootSpace().DetachChildSpace(composition.get());
  }
}

}  // namespace
