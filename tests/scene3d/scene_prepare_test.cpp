// The preparation walk: effective masks, the first camera, collected lights, layered spaces
// in layer order, deferred deletions, and a tree prepared in parallel once per space.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "scene3d/scene/graph/s3d_scene_camera.h"
#include "scene3d/scene/graph/s3d_scene_light.h"
#include "scene3d/scene/graph/s3d_scene_space.h"
#include "scene3d/scene/s3d_scene_tasks.h"
#include "scene3d/scene/s3d_space_delay_remove_proc.h"
#include "system/thread/s_procedure_queue.h"
#include "scene_test_support.h"

namespace {

using MovenaGL::S3DScene;

// Runs PrepareSpace on small hand-built trees and checks what the walk leaves in the spaces and in
// the scene. The walk visits child spaces before a space's own items and merges their flags and
// phase bits upwards into effectiveFlags_ and effectivePhaseMask_. The current camera, the lights
// and the layered spaces it meets are kept by the scene. The same walk also empties a space's
// deferred deletions, at once or through the procedure queue. Small recording classes count the
// calls, and the members are locals that the tests unlink before they go.
class ScenePrepare : public scene_test::SceneTest {};

// Notes the phases it is told of, so a test can tell a camera that was merely chosen from one that
// was also announced.
class PhaseCamera : public S3DScene::Camera {
 public:
  void OnRenderPhase(S3DScene *, int32_t phase) override { phases.push_back(phase); }
  std::vector<int32_t> phases;
};

class PhaseLight : public S3DScene::Light {
 public:
  void OnRenderPhase(S3DScene *, int32_t phase) override { phases.push_back(phase); }
  std::vector<int32_t> phases;
};

// The counter is atomic because the worker test may call PrepareInScene from several threads.
class PreparedItem : public S3DScene::Item {
 public:
  explicit PreparedItem(uint32_t flags = MovenaGL::sceneItemRender | MovenaGL::sceneItemPrepare) {
    SetItemFlags(flags);
  }
  void PrepareInScene(S3DScene *) override { prepared.fetch_add(1); }
  std::atomic<int> prepared{0};
};

// Counts through a pointer to the test's own integer, since the object itself is gone by the time
// the count is read.
class CountedObject : public MovenaGL::MGLObject {
 public:
  explicit CountedObject(int *deleted) : deleted_(deleted) {}
  ~CountedObject() override { ++*deleted_; }

 private:
  int *deleted_;
};

TEST_F(ScenePrepare, LayeredSpacesAreListedByLayerOrderHighestFirst) {
  S3DScene scene;
  S3DScene::Space a, b, c, plain;
  // Bit 15 is what gets a space listed here: plain has the highest order, 20, but lacks the bit
  // and stays out.
  for (S3DScene::Space *s : {&a, &b, &c}) s->phaseMask_ = 0x8000;
  a.layerOrder_ = 5;
  b.layerOrder_ = 9;
  c.layerOrder_ = 5;
  plain.layerOrder_ = 20;
  for (S3DScene::Space *s : {&a, &b, &c, &plain}) scene.GetRootSpace().AddChildSpace(s);
  scene.PrepareSpace(&scene.GetRootSpace(), true);
  // Order 9 comes first; a and c tie at 5 and keep the order in which they were added.
  const std::vector<S3DScene::Space *> expected = {&b, &a, &c};
  EXPECT_EQ(scene.GetEffectorSpaces(), expected);
  scene.GetRootSpace().UnlinkChildSpaces();
}

TEST_F(ScenePrepare, FirstCameraMetWinsEvenWhenHidden) {
  S3DScene scene;
  S3DScene::Space hidden;
  // Hiding the space does not stop the walk from entering it: its camera is still found first, but
  // gets no phase call.
  hidden.ownFlags_ = MovenaGL::sceneItemHidden;
  PhaseCamera unseen, seen;
  PhaseLight light;
  hidden.AddItem(&unseen);
  scene.GetRootSpace().AddChildSpace(&hidden);
  scene.GetRootSpace().AddItem(&seen);
  scene.GetRootSpace().AddItem(&light);
  scene.PrepareSpace(&scene.GetRootSpace(), true);
  // Children are walked before the space's own items.
  EXPECT_EQ(scene.GetCurrentCamera(), &unseen);
  EXPECT_TRUE(unseen.phases.empty());
  EXPECT_EQ(seen.phases, std::vector<int32_t>{0});
  EXPECT_EQ(light.phases, std::vector<int32_t>{1});
  EXPECT_EQ(scene.GetCollectedLights(), std::vector<S3DScene::Light *>{&light});
  // Render class 0 and 1 are the camera and light phases.
  EXPECT_EQ(scene.GetRootSpace().effectivePhaseMask_ & 3u, 3u);
  // Drops the camera and the lights, so the scene no longer points at objects this test is about
  // to detach.
  scene.ResetPreparation();
  EXPECT_EQ(scene.GetCurrentCamera(), nullptr);
  EXPECT_TRUE(scene.GetCollectedLights().empty());
  scene.GetRootSpace().DetachItem(&seen);
  scene.GetRootSpace().DetachItem(&light);
  scene.GetRootSpace().UnlinkChildSpaces();
}

TEST_F(ScenePrepare, ChildFlagsDecideWhatReachesTheParent) {
  struct Row {
    const char *name;
    uint32_t childFlags;
    bool prepared;        // the child's items were visited
    uint32_t parentFlags;  // the root's effective flags (root flags 0)
    uint32_t parentPhases;
  } rows[] = {
      // The child's item is in phase 9 (its render class), its grandchild's own mask is 0x40.
      {"plain child", 0, true, 0x1 | 0x8, (1u << 9) | 0x40 | 0x4},
      {"excluded child", 0x1000, false, 0, 0},
      {"hidden child keeps only its masks", 0x800, true, 0x8, 0x40 | 0x4},
      {"culling bits stay with the child", 0x600, true, 0x1 | 0x8, (1u << 9) | 0x40 | 0x4},
  };
  for (const Row &row : rows) {
    S3DScene scene;
    S3DScene::Space child, grandchild;
    // The prepare bit is set in each row, so the rows differ only in childFlags.
    child.ownFlags_ = row.childFlags | MovenaGL::sceneItemPrepare;
    child.phaseMask_ = 0x4;
    grandchild.phaseMask_ = 0x40;
    PreparedItem item;
    child.AddItem(&item);
    child.AddChildSpace(&grandchild);
    scene.GetRootSpace().AddChildSpace(&child);
    // For the hidden child the item is still prepared, but its render bit 0x1 and its phase bit 9
    // stop at the child. The two spaces' own masks still pass: 0x40 | 0x4 = 0x44.
    scene.PrepareSpace(&scene.GetRootSpace(), true);
    EXPECT_EQ(item.prepared.load(), row.prepared ? 1 : 0) << row.name;
    EXPECT_EQ(scene.GetRootSpace().effectiveFlags_, row.parentFlags) << row.name;
    EXPECT_EQ(scene.GetRootSpace().effectivePhaseMask_, row.parentPhases) << row.name;
    child.UnlinkChildSpaces();
    scene.GetRootSpace().UnlinkChildSpaces();
  }
}

// An item may become drawable, or join another render phase, while it prepares (its
// controllers decide that then): what it shows afterwards counts for this frame.
TEST_F(ScenePrepare, WhatAnItemShowsAfterPreparingCounts) {
  // Swaps its flags and extra phases inside PrepareInScene, so a walk that read them before that
  // call would merge the old values.
  class ChangedWhenPrepared : public S3DScene::Item {
   public:
    ChangedWhenPrepared(uint32_t before, uint32_t after, uint32_t phases) : after_(after), phases_(phases) {
      SetItemFlags(before);
    }
    void PrepareInScene(S3DScene *) override {
      SetItemFlags(after_);
      SetExtraPhaseMask(phases_);
    }

   private:
    uint32_t after_, phases_;
  };
  constexpr uint32_t kPrepare = MovenaGL::sceneItemPrepare, kRender = MovenaGL::sceneItemRender;
  const struct {
    const char *name;
    uint32_t before, after, extraPhases;
    bool visible;
    uint32_t flags, phases;  // the space's effective masks (its own are 0)
  } rows[] = {
      {"turns drawable", kPrepare, kPrepare | kRender, 0, true, kRender, 1u << 9},
      {"joins render class 3", kPrepare | kRender, kPrepare | kRender, 1u << 3, true, kRender, (1u << 9) | (1u << 3)},
      {"in a hidden space", kPrepare, kPrepare | kRender, 1u << 3, false, 0, 0},
  };
  for (const auto &row : rows) {
    S3DScene scene;
    S3DScene::Space &root = scene.GetRootSpace();
    ChangedWhenPrepared item(row.before, row.after, row.extraPhases);
    root.AddItem(&item);
    // The second argument is the visibility handed down from above. With false the item's bits are
    // dropped just as in a hidden space, although root carries no hidden flag.
    scene.PrepareSpace(&root, row.visible);
    EXPECT_EQ(root.effectiveFlags_, row.flags) << row.name;
    EXPECT_EQ(root.effectivePhaseMask_, row.phases) << row.name;
    root.DetachItem(&item);
  }
}

TEST_F(ScenePrepare, ExcludedPhasesAndDeferredObjectsAreDropped) {
  S3DScene scene;
  S3DScene::Space &root = scene.GetRootSpace();
  root.phaseMask_ = 0x30;
  // Exclusion is applied after merging: 0x30 from the space and 0x200 from the item make 0x230,
  // and taking away 0x210 leaves 0x20.
  root.excludedPhases_ = 0x10 | (1u << 9);
  PreparedItem item(MovenaGL::sceneItemRender);
  root.AddItem(&item);
  int deleted = 0;
  root.DeferDeletion(new CountedObject(&deleted));
  // A null may be deferred; it is passed over and does not disturb the two real objects around it.
  root.DeferDeletion(nullptr);
  root.DeferDeletion(new CountedObject(&deleted));
  scene.PrepareSpace(&root, true);
  // Without queue workers the objects are already deleted when PrepareSpace returns.
  EXPECT_EQ(deleted, 2);
  EXPECT_EQ(root.DeferredDeletions().count, 0u);
  EXPECT_EQ(root.effectivePhaseMask_, 0x20u);
  root.DetachItem(&item);
}

TEST_F(ScenePrepare, WithQueueWorkersRemovedObjectsWaitForTheQueue) {
  S3DScene scene;
  int deleted = 0;
  scene.SetQueueWorkers(true);
  scene.GetRootSpace().DeferDeletion(new CountedObject(&deleted));
  scene.GetRootSpace().DeferDeletion(new CountedObject(&deleted));
  scene.PrepareSpace(&scene.GetRootSpace(), true);
  EXPECT_EQ(deleted, 0);
  // The space's list is empty although nothing is deleted yet: ownership has moved to the queue.
  EXPECT_EQ(scene.GetRootSpace().DeferredDeletions().count, 0u);
  // One pending procedure holds both objects, so the queue reports 1 while two deletions follow.
  EXPECT_EQ(scene.GetProcedureQueue().ProcessPending(), 1u);
  EXPECT_EQ(deleted, 2);
  scene.SetQueueWorkers(false);
}

TEST_F(ScenePrepare, ADelayedRemovalDeletesWhatItHoldsOnceWhetherRunOrNot) {
  int deleted = 0;
  {
    // Never executed, so its destructor has to delete the two objects; the null between them is
    // skipped.
    S3DScene::SpaceDelayRemoveProc unrun({new CountedObject(&deleted), nullptr, new CountedObject(&deleted)});
    EXPECT_TRUE(unrun.IsKindOf(&SSystem::SProcedure::kClassRecord));
    EXPECT_EQ(unrun.DynamicCast(&SSystem::SProcedure::kClassRecord), static_cast<SSystem::SProcedure *>(&unrun));
  }
  EXPECT_EQ(deleted, 2);
  {
    S3DScene::SpaceDelayRemoveProc run({new CountedObject(&deleted)});
    run.Execute();
    EXPECT_EQ(deleted, 3);
    // Execute empties the list, which is why the destructor that follows deletes nothing a second
    // time.
    EXPECT_EQ(run.GetCount(), 0u);
  }
  EXPECT_EQ(deleted, 3);
}

TEST_F(ScenePrepare, SevenWorkersPrepareATreeOf200SpacesOnceEach) {
  S3DScene scene;
  scene.GetTasks().SetWorkerLimit(7);
  std::vector<std::unique_ptr<S3DScene::Space>> spaces;
  std::vector<std::unique_ptr<PreparedItem>> items;
  for (int i = 0; i < 199; ++i) {
    spaces.push_back(std::make_unique<S3DScene::Space>());
    // The first ten spaces hang from the root and space i from space i - 10, which makes ten
    // chains up to twenty levels deep. With the root that is 200 spaces.
    S3DScene::Space &parent = i < 10 ? scene.GetRootSpace() : *spaces[i - 10];
    parent.AddChildSpace(spaces.back().get());
    // i % 20 + 2 runs from 2 to 21, so the tree as a whole supplies twenty neighbouring phase
    // bits.
    spaces.back()->phaseMask_ = 1u << (i % 20 + 2);
    items.push_back(std::make_unique<PreparedItem>());
    spaces.back()->AddItem(items.back().get());
  }
  for (int pass = 1; pass <= 3; ++pass) {
    scene.BeginPass();
    scene.PrepareSpace(&scene.GetRootSpace(), true);
    scene.EndPass();
    // The counters are not reset between passes: a space visited twice or missed in any pass shows
    // up as a count other than pass.
    for (size_t i = 0; i < items.size(); ++i) ASSERT_EQ(items[i]->prepared.load(), pass) << "space " << i;
    // Every child's mask reached the root before it was read.
    EXPECT_EQ(scene.GetRootSpace().effectivePhaseMask_, (((1u << 20) - 1) << 2) | (1u << 9));
  }
  for (auto &space : spaces) space->UnlinkChildSpaces();
  scene.GetRootSpace().UnlinkChildSpaces();
}

}  // namespace

namespace {

TEST_F(ScenePrepare, LightsAreMeasuredWhereTheViewIs) {
  // Without a view camera the light is measured at the origin; every light sits at x = 2.
  struct Row {
    const char *name;
    uint32_t type;
    float power;
    float direction[3];
    float angle;
    float gradation;
    double total;
  } rows[] = {
      {"vector", 2, 1, {0, 0, 1}, 0, 0, 3},
      {"point falls off with distance", 4, 1, {0, 0, 0}, 0, 0, 1.5},
      {"point without fall-off", 4, 0, {0, 0, 0}, 0, 0, 3},
      {"spot facing the view", 6, 2, {-1, 0, 0}, 0.5f, 0.1f, 0.75},
      // c = 0.55 lies inside the cone's edge (0.6 - 0.1): gradated to (0.6 - 0.55) / -0.1 + 1.
      {"spot in its gradation", 6, 0, {-0.55f, 0.8351647f, 0}, 0.6f, -0.1f, 1.5},
      {"spot facing away", 6, 0, {1, 0, 0}, 0.5f, 0.1f, 0},
      {"ambient", 1, 0, {0, 0, 0}, 0, 0, 0},
      {"shadow bit is not the type", 0x80000002u, 0, {0, 0, 1}, 0, 0, 3},
  };
  const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, at[3] = {2, 0, 0};
  for (const Row &row : rows) {
    // AccumulateViewLight adds to a running total, so each row needs a scene of its own.
    S3DScene scene;
    S3DScene::Light light;
    light.entry_.typeLight = row.type;
    light.entry_.fpBrightness = 3;
    light.entry_.fpAttenuationPower = row.power;
    for (int i = 0; i < 3; ++i) light.entry_.vecDirection[i] = row.direction[i];
    light.entry_.fpAngle = row.angle;
    light.entry_.fpGradation = row.gradation;
    // The light is 2 away from the origin. With power 1 the point light gives 3 / 2 = 1.5, and
    // with power 2 the spot gives 3 / 4 = 0.75; power 0 leaves the brightness at 3. The gradated
    // spot gives half of 3.
    scene.AccumulateViewLight(identity, at, &light);
    EXPECT_NEAR(scene.GetLightTotal(), row.total, 1e-4) << row.name;
  }
  // A spot exactly at the view gives nothing.
  S3DScene scene;
  S3DScene::Light spot;
  spot.entry_.typeLight = 6;
  spot.entry_.fpBrightness = 3;
  const double origin[3] = {0, 0, 0};
  scene.AccumulateViewLight(identity, origin, &spot);
  // At distance 0 there is no direction to hold against the cone. The exact comparison also
  // catches a NaN, which equals nothing.
  EXPECT_EQ(scene.GetLightTotal(), 0.0);
}

}  // namespace
