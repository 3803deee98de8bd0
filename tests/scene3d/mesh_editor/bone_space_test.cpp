// The bone space of the composer: its defaults, what a scene file stores of it, and how its
// physics values follow a preset or a material item named by "phys_material_ref".
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "scene3d/mesh_editor/skeleton/s3d_bone_phys_material_serializer.h"
#include "scene3d/mesh_editor/skeleton/s3d_bone_serializer.h"
#include "system/string/s_string_array.h"
#include "tests/scene3d/items/items_test_support.h"

namespace {

using MovenaGL::S3DBonePhysMaterialSerializer;
using MovenaGL::S3DBoneSerializer;
using MovenaGL::S3DSceneComposer;
using B = MovenaGL::S3DBoneSerializer;

// Builds small compositions around one bone with id "b" and checks the bone's values after
// loading, editing, writing and reading back. The fixture owns the composition, and the bone and
// item pointers the tests use point into it, so a second Bone() call leaves earlier ones dangling.
// The reference tests follow one path: text naming a preset copies that preset's record into the
// bone, while text naming a material item links the bone to the item. Later edits of the bone then
// go to both records. Several checks depend on order, because setting the text a bone already
// holds copies nothing.
class BoneSpace : public items_test::ComposedItems {
 protected:
  // `others` is placed after the bone as its siblings, so an item named there does not exist yet
  // when the bone's own reference is read. Returns null if the build fails, which is why callers
  // assert on the result first.
  S3DBoneSerializer *Bone(const std::string &body, const std::string &others = "") {
    composition = Build("<bone_space id=\"b\">" + body + "</bone_space>" + others);
    return composition != nullptr ? Find<S3DBoneSerializer>(*composition, L"b") : nullptr;
  }
  std::string Written(S3DBoneSerializer &bone) {
    SSystem::SXMLDocument element;
    EXPECT_EQ(bone.WriteXML(nullptr, element, false), 0u);
    return composer_test::XmlText(element);
  }
  // The values stand in the order of the real parameters counted from indexFirstPhysReal: entry 0
  // is attenuation and entry 2 elasticity, which the tests reach as indexFirstPhysReal + 2. The
  // flags are not among the ten and need their own check.
  static void ExpectRecord(const MovenaGL::S3DPhysMaterialParam &m, const double (&expected)[10]) {
    const double actual[10] = {m.attenuation, m.shrinkable, m.elasticity,    m.min_stretch,      m.max_stretch,
                               m.hardness,    m.effect,     m.limited_angle, m.collision_radius, m.frictional_resistance};
    for (int i = 0; i < 10; ++i) EXPECT_DOUBLE_EQ(actual[i], expected[i]) << "value " << i;
  }

  std::unique_ptr<S3DSceneComposer::Composition> composition;
};

TEST_F(BoneSpace, ANewBoneFromItsTagHasTheRestTipAndIkDefaults) {
  std::unique_ptr<S3DSceneComposer::ItemSerializer> made(manager.CreateItem(L"bone_space"));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetRuntimeClass(), &S3DBoneSerializer::kClassRecord);
  // An exact count, so adding or removing a parameter of the bone has to change this number too.
  EXPECT_EQ(made->GetParameterCount(), 61u);
  const S3DSceneComposer::Vector3 handle = made->GetVectorValue(B::indexBoneHandle);
  const S3DSceneComposer::Vector3 bend = made->GetVectorValue(B::indexBendDir);
  EXPECT_EQ(handle.v[2], 1);
  EXPECT_EQ(bend.v[0], 1);
  EXPECT_EQ(made->GetRealValue(B::indexBendMaxAngle), 180);
  EXPECT_EQ(made->GetRealValue(B::indexBendWeight), 1);
  // At weight 1 the stored pose shows and Update does not step the physics, so switching physics
  // on is not enough to make a new bone swing.
  EXPECT_EQ(made->GetRealValue(B::indexPoseWeight), 1);
  for (int64_t flag : {B::indexEnableBendDir, B::indexUseParentAxis, B::indexIkTerminateFlag, B::indexEnablePhysics,
                       B::indexDisableBoneCol}) {
    EXPECT_FALSE(made->GetBooleanValue(flag)) << flag;
  }
  double matrix[16] = {};
  // A null buffer asks for the size: 16 doubles of 8 bytes are 128. A buffer of 64 bytes is
  // refused whole, with 0 returned, rather than filled halfway.
  EXPECT_EQ(made->GetValue(nullptr, 0, B::indexOrgMatrix4), 128u);
  EXPECT_EQ(made->GetValue(matrix, 64, B::indexOrgMatrix4), 0u);
  EXPECT_EQ(matrix[0], 0);  // nothing copied
  ASSERT_EQ(made->GetValue(matrix, 128, B::indexOrgMatrix4), 128u);
  // Indices 0, 5, 10 and 15 are the diagonal, so this expects the identity.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(matrix[i], i % 5 == 0 ? 1 : 0) << i;
  EXPECT_STREQ(made->GetStringValue(21), L"default");
  EXPECT_STREQ(made->GetParameterCategoryName(4), L"編集コマンドパラメータ");
}

TEST_F(BoneSpace, PhysicsValuesAreStoredOnlyWhilePhysicsIsOnAndCommandsNever) {
  S3DBoneSerializer *bone = Bone(
      "<bone_handle value=\"0 2 0\"/><org_matrix4 value=\"2 0 0 0 0 2 0 0 0 0 2 0 1 2 3 1\"/>"
      "<attenuation value=\"0.5\"/><cmd_reset_matrix value=\"true\"/>");
  ASSERT_NE(bone, nullptr);
  EXPECT_EQ(bone->GetBoneHandle()[1], 2);
  // The translation 1 2 3 sits in elements 12 to 14, the last four numbers of the text, unlike the
  // 3x4 matrices that keep it in elements 3, 7 and 11.
  EXPECT_EQ(bone->GetOrgMatrix()[12], 1);
  // Physics off: its values in the file are not read either.
  EXPECT_DOUBLE_EQ(bone->GetPhysMaterial().attenuation, 0.995);
  std::string text = Written(*bone);
  EXPECT_NE(text.find("bone_handle"), std::string::npos) << text;
  EXPECT_NE(text.find("org_matrix4"), std::string::npos) << text;
  EXPECT_NE(text.find("phys_material_ref"), std::string::npos) << text;
  // The search is for bare substrings, so a name is found wherever it occurs in the text; "<cmd_"
  // covers every element whose name starts that way.
  for (const char *absent : {"attenuation", "phys_ex_flags1", "<cmd_", "zoom", "layered_space"})
    EXPECT_EQ(text.find(absent), std::string::npos) << absent << " in " << text;

  // Physics goes on before the second write; otherwise the 0.25 would be left out of the text and
  // the copy below would keep 0.995.
  bone->SetBooleanValue(B::indexEnablePhysics, true);
  bone->SetRealValue(B::indexFirstPhysReal, 0.25);
  text = Written(*bone);
  for (const char *present : {"attenuation", "frictional_resistance", "phys_ex_flags1"})
    EXPECT_NE(text.find(present), std::string::npos) << present << " missing from " << text;
  EXPECT_EQ(text.find("<cmd_"), std::string::npos) << text;

  // And they read back.
  S3DBoneSerializer copy;
  SSystem::SXMLDocument document;
  const SSystem::SXMLDocument *read = composer_test::FirstElement(document, text);
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(copy.ReadXML(nullptr, nullptr, nullptr, *read), 0u);
  EXPECT_TRUE(copy.IsPhysicsEnabled());
  EXPECT_DOUBLE_EQ(copy.GetPhysMaterial().attenuation, 0.25);
  EXPECT_EQ(copy.GetOrgMatrix()[13], 2);
}

TEST_F(BoneSpace, APresetNamedWithoutItemCopiesItsRecordOnceForTheSameText) {
  S3DBoneSerializer *bone = Bone("<phys_material_ref value=\"[@preset:布（厚手）]\"/>");
  ASSERT_NE(bone, nullptr);
  // Physics is off here, yet the preset's record arrives: the reference is read and applied
  // regardless, unlike the single physics values.
  ExpectRecord(bone->GetPhysMaterial(), {0.997, 0.7, 0.7, 0.95, 1.05, 0.13, 0.5, 120, 0, 0.001});
  EXPECT_EQ(bone->GetPhysMaterial().ex_flags1, 0u);
  EXPECT_EQ(bone->GetMaterialItem(), nullptr);

  // Elasticity moves from the preset's 0.7 to 0.3 so that a repeated copy would show. Setting the
  // same text keeps 0.3, which protects hand edits made after choosing a preset.
  bone->SetRealValue(B::indexFirstPhysReal + 2, 0.3);
  bone->SetStringValue(B::indexPhysMaterialRef, L"[@preset:布（厚手）]");
  EXPECT_DOUBLE_EQ(bone->GetPhysMaterial().elasticity, 0.3);
  bone->SetStringValue(B::indexPhysMaterialRef, L"[@preset:板金]");
  EXPECT_DOUBLE_EQ(bone->GetPhysMaterial().hardness, 0.9);
  // Neither a material item nor a preset: the values stay, only the text changes.
  bone->SetStringValue(B::indexPhysMaterialRef, L"[@preset:unknown]");
  EXPECT_DOUBLE_EQ(bone->GetPhysMaterial().hardness, 0.9);
  EXPECT_STREQ(bone->GetStringValue(B::indexPhysMaterialRef), L"[@preset:unknown]");
  // Null is stored as null and not turned into an empty string, so readers of this value must
  // expect both.
  bone->SetStringValue(B::indexPhysMaterialRef, nullptr);
  EXPECT_EQ(bone->GetStringValue(B::indexPhysMaterialRef), nullptr);

  SSystem::SStringArray choices;
  EXPECT_TRUE(bone->ListValueChoices(B::indexPhysMaterialRef, choices));
  // The first choice is the empty text. Material items of the composition follow these eight, as
  // index 8 shows in the test with "cloth".
  ASSERT_EQ(choices.count, 8u);
  EXPECT_EQ(composer_test::Utf8(*choices.items[0]), "");
  EXPECT_EQ(composer_test::Utf8(*choices.items[5]), "[@preset:布（厚手）]");
}

// The path does resolve, but to a plain space. The bone must check the type of what it finds, and
// here it keeps its default record and no link.
TEST_F(BoneSpace, AnItemPathThatIsNoMaterialCopiesNothing) {
  S3DBoneSerializer *bone = Bone("<phys_material_ref value=\"plain\"/>", "<space id=\"plain\"/>");
  ASSERT_NE(bone, nullptr);
  ExpectRecord(bone->GetPhysMaterial(), {0.995, 0.9, 0.9, 0.95, 1.05, 0.1, 0.5, 120, 0, 0.001});
  EXPECT_EQ(bone->GetMaterialItem(), nullptr);
}

TEST_F(BoneSpace, EditsOfTheBoneWriteThroughToItsMaterialItemButNotBack) {
  S3DBoneSerializer *bone =
      Bone("<phys_material_ref value=\"cloth\"/>",
           "<bone_phys_material id=\"cloth\"><elasticity value=\"0.6\"/></bone_phys_material>");
  ASSERT_NE(bone, nullptr);
  auto *item = Find<S3DBonePhysMaterialSerializer>(*composition, L"cloth");
  ASSERT_NE(item, nullptr);
  // The item is read after the bone: found once the composition is whole, nothing copied then.
  EXPECT_EQ(bone->GetMaterialItem(), item);
  EXPECT_DOUBLE_EQ(bone->GetPhysMaterial().elasticity, 0.9);
  // Naming it anew copies its record.
  bone->SetStringValue(B::indexPhysMaterialRef, L"");
  bone->SetStringValue(B::indexPhysMaterialRef, L"cloth");
  EXPECT_DOUBLE_EQ(bone->GetPhysMaterial().elasticity, 0.6);

  bone->SetRealValue(B::indexFirstPhysReal + 2, 0.5);
  EXPECT_DOUBLE_EQ(bone->GetPhysMaterial().elasticity, 0.5);
  EXPECT_DOUBLE_EQ(item->GetMaterial().elasticity, 0.5);
  // A mask of 3 is kept as 0x10003: the low 16 bits hold the mask and bit 16 is set beside it. The
  // item receives this stored form, not the bare 3.
  bone->SetIntegerValue(B::indexPhysMask, 3);
  EXPECT_EQ(item->GetMaterial().ex_flags1, 0x10003u);
  // The link runs one way. The item now holds 0.2 while the bone stays at 0.5, until its reference
  // text is changed and names the item again.
  item->SetRealValue(S3DBonePhysMaterialSerializer::indexFirstReal + 2, 0.2);
  EXPECT_DOUBLE_EQ(bone->GetPhysMaterial().elasticity, 0.5);

  SSystem::SStringArray choices;
  bone->ListValueChoices(B::indexPhysMaterialRef, choices);
  ASSERT_EQ(choices.count, 9u);
  EXPECT_EQ(composer_test::Utf8(*choices.items[8]), "cloth");
}

// U+1F600 lies above U+FFFF and takes two units where wchar_t has 16 bits, so the comparison of
// old and new text must hold for such characters as well.
TEST_F(BoneSpace, TheSameReferenceTextPastUFFFFAgainCopiesNothing) {
  S3DBoneSerializer *bone =
      Bone("<phys_material_ref value=\"cloth\U0001F600\"/>",
           "<bone_phys_material id=\"cloth\U0001F600\"><elasticity value=\"0.6\"/></bone_phys_material>");
  ASSERT_NE(bone, nullptr);
  auto *item = Find<S3DBonePhysMaterialSerializer>(*composition, L"cloth\U0001F600");
  ASSERT_NE(item, nullptr);
  ASSERT_EQ(bone->GetMaterialItem(), item);
  // Gives the item a value that differs from the bone's 0.9, so a copy made by the next line could
  // not go unnoticed.
  item->SetRealValue(S3DBonePhysMaterialSerializer::indexFirstReal + 2, 0.2);
  bone->SetStringValue(B::indexPhysMaterialRef, L"cloth\U0001F600");
  EXPECT_DOUBLE_EQ(bone->GetPhysMaterial().elasticity, 0.9) << "the text it holds: nothing is copied";
  EXPECT_EQ(bone->GetMaterialItem(), item);
}

TEST_F(BoneSpace, AMaterialItemThatDiesLeavesTheBoneWithoutIt) {
  S3DBoneSerializer *bone =
      Bone("<phys_material_ref value=\"cloth\"/>", "<bone_phys_material id=\"cloth\"/>");
  ASSERT_NE(bone, nullptr);
  auto *item = Find<S3DBonePhysMaterialSerializer>(*composition, L"cloth");
  ASSERT_NE(item, nullptr);
  ASSERT_EQ(bone->GetMaterialItem(), item);
  // The bone still names this item when it is removed, so its link has to be cleared by then; the
  // setters below would otherwise write through a dead pointer. `item` itself must not be used
  // after this line.
  ASSERT_EQ(composition->RemoveChildObject(composition.get(), item), 0u);
  EXPECT_EQ(bone->GetMaterialItem(), nullptr);
  // Writes after the item is gone reach the bone only.
  bone->SetRealValue(B::indexFirstPhysReal, 0.5);
  bone->SetIntegerValue(B::indexPhysMask, 1);
  EXPECT_DOUBLE_EQ(bone->GetPhysMaterial().attenuation, 0.5);
  // Losing the item clears the link but not the text, so the name is still there to be stored.
  EXPECT_STREQ(bone->GetStringValue(B::indexPhysMaterialRef), L"cloth");
}

}  // namespace
