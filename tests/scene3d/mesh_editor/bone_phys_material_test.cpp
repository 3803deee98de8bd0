// The bone physics material item: its record of eleven values, the mask word, and what of it a
// scene file carries.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "scene3d/mesh_editor/skeleton/s3d_bone_phys_material_serializer.h"
#include "tests/scene3d/items/items_test_support.h"

namespace {

using MovenaGL::S3DBonePhysMaterialSerializer;
using MovenaGL::S3DSceneComposer;

class BonePhysMaterial : public items_test::ComposedItems {};

// Real parameters 19 to 28 and the integer at 29 make up the physics record, and 29 is the last
// index, which gives the count of 30.
TEST_F(BonePhysMaterial, ANewItemFromItsTagReadsTheDefaultRecord) {
  std::unique_ptr<S3DSceneComposer::ItemSerializer> made(manager.CreateItem(L"bone_phys_material"));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetRuntimeClass(), &S3DBonePhysMaterialSerializer::kClassRecord);
  const double expected[10] = {0.995, 0.9, 0.9, 0.95, 1.05, 0.1, 0.5, 120, 0, 0.001};
  for (int64_t i = 0; i < 10; ++i) EXPECT_DOUBLE_EQ(made->GetRealValue(19 + i), expected[i]) << "index " << 19 + i;
  EXPECT_EQ(made->GetIntegerValue(29), 0);
  EXPECT_EQ(made->GetParameterCount(), 30u);
  // "item_class" is not the item's to answer.
  EXPECT_EQ(made->GetIntegerValue(17), 0);
  EXPECT_EQ(made->GetRealValue(17), 0);
  EXPECT_STREQ(made->GetParameterCategoryName(1), L"物理演算パラメータ");
  EXPECT_EQ(made->GetParameterCategoryName(2), nullptr);
}

// The low sixteen bits are kept and bit 16 is added when the written value is not zero. 0x7FFF0005
// is stored as 0x10005 and reads back as 5; 0x10000 has no low bits but is not zero, so it is
// stored as the mark alone and reads as 0.
TEST_F(BonePhysMaterial, TheMaskKeepsSixteenBitsAndMarksANonZeroWrite) {
  const struct {
    int32_t written;
    uint32_t stored;
    int32_t read;
  } rows[] = {{3, 0x10003, 3}, {0, 0, 0}, {0x10000, 0x10000, 0}, {0x7FFF0005, 0x10005, 5}, {-1, 0x1FFFF, 0xFFFF}};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.written);
    // A new item for each row, so a mark set by one write cannot carry over to the next.
    S3DBonePhysMaterialSerializer item;
    item.SetIntegerValue(S3DBonePhysMaterialSerializer::indexMask, row.written);
    EXPECT_EQ(item.GetMaterial().ex_flags1, row.stored);
    EXPECT_EQ(item.GetIntegerValue(S3DBonePhysMaterialSerializer::indexMask), row.read);
  }
}

TEST_F(BonePhysMaterial, RealsAreStoredAsGivenAndTransparencyAsTheItemKeepsIt) {
  const struct {
    int64_t index;
    // Physics values are not limited, so -30 survives at index 26. Index 3 is held between 0 and
    // 1, turning -0.2 into 0 and 3.0 into 1. Indices 2 and 30 take no real value and read 0; 30
    // lies just past the last parameter.
    double written, read;
  } rows[] = {{19, 1.5, 1.5}, {26, -30, -30}, {3, 0.5, 0.5}, {3, -0.2, 0}, {3, 3.0, 1.0}, {2, 4, 0}, {30, 1, 0}};
  for (const auto &row : rows) {
    SCOPED_TRACE(testing::Message() << row.index << " <- " << row.written);
    S3DBonePhysMaterialSerializer item;
    item.SetRealValue(row.index, row.written);
    EXPECT_DOUBLE_EQ(item.GetRealValue(row.index), row.read);
  }
}

// The same set of properties is left out in both directions: what the reader ignores in the
// element, the writer does not put out either.
TEST_F(BonePhysMaterial, AStoredItemCarriesItsPlacementAndPhysicsOnly) {
  auto composition = Build(
      "<bone_phys_material id=\"cloth\"><zoom value=\"2 2 2\"/><visible value=\"false\"/>"
      "<position value=\"1 2 3\"/><hardness value=\"0.25\"/><phys_ex_flags1 value=\"6\"/>"
      "<render_priority value=\"9\"/></bone_phys_material>");
  ASSERT_NE(composition, nullptr);
  auto *item = Find<S3DBonePhysMaterialSerializer>(*composition, L"cloth");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->GetVectorValue(2).v[0], 1);  // "zoom" not read
  EXPECT_TRUE(item->GetBooleanValue(6));       // nor "visible"
  EXPECT_EQ(item->GetIntegerValue(18), 4);     // nor "render_priority"
  EXPECT_EQ(item->GetVectorValue(0).v[2], 3);
  EXPECT_DOUBLE_EQ(item->GetMaterial().hardness, 0.25);
  // The 6 from the file gains bit 16, just as a non-zero write through SetIntegerValue does.
  EXPECT_EQ(item->GetMaterial().ex_flags1, 0x10006u);

  SSystem::SXMLDocument element;
  ASSERT_EQ(item->WriteXML(nullptr, element, false), 0u);
  // The checks search the whole text, so an absent word must not occur anywhere in it, neither as
  // an element nor inside another name or value.
  const std::string text = composer_test::XmlText(element);
  for (const char *present : {"<bone_phys_material ", "position", "rotation", "attenuation", "hardness",
                              "frictional_resistance", "phys_ex_flags1"}) {
    EXPECT_NE(text.find(present), std::string::npos) << present << " missing from " << text;
  }
  for (const char *absent : {"zoom", "visible", "transparency", "item_class", "render_priority"}) {
    EXPECT_EQ(text.find(absent), std::string::npos) << absent << " in " << text;
  }
}

}  // namespace
