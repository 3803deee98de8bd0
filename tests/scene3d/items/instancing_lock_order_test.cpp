// The instancing items' two locks: the item's own (its controller list) and its instance lists'.
// A frame's collection of instances and a controller hook that edits the lists (as the physics
// controller does under the item's lock) run on different threads; taken in opposite orders
// they wait for each other for ever, which the test's time limit then reports.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "scene3d/items/instancing/s3d_instancing_interfaces.h"
#include "scene3d/items/instancing/s3d_item_instance_ref.h"
#include "scene3d/items/instancing/s3d_multi_instance_serializer.h"
#include "scene3d/items/meshes/buffer/s3d_mesh_buffer_item_serializer.h"
#include "scene3d/items/models/s3d_multi_model_serializer.h"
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
      {"multi-instance, sequencers applied", [] { return new MovenaGL::S3DMultiInstanceSerializer; },
       [](S3DSceneComposer::ItemSerializer *item) { item->ApplySequencers(3, 0); }},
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
  item.ApplySequencers(3, 0);  // the pick map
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

}  // namespace
