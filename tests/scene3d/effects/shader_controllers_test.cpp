// The shader controllers as a scene file attaches them to an item: what they read, the render
// classes they target, and what they leave in the render context before the item draws.
#include <gtest/gtest.h>

#include <string>

#include "scene3d/composer/shaders/s3d_standard_shader_controller.h"
#include "system/string/s_string_array.h"
#include "tests/scene3d/effects/effects_test_support.h"

namespace {

using MovenaGL::S3DCommonShaderController;
using MovenaGL::S3DScene;
using MovenaGL::S3DSceneComposer;
using MovenaGL::S3DStandardShaderController;

// Attaches a shader controller to a model through scene text and checks what it read and how it
// changes the shading flags of the render context. The model found by Controlled is kept in the
// fixture, and FlagsAfterDraw runs its before-draw step, so a controller must be built first. Each
// such draw starts from the same known flags, which makes an untouched value easy to tell from a
// changed one.
class ShaderControllers : public effects_test::ComposedEffects {
 protected:
  // A model carrying the controller element given; the controller is its first.
  template <class T>
  T *Controlled(const std::string &controller) {
    Build("<model id=\"m\"><controllers>" + controller + "</controllers></model>");
    item = Find<S3DSceneComposer::ItemSerializer>(L"m");
    // A missing model, a model without controllers and a controller of another type all give null,
    // so callers check once.
    if (item == nullptr || item->GetControllerCount() == 0) return nullptr;
    return dynamic_cast<T *>(item->GetControllerAt(0));
  }
  // The shading flags an item of the class leaves behind, from 0x1234, in the pass given.
  uint64_t FlagsAfterDraw(int32_t renderClass, int32_t stage = S3DScene::stageMain) {
    // The controller compares its target with the scene's current phase, so the render class is
    // set there and not on the item.
    scene.currentPhase_ = renderClass;
    scene.renderingStage_ = stage;
    // Only the low byte, 0x34, may change; the 0x12 above it shows whether the other flags
    // survive.
    context->SetShadingFlag(0x1234);
    item->OnBeforeDraw(&scene, context, 0);
    return context->GetShadingFlag();
  }

  S3DSceneComposer::ItemSerializer *item = nullptr;
};

TEST_F(ShaderControllers, TheStandardShaderSetsTheLowByteOfTheShadingForItsTargetOutsideTheShadowPass) {
  struct Case {
    const char *shading;
    const char *target;
    int32_t renderClass;
    int32_t stage;
    uint64_t flags;
  };
  // The low byte becomes 0 for "no_shade", 2 for "gouraud" and 4 for "phong". A result of 0x1234
  // means the controller held back, either in the shadow pass or because the class is not its
  // target: "layered_item1" acts on 16 but not on 15. The environment cube pass counts like the
  // main one. Names are matched exactly, so "allways" has to be spelt this way.
  const Case cases[] = {
      {"gouraud", "allways", 9, S3DScene::stageMain, 0x1202},
      {"gouraud", "allways", 19, S3DScene::stageEnvironmentCube, 0x1202},
      {"no_shade", "allways", 6, S3DScene::stageMain, 0x1200},
      {"phong", "allways", 11, S3DScene::stageMain, 0x1204},
      {"gouraud", "allways", 9, S3DScene::stageShadowMap, 0x1234},
      {"gouraud", "layered_item1", 16, S3DScene::stageMain, 0x1202},
      {"gouraud", "layered_item1", 15, S3DScene::stageMain, 0x1234},
      {"gouraud", "effect2", 19, S3DScene::stageMain, 0x1202},
      {"gouraud", "backscape", 7, S3DScene::stageMain, 0x1234},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.shading) + " " + c.target + " class " + std::to_string(c.renderClass));
    auto *shader = Controlled<S3DStandardShaderController>(
        std::string("<standard_shader id=\"s\"><shading_type value=\"") + c.shading +
        "\"/><target_class value=\"" + c.target + "\"/></standard_shader>");
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(FlagsAfterDraw(c.renderClass, c.stage), c.flags);
  }
}

TEST_F(ShaderControllers, TheStandardShaderReadsOnlyExactNamesAndWritesThemBack) {
  auto *shader = Controlled<S3DStandardShaderController>(
      "<standard_shader id=\"s\"><shading_type value=\"Phong\"/><target_class value=\"layered1\"/>"
      "</standard_shader>");
  ASSERT_NE(shader, nullptr);
  EXPECT_EQ(shader->GetFlags(), 8u);
  EXPECT_STREQ(shader->GetStringValue(0), L"phong");
  EXPECT_STREQ(shader->GetStringValue(1), L"allways");
  // -1 is the target class of "allways", which stays when the text names no known target.
  EXPECT_EQ(shader->GetTargetClass(), -1);

  shader->SetStringValue(0, L"gouraud");
  shader->SetStringValue(1, L"layered_item2");
  // Neither null nor the incomplete name after it may disturb the target set before, which stays
  // at 17, one above "layered_item1".
  shader->SetStringValue(1, nullptr);
  shader->SetStringValue(1, L"layered_item");
  EXPECT_EQ(shader->GetShadingType(), S3DStandardShaderController::shadingGouraud);
  EXPECT_EQ(shader->GetTargetClass(), 17);
  // The model is written, not the controller, so the test also covers the controller being saved
  // inside its item.
  const std::string text = Written(*item);
  EXPECT_NE(text.find("gouraud"), std::string::npos) << text;
  EXPECT_NE(text.find("layered_item2"), std::string::npos) << text;

  EXPECT_STREQ(shader->GetParameterCategoryName(0), L"標準シェーダー");
  EXPECT_EQ(shader->GetParameterCategoryName(1), nullptr);
}

TEST_F(ShaderControllers, TheChoicesAreTheShadingNamesAndTheFifteenTargets) {
  // The lists of choices need no scene or model, so a bare controller is enough.
  S3DStandardShaderController shader;
  SSystem::SStringArray shading, targets, none;
  EXPECT_TRUE(shader.ListValueChoices(0, shading));
  // The count is asserted before the items are read, since a shorter list would put the last index
  // out of range.
  ASSERT_EQ(shading.count, 3u);
  EXPECT_STREQ(shading.items[0]->GetWideCharArray(), L"no_shade");
  EXPECT_STREQ(shading.items[2]->GetWideCharArray(), L"phong");
  EXPECT_TRUE(shader.ListValueChoices(1, targets));
  ASSERT_EQ(targets.count, 15u);
  EXPECT_STREQ(targets.items[0]->GetWideCharArray(), L"allways");
  EXPECT_STREQ(targets.items[14]->GetWideCharArray(), L"effect2");
  // An index without a list of choices returns false and leaves the array empty.
  EXPECT_FALSE(shader.ListValueChoices(2, none));
  EXPECT_EQ(none.count, 0u);
  EXPECT_TRUE(shader.IsKindOf(&S3DCommonShaderController::kClassRecord));
  EXPECT_STREQ(S3DCommonShaderController::kClassRecord.name, "MovenaGL::S3DCommonShaderController");
  // The base class has a record for type checks but no create function, so no object can be made
  // from that record.
  EXPECT_EQ(S3DCommonShaderController::kClassRecord.create, nullptr);
}

}  // namespace
