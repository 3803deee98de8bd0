// The glow, depth-of-field and curtain items: their settings as scene files give them, the
// focus they measure, and the curtain's flashes and transitions over time. Also the six
// classes by tag and by class name.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "common/movenagl/object/mgl_class_registry.h"
#include "scene3d/items/effects/s3d_cube_environment_map_serializer.h"
#include "scene3d/items/effects/s3d_curtain_effect_serializer.h"
#include "scene3d/items/effects/s3d_delay_light_serializer.h"
#include "scene3d/items/effects/s3d_depth_of_field_effect_serializer.h"
#include "scene3d/items/effects/s3d_glow_effect_serializer.h"
#include "scene3d/items/effects/s3d_ss_global_illumination_serializer.h"
#include "tests/scene3d/effects/effect_fakes.h"
#include "tests/scene3d/effects/effects_test_support.h"

namespace {

using MovenaGL::MGLImage;
using MovenaGL::MGLImageObject;
using MovenaGL::S3DCurtainEffectSerializer;
using MovenaGL::S3DDepthOfFieldEffectSerializer;
using MovenaGL::S3DGlowEffectSerializer;
using MovenaGL::S3DScene;
using MovenaGL::S3DSceneComposer;
using Curtain = S3DCurtainEffectSerializer;

// Builds effect items from scene text or through the composition manager and checks the values
// they hold after loading, after a draw and after steps of time. The curtain tests feed
// milliseconds straight into UpdateInScene, and the curtain adds them up. Their steps therefore
// depend on the ones before and cannot be reordered. Tests that build an item in a loop detach its
// composition at the end of each pass.
class PostEffectItems : public effects_test::ComposedEffects {};

TEST_F(PostEffectItems, EveryEffectClassIsMadeByItsTagAndByItsClassName) {
  // A layer of -1 marks a class that is not an effector. It is the environment-map target alone,
  // which also has a render class of its own.
  const struct {
    const wchar_t *tag;
    const wchar_t *name;
    const BSLClassRecord *cls;
    int32_t renderClass, layer;
  } rows[] = {
      {L"envmap_target", L"MovenaGL::S3DCubeEnvironmentMapSerializer",
       &MovenaGL::S3DCubeEnvironmentMapSerializer::kClassRecord, 9, -1},
      {L"delay_light", L"MovenaGL::S3DDelayLightSerializer", &MovenaGL::S3DDelayLightSerializer::kClassRecord, 2, 10},
      {L"ssgi_effect", L"MovenaGL::S3DSSGlobalIlluminationSerializer",
       &MovenaGL::S3DSSGlobalIlluminationSerializer::kClassRecord, 2, 0},
      {L"glow_effector", L"MovenaGL::S3DGlowEffectSerializer", &S3DGlowEffectSerializer::kClassRecord, 2, 20},
      {L"dof_effector", L"MovenaGL::S3DDepthOfFieldEffectSerializer", &S3DDepthOfFieldEffectSerializer::kClassRecord,
       2, 22},
      {L"shading_effector", L"MovenaGL::S3DCurtainEffectSerializer", &Curtain::kClassRecord, 2, 20},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    std::unique_ptr<S3DSceneComposer::ItemSerializer> item(manager.CreateItem(row.tag));
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->IsKindOf(row.cls));
    EXPECT_STREQ(item->GetTagName(), row.tag);
    // The manager hands back the serializer side of the object. Going through the common BSLObject
    // base lets BSLCast look up the scene item, and below the effector, in the same object.
    auto *sceneItem = BSLCast<S3DScene::Item>(static_cast<BSLObject *>(item.get()));
    ASSERT_NE(sceneItem, nullptr);
    EXPECT_EQ(sceneItem->GetRenderClass(), row.renderClass);
    auto *effector = BSLCast<S3DScene::Effector>(static_cast<BSLObject *>(item.get()));
    EXPECT_EQ(effector != nullptr, row.layer >= 0);
    if (effector != nullptr) {
      EXPECT_EQ(effector->GetLayerOrder(), row.layer);
    }
    // The second way to make the class is by its registered name. The factory returns a plain
    // owning pointer, so the test deletes it.
    MovenaGL::MGLClassFactory factory = MovenaGL::FindClassFactory(row.name);
    ASSERT_NE(factory, nullptr);
    BSLObject *made = factory();
    EXPECT_TRUE(made->IsKindOf(row.cls));
    delete made;
  }
}

TEST_F(PostEffectItems, AFreshGlowBlursTheEmissionAndAddsItAtFullStrength) {
  std::unique_ptr<S3DSceneComposer::ItemSerializer> item(manager.CreateItem(L"glow_effector"));
  auto *glow = BSLCast<S3DGlowEffectSerializer>(static_cast<BSLObject *>(item.get()));
  ASSERT_NE(glow, nullptr);
  EXPECT_STREQ(glow->GetStringValue(S3DGlowEffectSerializer::indexGlowSource), L"emission");
  // Mask 2 is bit 1, the second picture in the layer array that Apply receives; the next test puts
  // the emission there.
  EXPECT_EQ(glow->GetLayerMask(), 2u);
  const struct {
    int64_t index;
    double value;
  } rows[] = {{S3DGlowEffectSerializer::indexGlowGauss, 12},
              {S3DGlowEffectSerializer::indexSamplingScale, 2},
              {S3DGlowEffectSerializer::indexGlowBrightness, 1},
              {S3DGlowEffectSerializer::indexEffectAlpha, 1}};
  for (const auto &row : rows) EXPECT_DOUBLE_EQ(glow->GetRealValue(row.index), row.value) << row.index;
}

TEST_F(PostEffectItems, TheGlowTakesItsSourceOnlyAsSpeltAndDrawsAtItsAlpha) {
  Build("<glow_effector id=\"g\"><effect_alpha value=\"0.25\"/><glow_source value=\"composed\"/>"
        "<glow_brightness value=\"1.5\"/><position value=\"1 2 3\"/></glow_effector>");
  auto *glow = Find<S3DGlowEffectSerializer>(L"g");
  ASSERT_NE(glow, nullptr);
  // The mask follows the source: 0 for the composed picture, and bit 1 again once the source is
  // the emission.
  EXPECT_EQ(glow->GetLayerMask(), 0u) << "the composed picture needs no target";
  EXPECT_EQ(glow->Info().position[0], 0) << "the glow has no position";
  glow->SetStringValue(S3DGlowEffectSerializer::indexGlowSource, L"emission");
  EXPECT_EQ(glow->GetLayerMask(), 2u);
  glow->SetStringValue(S3DGlowEffectSerializer::indexGlowSource, L"Emission");
  EXPECT_STREQ(glow->GetStringValue(S3DGlowEffectSerializer::indexGlowSource), L"emission");
  const std::string text = Written(*glow);
  EXPECT_EQ(text.find("<position"), std::string::npos) << text;
  EXPECT_NE(text.find("<glow_source value=\"emission\""), std::string::npos) << text;

  effects_test::EffectDevice device;
  effects_test::EffectContext target;
  target.device = &device;
  target.features = 0x200;
  MGLImage colour, emission;
  scene_test::MakeImage(colour, 16, 16);
  scene_test::MakeImage(emission, 16, 16);
  // The order of the array has to agree with the layer mask: index 0 is the colour, index 1 the
  // emission.
  MGLImageObject *layers[2] = {&colour, &emission};
  glow->Apply(&scene, &target, layers, 2, nullptr);
  ASSERT_EQ(target.transparencies.size(), 1u);
  // Transparency runs the other way from alpha, on a scale of 256: an alpha of 0.25 gives 256 x
  // 0.75 = 192.
  EXPECT_EQ(target.transparencies[0], 192);
  EXPECT_EQ(target.drawn[0].flags, 0x80000010u) << "the glow is added";
  EXPECT_DOUBLE_EQ(device.blur.brightness, 1.5);
}

TEST_F(PostEffectItems, TheFocusIsTheItemsDistanceAlongTheView) {
  struct Row {
    const char *name;
    double item[3];
    double target[3];
    float focus;
  };
  // The camera is at (0, 0, -10).
  const Row rows[] = {
      {"ahead", {3, 4, 20}, {0, 0, 0}, 30},
      {"at the camera", {0, 0, -10}, {0, 0, 0}, 0},
      {"behind counts as ahead", {0, 5, -30}, {0, 0, 0}, 20},
      {"no view direction", {0, 0, 50}, {0, 0, -10}, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    char body[200];
    std::snprintf(body, sizeof body, "<dof_effector id=\"d\"><position value=\"%f %f %f\"/></dof_effector>",
                  row.item[0], row.item[1], row.item[2]);
    Build(body);
    auto *dof = Find<S3DDepthOfFieldEffectSerializer>(L"d");
    ASSERT_NE(dof, nullptr);
    camera.SetCameraTarget(row.target);
    // The focus is measured during Draw, and the sorted effectors are read before EndDraw closes
    // the frame.
    ASSERT_EQ(scene.Draw(&camera, 0), 0);
    EXPECT_NEAR(dof->focusDepth_, row.focus, 1e-4);
    EXPECT_EQ(scene.GetSortedEffectors(1).size(), 1u);
    scene.EndDraw();
    EXPECT_NE(Written(*dof).find("<position"), std::string::npos) << "the focus point is kept";
    // This row's effector leaves the scene, so the count of one holds again for the next row.
    scene.GetRootSpace().DetachChildSpace(composition.get());
  }
}

TEST_F(PostEffectItems, NearAndFarDepthsKeepEachOtherInEitherOrder) {
  // The same two values are given in both orders, because a setter that pushed the other depth
  // along, or limited itself to it, would lose a value in one of them.
  for (const char *body : {"<dof_near_depth value=\"300\"/><dof_far_depth value=\"900\"/>",
                           "<dof_far_depth value=\"900\"/><dof_near_depth value=\"300\"/>"}) {
    SCOPED_TRACE(body);
    Build(std::string("<dof_effector id=\"d\">") + body + "</dof_effector>");
    auto *dof = Find<S3DDepthOfFieldEffectSerializer>(L"d");
    ASSERT_NE(dof, nullptr);
    EXPECT_EQ(dof->GetRealValue(S3DDepthOfFieldEffectSerializer::indexNearDepth), 300);
    EXPECT_EQ(dof->GetRealValue(S3DDepthOfFieldEffectSerializer::indexFarDepth), 900);
    scene.GetRootSpace().DetachChildSpace(composition.get());
  }
}

TEST_F(PostEffectItems, TheCurtainsColourAndOpacityAreStoredAsBytes) {
  Build("<shading_effector id=\"c\"><curtain_alpha value=\"0.5\"/><curtain_color value=\"300 -4 127.5\"/>"
        "<curtain_fade value=\"0.25\"/></shading_effector>");
  auto *curtain = Find<Curtain>(L"c");
  ASSERT_NE(curtain, nullptr);
  // The bytes are alpha, red, green, blue. An alpha of 0.5 becomes 0x80, 300 is cut to 0xFF, -4 to
  // 0, and 127.5 is rounded up to 0x80.
  EXPECT_EQ(curtain->curtainColor_, 0x80FF0080u);
  // The fade is kept on a scale of 256, not 255: 0.25 x 256 = 64.
  EXPECT_EQ(curtain->curtainOpacity_, 64);
  // Alpha and colour share one word but are set apart: each setter has to leave the other's bytes
  // alone.
  curtain->SetRealValue(Curtain::indexCurtainAlpha, 1.0);
  EXPECT_EQ(curtain->curtainColor_ >> 24, 255u);
  curtain->SetVectorValue(Curtain::indexCurtainColor, S3DSceneComposer::Vector3{{1, 2, 3}});
  EXPECT_EQ(curtain->curtainColor_, 0xFF010203u) << "the colour keeps the alpha";
  EXPECT_EQ(curtain->source_, 0);
  EXPECT_FALSE(curtain->additive_);
  EXPECT_FLOAT_EQ(curtain->blurRadius_, 12.0f);
}

TEST_F(PostEffectItems, ATransitionWaitsForItsDelayAndEndsOnItsValues) {
  Build("<shading_effector id=\"c\"/>");
  auto *curtain = Find<Curtain>(L"c");
  ASSERT_NE(curtain, nullptr);
  Curtain::Transition t{};
  // The flags name the fields the transition sets, and the start mask names those whose start
  // value counts. Here they are the same three.
  t.startMask = t.flags = Curtain::fieldEffectAlpha | Curtain::fieldCurtainFade | Curtain::fieldCurtainColor;
  // The first value is the blur, the third the effect alpha, the fourth the curtain colour and the
  // fifth the fade out of 256. The blur is filled in but not flagged, so it plays no part.
  t.start = {12, 1, 1.0f, 0x00000000, 0};
  t.end = {12, 1, 0.0f, 0xFF00FF00, 256};
  t.delay = 100;
  t.duration = 200;
  curtain->AddTransition(t);
  struct Step {
    uint32_t dt;
    float alpha;
    int32_t fade;
    uint32_t colour;
    uint64_t left;
  };
  // The steps add up to 50, 100, 200 and 300 ms. With a delay of 100 and a duration of 200, the
  // third lies at (200 - 100) / 200 = 0.5. The first two still show the colour 0x00FFFFFF and not
  // the start colour 0, so start values are not applied during the delay.
  const Step steps[] = {
      {50, 1.0f, 0, 0x00FFFFFF, 1},   // waiting: the item's own values stay
      {50, 1.0f, 0, 0x00FFFFFF, 1},   // at 100 ms, still waiting
      {100, 0.5f, 128, 0x7F007F00, 1},  // half way: 255 x 128 >> 8 a byte
      {100, 0.0f, 256, 0xFF00FF00, 0},  // 300 ms: the end values, and gone
  };
  for (const Step &step : steps) {
    curtain->UpdateInScene(&scene, static_cast<double>(step.dt));
    EXPECT_FLOAT_EQ(curtain->effectAlpha_, step.alpha);
    EXPECT_EQ(curtain->curtainOpacity_, step.fade);
    EXPECT_EQ(curtain->curtainColor_, step.colour);
    // The transition is dropped in the same update that sets its end values.
    EXPECT_EQ(curtain->GetTransitionCount(), step.left);
  }

  // A field the transition sets but has no start for keeps its value until the end.
  Curtain::Transition partial{};
  // The blur is flagged but left out of the start mask, so the 0 in the start values must be
  // ignored.
  partial.flags = Curtain::fieldBlur | Curtain::fieldEffectAlpha;
  partial.startMask = Curtain::fieldEffectAlpha;
  partial.start = {0, 1, 1.0f, 0, 0};
  partial.end = {4, 1, 0.5f, 0, 0};
  partial.duration = 100;
  curtain->AddTransition(partial);
  curtain->UpdateInScene(&scene, 50.0);
  // Half way the blur is still 12. A blend from the given 0 would show 2, and one from its own
  // value 8. The alpha has a start, and stands midway between 1.0 and 0.5.
  EXPECT_FLOAT_EQ(curtain->blurRadius_, 12.0f);
  EXPECT_FLOAT_EQ(curtain->effectAlpha_, 0.75f);
  curtain->UpdateInScene(&scene, 50.0);
  EXPECT_FLOAT_EQ(curtain->blurRadius_, 4.0f);
  EXPECT_FLOAT_EQ(curtain->effectAlpha_, 0.5f);
}

TEST_F(PostEffectItems, FlashesRiseAndFallAndLeaveWhenDone) {
  Build("<shading_effector id=\"c\"/>");
  auto *curtain = Find<Curtain>(L"c");
  ASSERT_NE(curtain, nullptr);
  // The two numbers after the colour are the rise and the fall in milliseconds.
  curtain->AddFlash(0xFFFF0000, 0, 0);
  curtain->UpdateInScene(&scene, 16.0);
  EXPECT_EQ(curtain->GetFlashCount(), 0u) << "no fade at all goes at its first update";
  EXPECT_EQ(curtain->baseColor_, 0u);

  curtain->AddFlash(0xFFFF0000, 100, 100);
  curtain->UpdateInScene(&scene, 50.0);
  // The weight scales all four bytes, alpha included: 255 x 0.5 gives 127, or 0x7F.
  EXPECT_EQ(curtain->baseColor_, 0x7F7F0000u) << "half way up";
  curtain->UpdateInScene(&scene, 50.0);
  EXPECT_EQ(curtain->baseColor_, 0xFFFF0000u) << "at full weight";
  // At 200 ms rise and fall are both over, so the flash is removed and the base colour returns to
  // 0.
  curtain->UpdateInScene(&scene, 100.0);
  EXPECT_EQ(curtain->GetFlashCount(), 0u);
  EXPECT_EQ(curtain->baseColor_, 0u);

  curtain->AddFlash(0xFF0000FF, 0, 100);
  // A step of 0 ms works the base colour out again without moving time on.
  curtain->UpdateInScene(&scene, 0.0);
  EXPECT_EQ(curtain->baseColor_, 0xFF0000FFu) << "no fade-in starts at full weight";

  // A later flash lies over the earlier ones; one that ends makes room for the next.
  curtain->AddFlash(0x80FF0000, 0, 200);
  curtain->UpdateInScene(&scene, 0.0);
  // The flash above covers by its alpha of 0x80: what lies below keeps 127/255, so blue falls from
  // 0xFF to 0x7F. Its own red is added whole. The alpha is 0x80 + 0x7F = 0xFF.
  EXPECT_EQ(curtain->baseColor_, 0xFFFF007Fu);
  curtain->UpdateInScene(&scene, 100.0);
  EXPECT_EQ(curtain->GetFlashCount(), 1u);
  // The blue flash has ended after its 100 ms. The red one is half way through its fall of 200 ms,
  // which turns 0x80 into 0x40 and 0xFF into 0x7F.
  EXPECT_EQ(curtain->baseColor_, 0x407F0000u);
}

}  // namespace
