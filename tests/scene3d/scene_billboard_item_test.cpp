// The billboard item: what reaches the shaper from its entries, the passes it keeps out of,
// and its saved body with the six entry arrays, whole or refused.
#include <gtest/gtest.h>

#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "scene3d/scene/items/s3d_billboard_item.h"
#include "scene_frame_support.h"
#include "scene_test_support.h"

namespace {

using MovenaGL::S3DScene;
using BillboardItem = MovenaGL::S3DScene::BillboardItem;

// Draws billboard items into a context that records corner colours, then saves items to memory
// files and loads whole and damaged bodies. Fill gives an item its entries, and Draw turns them
// into triangle lists that CornerContext keeps for the checks. The body tests share a fixture
// whose mapper must be installed before Saved is called, since saving and loading both fail
// without one.
class SceneBillboardItem : public scene_test::SceneTest {};

// Notes the corner colours of every triangle list it is given.
class CornerContext : public scene_test::FrameContext {
 public:
  std::vector<std::vector<uint32_t>> lists;
  int32_t AddIndexedTriangleList(MovenaGL::S3DMaterial *, uint32_t, uint32_t, uint32_t vertexCount, const float *,
                                 const float *, const float *, const uint32_t *colours, const uint32_t *) override {
    // Two words per vertex, multiplier then offset. A call without colours still adds an empty
    // list, so an empty lists means that nothing at all was drawn.
    lists.emplace_back(colours, colours + (colours != nullptr ? 2 * vertexCount : 0));
    return 0;
  }
};

void Fill(BillboardItem &item, size_t count, size_t colours) {
  for (size_t i = 0; i < count; ++i) {
    item.positions_.insert(item.positions_.end(), {static_cast<float>(i), 0, 10, 0.5f + i});
    item.frames_.push_back(i);
  }
  // The low half of the 64-bit colour is the multiplier, 0x22334455, and the high half the offset,
  // 0x11. The colour count is separate from count so a test can make them disagree.
  item.colours_.assign(colours, 0x0000001122334455ull);
}

TEST_F(SceneBillboardItem, ColoursReachTheCornersOnlyWhenEveryEntryHasOne) {
  S3DScene scene;
  MovenaGL::MGLImage image;
  scene_test::MakeImage(image, 4, 4);
  struct Row {
    size_t colours;
    uint32_t multiply, offset;
  };
  for (const Row &row : {Row{9, 0xFFFFFFFFu, 0u}, Row{10, 0x22334455u, 0x11u}}) {
    SCOPED_TRACE(row.colours);
    // With nine colours for ten entries even the first nine are dropped, and each corner gets
    // multiplier 0xFFFFFFFF and offset 0. Ten entries of four corners must give 40, however many
    // lists they are split into.
    BillboardItem item;
    item.billboard_.image = &image;
    Fill(item, 10, row.colours);
    CornerContext context;
    item.Draw(&scene, &context, 0);
    ASSERT_FALSE(context.lists.empty());
    size_t corners = 0;
    for (const auto &list : context.lists) {
      for (size_t i = 0; i + 1 < list.size(); i += 2) {
        EXPECT_EQ(list[i], row.multiply);
        EXPECT_EQ(list[i + 1], row.offset);
        ++corners;
      }
    }
    EXPECT_EQ(corners, 40u);
  }
}

TEST_F(SceneBillboardItem, APassSharingABitWithTheRenderFlagsDrawsNothing) {
  S3DScene scene;
  MovenaGL::MGLImage image;
  scene_test::MakeImage(image, 4, 4);
  BillboardItem item;
  item.billboard_.image = &image;
  Fill(item, 2, 0);
  // Pass 0x1800 shares bit 0x800 with this and is skipped; 0x1000 shares none and draws. The
  // skipped pass has to run first, because the context keeps its lists between calls.
  item.renderFlags_ = 0x800;
  CornerContext context;
  item.Draw(&scene, &context, 0x1800);
  EXPECT_TRUE(context.lists.empty());
  item.Draw(&scene, &context, 0x1000);
  EXPECT_FALSE(context.lists.empty());
}

class BillboardBody : public SceneBillboardItem {
 protected:
  // Call it after mapper.Install(), or the save answers 1. The save is checked with EXPECT because
  // ASSERT cannot be used in a function that returns a value. The arrays get different lengths, so
  // a mixed-up count shows.
  scene_test::Bytes Saved() {
    BillboardItem item;
    Fill(item, 3, 3);
    item.scales_ = {1, 2, 3};
    const float orientation[8] = {0, 1, 0, 0.25f, 1, 0, 0, 0.5f};
    item.AppendOrientations(orientation, 2);
    item.stretches_ = {4};
    item.renderFlags_ = 0x800;
    item.billboard_.zoom[0] = 3;
    item.billboard_.zBias = -2;
    scene_test::MemoryFile file;
    EXPECT_EQ(item.SaveObject(&file), 0);
    return file.Data();
  }
  scene_test::NamingMapper mapper;
};

TEST_F(BillboardBody, TheSixArraysRoundTripElementForElement) {
  mapper.Install();
  const scene_test::Bytes bytes = Saved();
  scene_test::MemoryFile in(bytes);
  BillboardItem loaded;
  ASSERT_EQ(loaded.LoadObject(&in), 0);
  const std::vector<float> positions = {0, 0, 10, 0.5f, 1, 0, 10, 1.5f, 2, 0, 10, 2.5f};
  EXPECT_EQ(loaded.positions_, positions) << "the fourth float is kept";
  EXPECT_EQ(loaded.frames_, (std::vector<uint64_t>{0, 1, 2}));
  EXPECT_EQ(loaded.colours_.size(), 3u);
  EXPECT_EQ(loaded.scales_, (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(loaded.orientations_, (std::vector<float>{0, 1, 0, 0.25f, 1, 0, 0, 0.5f}));
  EXPECT_EQ(loaded.stretches_, std::vector<float>{4});
  EXPECT_EQ(loaded.renderFlags_, 0x800u);
  EXPECT_EQ(loaded.billboard_.zoom[0], 3);
  EXPECT_EQ(loaded.billboard_.zBias, -2);
  EXPECT_EQ(loaded.billboard_.image, nullptr);
}

TEST_F(BillboardBody, BodiesCutShortOrCountingPastTheirBytesAreRefused) {
  mapper.Install();
  const scene_test::Bytes bytes = Saved();
  // Offsets: 128 fixed, 4 id, 32 record, 8 flags, then the position count.
  const size_t positionsAt = 128 + 4 + 32 + 8;
  struct Row {
    const char *name;
    scene_test::Bytes body;
  };
  std::vector<Row> rows;
  // With the position count at byte 172, the cuts fall in the fixed part (60), the id length
  // (130), the flags (169), the position data (182) and just before the last byte.
  for (size_t cut : {size_t{60}, size_t{130}, positionsAt - 3, positionsAt + 10, bytes.size() - 1})
    rows.push_back({"cut short", scene_test::Bytes(bytes.begin(), bytes.begin() + cut)});
  scene_test::Bytes longId(bytes.begin(), bytes.begin() + 128);
  scene_test::WriteU32(longId, 0x40000000);
  rows.push_back({"an id past the end", longId});
  for (uint32_t count : {4u, 0x10000000u, 0xFFFFFFFFu}) {
    scene_test::Bytes counted = bytes;
    for (int i = 0; i < 4; ++i) counted[positionsAt + i] = static_cast<uint8_t>(count >> (8 * i));
    rows.push_back({"a count past the bytes left", counted});
  }
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    scene_test::MemoryFile in(row.body);
    BillboardItem refused;
    // Starting with one entry of four floats, a refused load may leave the old positions or none,
    // but not a partly read array.
    Fill(refused, 1, 0);
    EXPECT_EQ(refused.LoadObject(&in), 1);
    EXPECT_TRUE(refused.positions_.empty() || refused.positions_.size() == 4);
  }
}

TEST_F(BillboardBody, WithoutAMapperNothingIsWrittenOrRead) {
  BillboardItem item;
  scene_test::MemoryFile file;
  EXPECT_EQ(item.SaveObject(&file), 1);
  EXPECT_TRUE(file.Data().empty());
  mapper.Install();
  // Saved needs the mapper, so it is installed for this line and removed again before the load.
  // Unlike the animation body, nothing is written or read before the mapper is looked up.
  scene_test::MemoryFile in(Saved());
  SSystem::SThread::SetLocalStorage(MovenaGL::MGLObjectSavingMapper::kStorageName, nullptr);
  EXPECT_EQ(item.LoadObject(&in), 1);
  EXPECT_EQ(in.Seek(0, SSystem::SeekCurrent), 0u) << "nothing was read";
}

}  // namespace
