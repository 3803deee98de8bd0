// A space's effective flags are read by threads other than the one collecting them: the workers
// of the preparation walk follow link spaces into subtrees another worker prepares, and a thread
// holding an item reads its global frame while the frame's update collects the masks. The
// ThreadSanitizer build reports any access of theirs that is not synchronised.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "scene3d/scene/graph/s3d_scene_space.h"
#include "scene3d/scene/s3d_scene.h"
#include "scene3d/scene/s3d_scene_tasks.h"
#include "scene_test_support.h"

namespace {

using MovenaGL::S3DScene;

// Reads its global frame while it is prepared: the walk goes up through its space's link.
class FrameReadingItem : public S3DScene::Item {
 public:
  FrameReadingItem() { SetItemFlags(MovenaGL::sceneItemPrepare | MovenaGL::sceneItemRender); }
  void PrepareInScene(S3DScene *) override {
    double m[9], p[3];
    GetGlobalTransformation(m, p);
    x.store(p[0], std::memory_order_relaxed);
  }
  std::atomic<double> x{0};
};

// Under the root: a chain of spaces that followers are linked to, and followers beside it, each
// with an item that reads its frame through the chain's last space.
struct LinkedTree {
  std::vector<std::unique_ptr<S3DScene::Space>> chain;
  std::vector<std::unique_ptr<S3DScene::Space>> followers;
  std::vector<std::unique_ptr<FrameReadingItem>> items;
  explicit LinkedTree(S3DScene::Space &root) {
    for (int i = 0; i < 8; ++i) {
      chain.push_back(std::make_unique<S3DScene::Space>());
      (i == 0 ? root : *chain[i - 1]).AddChildSpace(chain.back().get());
      items.push_back(std::make_unique<FrameReadingItem>());
      chain.back()->AddItem(items.back().get());
    }
    const double offset[3] = {1, 0, 0};
    chain.back()->SetPosition(offset);
    for (int i = 0; i < 24; ++i) {
      followers.push_back(std::make_unique<S3DScene::Space>());
      root.AddChildSpace(followers.back().get());
      followers.back()->AttachLinkSpace(chain.back().get());
      items.push_back(std::make_unique<FrameReadingItem>());
      followers.back()->AddItem(items.back().get());
    }
  }
  ~LinkedTree() {
    for (auto &space : chain) space->UnlinkItems();
    for (auto &space : followers) space->UnlinkItems();
    for (auto &space : chain) space->UnlinkChildSpaces();
  }
};

class SceneFlagsRace : public scene_test::SceneTest {};

TEST_F(SceneFlagsRace, WorkersPreparingLinkedSpacesReadTheFlagsAnotherWorkerWrites) {
  S3DScene scene;
  scene.GetTasks().SetWorkerLimit(7);
  LinkedTree tree(scene.GetRootSpace());
  for (int pass = 0; pass < 20; ++pass) {
    scene.BeginPass();
    scene.PrepareSpace(&scene.GetRootSpace(), true);
    scene.EndPass();
  }
  // Every follower sits where the chain's last space puts it.
  for (size_t i = tree.chain.size(); i < tree.items.size(); ++i) EXPECT_EQ(tree.items[i]->x.load(), 1.0) << i;
  EXPECT_NE(tree.chain.back()->effectiveFlags_ & MovenaGL::sceneItemRender, 0u);
}

TEST_F(SceneFlagsRace, AThreadReadingAnItemsFrameWhileTheUpdateCollectsTheMasks) {
  S3DScene scene;
  LinkedTree tree(scene.GetRootSpace());
  FrameReadingItem &held = *tree.items.back();
  std::atomic<bool> done{false};
  std::atomic<int> reads{0};
  std::thread reader([&] {
    // What a script thread keeping the item's own lock does: no scene lock for the item.
    while (!done.load()) {
      held.PrepareInScene(nullptr);
      reads.fetch_add(1);
    }
  });
  while (reads.load() == 0) std::this_thread::yield();
  for (int frame = 0; frame < 200; ++frame) scene.RebuildCollisionAndStepPhysics();
  done.store(true);
  reader.join();
  EXPECT_EQ(held.x.load(), 1.0);
}

}  // namespace
