// The instancing items' two locks: the item's own (its controller list) and its instance lists'.
// A frame's collection of instances and a controller hook that edits the lists (as the physics
// controller does under the item's lock) run on different threads; taken in opposite orders
// they wait for each other for ever, which the test's time limit then reports.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "scene3d/items/instancing/s3d_instancing_interfaces.h"
#include "scene3d/items/instancing/s3d_item_instance_ref.h"
#include "scene3d/items/instancing/s3d_multi_instance_serializer.h"
#include "scene3d/items/meshes/buffer/s3d_mesh_buffer_item_serializer.h"
#include "scene3d/items/models/s3d_multi_model_serializer.h"
#include "tests/scene3d/items/items_test_support.h"
#include "tests/scene3d/items/lock_crossing_probe.h"

namespace {

using MovenaGL::Color3D;
using MovenaGL::S3DInstanceMatrix;
using MovenaGL::S3DSceneComposer;
using items_test::CrossingProbe;

TEST(InstancingLockOrder, CollectingInstancesAndAControllerEditingThemFromAnotherThreadBothEnd) {
  struct Row {
    const char *name;
    std::function<S3DSceneComposer::ItemSerializer *()> make;
    std::function<void(S3DSceneComposer::ItemSerializer *)> collect;
  };
  const Row rows[] = {
      {"mesh buffer, sequencers applied", [] { return new MovenaGL::S3DMeshBufferItemSerializer; },
       [](S3DSceneComposer::ItemSerializer *item) { item->ApplySequencers(3, 0); }},
      {"mesh buffer, prepared", [] { return new MovenaGL::S3DMeshBufferItemSerializer; },
       [](S3DSceneComposer::ItemSerializer *item) {
         static_cast<MovenaGL::S3DMeshBufferItemSerializer *>(item)->PrepareInScene(nullptr);
       }},
      {"multi-instance, frame progressed", [] { return new MovenaGL::S3DMultiInstanceSerializer; },
       [](S3DSceneComposer::ItemSerializer *item) { item->ProgressFrame(3, 0); }},
      {"multi-model, frame progressed", [] { return new MovenaGL::S3DMultiModelSerializer; },
       [](S3DSceneComposer::ItemSerializer *item) { item->ProgressFrame(3, 0); }},
      {"multi-model, prepared", [] { return new MovenaGL::S3DMultiModelSerializer; },
       [](S3DSceneComposer::ItemSerializer *item) {
         static_cast<MovenaGL::S3DMultiModelSerializer *>(item)->PrepareInScene(nullptr);
       }},
  };
  for (const Row &row : rows) {
    std::unique_ptr<S3DSceneComposer::ItemSerializer> item(row.make());
    auto *probe = new CrossingProbe;
    item->AddController(probe);
    item->CommitControllerChanges();
    probe->Arm(item.get());
    row.collect(item.get());
    ASSERT_TRUE(probe->asked) << row.name;
    ASSERT_TRUE(probe->helper.joinable()) << row.name;
    probe->helper.join();
    EXPECT_TRUE(probe->editedLists) << row.name;
  }
}

// A script deleting a static instance through its reference tells the whole list under both
// locks, in the same order.
TEST(InstancingLockOrder, DeletingAStaticThroughItsReferenceWhileAControllerEditsTheListsEnds) {
  MovenaGL::S3DMultiInstanceSerializer item;
  const S3DInstanceMatrix statics[3] = {MovenaGL::S3DInstanceIdentity(), MovenaGL::S3DInstanceIdentity(),
                                        MovenaGL::S3DInstanceIdentity()};
  const Color3D white[3] = {{0xFFFFFFFF, 0}, {0xFFFFFFFF, 0}, {0xFFFFFFFF, 0}};
  MovenaGL::S3DItemInstancingSerializer &record = *item.GetInstancingRecord();
  for (uint64_t i = 0; i < 3; ++i)
    MovenaGL::S3DInstancingItemInterface::InsertStaticInstanceAt(record, i, statics[i], white[i], &item);
  auto *probe = new CrossingProbe;
  item.AddController(probe);
  item.AddController(new CrossingProbe);  // the list is asked again after the probe's turn
  item.CommitControllerChanges();
  item.ProgressFrame(3, 0);  // the pick map
  MovenaGL::S3DItemInstanceRef ref(&item, 1);
  ASSERT_EQ(ref.GetKind(), MovenaGL::S3DItemInstancingSerializer::InstanceRef::kindStatic);
  const uint32_t before = record.staticMatrices.count;
  probe->Arm(&item);
  EXPECT_TRUE(ref.DeleteInstance());
  ASSERT_TRUE(probe->asked);
  ASSERT_TRUE(probe->helper.joinable());
  probe->helper.join();
  EXPECT_TRUE(probe->editedLists);
  EXPECT_EQ(record.staticMatrices.count, before - 1);
}

// Two threads that each hold their own lock wait here for the other, a bounded while.
struct Meeting {
  void Arrive() {
    std::unique_lock<std::mutex> hold(mutex);
    ++arrived;
    met.notify_all();
    met.wait_for(hold, std::chrono::seconds(2), [this] { return arrived >= 2; });
  }
  std::mutex mutex;
  std::condition_variable met;
  int arrived = 0;
};

// A multi-instance item that reads its colour effect, while it builds the instances for its
// target under its own lists' lock, only once the other item is doing the same.
class MeetingMultiInstance : public MovenaGL::S3DMultiInstanceSerializer {
 public:
  explicit MeetingMultiInstance(Meeting &meeting) : meeting_(meeting) {}
  using S3DMultiInstanceSerializer::GetGlobalColorEffect;
  uint32_t GetGlobalColorEffect(MovenaGL::S3DSceneColorPair &pair) override {
    meeting_.Arrive();
    return S3DMultiInstanceSerializer::GetGlobalColorEffect(pair);
  }

 private:
  Meeting &meeting_;
};

class InstancingPushLockOrder : public items_test::ComposedItems {};

// Two items that target each other push at once, as sibling spaces do on the scene's workers.
// Each hands its instances over only after letting go of its own lists; holding them while it
// took the other's, both would wait for ever.
TEST_F(InstancingPushLockOrder, TwoItemsPushingIntoEachOtherFromTwoThreadsBothEnd) {
  std::unique_ptr<S3DSceneComposer::Composition> composition = Build("");
  ASSERT_NE(composition, nullptr);
  Meeting meeting;
  auto *a = new MeetingMultiInstance(meeting);
  auto *b = new MeetingMultiInstance(meeting);
  composition->AddChildObject(composition.get(), a, L"a");
  composition->AddChildObject(composition.get(), b, L"b");
  a->SetStringValue(MovenaGL::S3DMultiInstanceSerializer::indexInstancingTarget, L"b");
  b->SetStringValue(MovenaGL::S3DMultiInstanceSerializer::indexInstancingTarget, L"a");
  ASSERT_EQ(a->GetTarget(), static_cast<S3DSceneComposer::ItemSerializer *>(b));
  ASSERT_EQ(b->GetTarget(), static_cast<S3DSceneComposer::ItemSerializer *>(a));
  for (MeetingMultiInstance *item : {a, b})
    MovenaGL::S3DInstancingItemInterface::InsertStaticInstanceAt(*item->GetInstancingRecord(), 0,
                                                                 MovenaGL::S3DInstanceIdentity(), {0xFFFFFFFF, 0}, item);

  std::mutex mutex;
  std::condition_variable changed;
  int finished = 0;
  auto push = [&](MeetingMultiInstance *item) {
    item->OnRenderPhase(nullptr, 2);
    std::lock_guard<std::mutex> hold(mutex);
    ++finished;
    changed.notify_all();
  };
  std::thread first(push, a), second(push, b);
  {
    std::unique_lock<std::mutex> hold(mutex);
    if (!changed.wait_for(hold, std::chrono::seconds(20), [&] { return finished == 2; })) {
      // The threads can never be joined: end the process so the case fails now.
      std::fprintf(stderr, "the two pushes wait for each other\n");
      std::fflush(nullptr);
      std::_Exit(1);
    }
  }
  first.join();
  second.join();
  EXPECT_EQ(meeting.arrived, 2);
  for (MeetingMultiInstance *item : {a, b}) {
    const MovenaGL::S3DItemInstancingSerializer &record = *item->GetInstancingRecord();
    ASSERT_EQ(record.collectedMatrices.count, 1u);
    EXPECT_EQ(record.collectedOwners.items[0], static_cast<S3DSceneComposer::ItemSerializer *>(item == a ? b : a));
  }
}

}  // namespace
