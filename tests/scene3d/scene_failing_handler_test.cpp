// A handler that fails part-way through a frame (a script error surfacing as an exception):
// the scene lock, the pass and the update mark are given back on the way out, so that the
// next frame and other threads go on.
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "common/movenagl/render/context/s3d_render_context.h"
#include "scene3d/scene/graph/s3d_scene_camera.h"
#include "scene3d/scene/graph/s3d_scene_light.h"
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

// A context that counts how deep it is in begun frames and pushed transformations.
class BeginCountingContext : public scene_test::FrameContext {
 public:
  int begun = 0;
  int pushed = 0;
  int32_t PushTransformation() override {
    ++pushed;
    return FrameContext::PushTransformation();
  }
  int32_t PopTransformation() override {
    --pushed;
    return FrameContext::PopTransformation();
  }
  int32_t Begin3DRenderer(uint64_t flags) override {
    ++begun;
    return FrameContext::Begin3DRenderer(flags);
  }
  int32_t End3DRenderer(uint64_t flags) override {
    --begun;
    return FrameContext::End3DRenderer(flags);
  }
};

// An item whose drawing fails.
class FailingDraw : public scene_test::LookingItem {
 public:
  explicit FailingDraw(int32_t phase) : LookingItem(phase) {}
  void Render(S3DScene *scene, MovenaGL::S3DRenderContextInterface *context, uint64_t flags) override {
    LookingItem::Render(scene, context, flags);
    throw std::runtime_error("draw handler failed");
  }
};

// A handler that fails in the middle of drawing leaves each context as a finished frame
// leaves it: not begun, no transformation pushed (each failure would grow the stack), no
// target attached once the target lock is given back, no additional targets, no temporary
// camera left in the scene.
TEST_F(SceneFailingHandler, ADrawHandlerThatThrowsLeavesEveryContextOutOfTheFrame) {
  enum class Where { view, layered, shadow, cube };
  struct Row {
    const char *name;
    Where where;
    int32_t phase;
  };
  auto *main = new BeginCountingContext;
  scene.GetMainContext().AttachContext(main);
  auto *work = new BeginCountingContext;
  scene.GetWorkContext().AttachContext(work);
  MGLImage workImage, cube;
  scene_test::MakeImage(workImage, 64, 48);
  scene_test::MakeImage(cube, 8, 8, 6);
  scene_test::BlurShader shader;
  MovenaGL::S3DCustomShader *ownShader = &shader;
  for (const Row &row : {Row{"main view", Where::view, 8}, Row{"layered phase", Where::layered, 16},
                         Row{"shadow map", Where::shadow, 8}, Row{"cube face", Where::cube, 6}}) {
    SCOPED_TRACE(row.name);
    scene.workColorImage_ = scene.alternateImage_ = row.where == Where::layered ? &workImage : nullptr;
    scene.cubeImage_ = row.where == Where::cube ? &cube : nullptr;
    scene.cubeEnabled_ = row.where == Where::cube;
    main->shadowCapacity = row.where == Where::shadow ? 8 : 0;
    S3DScene::Light light;
    light.entry_.typeLight = MovenaGL::lightTypeVector | MovenaGL::lightShadowMapping;
    light.entry_.fpBrightness = 1;
    light.entry_.vecDirection[1] = 1;
    light.shadowParameter_.width = light.shadowParameter_.height = 8;
    if (row.where == Where::shadow) scene.GetRootSpace().AddItem(&light);
    auto *item = new FailingDraw(row.phase);
    scene.GetRootSpace().AddItem(item);
    main->AttachCustomShader(ownShader);
    const size_t itemsBefore = scene.GetRootSpace().Items().count;

    if (row.where == Where::shadow || row.where == Where::cube) {
      EXPECT_THROW(scene.Draw(&camera, 0), std::runtime_error);
      EXPECT_EQ(scene.GetRootSpace().Items().count, itemsBefore) << "a temporary camera stayed in the scene";
    } else {
      ASSERT_EQ(scene.Draw(&camera, 0), 0);
      EXPECT_THROW(scene.DrawSecondaryViews(nullptr, -1), std::runtime_error);
      EXPECT_EQ(scene.currentView_, -1);
    }
    for (BeginCountingContext *context : {main, work}) {
      SCOPED_TRACE(context == main ? "main context" : "work context");
      EXPECT_EQ(context->begun, 0);
      EXPECT_EQ(context->pushed, 0);
      EXPECT_EQ(context->GetTargetImage(), nullptr);
      uint64_t count = 0;
      context->GetMultiTargetImages(&count);
      EXPECT_EQ(count, 0u);
    }
    // A view gives back the shader it found (the preparation passes make their own settings).
    if (row.where == Where::view || row.where == Where::layered) {
      EXPECT_EQ(main->GetCustomShader(), ownShader);
    }
    main->AttachCustomShader(nullptr);
    EXPECT_EQ(scene.GetPassDepth(), 0);
    EXPECT_TRUE(AnotherThreadTakesTheLock());
    scene.GetRootSpace().UnlinkItems();
    delete item;
  }
}

}  // namespace
