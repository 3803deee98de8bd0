// The scene lock and its passes: lock counts, the pass clock, wait objects carried by the
// tasks their threads spawn, and a tree of spaces walked by workers exactly once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "scene3d/scene/graph/s3d_scene_pointer_list.h"
#include "scene3d/scene/graph/s3d_scene_space.h"
#include "scene3d/scene/s3d_scene_tasks.h"
#include "scene_test_support.h"
#include "system/platform/processor_count.h"
#include "system/thread/s_signal_event.h"
#include "system/thread/thread_number.h"

namespace {

using MovenaGL::S3DScene;

class ScenePasses : public scene_test::SceneTest {
 protected:
  void TearDown() override {
    SSystem::SetLogicalProcessorCountForTesting(0);
    S3DScene::passClock = savedClock_;
    scene_test::SceneTest::TearDown();
  }
  int64_t (*savedClock_)() = S3DScene::passClock;
};

// Counts its updates and the threads that ran them.
class CountingItem : public S3DScene::Item {
 public:
  CountingItem() { SetItemFlags(MovenaGL::sceneItemUpdate); }
  void UpdateInScene(S3DScene *, double) override {
    updates.fetch_add(1);
    thread = SSystem::ThreadNumber();
  }
  std::atomic<int> updates{0};
  std::atomic<int32_t> thread{0};
};

// A root with 199 spaces below it, ten wide and then in chains, one counting item in each.
struct SpaceTree {
  std::vector<std::unique_ptr<S3DScene::Space>> spaces;
  std::vector<std::unique_ptr<CountingItem>> items;
  explicit SpaceTree(S3DScene::Space &root) {
    for (int i = 0; i < 199; ++i) {
      spaces.push_back(std::make_unique<S3DScene::Space>());
      S3DScene::Space &parent = i < 10 ? root : *spaces[i - 10];
      parent.AddChildSpace(spaces.back().get());
    }
    AddItem(root);
    for (auto &space : spaces) AddItem(*space);
  }
  void AddItem(S3DScene::Space &space) {
    items.push_back(std::make_unique<CountingItem>());
    space.AddItem(items.back().get());
  }
  ~SpaceTree() {
    for (auto &space : spaces) space->UnlinkChildSpaces();
  }
};

TEST_F(ScenePasses, LockCountsNestAndThePassClockTimesThePass) {
  S3DScene scene;
  EXPECT_EQ(scene.GetLockCount(), 0);
  ASSERT_EQ(scene.Lock(-1), 0);
  ASSERT_EQ(scene.Lock(-1), 0);
  EXPECT_EQ(scene.GetLockCount(), 2);
  EXPECT_EQ(scene.GetMutex(), SSystem::SystemLock);
  scene.Unlock();
  scene.Unlock();
  EXPECT_EQ(scene.GetLockCount(), 0);

  static int64_t now;
  now = 1000;
  S3DScene::passClock = [] { return now; };
  scene.BeginPass();
  EXPECT_EQ(scene.GetPassDepth(), 1);
  EXPECT_EQ(scene.GetLockCount(), 1);
  now = 3500;
  EXPECT_DOUBLE_EQ(scene.EndPass(), 2.5);
  EXPECT_DOUBLE_EQ(scene.GetLastPassTime(), 2.5);
  EXPECT_EQ(scene.GetPassDepth(), 0);
  EXPECT_EQ(scene.GetLockCount(), 0);
}

TEST_F(ScenePasses, OneProcessorStartsNoWorkerAndWalksEverySpaceOnThePassThread) {
  SSystem::SetLogicalProcessorCountForTesting(1);
  S3DScene scene;
  EXPECT_EQ(scene.GetTasks().GetWorkerLimit(), 0u);
  SpaceTree tree(scene.GetRootSpace());
  scene.BeginPass();
  scene.GetRootSpace().Update(&scene, 16);
  EXPECT_EQ(scene.GetTasks().GetRunningWorkers(), 0);
  scene.EndPass();
  for (auto &item : tree.items) {
    EXPECT_EQ(item->updates.load(), 1);
    EXPECT_EQ(item->thread.load(), SSystem::ThreadNumber());
  }
}

TEST_F(ScenePasses, SevenWorkersUpdateATreeOf200SpacesExactlyOnceEach) {
  S3DScene scene;
  scene.GetTasks().SetWorkerLimit(7);
  SpaceTree tree(scene.GetRootSpace());
  for (int pass = 1; pass <= 3; ++pass) {
    scene.BeginPass();
    scene.GetRootSpace().Update(&scene, 16);
    scene.EndPass();
    // EndPass returns only when every task ran and every worker left.
    EXPECT_EQ(scene.GetTasks().GetRunningWorkers(), 0);
    for (size_t i = 0; i < tree.items.size(); ++i) ASSERT_EQ(tree.items[i]->updates.load(), pass) << "space " << i;
  }
  EXPECT_EQ(scene.GetLockCount(), 0);
}

TEST_F(ScenePasses, TaskCarriesEveryWaitObjectOfItsSpawningThread) {
  S3DScene scene;
  scene.GetTasks().SetWorkerLimit(7);
  MovenaGL::S3DSceneTasks &tasks = scene.GetTasks();
  scene.BeginPass();
  MovenaGL::S3DSceneTasks::WaitObject *first = tasks.AcquireWaitObject();
  MovenaGL::S3DSceneTasks::WaitObject *second = tasks.AcquireWaitObject();
  EXPECT_EQ(tasks.GetThreadWaitObjectCount(), 2u);
  SSystem::SSignalEvent gate;
  std::atomic<int> ran{0};
  // Whether a worker or the waiting thread runs it, the task holds both objects until its
  // body ends.
  scene.RunSpaceTask([&] {
    gate.Wait(5000);
    ran.fetch_add(1);
  });
  EXPECT_EQ(first->holds, 1);
  EXPECT_EQ(second->holds, 1);
  gate.SetSignal();
  tasks.ReleaseWaitObject(first);
  EXPECT_EQ(ran.load(), 1);
  EXPECT_EQ(second->done.Wait(0), 0);
  tasks.ReleaseWaitObject(second);
  EXPECT_EQ(tasks.GetThreadWaitObjectCount(), 0u);
  scene.EndPass();

  // An object no task carries is released at once and given out again.
  MovenaGL::S3DSceneTasks::WaitObject *idle = tasks.AcquireWaitObject();
  tasks.ReleaseWaitObject(idle);
  EXPECT_EQ(tasks.AcquireWaitObject(), idle);
  tasks.ReleaseWaitObject(idle);
}

TEST_F(ScenePasses, ThreadEntriesAreRemovedUpToTheEnd) {
  using Table = std::vector<MovenaGL::S3DSceneTasks::ThreadEntry>;
  struct Row {
    uint64_t index;
    uint64_t count;
    std::vector<int32_t> left;
  } rows[] = {{1, 5, {1}}, {5, 1, {1, 2, 3}}, {3, 1, {1, 2, 3}}, {0, 2, {3}}, {1, 1, {1, 3}}, {0, 0, {1, 2, 3}}};
  for (const Row &row : rows) {
    Table table = {{1, {}}, {2, {}}, {3, {}}};
    MovenaGL::S3DSceneTasks::RemoveThreadEntries(table, row.index, row.count);
    std::vector<int32_t> left;
    for (const auto &entry : table) left.push_back(entry.thread);
    EXPECT_EQ(left, row.left) << row.index << " + " << row.count;
  }
}


TEST_F(ScenePasses, NullSlotsOpenAtTheirPlaceAndTheListGrowsByHalfOrToWhatIsNeeded) {
  int a = 0, b = 0, c = 0;
  struct Row {
    uint32_t filled;  // entries a, b, c, then more of c
    uint32_t index;
    uint32_t n;
    uint32_t capacity;
    std::vector<int> at;  // 0 null, else 1 + which of a, b, c
  } rows[] = {
      {0, 5, 2, 8, {0, 0}},                     // an index past the end opens at the end
      {3, 1, 2, 8, {1, 0, 0, 2, 3}},
      {8, 8, 1, 16, {1, 2, 3, 3, 3, 3, 3, 3, 0}},  // 8 + 4, rounded up to 16
      {8, 0, 20, 32, {}},                       // half is too little: 28, rounded up to 32
  };
  for (const Row &row : rows) {
    MovenaGL::ScenePointerList<int> list;
    int *const pick[3] = {&a, &b, &c};
    for (uint32_t i = 0; i < row.filled; ++i) ASSERT_TRUE(list.Append(pick[std::min(i, 2u)]));
    ASSERT_TRUE(list.InsertNullEntries(row.index, row.n));
    EXPECT_EQ(list.count, row.filled + row.n);
    EXPECT_EQ(list.capacity, row.capacity) << row.filled << " + " << row.n;
    for (size_t i = 0; i < row.at.size(); ++i) {
      int *expected = row.at[i] == 0 ? nullptr : pick[row.at[i] - 1];
      EXPECT_EQ(list.items[i], expected) << row.filled << " + " << row.n << " at " << i;
    }
    for (uint32_t i = list.count; i < list.capacity; ++i) EXPECT_EQ(list.items[i], nullptr) << "the tail is zeroed";
  }
}

}  // namespace
