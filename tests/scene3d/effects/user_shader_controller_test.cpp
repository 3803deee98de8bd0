// The "user_shader" controller as a scene file attaches it: the shader resource it names, the
// uniforms it reads by key, the typed accessors' conversions and the time it adds up.
#include <gtest/gtest.h>

#include <string>

#include "scene3d/composer/parameter/s3d_keyed_value_list.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/composer/sequencer/s3d_sequencer.h"
#include "scene3d/composer/shaders/s3d_user_shader_controller.h"
#include "system/file/s_memory_reference_file.h"
#include "system/string/s_string_array.h"
#include "tests/scene3d/composer/composer_files_support.h"
#include "tests/scene3d/effects/effects_test_support.h"

namespace {

using MovenaGL::S3DUserShaderController;
using C = MovenaGL::S3DSceneComposer;
using MovenaGL::S3DSceneComposer;

// The scene's two fixed parameters, shader_id and target_class, take indices 0 and 1, so these
// four uniforms stand at 2 to 5 in declaration order and the controller has six parameters in all.
// The numbers of "quality" are 0 and 4 on purpose: with 0 and 1 a lookup by position would pass
// for one by number.
const char kShader[] =
    "<shader><uniforms>"
    "<uniform type=\"float\" name=\"gain\" sub_type=\"timer\"/>"
    "<uniform type=\"vec3\" name=\"colour\" sub_type=\"color\"/>"
    "<uniform type=\"int\" name=\"quality\"><selector><enum name=\"low\" num=\"0\"/>"
    "<enum name=\"high\" num=\"4\"/></selector></uniform>"
    "<uniform type=\"mat4\" name=\"m\"/>"
    "</uniforms></shader>";

// The same shader after an edit: a uniform in front, "quality" and "m" gone, "gain" moved.
const char kEdited[] =
    "<shader><uniforms>"
    "<uniform type=\"float\" name=\"added\"><default>0.75</default></uniform>"
    "<uniform type=\"vec3\" name=\"colour\" sub_type=\"color\"/>"
    "<uniform type=\"float\" name=\"gain\" sub_type=\"timer\"/>"
    "</uniforms></shader>";

// A four-component colour: its fourth component is the controller's own.
const char kVector4[] =
    "<shader><uniforms><uniform type=\"vec4\" name=\"tint\" sub_type=\"color\"/></uniforms></shader>";

class UserShaderController : public effects_test::ComposedEffects {
 protected:
  // The file source has to be in place before LoadStream, because the src names in the assets are
  // names in the memory folder. The scene here holds only assets; each test adds its own model
  // through Controlled.
  void SetUp() override {
    effects_test::ComposedEffects::SetUp();
    folder.files[L"w.xml"] = kShader;
    folder.files[L"e.xml"] = kEdited;
    folder.files[L"z.xml"] = kVector4;
    composer->SetCurrentFileSource(&folder);
    std::string assets =
        "<scene><assets><shader_def id=\"w\" src=\"w.xml\"/><shader_def id=\"e\" src=\"e.xml\"/>"
        "<shader_def id=\"z\" src=\"z.xml\"/></assets></scene>";
    SSystem::SMemoryReferenceFile file(assets.data(), assets.size());
    ASSERT_EQ(composer->LoadStream(&file, nullptr), 0u);
  }
  // Puts one controller with the given parameter elements on a model and hands it back. The result
  // is null when the model or its controller was not made, or when the controller is of another
  // type, so every test asserts on it before use.
  S3DUserShaderController *Controlled(const std::string &body) {
    Build("<model id=\"m\"><controllers><user_shader id=\"u\">" + body + "</user_shader></controllers></model>");
    auto *item = Find<S3DSceneComposer::ItemSerializer>(L"m");
    if (item == nullptr || item->GetControllerCount() == 0) return nullptr;
    return dynamic_cast<S3DUserShaderController *>(item->GetControllerAt(0));
  }

  composer_test::MemoryFolder folder;
};

TEST_F(UserShaderController, TheNamedShaderGivesItsUniformsAsParametersThatTheSceneFileSets) {
  S3DUserShaderController *u = Controlled(
      "<shader_id value=\"w\"/><target_class value=\"field\"/><ufid_gain value=\"0.25\"/>"
      "<ufid_quality value=\"high\"/>");
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->GetFlags(), 0x28u);
  ASSERT_EQ(u->GetParameterCount(), 6u);
  EXPECT_STREQ(u->GetStringValue(0), L"w");
  EXPECT_STREQ(u->GetStringValue(1), L"field");
  EXPECT_EQ(u->GetRealValue(u->FindParameter(L"ufid_gain")), 0.25);
  const int64_t quality = u->FindParameter(L"ufid_quality");
  // The scene file gave the name "high", which the selector turned into its number, 4.
  EXPECT_EQ(u->GetIntegerValue(quality), 4);
  EXPECT_STREQ(u->GetStringValue(quality), L"high");  // by number, not by position
  // A number that no enum carries is still stored, but it has no name, so the text is null.
  u->SetIntegerValue(quality, 3);
  EXPECT_EQ(u->GetStringValue(quality), nullptr);

  // The same id again builds nothing; a new one starts from defaults.
  const uint32_t builds = u->GetBuildCount();
  u->SetStringValue(0, L"w");
  EXPECT_EQ(u->GetBuildCount(), builds);
  // No asset has this id, so the generated parameters go and only the two fixed ones stay. Index
  // 2, where "gain" stood, is then past the end and reads as 0.
  u->SetStringValue(0, L"missing");
  EXPECT_EQ(u->GetParameterCount(), 2u);
  EXPECT_EQ(u->GetRealValue(2), 0.0);

  SSystem::SStringArray ids, groups;
  EXPECT_TRUE(u->ListValueChoices(0, ids));
  ASSERT_EQ(ids.count, 3u);
  // The assets declare w, e, z, yet w comes second here, so the list does not follow the order of
  // declaration.
  EXPECT_STREQ(ids.items[1]->GetWideCharArray(), L"w");
  EXPECT_STREQ(u->GetParameterCategoryName(1), L"シェーダ―設定");
  EXPECT_STREQ(u->GetParameterCategoryName(0), L"基本設定");
}

TEST_F(UserShaderController, TypedAccessorsConvertColoursAndSizeTheByteForms) {
  S3DUserShaderController *u = Controlled("<shader_id value=\"w\"/>");
  ASSERT_NE(u, nullptr);
  const int64_t colour = u->FindParameter(L"ufid_colour");
  // A vec3 colour is set and read in 0 to 255 but kept in 0 to 1: 128 is stored as 128 / 255,
  // about 0.502, and multiplied back to 128 on reading.
  u->SetVectorValue(colour, C::Vector3{{255, 128, 0}});
  EXPECT_DOUBLE_EQ(u->RecordAt(colour)->value[1], 128 / 255.0);
  const C::Vector3 back = u->GetVectorValue(colour);
  EXPECT_DOUBLE_EQ(back.v[0], 255);
  EXPECT_DOUBLE_EQ(back.v[1], 128);
  EXPECT_DOUBLE_EQ(back.v[2], 0);

  const int64_t m = u->FindParameter(L"ufid_m");
  // With a null buffer the call answers with the bytes needed: 16 doubles of 8 bytes are 128. A
  // buffer of 64 bytes is too small and gets 0, not part of the matrix.
  EXPECT_EQ(u->GetValue(nullptr, 0, m), 128u);
  double values[16] = {};
  EXPECT_EQ(u->GetValue(values, 64, m), 0u);
  EXPECT_EQ(u->GetValue(values, 128, m), 128u);
  // The declaration gives "m" no default, and its last element still starts at 1.
  EXPECT_EQ(values[15], 1.0);
  values[3] = 9;
  EXPECT_EQ(u->SetValue(m, values, 128), 128u);
  EXPECT_EQ(u->RecordAt(m)->value[3], 9);
  // A colour has no byte form, so its size is 0, the same answer as for an index without a record.
  EXPECT_EQ(u->GetValue(nullptr, 0, colour), 0u);
  EXPECT_EQ(u->GetValue(nullptr, 0, 40), 0u);  // no record

  // The time is passed in milliseconds and kept in seconds: 1500 becomes 1.5.
  u->PrepareFrame(&scene, nullptr, 1500);
  EXPECT_DOUBLE_EQ(u->GetTime(), 1.5);
}

// A vec4 uniform takes the three components as given and 1 as the fourth, colour or not.
TEST_F(UserShaderController, AVector4UniformTakesTheComponentsAndOneAsItsFourth) {
  S3DUserShaderController *u = Controlled("<shader_id value=\"z\"/>");
  ASSERT_NE(u, nullptr);
  const int64_t tint = u->FindParameter(L"ufid_tint");
  ASSERT_NE(u->RecordAt(tint), nullptr);
  // Set to something other than 1 first, so that the 1 checked below must have been written by
  // SetVectorValue.
  u->RecordAt(tint)->value[3] = 0.5;
  u->SetVectorValue(tint, C::Vector3{{255, 128, 0}});
  const double *stored = u->RecordAt(tint)->value;
  EXPECT_EQ(stored[0], 255.0);
  EXPECT_EQ(stored[1], 128.0);
  EXPECT_EQ(stored[2], 0.0);
  EXPECT_EQ(stored[3], 1.0);
}

TEST_F(UserShaderController, ARebuildOnTheSequenceQueryKeepsEveryValueByKey) {
  S3DUserShaderController *u = Controlled("<shader_id value=\"w\"/><ufid_gain value=\"0.25\"/>");
  ASSERT_NE(u, nullptr);
  u->SetIntegerValue(u->FindParameter(L"ufid_quality"), 4);
  u->CollectSequenceFlags(0, nullptr, 0);
  // Changed between the two queries: the second must carry over the live 0.5, not the 0.25 that
  // the scene file gave. The indices are looked up again afterwards instead of being kept across a
  // rebuild.
  u->SetRealValue(u->FindParameter(L"ufid_gain"), 0.5);
  u->CollectSequenceFlags(0, nullptr, 1);
  ASSERT_EQ(u->GetParameterCount(), 6u);
  EXPECT_EQ(u->GetRealValue(u->FindParameter(L"ufid_gain")), 0.5);
  EXPECT_EQ(u->GetIntegerValue(u->FindParameter(L"ufid_quality")), 4);
}

TEST_F(UserShaderController, SavedValuesAndTracksComeBackByKeyWhereverTheParametersNowStand) {
  S3DUserShaderController *u = Controlled("<shader_id value=\"w\"/><ufid_gain value=\"0.25\"/>");
  ASSERT_NE(u, nullptr);
  const int64_t colour = u->FindParameter(L"ufid_colour");
  // 51 is stored as 51 / 255 = 0.2, so the round trip through the saved text also covers a
  // fraction.
  u->SetVectorValue(colour, C::Vector3{{255, 0, 51}});
  u->SetIntegerValue(u->FindParameter(L"ufid_quality"), 4);
  C::Sequencer *track = u->GetOrCreateParameterSequencer(u->FindParameter(L"ufid_gain"));
  ASSERT_NE(track, nullptr);

  MovenaGL::S3DKeyedValueList kept;
  u->SaveParameterValues(*u, kept);
  // Every generated key once, in key order; the fixed parameters are not the list's.
  ASSERT_EQ(kept.GetCount(), 4u);
  EXPECT_EQ(kept.At(0).key, L"ufid_colour");
  EXPECT_EQ(kept.At(3).key, L"ufid_quality");
  EXPECT_EQ(kept.Find(L"shader_id"), nullptr);
  ASSERT_NE(kept.Find(L"ufid_gain"), nullptr);
  EXPECT_NE(kept.Find(L"ufid_gain")->value.sequencer, nullptr);
  EXPECT_NE(kept.Find(L"ufid_gain")->value.sequencer.get(), track);  // a copy

  // Rebuilt for the edited shader: the places moved, so only the keys can bring values back.
  C::UserShader *edited = composer->GetResourceAssets().GetUserShader(L"e");
  ASSERT_NE(edited, nullptr);
  u->BuildParameters(*u, composer.get(), L"e", edited, C::attrCategory1, false);
  u->RestoreParameterValues(*u, kept);
  ASSERT_EQ(u->GetParameterCount(), 5u);
  // "added" has no entry in the saved list, so it keeps the default from its declaration.
  EXPECT_EQ(u->GetRealValue(u->FindParameter(L"ufid_added")), 0.75);
  const C::Vector3 back = u->GetVectorValue(u->FindParameter(L"ufid_colour"));
  EXPECT_DOUBLE_EQ(back.v[0], 255);
  EXPECT_DOUBLE_EQ(back.v[2], 51);
  const int64_t gain = u->FindParameter(L"ufid_gain");
  // "gain" moved from index 2 to 4, behind the two fixed parameters, "added" and "colour". A
  // restore by index would have put its value into "added".
  EXPECT_EQ(gain, 4);
  EXPECT_EQ(u->GetRealValue(gain), 0.25);
  EXPECT_NE(u->GetParameterSequencer(gain), nullptr);
  // The restore hands the list's track over to the controller, so the same list cannot give the
  // track a second time; the text values are read without that limit.
  EXPECT_EQ(kept.Find(L"ufid_gain")->value.sequencer, nullptr);  // moved out
  // The list still holds a value for "quality", but an entry whose key has no parameter is passed
  // over and creates none.
  EXPECT_EQ(u->FindParameter(L"ufid_quality"), -1);
}

// The keys go in out of order, and "ufid_" is a prefix of the others, so it must sort first. The
// second "ufid_a" overwrites "2" with "4" without adding an entry, and a null key is ignored,
// which leaves three entries from five calls.
TEST(KeyedValueList, KeysStayInOrderAndAKeyInsertedAgainReplacesItsValue) {
  MovenaGL::S3DKeyedValueList list;
  list.Insert(L"ufid_b", SSystem::SString(L"1"), nullptr);
  list.Insert(L"ufid_a", SSystem::SString(L"2"), nullptr);
  list.Insert(L"ufid_", SSystem::SString(L"3"), nullptr);
  list.Insert(L"ufid_a", SSystem::SString(L"4"), nullptr);
  list.Insert(nullptr, SSystem::SString(L"5"), nullptr);
  ASSERT_EQ(list.GetCount(), 3u);
  EXPECT_EQ(list.At(0).key, L"ufid_");
  EXPECT_EQ(list.At(1).key, L"ufid_a");
  EXPECT_STREQ(list.At(1).value.text.GetWideCharArray(), L"4");
  EXPECT_EQ(list.At(2).key, L"ufid_b");
  EXPECT_EQ(list.Find(L"ufid_c"), nullptr);
}

}  // namespace
