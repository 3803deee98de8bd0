// The level-of-detail renderer with a user shader, as a scene file attaches it to a multi-model
// item: the shader's uniforms as its further parameters, their conversions, their survival of a
// re-resolution, and the far instances drawn with the shader bound.
#include <gtest/gtest.h>

#include <string>

#include "scene3d/items/models/s3d_lod_model_shader_controller.h"
#include "system/file/s_memory_reference_file.h"
#include "system/string/s_string_array.h"
#include "tests/scene3d/composer/composer_files_support.h"
#include "tests/scene3d/effects/effects_test_support.h"

namespace {

using MovenaGL::S3DLODModelShaderController;
using C = MovenaGL::S3DSceneComposer;
using MovenaGL::S3DSceneComposer;

// The three uniforms each stand for one case: a vec3 marked as a colour, whose values are
// converted, a vec4, which has one component more than a vector value can carry, and a plain
// float. Each turns up as a parameter whose key is "ufid_" followed by the uniform's name.
const char kLODShader[] =
    "<shader><uniforms>"
    "<uniform type=\"vec3\" name=\"colour\" sub_type=\"color\"/>"
    "<uniform type=\"vec4\" name=\"where\"/>"
    "<uniform type=\"float\" name=\"gain\"/>"
    "</uniforms></shader>";

class LODUserShader : public effects_test::ComposedEffects {
 protected:
  void SetUp() override {
    effects_test::ComposedEffects::SetUp();
    folder.files[L"w.xml"] = kLODShader;
    composer->SetCurrentFileSource(&folder);
    std::string assets = "<scene><assets><shader_def id=\"w\" src=\"w.xml\"/></assets></scene>";
    SSystem::SMemoryReferenceFile file(assets.data(), assets.size());
    ASSERT_EQ(composer->LoadStream(&file, nullptr), 0u);
  }
  // Returns null when the item or its controller is missing, so a test has to assert the result
  // before using it. The body is the text inside the controller's element.
  S3DLODModelShaderController *Controlled(const std::string &body) {
    Build("<multi_model id=\"mm\"><controllers><lod_user_shader>" + body +
          "</lod_user_shader></controllers></multi_model>");
    auto *item = Find<S3DSceneComposer::ItemSerializer>(L"mm");
    if (item == nullptr || item->GetControllerCount() == 0) return nullptr;
    return BSLCast<S3DLODModelShaderController>(static_cast<BSLObject *>(item->GetControllerAt(0)));
  }

  composer_test::MemoryFolder folder;
};

TEST_F(LODUserShader, TheShadersUniformsFollowTheFixedParametersAndKeepTheirConversions) {
  S3DLODModelShaderController *lod =
      Controlled("<lod_distance value=\"40\"/><shader_id value=\"w\"/><ufid_gain value=\"0.25\"/>");
  ASSERT_NE(lod, nullptr);
  EXPECT_TRUE(static_cast<S3DSceneComposer::Controller *>(lod)->IsKindOf(
      &MovenaGL::S3DLODModelInstanceController::kClassRecord));
  // Ten fixed parameters, indices 0 to 9 with the shader id last, and three uniforms make 13.
  ASSERT_EQ(lod->GetParameterCount(), 13u);
  EXPECT_STREQ(lod->GetParameterKey(9), L"shader_id");
  EXPECT_STREQ(lod->GetStringValue(9), L"w");
  EXPECT_EQ(lod->GetRealValue(2), 40);
  EXPECT_EQ(lod->GetRealValue(9), 0) << "the shader id has no number";
  // The uniforms are found by key, so the test relies on their starting at 10 but not on their
  // order.
  const int64_t colour = lod->FindParameter(L"ufid_colour"), where = lod->FindParameter(L"ufid_where"),
                gain = lod->FindParameter(L"ufid_gain");
  ASSERT_TRUE(colour >= 10 && where >= 10 && gain >= 10);
  EXPECT_EQ(lod->GetRealValue(gain), 0.25);

  // A colour is set in the range 0 to 255 and stored as a fraction: 255 becomes 1 and 128 becomes
  // 128 / 255 = 0.50196. Reading it as a vector scales it back to 128.
  lod->SetVectorValue(colour, C::Vector3{{255, 128, 0}});
  const auto *stored = lod->RecordAt(colour);
  ASSERT_NE(stored, nullptr);
  EXPECT_DOUBLE_EQ(stored->value[0], 1);
  EXPECT_NEAR(stored->value[1], 0.50196, 1e-5);
  EXPECT_DOUBLE_EQ(stored->value[2], 0);
  C::Vector3 back = lod->GetVectorValue(colour);
  EXPECT_DOUBLE_EQ(back.v[1], 128);

  // The vector fills three of the four components, and the fourth reads back as 1.
  lod->SetVectorValue(where, C::Vector3{{1, 2, 3}});
  double four[4] = {};
  // A null buffer asks for the size, four doubles or 32 bytes. A buffer of 16 bytes is too short
  // and gets nothing, not a part of the value.
  EXPECT_EQ(lod->GetValue(nullptr, 0, where), 32u);
  EXPECT_EQ(lod->GetValue(four, 16, where), 0u);
  ASSERT_EQ(lod->GetValue(four, 32, where), 32u);
  EXPECT_EQ(four[3], 1);
  EXPECT_EQ(four[2], 3);

  const uint64_t builds = lod->GetBuildCount();
  lod->SetStringValue(9, L"w");
  EXPECT_EQ(lod->GetBuildCount(), builds) << "the same id does not reload";
  // This call makes the shader resolve again. The uniforms are looked up afresh afterwards, so the
  // checks hold even if their indices moved.
  lod->CollectSequenceFlags(0, nullptr, 1);
  EXPECT_EQ(lod->GetParameterCount(), 13u);
  EXPECT_NEAR(lod->GetVectorValue(lod->FindParameter(L"ufid_colour")).v[1], 128, 1e-9) << "kept across the reload";
  EXPECT_EQ(lod->GetRealValue(lod->FindParameter(L"ufid_gain")), 0.25);

  EXPECT_STREQ(lod->GetParameterCategoryName(1), L"シェーダ―設定");
  SSystem::SStringArray none;
  EXPECT_FALSE(lod->ListValueChoices(3, none));
  // The frame time goes in as milliseconds and is kept in seconds: 1500 gives 1.5.
  lod->PrepareFrame(nullptr, nullptr, 1500);
  EXPECT_DOUBLE_EQ(lod->GetTime(), 1.5);

  // Clearing the id takes the three uniform parameters away, 13 - 3 = 10, while the fixed ones
  // stay.
  lod->SetStringValue(9, nullptr);
  EXPECT_EQ(lod->GetParameterCount(), 10u) << "no shader, no uniforms";
  EXPECT_EQ(lod->GetStringValue(9), nullptr);
}

}  // namespace
