// A handler that fails part-way through a frame (a script error surfacing as an exception):
// the scene lock, the pass and the update mark are given back on the way out, so that the
// next frame and other threads go on.
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "scene3d/scene/graph/s3d_scene_camera.h"
#include "scene3d/scene/graph/s3d_scene_space.h"
#include "scene_frame_support.h"
#include "scene_test_support.h"
#include "system/platform/processor_count.h"

namespace {

using MovenaGL::MGLImage;
using MovenaGL::S3DScene;

class FailingItem : public scene_test::LookingItem {
 public:
  explicit FailingItem(int32_t phase) : LookingItem(phase), failingPhase_(phase) {
    SetItemFlags(MovenaGL::sceneItemRender | MovenaGL::sceneItemUpdate);
  }
  bool failsUpdate = false;
  int updates = 0;
  void OnRenderPhase(S3DScene *, int32_t phase) override {
    if (phase == failingPhase_) throw std::runtime_error("phase handler failed");
  }
  void UpdateInScene(S3DScene *, double) override {
    ++updates;
    if (failsUpdate) throw std::runtime_error("update handler failed");
  }

 private:
  int32_t failingPhase_;
};

class SceneFailingHandler : public scene_test::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    SSystem::SetLogicalProcessorCountForTesting(1);
    context = new scene_test::FrameContext;
    scene.GetMainContext().AttachContext(context);
    scene_test::MakeImage(target, 64, 48);
    scene_test::MakeImage(zBuffer, 64, 48);
    scene.targetImage_ = &target;
    scene.zBuffer_ = &zBuffer;
    scene.viewPort_ = {0, 0, 64, 48};
  }
  void TearDown() override {
    scene.GetRootSpace().UnlinkItems();
    SSystem::SetLogicalProcessorCountForTesting(0);
    SceneTest::TearDown();
  }
  // Whether a script thread could take the scene lock now (it waits a little, then gives up).
  bool AnotherThreadTakesTheLock() {
    bool taken = false;
    std::thread([&] {
      if (scene.Lock(200) == 0) {
        taken = true;
        scene.Unlock();
      }
    }).join();
    return taken;
  }

  S3DScene scene;
  scene_test::FrameContext *context = nullptr;
  MGLImage target, zBuffer;
  S3DScene::Camera camera;
};

TEST_F(SceneFailingHandler, APhaseHandlerThatThrowsLeavesNoLockOrPassBehind) {
  struct Row {
    const char *name;
    int32_t phase;
    bool inView;  // the phase runs in the view's drawing, not the frame's preparation
  };
  for (const Row &row : {Row{"frame preparation", 3, false}, Row{"after the lights", 4, false},
                         Row{"view start", 5, true}, Row{"view end", 21, true}}) {
    SCOPED_TRACE(row.name);
    auto *item = new FailingItem(row.phase);
    scene.GetRootSpace().AddItem(item);
    if (row.inView) {
      ASSERT_EQ(scene.Draw(&camera, 0), 0);
      EXPECT_THROW(scene.DrawSecondaryViews(nullptr, -1), std::runtime_error);
    } else {
      EXPECT_THROW(scene.Draw(&camera, 0), std::runtime_error);
    }
    EXPECT_EQ(scene.GetPassDepth(), 0);
    EXPECT_EQ(scene.GetLockCount(), 0);
    EXPECT_TRUE(AnotherThreadTakesTheLock());
    scene.GetRootSpace().UnlinkItems();
    delete item;
  }
}

TEST_F(SceneFailingHandler, AnUpdateHandlerThatThrowsLetsTheNextUpdateRun) {
  auto *item = new FailingItem(6);
  item->failsUpdate = true;
  scene.GetRootSpace().AddItem(item);
  EXPECT_THROW(scene.Update(16), std::runtime_error);
  EXPECT_EQ(scene.GetPassDepth(), 0);
  EXPECT_TRUE(AnotherThreadTakesTheLock());
  item->failsUpdate = false;
  scene.Update(16);
  EXPECT_EQ(item->updates, 2) << "the failed update left the scene marked as updating";
  scene.GetRootSpace().UnlinkItems();
  delete item;
}

}  // namespace
