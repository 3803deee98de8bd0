// The instancing record every instancing item embeds: the instance block, the base matrix, the
// frame's collection through entry and whole-list controllers, static edits with the pick map,
// culling and sorting, and the dispatch to multi-renderers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/movenagl/render/buffer/s3d_render_buffer.h"
#include "common/movenagl/render/software/s3d_software_buffered_renderer.h"
#include "scene3d/composer/controller/s3d_controller.h"
#include "scene3d/composer/serializer/s3d_item_basic_serializer.h"
#include "scene3d/items/instancing/s3d_instancing_interfaces.h"
#include "scene3d/items/instancing/s3d_item_instancing_serializer.h"
#include "scene3d/scene/s3d_scene.h"
#include "system/object/s_reference.h"

namespace {

using MovenaGL::Color3D;
using MovenaGL::S3DInstanceMatrix;
using MovenaGL::S3DInstanceRecord;
using MovenaGL::S3DItemInstancingSerializer;
using MovenaGL::S3DSceneComposer;
using Ops = MovenaGL::S3DInstancingItemInterface;

// Follows instances through the record's lists, with records built directly in the tests rather
// than read from a scene. Static instances come from a base64 block or from single insertions;
// collection adds those handed out by the item's controllers; the pick map numbers them; culling
// and sorting fill the visible list; and drawing splits an array of matrices into batches. Small
// controllers, renderers and meshes defined between the tests log what they are shown. Instances
// are mostly told apart by their x translation, which this helper writes into element 3, so lists
// can be compared as plain numbers.
S3DInstanceMatrix At(float x, float y, float z) {
  S3DInstanceMatrix m = MovenaGL::S3DInstanceIdentity();
  m.m[3] = x;
  m.m[7] = y;
  m.m[11] = z;
  return m;
}

// The block's bytes as base64, with the header's count as given.
std::wstring BlockText(const std::vector<S3DInstanceRecord> &records, uint32_t tag = 256, int64_t count = -1,
                       size_t cut = 0) {
  // Five 32-bit header words take 20 bytes, and a record takes 72: 64 for the matrix and 8 for the
  // two colours. One record thus gives 92 bytes.
  std::vector<uint8_t> bytes(20 + 72 * records.size());
  // The third word is the size of what follows the fourth word: the count itself and the records,
  // 4 + 72 = 76 for one record. A negative count argument means the true number; 0xFFFFFFFF stays
  // positive in 64 bits and so is written as given.
  const uint32_t header[5] = {tag, 0, static_cast<uint32_t>(4 + 72 * records.size()), 0,
                              count < 0 ? static_cast<uint32_t>(records.size()) : static_cast<uint32_t>(count)};
  std::memcpy(bytes.data(), header, sizeof header);
  // An empty vector may return a null pointer, which memcpy must not be given even for a length of
  // 0.
  if (!records.empty()) std::memcpy(bytes.data() + 20, records.data(), 72 * records.size());
  // Bytes are dropped from the end after the header is written, so the header still claims the
  // full size.
  bytes.resize(bytes.size() - cut);
  SSystem::SString text;
  text.EncodeBase64(bytes.data(), static_cast<uint32_t>(bytes.size()));
  const wchar_t *wide = text.GetWideCharArray();
  return wide != nullptr ? wide : L"";
}

S3DInstanceRecord Rec(float x, uint32_t colour = 0xFFFFFFFF) { return S3DInstanceRecord{At(x, 0, 0), {colour, 0}}; }

TEST(InstancingRecord, TheInstanceTextLoadsOnlyAWholeBlockOfTagTwoHundredFiftySix) {
  // Each refused block breaks one rule: the tag, the count against the bytes present, or the total
  // size. The huge count matters because 72 * 0xFFFFFFFF does not fit in 32 bits; a size computed
  // in that width would wrap to a different number.
  const struct {
    const char *name;
    std::wstring text;
    uint32_t loaded;
  } rows[] = {
      {"one record", BlockText({Rec(5)}), 1},
      {"three records", BlockText({Rec(1), Rec(2), Rec(3)}), 3},
      {"count 0, 20 bytes", BlockText({}), 0},
      {"another tag", BlockText({Rec(5)}, 257), 0},
      {"count past the records", BlockText({Rec(5)}, 256, 2), 0},
      {"a huge count", BlockText({Rec(5)}, 256, 0xFFFFFFFF), 0},
      {"a record cut short", BlockText({Rec(5), Rec(6)}, 256, -1, 1), 0},
      {"not base64", L"@@@@", 0},
      {"empty", L"", 0},
  };
  for (const auto &row : rows) {
    S3DItemInstancingSerializer record;
    // Two instances are loaded first, so a refused text has to empty the lists. Were the old ones
    // kept, the count would stay at 2 instead of 0.
    Ops::SetInstancesText(record, BlockText({Rec(9), Rec(9)}).c_str());
    ASSERT_EQ(record.staticMatrices.count, 2u);
    Ops::SetInstancesText(record, row.text.c_str());
    EXPECT_EQ(record.staticMatrices.count, row.loaded) << row.name;
    EXPECT_EQ(record.staticColours.count, row.loaded) << row.name;
    // Matrices, colours and local parts share one index, so their counts have to agree after a
    // refusal as well as after a load.
    EXPECT_EQ(record.staticLocalParts.count, row.loaded) << row.name;
  }
  S3DItemInstancingSerializer record;
  Ops::SetInstancesText(record, BlockText({Rec(1, 0x80112233), Rec(2)}).c_str());
  EXPECT_FLOAT_EQ(record.staticMatrices.items[1].m[3], 2.0f);
  EXPECT_EQ(record.staticColours.items[0].rgbMul, 0x80112233u);

  // The binary form checks its tag and its size.
  const uint32_t header[5] = {256, 0, 76, 0, 1};
  std::vector<uint8_t> block(92);
  std::memcpy(block.data(), header, sizeof header);
  // One byte less than 20 + 72 is refused, although the header is valid and the buffer behind it
  // is long enough.
  EXPECT_FALSE(Ops::LoadInstancesBlock(record, block.data(), 91));
  EXPECT_TRUE(Ops::LoadInstancesBlock(record, block.data(), 92));
  EXPECT_EQ(record.staticMatrices.count, 1u);
}

TEST(InstancingRecord, StoredStaticInstancesReadBackAsTheSameText) {
  S3DItemInstancingSerializer record;
  Ops::InsertStaticInstanceAt(record, 0, At(1, 2, 3), Color3D{0x7F00FF00, 0x10}, nullptr);
  // Index 9 lies past the end of a list of one, so the instance is appended and reads back as the
  // second.
  Ops::InsertStaticInstanceAt(record, 9, At(4, 5, 6), Color3D{0xFFFFFFFF, 0}, nullptr);
  Ops::StoreStaticInstancesText(record);
  S3DItemInstancingSerializer copy;
  Ops::SetInstancesText(copy, record.instancesText.GetWideCharArray());
  ASSERT_EQ(copy.staticMatrices.count, 2u);
  // 128 bytes are two matrices of 16 floats, compared bit for bit: the text form must not round
  // anything.
  EXPECT_EQ(std::memcmp(copy.staticMatrices.items, record.staticMatrices.items, 128), 0);
  EXPECT_EQ(copy.staticColours.items[0].rgbMul, 0x7F00FF00u);
  EXPECT_EQ(copy.staticColours.items[0].rgbAdd, 0x10u);
}

TEST(InstancingRecord, TheBaseMatrixIsTheStoredQuaternionTimesTheZoom) {
  S3DInstanceMatrix skew = At(7, 8, 9);
  skew.m[1] = 0.5f;
  const std::wstring text = BlockText({S3DInstanceRecord{skew, {0xFFFFFFFF, 0}}});
  S3DItemInstancingSerializer record;
  Ops::SetInstancesText(record, text.c_str());
  EXPECT_EQ(std::memcmp(record.staticMatrices.items[0].m, skew.m, 64), 0);

  record.baseZoom[0] = 2;
  Ops::UpdateBaseMatrix(record);
  const float *m = record.staticMatrices.items[0].m;
  EXPECT_FLOAT_EQ(m[0], 2);
  // The base matrix multiplies the local part from the right, so a zoom on x scales column 0. From
  // the left it would scale row 0 and turn this 0.5 into 1.
  EXPECT_FLOAT_EQ(m[1], 0.5f);  // column 1 keeps its scale
  EXPECT_FLOAT_EQ(m[3], 7);     // translations stay
  EXPECT_FLOAT_EQ(m[11], 9);

  // Not normalised: (0, 0, 0, 2) gives R22 = 4 and R00 = R11 = -4.
  record.baseZoom[0] = 1;
  // The order is w, x, y, z, so this is z = 2. The diagonal is built from sums of squares, such as
  // R00 = w*w + x*x - y*y - z*z = -4; a normalised quaternion would give -1, -1 and 1 instead.
  const double q[4] = {0, 0, 0, 2};
  std::memcpy(record.baseRotation, q, sizeof q);
  Ops::UpdateBaseMatrix(record);
  EXPECT_FLOAT_EQ(record.baseMatrix[0], -4);
  EXPECT_FLOAT_EQ(record.baseMatrix[5], -4);
  EXPECT_FLOAT_EQ(record.baseMatrix[10], 4);
}

// Entry controllers hand out instances at x = base + i.
class Entries : public S3DSceneComposer::Controller, public MovenaGL::S3DInstancingEntryInterface {
  BSL_DECLARE_RUNTIME_CLASS(Entries)

 public:
  Entries(float base, int count) : Controller(L"entries") {
    for (int i = 0; i < count; ++i) matrices_.push_back(At(base + static_cast<float>(i), 0, 0));
    colours_.assign(matrices_.size(), Color3D{0xFFFFFFFF, 0});
  }
  // Gives out pointers into its own vectors. They stay valid for as long as the controller lives,
  // since the vectors are not changed after construction.
  uint64_t GetInstanceEntries(const S3DInstanceMatrix **matrices, const Color3D **colours) override {
    *matrices = matrices_.data();
    *colours = colours_.data();
    return matrices_.size();
  }

 private:
  std::vector<S3DInstanceMatrix> matrices_;
  std::vector<Color3D> colours_;
};
BSL_IMPLEMENT_RUNTIME_CLASS(Entries, "Entries", S3DSceneComposer::Controller, MovenaGL::S3DInstancingEntryInterface)

// A whole-list controller: keeps every other instance, shifted up by 100 in y, and logs what
// it was shown.
class EveryOther : public S3DSceneComposer::Controller, public MovenaGL::S3DPotentialInstancingInterface {
  BSL_DECLARE_RUNTIME_CLASS(EveryOther)

 public:
  EveryOther() : Controller(L"every_other") {}
  void ObservePotentialInstances(const S3DInstanceMatrix *, const Color3D *, uint64_t) override {}
  // Builds the replacement list and keeps it in members until TakePotentialInstances is called for
  // it. Even indices survive, so of x = 1, 2, 10, 11 it keeps 1 and 10. The 100 added to y marks
  // an instance as having passed through here.
  bool ProcessPotentialInstances(const S3DInstanceMatrix *matrices, const Color3D *colours, uint64_t count,
                                 uint64_t *token) override {
    shown.clear();
    kept_.clear();
    keptColours_.clear();
    for (uint64_t i = 0; i < count; ++i) {
      shown.push_back(matrices[i].m[3]);
      if (i % 2 != 0) continue;
      S3DInstanceMatrix m = matrices[i];
      m.m[7] += 100;
      kept_.push_back(m);
      keptColours_.push_back(colours[i]);
    }
    *token = 7;
    // Returning true announces that there is a replacement list to take; the token set above has
    // to come back with that request.
    return true;
  }
  // The pointers refer to the lists of the last ProcessPotentialInstances call, which clears and
  // refills them when it runs again.
  uint64_t TakePotentialInstances(const S3DInstanceMatrix **matrices, const Color3D **colours, uint64_t token) override {
    EXPECT_EQ(token, 7u);
    *matrices = kept_.data();
    *colours = keptColours_.data();
    return kept_.size();
  }
  void OnStaticInstanceInserted(S3DItemInstancingSerializer &, uint64_t index, const S3DInstanceMatrix &,
                                const Color3D &) override {
    log.push_back("insert " + std::to_string(index));
  }
  void OnStaticInstanceRemoved(S3DItemInstancingSerializer &, uint64_t index) override {
    log.push_back("remove " + std::to_string(index));
  }

  std::vector<float> shown;
  std::vector<std::string> log;

 private:
  std::vector<S3DInstanceMatrix> kept_;
  std::vector<Color3D> keptColours_;
};
BSL_IMPLEMENT_RUNTIME_CLASS(EveryOther, "EveryOther", S3DSceneComposer::Controller,
                            MovenaGL::S3DPotentialInstancingInterface)

class Owner : public S3DSceneComposer::ItemBasicSerializer {
 public:
  Owner() : ItemBasicSerializer(L"owner", nullptr) {}
};

std::vector<float> Xs(const S3DItemInstancingSerializer &record) {
  std::vector<float> xs;
  for (uint32_t i = 0; i < record.collectedMatrices.count; ++i) xs.push_back(record.collectedMatrices.items[i].m[3]);
  return xs;
}

TEST(InstancingRecord, CollectionRunsEntriesBeforeAWholeListControllerThroughItAndAppendsLaterOnes) {
  Owner item;
  auto *before = new Entries(10, 2);
  auto *whole = new EveryOther;
  auto *after = new Entries(20, 2);
  auto *disabled = new Entries(30, 1);
  // The disabled controller's instance at x = 30 must not turn up in any list.
  disabled->SetFlags(S3DSceneComposer::Controller::flagDisabled);
  item.AddController(before);
  item.AddController(whole);
  item.AddController(after);
  item.AddController(disabled);
  S3DItemInstancingSerializer record;
  Ops::SetInstancesText(record, BlockText({Rec(1), Rec(2)}).c_str());

  Ops::CollectInstances(record, &item);
  // The whole-list controller received the statics too, so what is left of them now sits at the
  // front of the collected list, and the record has to remember that.
  EXPECT_TRUE(record.staticsLeadCollected);
  EXPECT_EQ(whole->shown, (std::vector<float>{1, 2, 10, 11}));
  // The statics 1, 2 and the earlier entries 10, 11 go through the filter and leave 1 and 10. The
  // later controller's 20 and 21 are appended afterwards, unfiltered, which is why the y of item 2
  // is still 0.
  EXPECT_EQ(Xs(record), (std::vector<float>{1, 10, 20, 21}));
  EXPECT_FLOAT_EQ(record.collectedMatrices.items[1].m[7], 100);  // passed through the whole-list one
  EXPECT_FLOAT_EQ(record.collectedMatrices.items[2].m[7], 0);
  EXPECT_EQ(record.collectedOwners.items[3], &item);
  EXPECT_EQ(record.collectedSources.items[3], 1u);
  // The statics lead: the pick map names the collected list alone.
  Ops::ResetPickIndexMap(record);
  EXPECT_EQ(record.pickIndexMap.count, 4u);

  // Without a whole-list controller the statics stay apart and lead the pick map.
  Owner plain;
  plain.AddController(new Entries(10, 3));
  S3DItemInstancingSerializer second;
  Ops::SetInstancesText(second, BlockText({Rec(1), Rec(2)}).c_str());
  Ops::CollectInstances(second, &plain);
  EXPECT_FALSE(second.staticsLeadCollected);
  EXPECT_EQ(Xs(second), (std::vector<float>{10, 11, 12}));
  Ops::ResetPickIndexMap(second);
  // Two statics and three collected instances. In the case above the map had 4 entries, because
  // counting the statics again would have named them twice.
  EXPECT_EQ(second.pickIndexMap.count, 5u);
}

TEST(InstancingRecord, RemovingAStaticInstanceRenumbersThePickMapAndDestroysItsAnchor) {
  Owner item;
  auto *observer = new EveryOther;
  item.AddController(observer);
  S3DItemInstancingSerializer record;
  Ops::SetInstancesText(record, BlockText({Rec(0), Rec(1), Rec(2), Rec(3), Rec(4)}).c_str());
  // With five statics and nothing collected, the map starts as 0, 1, 2, 3, 4.
  Ops::ResetPickIndexMap(record);
  auto *onTwo = new S3DItemInstancingSerializer::RefIndex(2);
  auto *onFour = new S3DItemInstancingSerializer::RefIndex(4);
  record.referenceAnchors.Add(onTwo);
  record.referenceAnchors.Add(onFour);
  // Watches the anchor without keeping it alive, so that its destruction can be seen as a null
  // target.
  SSystem::SSyncReference toTwo(onTwo);

  EXPECT_TRUE(Ops::RemoveStaticInstanceAt(record, 2, &item));
  const std::vector<int64_t> picks(record.pickIndexMap.items, record.pickIndexMap.items + record.pickIndexMap.count);
  // The entry that named instance 2 becomes -1 and the higher ones drop by one. The map keeps its
  // length, so a position picked earlier still leads to the same instance, or to none.
  EXPECT_EQ(picks, (std::vector<int64_t>{0, 1, -1, 2, 3}));
  EXPECT_EQ(toTwo.GetTarget(), nullptr);
  ASSERT_EQ(record.referenceAnchors.count, 1u);
  EXPECT_EQ(onFour->GetIndex(), 3);
  EXPECT_EQ(Xs(record), std::vector<float>{});
  EXPECT_EQ(record.staticMatrices.count, 4u);
  // The instance that was at index 3 has moved down into the gap.
  EXPECT_FLOAT_EQ(record.staticMatrices.items[2].m[3], 3);

  // Past the end: no table changes, the controllers still hear of it.
  EXPECT_FALSE(Ops::RemoveStaticInstanceAt(record, 40, &item));
  EXPECT_EQ(record.staticMatrices.count, 4u);
  Ops::InsertStaticInstanceAt(record, 1, At(9, 0, 0), Color3D{0xFFFFFFFF, 0}, &item);
  EXPECT_FLOAT_EQ(record.staticMatrices.items[1].m[3], 9);
  EXPECT_EQ(onFour->GetIndex(), 4);
  // An insertion at an anchor's own index moves it, and the pick entry naming it, up by one.
  Ops::InsertStaticInstanceAt(record, 4, At(8, 0, 0), Color3D{0xFFFFFFFF, 0}, nullptr);
  EXPECT_EQ(onFour->GetIndex(), 5);
  const std::vector<int64_t> after(record.pickIndexMap.items, record.pickIndexMap.items + record.pickIndexMap.count);
  // After the removal the map is 0, 1, -1, 2, 3. Inserting at 1 raises entries of 1 and above and
  // puts a 1 in position 1: 0, 1, 2, -1, 3, 4. Inserting at 4 raises the 4 to 5 and puts a 4 in
  // position 4, which counts the -1 slot, so the new entry lands before the 3.
  EXPECT_EQ(after, (std::vector<int64_t>{0, 1, 2, -1, 4, 3, 5}));
  // The insertion at 4 was given no item, so there were no controllers to tell and it is missing
  // from the log.
  EXPECT_EQ(observer->log, (std::vector<std::string>{"remove 2", "remove 40", "insert 1"}));
}

TEST(InstancingRecord, StaticEditsMoveEachLocalPartWithItsMatrix) {
  // Record i carries a skew of i in R01, so a part paired with the wrong matrix shows.
  std::vector<S3DInstanceRecord> records;
  for (int i = 0; i < 4; ++i) {
    S3DInstanceRecord r = Rec(static_cast<float>(i));
    r.matrix.m[1] = static_cast<float>(i);
    records.push_back(r);
  }
  S3DItemInstancingSerializer record;
  Ops::SetInstancesText(record, BlockText(records).c_str());
  Ops::RemoveStaticInstanceAt(record, 1, nullptr);
  S3DInstanceMatrix inserted = At(9, 0, 0);
  inserted.m[1] = 9;
  // Removing index 1 leaves records 0, 2, 3, and this insertion makes them 9, 0, 2, 3, the order
  // of the expected rows.
  Ops::InsertStaticInstanceAt(record, 0, inserted, Color3D{0xFFFFFFFF, 0}, nullptr);
  ASSERT_EQ(record.staticLocalParts.count, record.staticMatrices.count);

  record.baseZoom[1] = 2;
  // The matrices are rebuilt from the local parts here, so a part left at its old index would now
  // show up as a skew that does not match the translation. The zoom on y doubles column 1, for
  // example 9 to 18.
  Ops::UpdateBaseMatrix(record);
  const float expected[][2] = {{9, 18}, {0, 0}, {2, 4}, {3, 6}};  // translation x, zoomed skew
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(record.staticMatrices.items[i].m[3], expected[i][0]) << i;
    EXPECT_FLOAT_EQ(record.staticMatrices.items[i].m[1], expected[i][1]) << i;
  }
}

// A scene looking down +z from the origin.
class ViewScene : public MovenaGL::S3DScene {};

std::vector<float> VisibleXs(const S3DItemInstancingSerializer &record) {
  std::vector<float> xs;
  for (uint32_t i = 0; i < record.visibleMatrices.count; ++i) xs.push_back(record.visibleMatrices.items[i].m[3]);
  return xs;
}

TEST(InstancingRecord, CullingAndSortingOrderTheVisibleList) {
  // With an identity matrix and a zero origin, an instance's own z is its depth in the view.
  const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, origin[3] = {0, 0, 0};
  ViewScene scene;
  struct Row {
    const char *name;
    int32_t sorting, culling;
    std::vector<std::pair<float, uint32_t>> instances;  // (depth = x as well, alpha)
    std::vector<float> visible;
    // With sorting mode 1 and a mixed list this is the number of opaque instances that lead it. In
    // the other rows it equals the number of instances put in, even where some were culled: two go
    // in, one is visible, and the value is 2.
    uint64_t firstPass;
  };
  // Mode 2 sorts all instances and mode 0 none; mode 1 puts opaque ones ahead of the others. Alpha
  // 254 still counts as opaque, so the fourth row is left in its given order. In the fifth row the
  // opaque 4 and 2 come first, followed by 3 and 1. Depth -1 is dropped even with culling mode 0.
  const Row rows[] = {
      {"all by depth, farthest first", 2, 0, {{1, 255}, {3, 255}, {2, 255}}, {3, 2, 1}, 3},
      {"near limit culls depth -1", 2, 0, {{-1, 255}, {5, 255}}, {5}, 2},
      {"one visible keeps the candidate count", 1, 1, {{-1, 100}, {5, 100}}, {5}, 2},
      {"all opaque: no reordering", 1, 0, {{1, 255}, {3, 254}, {2, 255}}, {1, 3, 2}, 3},
      {"opaque first, the rest by depth", 1, 0, {{1, 100}, {2, 255}, {3, 100}, {4, 255}}, {4, 2, 3, 1}, 2},
      {"far limit", 0, 1, {{20000, 255}, {4, 255}}, {4}, 2},
  };
  for (const Row &row : rows) {
    S3DItemInstancingSerializer record;
    record.sortingMode = row.sorting;
    record.cullingMode = row.culling;
    std::vector<S3DInstanceRecord> records;
    for (const auto &[depth, alpha] : row.instances)
      records.push_back(S3DInstanceRecord{At(depth, 0, depth), {(alpha << 24) | 0xFFFFFFu, 0}});
    Ops::SetInstancesText(record, BlockText(records).c_str());
    Ops::ResetPickIndexMap(record);
    Ops::CullAndSortInstances(record, &scene, identity, origin, 0.0f, 0.0f);
    EXPECT_EQ(VisibleXs(record), row.visible) << row.name;
    EXPECT_EQ(record.firstPassCount, row.firstPass) << row.name;
  }
}

TEST(InstancingRecord, TheFrustumCullsWhatLiesOutsideTheScreen) {
  const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, origin[3] = {0, 0, 0};
  ViewScene scene;
  // 640 x 480, screen distance 1000: at depth 1000 the screen spans x in -320..320.
  scene.SetProjectionScreen(MovenaGL::S3DScene::ProjectionScreen{320, 240, 1000, 1, 1, 10, 10000});
  S3DItemInstancingSerializer record;
  record.cullingMode = S3DItemInstancingSerializer::cullByFrustum;
  Ops::SetInstancesText(
      record, BlockText({S3DInstanceRecord{At(0, 0, 1000), {0xFFFFFFFF, 0}}, S3DInstanceRecord{At(300, 0, 1000), {0xFFFFFFFF, 0}},
                         S3DInstanceRecord{At(340, 0, 1000), {0xFFFFFFFF, 0}}, S3DInstanceRecord{At(0, -300, 1000), {0xFFFFFFFF, 0}}})
                  .c_str());
  Ops::CullAndSortInstances(record, &scene, identity, origin, 0.0f, 0.0f);
  // At depth 1000 the scale is 1, so x = 300 lies inside 320 while x = 340 lies outside; y = -300
  // is beyond the half height of 240.
  EXPECT_EQ(VisibleXs(record), (std::vector<float>{0, 300}));
  // A radius reaches back in.
  Ops::CullAndSortInstances(record, &scene, identity, origin, 30.0f, 0.0f);
  // With a radius of 30 the instance at 340 reaches in to 310, but the one at y = -300 reaches
  // just -270 and stays culled.
  EXPECT_EQ(VisibleXs(record), (std::vector<float>{0, 300, 340}));

  // A parallel screen (distance 0) tests the projected box against the screen rectangle.
  scene.SetProjectionScreen(MovenaGL::S3DScene::ProjectionScreen{320, 240, 0, 1, 1, 10, 10000});
  Ops::SetInstancesText(record, BlockText({S3DInstanceRecord{At(-300, 0, 5), {0xFFFFFFFF, 0}},
                                           S3DInstanceRecord{At(-340, 0, 5), {0xFFFFFFFF, 0}},
                                           S3DInstanceRecord{At(0, 250, 5), {0xFFFFFFFF, 0}}})
                                .c_str());
  // Without perspective the depth of 5 does not scale the position: x = -340 is past 320 and y =
  // 250 is past 240.
  Ops::CullAndSortInstances(record, &scene, identity, origin, 0.0f, 0.0f);
  EXPECT_EQ(VisibleXs(record), (std::vector<float>{-300}));
  Ops::CullAndSortInstances(record, &scene, identity, origin, 30.0f, 0.0f);
  // The radius brings these two back, as -340 + 30 = -310 and 250 - 30 = 220 both fall inside the
  // rectangle.
  EXPECT_EQ(VisibleXs(record), (std::vector<float>{-300, -340, 0}));
}

TEST(InstancingRecord, CameraFacingTurnsEachInstanceByTheFacingAndBaseRotationKeepingItsScale) {
  const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, origin[3] = {0, 0, 0};
  ViewScene scene;
  S3DItemInstancingSerializer record;
  // With w = 0 and z = 1 the rotation is the diagonal -1, -1, 1.
  record.baseRotation[0] = 0;  // half a turn about z
  record.baseRotation[3] = 1;
  Ops::UpdateBaseMatrix(record);
  S3DInstanceRecord scaled = Rec(0);
  scaled.matrix.m[0] = 2;
  scaled.matrix.m[5] = 3;
  // The depth of 5 places the instance in front of the viewer; at a depth the near limit rejects,
  // the visible list would be empty. It must also come through as the translation in element 11.
  scaled.matrix.m[11] = 5;
  Ops::SetInstancesText(record, BlockText({scaled}).c_str());
  const float quarterTurn[12] = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
  std::memcpy(record.facingMatrix, quarterTurn, sizeof quarterTurn);
  record.cameraFacing = true;
  Ops::CullAndSortInstances(record, &scene, identity, origin, 0.0f, 0.0f);
  ASSERT_EQ(record.visibleMatrices.count, 1u);
  // facing x half turn = (0 1 0; -1 0 0; 0 0 1), its columns scaled by the instance's (2, 3, 1).
  const float expected[12] = {0, 3, 0, 0, -2, 0, 0, 0, 0, 0, 1, 5};
  for (int k = 0; k < 12; ++k) EXPECT_FLOAT_EQ(record.visibleMatrices.items[0].m[k], expected[k]) << k;
}

// Records the draw it is shown; answers its verdict.
class Renderer : public S3DSceneComposer::Controller, public S3DItemInstancingSerializer::MultiRenderer {
  BSL_DECLARE_RUNTIME_CLASS(Renderer)

 public:
  Renderer(std::vector<std::string> *log, const char *name, bool goOn)
      : Controller(L"renderer"), log_(log), name_(name), goOn_(goOn) {}
  // Logs the draw before answering, so a renderer that refuses still leaves a line.
  bool PrepareMultiRender(void *, MovenaGL::S3DRenderContextInterface *, S3DItemInstancingSerializer &, int32_t kind,
                          S3DItemInstancingSerializer::DrawRecord &draw) override {
    log_->push_back(name_ + " kind " + std::to_string(kind) + " batches " + std::to_string(draw.batchCount) +
                    " count " + std::to_string(draw.batches[0].count));
    return goOn_;
  }

 private:
  // Not owned: the log has to outlive every renderer that writes to it, so the test declares it
  // before the item.
  std::vector<std::string> *log_;
  std::string name_;
  bool goOn_;
};
BSL_IMPLEMENT_RUNTIME_CLASS(Renderer, "Renderer", S3DSceneComposer::Controller,
                            S3DItemInstancingSerializer::MultiRenderer)

TEST(InstancingRecord, MultiRenderersSeeTheDrawInOrderAndTheFirstRefusalEndsIt) {
  std::vector<std::string> log;
  Owner item;
  auto *skipped = new Renderer(&log, "disabled", false);
  // This renderer would refuse the draw, so asking it would both add a line and stop the others
  // from being reached.
  skipped->SetFlags(S3DSceneComposer::Controller::flagDisabled);
  item.AddController(skipped);
  item.AddController(new Renderer(&log, "first", true));
  item.AddController(new Renderer(&log, "second", false));
  item.AddController(new Renderer(&log, "third", true));
  S3DItemInstancingSerializer record;
  const S3DInstanceMatrix matrices[3] = {At(0, 0, 0), At(1, 0, 0), At(2, 0, 0)};
  EXPECT_EQ(Ops::DrawInstancedBuffer(record, nullptr, nullptr, &item, nullptr, 2, 0, 0, -1, 3, matrices, nullptr,
                                     nullptr, nullptr),
            0);
  // Before any renderer changes it, a draw is one batch holding all three instances. The second
  // renderer's refusal keeps the third from being asked, and the call above returns 0.
  EXPECT_EQ(log, (std::vector<std::string>{"first kind 2 batches 1 count 3", "second kind 2 batches 1 count 3"}));
}

// Logs the translation of every instance placement it is given.
class PlacementLog : public MovenaGL::S3DSoftwareBufferedRenderer {
 public:
  // Notes the x position and passes the call on, so the base renderer still does its own work for
  // the placement.
  int32_t AppendMatrixTransformation(const double *matrix, const double *position, const Color3D *colour,
                                     uint32_t transparency) override {
    xs.push_back(position[0]);
    return S3DSoftwareBufferedRenderer::AppendMatrixTransformation(matrix, position, colour, transparency);
  }
  std::vector<double> xs;
};

// Draws only the instances from the second on, in two batches, the first of them empty.
class SecondOn : public S3DSceneComposer::Controller, public S3DItemInstancingSerializer::MultiRenderer {
  BSL_DECLARE_RUNTIME_CLASS(SecondOn)

 public:
  SecondOn() : Controller(L"second_on") {}
  bool PrepareMultiRender(void *, MovenaGL::S3DRenderContextInterface *, S3DItemInstancingSerializer &, int32_t,
                          S3DItemInstancingSerializer::DrawRecord &draw) override {
    draw.batchCount = 3;
    draw.batches[0] = {0, 0};
    // A batch is a first index and a count. For three instances this is {1, 2}, which covers x =
    // 20 and x = 30.
    draw.batches[1] = {1, draw.instanceCount - 1};
    draw.batches[2] = {2, 1000};  // past the arrays: left out
    return true;
  }
};
BSL_IMPLEMENT_RUNTIME_CLASS(SecondOn, "SecondOn", S3DSceneComposer::Controller,
                            S3DItemInstancingSerializer::MultiRenderer)

TEST(InstancingRecord, BatchesDrawTheirOwnRunOfInstances) {
  MovenaGL::S3DRenderBuffer mesh;
  const float positions[12] = {0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0};
  const float normals[12] = {0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0};
  const uint32_t indices[3] = {0, 1, 2};
  mesh.AddIndexedPrimitiveList(nullptr, 0, 4, 3, 3, positions, normals, nullptr, nullptr, indices);
  const S3DInstanceMatrix matrices[3] = {At(10, 0, 0), At(20, 0, 0), At(30, 0, 0)};
  S3DItemInstancingSerializer record;

  PlacementLog all;
  Owner plain;
  Ops::DrawInstancedBuffer(record, nullptr, &all, &plain, &mesh, 0, 0, 0, -1, 3, matrices, nullptr, nullptr, nullptr);
  // With no renderer attached to the item the whole array is drawn, in order.
  EXPECT_EQ(all.xs, (std::vector<double>{10, 20, 30}));

  PlacementLog some;
  Owner item;
  item.AddController(new SecondOn);
  Ops::DrawInstancedBuffer(record, nullptr, &some, &item, &mesh, 0, 0, 0, -1, 3, matrices, nullptr, nullptr, nullptr);
  // Each instance appears once. The third batch is dropped whole rather than shortened to fit,
  // since shortening it would have drawn 30 a second time.
  EXPECT_EQ(some.xs, (std::vector<double>{20, 30}));
}

// A mesh that carries instances of its own and records the instance count of each draw.
class OwnInstancesMesh : public MovenaGL::S3DRenderBuffer {
 public:
  explicit OwnInstancesMesh(uint64_t own) : own_(own) {}
  uint64_t GetInstancingCount() override { return own_; }
  // Replaces the drawing with a record of the instance count, so each batch that reaches the mesh
  // leaves one number.
  int32_t RenderBufferTo(MovenaGL::S3DRenderBufferInterface *, uint64_t, int64_t, int64_t, uint64_t instanceCount,
                         const float *, const Color3D *) override {
    counts.push_back(instanceCount);
    return 0;
  }
  std::vector<uint64_t> counts;

 private:
  uint64_t own_;
};

TEST(InstancingRecord, AnEmptyBatchDrawsOnlyAMeshWithInstancesOfItsOwn) {
  const S3DInstanceMatrix matrices[3] = {At(10, 0, 0), At(20, 0, 0), At(30, 0, 0)};
  S3DItemInstancingSerializer record;
  Owner item;
  item.AddController(new SecondOn);  // batches {0, 0}, {1, 2}
  struct Row {
    uint64_t own;
    // A mesh without instances of its own skips the empty batch and sees just the 2. A mesh with
    // five is drawn for it too, with a count of 0. The batch that runs past the arrays leaves no
    // number in either case.
    std::vector<uint64_t> counts;
  } rows[] = {{0, {2}}, {5, {0, 2}}};
  for (const Row &row : rows) {
    OwnInstancesMesh mesh(row.own);
    Ops::DrawInstancedBuffer(record, nullptr, nullptr, &item, &mesh, 0, 0, 0, -1, 3, matrices, nullptr, nullptr,
                             nullptr);
    EXPECT_EQ(mesh.counts, row.counts) << "own " << row.own;
  }
}

}  // namespace
