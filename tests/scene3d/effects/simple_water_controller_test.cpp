// The "wave8_shader" controller: the waves a seed gives, the record the water effect is handed,
// the wave parameters shown while the waves are edited, and the time by clock, frame or value.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

#include "scene3d/composer/shaders/s3d_simple_water_shader_controller.h"
#include "tests/scene3d/effects/effect_fakes.h"
#include "tests/scene3d/effects/effects_test_support.h"

namespace {

using MovenaGL::S3DScene;
using MovenaGL::S3DSceneComposer;

using MovenaGL::S3DSimpleWaterShaderController;
using Water = S3DSimpleWaterShaderController;

// Seed 0 at 1.5 s, masters 1, no rotation: made by tools/make_water_wave_golden.py.
const uint32_t kSeedZeroAtOneAndAHalf[51] = {
    0x3EC7AE14, 0x3FD68670, 0x401184C1, 0x3F6803CA, 0x3ED8616C,
    0x3F051EB8, 0x3F986186, 0x400E80AD, 0x3E77BA60, 0xBF78654D,
    0x3F6B851F, 0x403C3C3C, 0x3FEE4226, 0xBE43636F, 0xBF7B4BEB,
    0x3F7851EC, 0x3F829CBC, 0x40033162, 0xBDB27EB6, 0x3F7F069E,
    0x3E947AE1, 0x40B02594, 0x408E80AD, 0x3F46F30A, 0xBF211B24,
    0x3F0F5C29, 0x40B6DB6E, 0x40863576, 0xBD0EF2C6, 0xBF7FD814,
    0x3F170A3D, 0x40B1C71C, 0x40440910, 0xBF797051, 0x3E665992,
    0x3E51EB85, 0x408A2127, 0x408DBFA8, 0xBF211B24, 0x3F46F30A,
    0x3F800000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x3F800000, 0x3F800000, 0x3F800000, 0x43960000, 0x3D4CCCCD,
    0x3F000000,
};

// What lies between the first element of the tag and its end, or nothing.
std::string Inner(const std::string &text, const std::string &tag) {
  // Finds the first element whose name starts with the tag, skips its attributes up to the next
  // '>', and cuts before the first closing tag. From <t id="w">X</t> the tag t gives X. If an end
  // is not found, or the closing tag comes too early, the result is empty.
  const size_t open = text.find("<" + tag);
  const size_t start = open != std::string::npos ? text.find('>', open) : std::string::npos;
  const size_t end = text.find("</" + tag + ">");
  return start != std::string::npos && end != std::string::npos && end > start ? text.substr(start + 1, end - start - 1)
                                                                               : std::string();
}

// Each test builds one model that carries the controller, then drives it either through the model
// or directly by parameter index.
class SimpleWaterController : public effects_test::ComposedEffects {
 protected:
  // Wraps the body in a model and controller element, so callers pass only the inner elements.
  // Every call builds anew and points item at the new model. The result is null when the model is
  // not found, has no controller, or its first controller is of another type, which is why callers
  // assert on it.
  Water *Controlled(const std::string &body) {
    Build("<model id=\"m\"><controllers><wave8_shader id=\"w\">" + body + "</wave8_shader></controllers></model>");
    item = Find<S3DSceneComposer::ItemSerializer>(L"m");
    if (item == nullptr || item->GetControllerCount() == 0) return nullptr;
    return dynamic_cast<Water *>(item->GetControllerAt(0));
  }

  // The model of the latest Controlled call. Drawing and frame progress go through it to reach the
  // controller.
  S3DSceneComposer::ItemSerializer *item = nullptr;
};

TEST(SimpleWaterWaves, EachSeedGivesEightWavesInTheirOwnRanges) {
  EXPECT_EQ(Water::InitialState(0), 2744427879u);
  // For seed 1 the sum is 2760241130, and the exclusive or with the seed makes it 2760241131.
  EXPECT_EQ(Water::InitialState(1), ((15813251u + 2744427879u) ^ 1u));
  // A negative seed and the largest int32_t are included because the seed arithmetic has to hold
  // over the whole signed range.
  for (int32_t seed : {0, 1, 42, 99, -7, 2147483647}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Water::Wave waves[Water::kWaveCount];
    Water::GenerateWaves(seed, waves);
    for (uint32_t i = 0; i < Water::kWaveCount; ++i) {
      SCOPED_TRACE("wave " + std::to_string(i));
      const Water::Wave &w = waves[i];
      // The last four waves are the bumps, with ranges of their own for amplitude, frequency and
      // phase speed.
      const bool bump = i >= 4;
      // The first component is passed as the sine, so the angle runs from the second axis towards
      // the first: (0, 1) is 0 degrees and (1, 0) is 90.
      double angle = std::atan2(w.direction[0], w.direction[1]) * 180 / std::numbers::pi;
      // Each wave has its own quarter turn, and the bumps sit 45 degrees further on. Wave 5 starts
      // at 450 + 45 = 495, beyond what atan2 returns, so whole turns are added first: 140 becomes
      // 500, inside 495 to 585. The small tolerance keeps an angle rounded just below the start
      // from being lifted a full turn too far.
      const double low = 90.0 * i + (bump ? 45 : 0);
      while (angle < low - 1e-3) angle += 360;
      EXPECT_GE(angle, low - 1e-3);
      EXPECT_LT(angle, low + 90);
      EXPECT_NEAR(std::hypot(w.direction[0], w.direction[1]), 1.0, 1e-6);
      EXPECT_GE(w.amplitude, bump ? 0.15f : 0.30f);
      EXPECT_LE(w.amplitude, bump ? 0.64f : 0.99f + 1e-6f);
      EXPECT_GT(w.frequency, bump ? 4.0f : 1.0f);
      EXPECT_LE(w.frequency, bump ? 12.0f : 3.0f);
      // Phase speed lies between turn and twice turn: pi/4 to pi/2 for the first four waves, pi/2
      // to pi for the bumps.
      const double turn = std::numbers::pi * (bump ? 0.5 : 0.25);
      EXPECT_GE(w.phaseSpeed, static_cast<float>(turn) - 1e-6f);
      EXPECT_LT(w.phaseSpeed, static_cast<float>(2 * turn));
    }
  }
}

TEST_F(SimpleWaterController, TheRecordTheEffectIsHandedMatchesItsGoldenBytesAndTheRotationTurnsItsAxes) {
  // Seed and time must stay those of the golden table; by_parameter keeps the time at exactly 1.5.
  Water *w = Controlled("<simple_param_seed value=\"0\"/><time_method value=\"by_parameter\"/><time value=\"1.5\"/>");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->GetFlags(), 0x28u);
  effects_test::EffectDevice device;
  context->device = &device;
  scene.currentPhase_ = 9;
  // Also in the shadow-depth pass.
  scene.renderingStage_ = S3DScene::stageShadowMap;
  item->OnBeforeDraw(&scene, context, 0);
  ASSERT_EQ(device.water.records.size(), 1u);
  // A bytewise comparison of 51 four-byte values, so a difference in the last bit of a float
  // already fails.
  EXPECT_EQ(std::memcmp(&device.water.records[0], kSeedZeroAtOneAndAHalf, sizeof(kSeedZeroAtOneAndAHalf)), 0);
  ASSERT_EQ(device.water.appliedTo.size(), 1u);
  EXPECT_EQ(device.water.appliedTo[0], static_cast<MovenaGL::S3DRenderBufferInterface *>(context));
  EXPECT_EQ(context->GetCustomShader(), &device.water);

  // A quarter turn about y: x goes to -z, z to x. The masters scale as they say.
  w->SetMatrixValue(Water::indexRotation, S3DSceneComposer::Matrix3{{0, 0, 1, 0, 1, 0, -1, 0, 0}});
  w->SetRealValue(Water::indexMasterScale, 2);
  w->SetRealValue(Water::indexMasterTimeSpeed, 0.5);
  w->SetRealValue(Water::indexMasterAmplitude, 3);
  item->OnBeforeDraw(&scene, context, 0);
  ASSERT_EQ(device.water.records.size(), 2u);
  const MovenaGL::SimpleWaveParameter &turned = device.water.records[1];
  // The matrix is stored by rows and applied to column vectors, so the turned x axis is its first
  // column, (0, 0, -1).
  EXPECT_EQ(std::vector<float>(turned.axisX, turned.axisX + 3), (std::vector<float>{0, 0, -1}));
  // axisY takes the turned z axis, the third column, and not the turned y axis, which this
  // rotation would leave at (0, 1, 0).
  EXPECT_EQ(std::vector<float>(turned.axisY, turned.axisY + 3), (std::vector<float>{1, 0, 0}));
  // The master amplitude reaches only amplitude; normalAmplitude stays at 1.
  EXPECT_EQ(turned.amplitude, 3.0f);
  EXPECT_EQ(turned.normalAmplitude, 1.0f);
  EXPECT_EQ(turned.waves[0].frequency, w->GetWave(0).frequency * 2.0f);
  // bumps[3] is wave 4 + 3 = 7. Its time is the phase speed times 1.5 s times the master speed
  // 0.5, hence 0.75.
  EXPECT_EQ(turned.bumps[3].time, w->GetWave(7).phaseSpeed * 0.75f);
  // The effect is asked for once per device, and again after the device let go of its shaders
  // (which may have deleted it).
  EXPECT_EQ(device.waterRequests, 1u);
  device.NotifyReleaseDevice();
  item->OnBeforeDraw(&scene, context, 0);
  EXPECT_EQ(device.waterRequests, 2u);
  item->OnBeforeDraw(&scene, context, 0);
  EXPECT_EQ(device.waterRequests, 2u);

  // A device without the effect draws the item plainly.
  scene_test::FrameDevice plain;
  context->device = &plain;
  // The earlier draws left the water effect attached. Clearing it first means the null below
  // cannot be confused with a leftover.
  context->AttachCustomShader(nullptr);
  item->OnBeforeDraw(&scene, context, 0);
  EXPECT_EQ(context->GetCustomShader(), nullptr);
  // A context with no device at all has to be accepted too. This also drops the pointer to a
  // device that is local to the test.
  context->device = nullptr;
  item->OnBeforeDraw(&scene, context, 0);
  EXPECT_EQ(context->GetCustomShader(), nullptr);
}

TEST_F(SimpleWaterController, EditedWavesShowAsFortyFourParametersUntilSimpleModeRegeneratesThem) {
  Water *w = Controlled("<simple_param_seed value=\"0\"/>");
  ASSERT_NE(w, nullptr);
  // Twelve fixed parameters; editing adds four for each of the eight waves, 12 + 8 * 4 = 44. A
  // wave's index is 12 + 4 * wave + field, the fields being amplitude, frequency, phase speed and
  // direction, so 41 is the frequency of wave 7.
  ASSERT_EQ(w->GetParameterCount(), 12u);
  EXPECT_FALSE(w->IsParameterActive(12));
  Water::Wave generated[Water::kWaveCount];
  Water::GenerateWaves(0, generated);

  // Leaving simple mode keeps the generated waves as the starting point for edits.
  w->SetBooleanValue(Water::indexSimpleParam, false);
  ASSERT_EQ(w->GetParameterCount(), 44u);
  EXPECT_STREQ(w->GetParameterKey(12), L"amplitube0");
  EXPECT_STREQ(w->GetParameterKey(43), L"direction7");
  EXPECT_STREQ(w->GetParameterFriendlyName(42), L"位相速度[7]");
  EXPECT_EQ(w->GetParameterFlags(13), 0x1001u);
  EXPECT_EQ(w->GetParameterType(43), S3DSceneComposer::typeVector2);
  EXPECT_TRUE(w->IsParameterActive(12));
  EXPECT_EQ(w->GetRealValue(12), generated[0].amplitude);
  EXPECT_EQ(w->GetRealValue(41), generated[7].frequency);
  double direction[2] = {};
  // A null buffer asks for the size, two doubles or 16 bytes. A buffer that is too small gets 0,
  // and so does index 14, a single real that is not read through GetValue.
  EXPECT_EQ(w->GetValue(nullptr, 0, 15), 16u);
  EXPECT_EQ(w->GetValue(direction, 8, 15), 0u);
  ASSERT_EQ(w->GetValue(direction, 16, 15), 16u);
  EXPECT_EQ(direction[0], generated[0].direction[0]);
  EXPECT_EQ(w->GetValue(nullptr, 0, 14), 0u);

  // Edits hold; a new seed while editing only changes the seed.
  w->SetRealValue(12, 0.125);
  const double turned[2] = {0, 1};
  // Index 19 is 12 + 4 * 1 + 3, the direction of wave 1.
  EXPECT_EQ(w->SetValue(19, turned, 16), 16u);
  w->SetIntegerValue(Water::indexSeed, 5);
  EXPECT_EQ(w->GetRealValue(12), 0.125);
  EXPECT_EQ(w->GetWave(1).direction[1], 1.0f);
  EXPECT_EQ(w->GetParameterCount(), 44u);
  // Controlled adds its own wave8_shader element, so only the inside of the written one is passed
  // back to it below.
  const std::string text = Written(*item);
  EXPECT_NE(text.find("amplitube0"), std::string::npos) << text;

  // The saved text brings the edited waves back.
  Water *again = Controlled(Inner(text, "wave8_shader"));
  ASSERT_NE(again, nullptr);
  ASSERT_EQ(again->GetParameterCount(), 44u) << text;
  EXPECT_EQ(again->GetRealValue(12), 0.125);
  EXPECT_EQ(again->GetWave(1).direction[1], 1.0f);
  EXPECT_EQ(again->GetWave(7).frequency, generated[7].frequency);
  w = again;

  // Returning to simple mode drops the edits and generates from seed 5, which was set during
  // editing and came back with the saved text.
  w->SetBooleanValue(Water::indexSimpleParam, true);
  EXPECT_EQ(w->GetParameterCount(), 12u);
  Water::GenerateWaves(5, generated);
  EXPECT_EQ(w->GetWave(0).amplitude, generated[0].amplitude);
  // In simple mode the wave indices are out of reach: reads give 0 and writes take 0 bytes.
  EXPECT_EQ(w->GetRealValue(12), 0.0);
  EXPECT_EQ(w->SetValue(19, turned, 16), 0u);
  // Outside editing a new seed regenerates the waves at once.
  w->SetIntegerValue(Water::indexSeed, 9);
  Water::GenerateWaves(9, generated);
  EXPECT_EQ(w->GetWave(3).frequency, generated[3].frequency);
}

TEST_F(SimpleWaterController, TheTimeRunsByTheClockTheFrameOrTheParameter) {
  Water *w = Controlled("<time_method value=\"by_frame\"/>");
  ASSERT_NE(w, nullptr);
  info->framesPerSecond = 30;
  info->frameScale = 1;
  EXPECT_FALSE(w->IsParameterActive(Water::indexTime));
  // Frame 45 at 30 frames per second is 1.5 s. The elapsed time given to PrepareFrame must not add
  // to it.
  item->ProgressFrame(0, 45);
  EXPECT_DOUBLE_EQ(w->GetTime(), 1.5);
  w->PrepareFrame(&scene, item, 1000);
  EXPECT_DOUBLE_EQ(w->GetTime(), 1.5);
  // A frame rate of zero gives time 0 instead of a division by zero.
  info->framesPerSecond = 0;
  item->ProgressFrame(0, 45);
  EXPECT_EQ(w->GetTime(), 0.0);

  // Method names are matched with their case, and an unknown one leaves the current method in
  // place.
  w->SetStringValue(Water::indexTimeMethod, L"By_Timer");
  EXPECT_STREQ(w->GetStringValue(Water::indexTimeMethod), L"by_frame");
  w->SetStringValue(Water::indexTimeMethod, L"by_timer");
  // The clock adds up milliseconds from the 0 left above: 250 + 500 is 0.75 s. Moving to another
  // frame does not touch it.
  w->PrepareFrame(&scene, item, 250);
  w->PrepareFrame(&scene, item, 500);
  EXPECT_DOUBLE_EQ(w->GetTime(), 0.75);
  item->ProgressFrame(0, 90);
  EXPECT_DOUBLE_EQ(w->GetTime(), 0.75);
  item->ProgressFrame(3, 0);  // playback starts
  EXPECT_EQ(w->GetTime(), 0.0);

  w->SetStringValue(Water::indexTimeMethod, L"by_parameter");
  EXPECT_TRUE(w->IsParameterActive(Water::indexTime));
  // By parameter, neither the clock nor a playback start changes the time; only the value set
  // does.
  w->PrepareFrame(&scene, item, 500);
  item->ProgressFrame(3, 0);
  EXPECT_EQ(w->GetTime(), 0.0);
  w->SetRealValue(Water::indexTime, 2.25);
  EXPECT_EQ(w->GetTime(), 2.25);

  // Without a composition the frame moves nothing.
  Water loose;
  loose.SetStringValue(Water::indexTimeMethod, L"by_frame");
  loose.SetRealValue(Water::indexTime, 4);
  loose.ProgressFrame(nullptr, 0, 45);
  EXPECT_EQ(loose.GetTime(), 4.0);
  // A controller that was given no seed has one from 0 to 99.
  EXPECT_GE(loose.GetIntegerValue(Water::indexSeed), 0);
  EXPECT_LT(loose.GetIntegerValue(Water::indexSeed), 100);
  EXPECT_STREQ(loose.GetParameterCategoryName(1), L"詳細設定");
  EXPECT_EQ(loose.GetParameterCategoryName(2), nullptr);
}

}  // namespace
