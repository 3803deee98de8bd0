// The instance entry controller, read from scene-file text: one instance of its item, made of
// its position, rotation and zoom, with a transparency and two colours.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/movenagl/render/material/s3d_material.h"
#include "scene3d/items/instancing/s3d_instance_entry_controller.h"
#include "scene3d/items/instancing/s3d_item_instancing_serializer.h"
#include "scene3d/items/meshes/buffer/s3d_mesh_buffer_item_serializer.h"
#include "tests/scene3d/items/items_test_support.h"

namespace {

using MovenaGL::S3DInstanceEntryController;
using MovenaGL::S3DSceneComposer;
using Entry = S3DInstanceEntryController;

// Two ways into the controller are covered. Collect builds a mesh buffer from scene text and
// gathers its instancing record, so the first test compares the collected matrices and packed
// colours with the values written in the text. The second test needs no scene: it sets values on a
// bare entry and asks it for its instance directly. In both, colours are checked after packing
// into bytes, so clamping and rounding are part of what is expected.
class InstanceEntry : public items_test::ComposedItems {
 protected:
  void SetUp() override {
    ComposedItems::SetUp();
    composer->GetResourceAssets().materialLibrary.AddMaterial(L"plain", new MovenaGL::S3DMaterial);
  }

  // A mesh buffer holding the given controllers; its record collected once.
  MovenaGL::S3DItemInstancingSerializer *Collect(const std::string &controllers) {
    composition = Build("<mesh_buffer id=\"m\"><material value=\"plain\"/><enable_instancing value=\"true\"/>"
                        "<controllers>" +
                        controllers + "</controllers></mesh_buffer>");
    if (composition == nullptr) return nullptr;
    item = Find<MovenaGL::S3DMeshBufferItemSerializer>(*composition, L"m");
    if (item == nullptr) return nullptr;
    MovenaGL::S3DItemInstancingSerializer *record = item->GetInstancingRecord();
    SSystem::SCriticalSection::ScopedLock hold(&record->lock);
    // The four lists run in parallel by index, so they are emptied together; anything an earlier
    // collection left would otherwise upset the exact counts and indices the test relies on.
    record->collectedMatrices.count = record->collectedColours.count = 0;
    record->collectedOwners.count = record->collectedSources.count = 0;
    MovenaGL::S3DInstancingItemInterface::CollectInstances(*record, item);
    return record;
  }

  // Keeps the built scene alive. The item and the record returned by Collect live inside it, so
  // both are good just until the next Collect replaces it.
  std::unique_ptr<S3DSceneComposer::Composition> composition;
  MovenaGL::S3DMeshBufferItemSerializer *item = nullptr;
};

TEST_F(InstanceEntry, ItsParametersMakeOneInstanceOfTheItemInControllerOrder) {
  MovenaGL::S3DItemInstancingSerializer *record =
      Collect("<instance_entry id=\"a\"><position value=\"1 2 3\"/><zoom value=\"2 1 1\"/>"
              "<transparency value=\"0.5\"/><color_mul value=\"300 -4 127.5\"/><color_add value=\"1 2 3\"/>"
              "</instance_entry><instance_entry id=\"b\"/>");
  ASSERT_NE(record, nullptr);
  ASSERT_EQ(item->GetControllerCount(), 2u);
  ASSERT_EQ(record->collectedMatrices.count, 2u);
  // Rows of four: the zoom of 2 scales the x axis in element 0, and the position 1 2 3 fills
  // elements 3, 7 and 11.
  const float expected[16] = {2, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1};
  for (int k = 0; k < 16; ++k) EXPECT_FLOAT_EQ(record->collectedMatrices.items[0].m[k], expected[k]) << k;
  // The top byte is (1 - 0.5) * 255 = 127.5, rounded to 128 or 0x80. Red 300 is clamped to 255,
  // green -4 to 0, and blue 127.5 rounds to 128.
  EXPECT_EQ(record->collectedColours.items[0].rgbMul, 0x80FF0080u);
  EXPECT_EQ(record->collectedColours.items[0].rgbAdd, 0x010203u);
  // The defaults: the item's origin, colours unchanged.
  const MovenaGL::S3DInstanceMatrix identity = MovenaGL::S3DInstanceIdentity();
  for (int k = 0; k < 16; ++k) EXPECT_FLOAT_EQ(record->collectedMatrices.items[1].m[k], identity.m[k]) << k;
  EXPECT_EQ(record->collectedColours.items[1].rgbMul, 0xFFFFFFFFu);
  EXPECT_EQ(record->collectedColours.items[1].rgbAdd, 0u);

  auto *entry = dynamic_cast<Entry *>(item->GetControllerAt(0));
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(BSLCast<MovenaGL::S3DInstancingEntryInterface>(static_cast<S3DSceneComposer::Controller *>(entry)) != nullptr);
  // The value comes back from the stored byte, so 0.5 reads as 1 - 128 / 255, about 0.498.
  EXPECT_DOUBLE_EQ(entry->GetRealValue(Entry::indexTransparency), 1 - 128.0 / 255);
  const S3DSceneComposer::Vector3 mul = entry->GetVectorValue(Entry::indexColorMul);
  EXPECT_EQ(mul.v[0], 255);
  EXPECT_EQ(mul.v[1], 0);
  EXPECT_EQ(mul.v[2], 128);
}

TEST_F(InstanceEntry, TransparencyIsClampedAndTurnedIntoTheMultipliersAlpha) {
  Entry entry;
  const struct {
    double transparency;
    uint32_t alpha;
  } rows[] = {{0.5, 128}, {-1, 255}, {2, 0}, {0, 255}, {1, 0}, {0.25, 191}, {std::nan(""), 255}};
  // One entry serves all the rows, so each value must replace the alpha of the row before. For
  // 0.25 the alpha is 0.75 * 255 = 191.25, rounded to 191; a NaN counts as opaque.
  for (const auto &row : rows) {
    entry.SetRealValue(Entry::indexTransparency, row.transparency);
    const MovenaGL::S3DInstanceMatrix *matrices = nullptr;
    const MovenaGL::Color3D *colours = nullptr;
    ASSERT_EQ(entry.GetInstanceEntries(&matrices, &colours), 1u);
    EXPECT_EQ(colours->rgbMul >> 24, row.alpha) << row.transparency;
    EXPECT_EQ(colours->rgbMul & 0xFFFFFF, 0xFFFFFFu) << "the colour stays";
  }
  // A rotation turns the zoomed axes; the translation is the position.
  S3DSceneComposer::Matrix3 quarter;
  const double turn[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
  std::copy(turn, turn + 9, quarter.m);
  entry.SetMatrixValue(Entry::indexRotation, quarter);
  S3DSceneComposer::Vector3 zoom;
  zoom.v[0] = 3, zoom.v[1] = 1, zoom.v[2] = 1;
  entry.SetVectorValue(Entry::indexZoom, zoom);
  const MovenaGL::S3DInstanceMatrix *matrices = nullptr;
  // A caller may pass null for the colours when it wants the matrices alone.
  entry.GetInstanceEntries(&matrices, nullptr);
  EXPECT_FLOAT_EQ(matrices->m[1], -1);
  // The zoom scales columns: column 0 of the turn is (0, 1, 0), so times 3 it puts 3 here, while
  // element 1 keeps its -1. Scaling rows would give 1 here and -3 there.
  EXPECT_FLOAT_EQ(matrices->m[4], 3);
  EXPECT_FLOAT_EQ(entry.GetMatrixValue(Entry::indexRotation).m[1], -1);
}

}  // namespace
