// The mesh buffer's instancing form: static instances from the "instancing" block, this
// frame's instances from entry controllers, drawn one call a list and added to the collision
// set one instance at a time.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "common/movenagl/render/material/s3d_material.h"
#include "scene3d/composer/particles/s3d_particle_serializer.h"
#include "scene3d/items/instancing/s3d_instancing_interfaces.h"
#include "scene3d/items/meshes/buffer/s3d_mesh_buffer_item_serializer.h"
#include "scene3d/scene/collision/s3d_collision.h"
#include "tests/movenagl/render/recording_context.h"
#include "tests/scene3d/items/items_test_support.h"

namespace {

using MovenaGL::Color3D;
using MovenaGL::S3DInstanceMatrix;
using MovenaGL::S3DSceneComposer;
using Item = MovenaGL::S3DMeshBufferItemSerializer;
using Bytes = std::vector<uint8_t>;

// A matrix is 3 rows of 4 floats, so index 3 is the x of the translation column; 7 is its y and 11
// its z.
S3DInstanceMatrix At(float x) {
  S3DInstanceMatrix m = MovenaGL::S3DInstanceIdentity();
  m.m[3] = x;
  return m;
}

// Builds the block by hand so that count and records can disagree. The header is five 32-bit
// words, 20 bytes, and its third word counts what follows the first four: 4 bytes of count plus 72
// a record. Two records give 4 + 144 = 148 there and 164 bytes in all. The sum is unsigned 32-bit,
// so a count of 0xFFFFFFFF wraps to 0xFFFFFFBC.
Bytes Block(const std::vector<MovenaGL::S3DInstanceRecord> &records, uint32_t count) {
  const MovenaGL::S3DInstanceBlockHeader header{MovenaGL::kInstanceBlockTag, 0, 4 + 72 * count, 0, count};
  Bytes out(sizeof header + 72 * records.size());
  std::memcpy(out.data(), &header, sizeof header);
  if (!records.empty()) std::memcpy(out.data() + sizeof header, records.data(), 72 * records.size());
  return out;
}

// Hands out one instance at x = 50 every frame.
class OneEntry : public S3DSceneComposer::Controller, public MovenaGL::S3DInstancingEntryInterface {
  BSL_DECLARE_RUNTIME_CLASS(OneEntry)

 public:
  OneEntry() : Controller(L"one_entry") {}
  uint64_t GetInstanceEntries(const S3DInstanceMatrix **matrices, const Color3D **colours) override {
    *matrices = &matrix_;
    *colours = &colour_;
    return 1;
  }

 private:
  S3DInstanceMatrix matrix_ = At(50);
  Color3D colour_{0xFFFFFFFF, 0};
};
BSL_IMPLEMENT_RUNTIME_CLASS(OneEntry, "OneEntry", S3DSceneComposer::Controller, MovenaGL::S3DInstancingEntryInterface)

// Watches the whole list and changes nothing.
class Watcher : public S3DSceneComposer::Controller, public MovenaGL::S3DPotentialInstancingInterface {
  BSL_DECLARE_RUNTIME_CLASS(Watcher)

 public:
  Watcher() : Controller(L"watcher") {}
  // Logs the count of an empty list too, but must not read a first matrix then; firstX keeps its
  // last value, -1 at the start.
  void ObservePotentialInstances(const S3DInstanceMatrix *matrices, const Color3D *, uint64_t count) override {
    observed.push_back(count);
    if (count != 0) firstX = matrices[0].m[3];
  }
  bool ProcessPotentialInstances(const S3DInstanceMatrix *, const Color3D *, uint64_t, uint64_t *) override {
    return false;
  }
  uint64_t TakePotentialInstances(const S3DInstanceMatrix **, const Color3D **, uint64_t) override { return 0; }
  void OnStaticInstanceInserted(MovenaGL::S3DItemInstancingSerializer &, uint64_t, const S3DInstanceMatrix &,
                                const Color3D &) override {}
  void OnStaticInstanceRemoved(MovenaGL::S3DItemInstancingSerializer &, uint64_t) override {}
  std::vector<uint64_t> observed;
  float firstX = -1;
};
BSL_IMPLEMENT_RUNTIME_CLASS(Watcher, "Watcher", S3DSceneComposer::Controller,
                            MovenaGL::S3DPotentialInstancingInterface)

// Told the whole list, asks from another thread for the owner's controllers, which takes the
// owner's lock: while the owner walks its controllers under that lock the helper cannot finish,
// so it is waited for only a moment, then joined after the walk.
class LockProbe : public Watcher {
 public:
  explicit LockProbe(Item *owner) : owner_(owner) {}
  void ObservePotentialInstances(const S3DInstanceMatrix *matrices, const Color3D *colours, uint64_t count) override {
    Watcher::ObservePotentialInstances(matrices, colours, count);
    helper = std::thread([this] {
      owner_->GetControllerCount();
      // Taken after GetControllerCount has returned, so the helper does not hold this mutex while
      // it waits for the owner's lock. Otherwise the wait below could not get the mutex back at
      // its timeout and the walk would hang.
      std::lock_guard<std::mutex> hold(mutex_);
      done_ = true;
      changed_.notify_all();
    });
    std::unique_lock<std::mutex> hold(mutex_);
    // The wait gives up the mutex so that the helper can set done_. The predicate covers a notice
    // sent before the wait began and a spurious wake-up, and its last value is the result: false
    // if 100 ms pass with the helper still blocked.
    finishedDuringWalk = changed_.wait_for(hold, std::chrono::milliseconds(100), [this] { return done_; });
  }
  // Needs a join before the probe is destroyed and before a second call assigns to it: destroying
  // or overwriting a joinable std::thread ends the process.
  std::thread helper;
  bool finishedDuringWalk = false;

 private:
  Item *owner_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool done_ = false;
};

// Logs the instance count and the first matrix's x of each AddVertexBuffer call, so a test can
// tell which list was drawn and in what order.
class Draws : public render_test::RecordingContext {
 public:
  int32_t AddVertexBuffer(MovenaGL::S3DMaterial *, uint32_t, MovenaGL::S3DVertexBufferInterface *, int64_t, int64_t,
                          uint64_t count, const float *matrices, const Color3D *) override {
    counts.push_back(count);
    firstX.push_back(matrices != nullptr ? matrices[3] : -1);
    return 0;
  }
  std::vector<uint64_t> counts;
  std::vector<float> firstX;
};

// Gives a test an item with two static instances and a controller that supplies a third. The
// item's text holds no mesh data, since the tests look at instances and calls, not at vertices.
class MeshBufferInstancing : public items_test::ComposedItems {
 protected:
  void SetUp() override {
    ComposedItems::SetUp();
    auto *material = new MovenaGL::S3DMaterial;
    composer->GetResourceAssets().materialLibrary.AddMaterial(L"plain", material);
    composition = Build(
        "<mesh_buffer id=\"m\"><material value=\"plain\"/><enable_instancing value=\"true\"/>"
        "<enable_collider value=\"true\"/></mesh_buffer>");
    ASSERT_NE(composition, nullptr);
    item = Find<Item>(*composition, L"m");
    ASSERT_NE(item, nullptr);
    // Two statics: one opaque at x = 1, one half transparent at x = 2.
    const Bytes block = Block({{At(1), {0xFFFFFFFF, 0}}, {At(2), {0x80FFFFFF, 0}}}, 2);
    ASSERT_EQ(item->SetValue(Item::indexInstancing, block.data(), static_cast<uint32_t>(block.size())), block.size());
    item->AddController(new OneEntry);
  }

  std::unique_ptr<S3DSceneComposer::Composition> composition;
  Item *item = nullptr;
};

TEST_F(MeshBufferInstancing, TheBlockIsRefusedUnlessItCoversItsRecordsAndReadsBackAsWritten) {
  const Bytes block = Block({{At(1), {0xFFFFFFFF, 0}}, {At(2), {0x80FFFFFF, 0}}}, 2);
  EXPECT_EQ(item->GetValue(nullptr, 0, Item::indexInstancing), 164u);
  Bytes back(164);
  EXPECT_EQ(item->GetValue(back.data(), 164, Item::indexInstancing), 164u);
  EXPECT_EQ(back, block);
  // Sixteen bytes take the header without its fifth word, the count. This short read is answered,
  // not refused as too small for the block.
  uint32_t header[4] = {};
  EXPECT_EQ(item->GetValue(header, 16, Item::indexInstancing), 16u);
  EXPECT_EQ(header[0], 256u);

  struct Row {
    const char *name;
    Bytes bytes;
  };
  Bytes wrongTag = block;
  // The second byte of the tag on a little-endian machine; the rest of the block stays valid, so
  // the tag alone decides.
  wrongTag[1] = 3;  // 0x300
  // The first row promises 4 + 216 = 220 bytes after the first four words but brings 148. The
  // second has a count whose byte size does not fit 32 bits and no record behind it. The third is
  // one byte short of the 20-byte header.
  const Row refused[] = {
      {"three counted, two present", Block({{At(1), {0xFFFFFFFF, 0}}, {At(2), {0xFFFFFFFF, 0}}}, 3)},
      {"a huge count", Block({}, 0xFFFFFFFFu)},
      {"short of a header", Bytes(19, 0)},
      {"another tag", wrongTag},
  };
  for (const Row &row : refused) {
    EXPECT_EQ(item->SetValue(Item::indexInstancing, row.bytes.data(), static_cast<uint32_t>(row.bytes.size())), 0u)
        << row.name;
    EXPECT_EQ(item->GetValue(nullptr, 0, Item::indexInstancing), 164u) << row.name << ": the instances stay";
  }
  // The text form carries the same block into another item.
  Item other;
  other.SetStringValue(Item::indexInstancing, item->GetStringValue(Item::indexInstancing));
  Bytes copied(164);
  EXPECT_EQ(other.GetValue(copied.data(), 164, Item::indexInstancing), 164u);
  EXPECT_EQ(copied, block);

  // The base zoom scales every static instance, not the item.
  MovenaGL::S3DSceneComposer::Vector3 zoom;
  zoom.v[0] = 2, zoom.v[1] = zoom.v[2] = 1;
  item->SetVectorValue(Item::indexInstanceZoom, zoom);
  EXPECT_FLOAT_EQ(item->GetInstancingRecord()->staticMatrices.items[0].m[0], 2);
  EXPECT_FLOAT_EQ(item->GetInstancingRecord()->staticMatrices.items[0].m[5], 1);
  Bytes unscaled(164);
  // The block comes from the instances as given, not from the scaled matrices. Were those written
  // out, loading them under the same base would scale x twice, to 4.
  item->GetValue(unscaled.data(), 164, Item::indexInstancing);
  EXPECT_EQ(unscaled, block) << "the file keeps the instances before the base";
  // Set again under that base: the block and the text still hold the instances as given.
  ASSERT_EQ(item->SetValue(Item::indexInstancing, block.data(), static_cast<uint32_t>(block.size())), block.size());
  EXPECT_FLOAT_EQ(item->GetInstancingRecord()->staticMatrices.items[0].m[0], 2);
  item->GetValue(unscaled.data(), 164, Item::indexInstancing);
  EXPECT_EQ(unscaled, block) << "a block set under a base reads back as set";
  Item third;
  third.SetStringValue(Item::indexInstancing, item->GetStringValue(Item::indexInstancing));
  third.GetValue(copied.data(), 164, Item::indexInstancing);
  EXPECT_EQ(copied, block) << "its text carries the instances as set";
}

TEST_F(MeshBufferInstancing, EachListIsOneDrawAndASortedListReplacesThem) {
  item->PrepareInScene(nullptr);
  Draws plain;
  item->OnDraw(nullptr, &plain, 0);
  EXPECT_EQ(plain.counts, (std::vector<uint64_t>{2, 1})) << "the statics, then this frame's";
  EXPECT_EQ(plain.firstX, (std::vector<float>{1, 50}));

  item->SetStringValue(Item::indexSortingMethod, L"all_items");
  item->PrepareInScene(nullptr);
  // The one list of 2 + 1 = 3 is expected after a new collect and then phase 3, in that order,
  // before the draw.
  item->OnRenderPhase(nullptr, 3);
  Draws sorted;
  item->OnDraw(nullptr, &sorted, 0);
  EXPECT_EQ(sorted.counts, (std::vector<uint64_t>{3})) << "one call of the sorted list";

  // With instancing off the item is drawn once as itself, which shows as an instance count of 0;
  // the lists filled above play no part.
  item->SetBooleanValue(Item::indexEnableInstancing, false);
  Draws single;
  item->OnDraw(nullptr, &single, 0);
  EXPECT_EQ(single.counts, (std::vector<uint64_t>{0}));
}

TEST_F(MeshBufferInstancing, AWholeListControllerIsToldUnderTheItemsLock) {
  auto *probe = new LockProbe(item);
  item->AddController(probe);
  item->ApplySequencers(3, 0);
  ASSERT_EQ(probe->observed.size(), 1u);
  ASSERT_TRUE(probe->helper.joinable());
  probe->helper.join();
  EXPECT_FALSE(probe->finishedDuringWalk) << "another thread reached the controller list during the walk";
}

// The limit is inclusive. The statics have alpha 255 and 0x80 = 128, the controller's instance
// 255: a limit of 255 lets 2 in, 128 and 0 let all 3 in, and 256 is above what an 8-bit alpha can
// reach, so none joins.
TEST_F(MeshBufferInstancing, OnlyInstancesOpaqueEnoughJoinTheCollisionSet) {
  item->PrepareInScene(nullptr);
  struct Row {
    int32_t alpha;
    uint64_t objects;
  };
  for (const Row &row : {Row{255, 2}, Row{128, 3}, Row{0, 3}, Row{256, 0}}) {
    item->SetIntegerValue(Item::indexCollisionAlpha, row.alpha);
    MovenaGL::S3DCollision set;
    item->OnPreRender(nullptr, &set);
    EXPECT_EQ(set.GetObjectCount(), row.objects) << row.alpha;
  }
}

TEST_F(MeshBufferInstancing, AWholeListControllerSeesTheStaticsLeadTheListWhenTheCompositionRewinds) {
  auto *watcher = new Watcher;
  item->AddController(watcher);
  item->ApplySequencers(0, 0);
  EXPECT_TRUE(watcher->observed.empty()) << "only the rewind";
  item->ApplySequencers(3, 0);
  EXPECT_EQ(watcher->observed, (std::vector<uint64_t>{3})) << "two statics and the entry's one";
  EXPECT_EQ(watcher->firstX, 1);
  // The statics now lead the collected list: drawn once, in it.
  item->PrepareInScene(nullptr);
  Draws draws;
  item->OnDraw(nullptr, &draws, 0);
  // Without a whole-list controller the same item makes two calls, of 2 and of 1. One call of 3
  // shows that the statics are not drawn again on their own.
  EXPECT_EQ(draws.counts, (std::vector<uint64_t>{3}));
}

// "instance_rotate" reads the base rotation the instances are turned by, also after a
// rotation controller turned it.
TEST(MeshBufferInstanceRotation, TheRotationReadsBackTheStoredBaseRotation) {
  Item item;
  S3DSceneComposer::Matrix3 quarter;
  // A quarter turn about z. It is stored as a quaternion and turned back into a matrix on reading,
  // so the comparison needs a tolerance.
  const double turn[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
  std::memcpy(quarter.m, turn, sizeof turn);
  item.SetMatrixValue(Item::indexInstanceRotate, quarter);
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(item.GetMatrixValue(Item::indexInstanceRotate).m[k], turn[k], 1e-9) << k;

  // Written straight into the record, scalar part first, so 1, 0, 0, 0 is the identity. A getter
  // that returned a remembered matrix would still give the quarter turn.
  double *q = item.GetInstancingRecord()->baseRotation;
  q[0] = 1, q[1] = q[2] = q[3] = 0;
  const S3DSceneComposer::Matrix3 read = item.GetMatrixValue(Item::indexInstanceRotate);
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(read.m[k], k % 4 == 0 ? 1 : 0, 1e-9) << k;
}

TEST(MeshBufferRenderTarget, ParticlesBecomeThisFramesInstancesInTheItemsSpace) {
  Item item;
  ASSERT_EQ(BSLCast<MovenaGL::S3DParticleSerializer::RenderTarget>(static_cast<MovenaGL::MGLObject *>(&item)),
            static_cast<MovenaGL::S3DParticleSerializer::RenderTarget *>(&item));
  ASSERT_NE(BSLCast<MovenaGL::S3DInstancingItemInterface>(static_cast<MovenaGL::MGLObject *>(&item)), nullptr);
  MovenaGL::S3DParticleSerializer::RenderTarget &target = item;
  EXPECT_TRUE(target.IsInstanceTarget());
  // A still mesh: no animation, and the duration reads 0 whatever the caller left in it.
  double duration = 5;
  EXPECT_FALSE(target.GetAnimationDuration(&duration));
  EXPECT_EQ(duration, 0);
  MovenaGL::S3DSceneComposer::Vector3 at;
  at.v[0] = 10;
  item.SetVectorValue(0, at);
  double m[9], t[3];
  target.GetInverseTransformation(m, t);
  EXPECT_DOUBLE_EQ(t[0], -10);
  EXPECT_DOUBLE_EQ(m[0], 1);

  // Sizes scale all three axes, the stretch the first; a direction with a roll turns them.
  const float positions[12] = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0};
  const float sizes[2] = {2, 1}, stretches[2] = {3, 1};
  const uint32_t colours[4] = {0x80FFFFFF, 0x10, 0xFFFFFFFF, 0};
  // Particle 0 has size 2 and stretch 3: 2 x 3 = 6 on x, 2 on y and z, and its position 1, 2, 3 in
  // the translation column. Colours come in pairs, the multiplier and then the addend.
  target.AddParticleSprites(2, positions, nullptr, colours, sizes, nullptr, stretches);
  // The direction is z and the roll pi / 2, a quarter turn about z: m[0] becomes 0, m[1] -1 and
  // m[4] 1, within float rounding.
  const float rolled[8] = {0, 0, 1, 1.5707964f, 0, 0, 1, 0};
  target.AddParticleSprites(1, positions + 4, nullptr, nullptr, nullptr, rolled, nullptr);
  // The run's first number picks the third position, 7, 8, 9. That position fills the fourth
  // column, which is 0 in the matrix below.
  const MovenaGL::S3DParticleSerializer::ParticleInstance runs[1] = {{2, 1, 0}};
  const float turn[12] = {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0};
  target.AddParticleInstances(1, positions, runs, nullptr, nullptr, turn);
  // Zero particles add nothing: 2 + 1 + 1 + 0 = 4 instances in all.
  target.AddParticleSprites(0, positions, nullptr, nullptr, nullptr, nullptr, nullptr);

  const MovenaGL::S3DItemInstancingSerializer &record = *item.GetInstancingRecord();
  ASSERT_EQ(record.collectedMatrices.count, 4u);
  const float *first = record.collectedMatrices.items[0].m;
  EXPECT_EQ((std::vector<float>(first, first + 12)), (std::vector<float>{6, 0, 0, 1, 0, 2, 0, 2, 0, 0, 2, 3}));
  EXPECT_EQ(record.collectedColours.items[0].rgbMul, 0x80FFFFFFu);
  EXPECT_EQ(record.collectedColours.items[0].rgbAdd, 0x10u);
  EXPECT_EQ(record.collectedColours.items[2].rgbMul, 0xFFFFFFFFu) << "no colours: white";
  const float *roll = record.collectedMatrices.items[2].m;
  EXPECT_NEAR(roll[1], -1, 1e-6);
  EXPECT_NEAR(roll[4], 1, 1e-6);
  EXPECT_NEAR(roll[0], 0, 1e-6);
  const float *run = record.collectedMatrices.items[3].m;
  EXPECT_EQ((std::vector<float>(run, run + 12)), (std::vector<float>{0, 0, 1, 7, 0, 1, 0, 8, -1, 0, 0, 9}))
      << "the run's head position, the matrix's 3 x 3 part";

  // The scene's collect starts the next frame's list.
  item.PrepareInScene(nullptr);
  EXPECT_EQ(item.GetInstancingRecord()->collectedMatrices.count, 0u);
  const S3DInstanceMatrix pushed = At(5);
  // Collecting emptied the list and this item has no controllers to refill it. Temporary instances
  // therefore have to be added after PrepareInScene; earlier ones are gone by the draw.
  item.AddTemporaryInstances(&pushed, nullptr, 1, nullptr);
  EXPECT_EQ(item.GetInstancingRecord()->collectedMatrices.count, 1u);
}

}  // namespace
