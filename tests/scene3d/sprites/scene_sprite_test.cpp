// The scene sprite as the sprite tree and a game see it: item sprites drawn in the scene
// answer pointer hits on their planes, the nearest first; the projection screen; view buffers.
#include <SDL3/SDL_log.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/render/context/s3d_render_context.h"
#include "tests/scene3d/sprites/scene_sprite_support.h"

namespace {

using namespace scene_sprite_test;

TEST_F(SceneSpriteFixture, TheNearerOfTwoPlanesOnOneRayIsHit) {
  const double far[3] = {0, 0, 0}, near[3] = {0, 0, -50};
  PlaneSprite *back = AddPlane(kIdentity, far);
  PlaneSprite *front = AddPlane(kIdentity, near);
  DrawFrame();
  ASSERT_EQ(scene->GetInteractiveCount(), 2u);

  // Through the sprite tree: the window point at the screen centre reaches the front child.
  double point[2] = {64, 64};
  EXPECT_EQ(scene->GetHitSpriteAt(point), front->child);
  EXPECT_NEAR(point[0], 10, 1e-6);  // the child's own coordinates: its centre
  EXPECT_NEAR(point[1], 10, 1e-6);

  // A ray along +z from the eye, in both modes; the back plane alone when the front is aside.
  const double eye[3] = {0, 0, -128}, ahead[3] = {0, 0, 1};
  S3DSceneSprite::HitResult hit;
  ASSERT_TRUE(scene->HitTestInteractiveSprites(eye, ahead, 0, &hit));
  EXPECT_EQ(hit.sprite, static_cast<MGLSprite *>(front));
  EXPECT_NEAR(hit.depth, 78, 1e-9);
  const double aside[3] = {100, 0, -50};
  front->Place(kIdentity, aside);
  DrawFrame();
  ASSERT_TRUE(scene->HitTestInteractiveSprites(eye, ahead, 1, &hit));
  EXPECT_EQ(hit.sprite, back->child);
  EXPECT_NEAR(hit.depth, 128, 1e-9);
}

TEST_F(SceneSpriteFixture, APlaneSeenEdgeOnOrBehindTheEyeIsNeverHit) {
  const double centre[3] = {0, 0, 0}, behind[3] = {0, 0, -200};
  AddPlane(kEdgeOn, centre);
  AddPlane(kIdentity, behind);
  DrawFrame();
  ASSERT_EQ(scene->GetInteractiveCount(), 2u);
  const double eye[3] = {0, 0, -128}, ahead[3] = {0, 0, 1};
  S3DSceneSprite::HitResult hit;
  for (int32_t mode : {0, 1}) EXPECT_FALSE(scene->HitTestInteractiveSprites(eye, ahead, mode, &hit)) << mode;
  double point[2] = {64, 64};
  EXPECT_EQ(scene->GetHitSpriteAt(point), nullptr);
}

TEST_F(SceneSpriteFixture, AnItemSpriteDestroyedBetweenFramesIsNotHit) {
  const double position[3] = {0, 0, 0};
  AddPlane(kIdentity, position);
  PlaneSprite *other = AddPlane(kIdentity, position);
  DrawFrame();
  ASSERT_EQ(scene->GetInteractiveCount(), 2u);
  planes.front().reset();  // ends before the next frame
  // The survivor keeps its entry, and is hit in the place of the one that ended.
  EXPECT_EQ(scene->GetInteractiveCount(), 1u);
  double point[2] = {64, 64};
  EXPECT_EQ(scene->GetHitSpriteAt(point), other->child);
  planes.back().reset();
  point[0] = point[1] = 64;
  EXPECT_EQ(scene->GetHitSpriteAt(point), nullptr);
  DrawFrame();
  EXPECT_EQ(scene->GetInteractiveCount(), 0u);
}

// An item sprite that ends removes only stale entries: another item sprite's entry stays.
TEST_F(SceneSpriteFixture, OnlyStaleEntriesLeaveWhenAnItemSpriteEnds) {
  const double position[3] = {0, 0, 0};
  AddPlane(kIdentity, position);
  AddPlane(kIdentity, position);
  AddPlane(kIdentity, position);
  DrawFrame();
  planes[1].reset();
  EXPECT_EQ(scene->GetInteractiveCount(), 2u);
}

TEST_F(SceneSpriteFixture, AnItemSpriteThatEndsLeavesItsParentAndItsSpace) {
  const double position[3] = {0, 0, 0};
  MGLSprite parent;
  PlaneSprite *plane = AddPlane(kIdentity, position);
  parent.AddChild(plane);
  ASSERT_EQ(parent.GetChildCount(), 1u);
  const uint32_t items = scene->GetRootSpace().Items().count;
  planes.back().reset();
  EXPECT_EQ(parent.GetChildCount(), 0u);
  EXPECT_EQ(scene->GetRootSpace().Items().count, items - 1);
}

TEST_F(SceneSpriteFixture, ProjectionScreenOfAnObjectAnswersThree) {
  S3DScene::ProjectionScreen screen{};
  EXPECT_EQ(scene->GetProjectionScreenOf(&screen, &camera), 3);
  EXPECT_EQ(screen.centerX, kScreen.centerX);
  EXPECT_EQ(screen.focalDistance, kScreen.focalDistance);
  EXPECT_EQ(screen.farClip, kScreen.farClip);
  screen = {};
  EXPECT_EQ(scene->GetProjectionScreenOf(&screen, nullptr), 0);
  EXPECT_EQ(screen.centerY, kScreen.centerY);
  // The sprite's setter reaches the scene's screen too.
  const float centre[3] = {32, 16, 256};
  scene->MGLSpriteMultiView::SetProjectionScreen(centre, 2.0, 1.0);
  static_cast<MGLSprite *>(scene.get())->SetProjectionScreen(centre, 2.0, 1.0);
  EXPECT_EQ(scene->GetProjectionScreenOf(&screen, nullptr), 0);
  EXPECT_EQ(screen.centerX, 32);
  EXPECT_EQ(screen.focalDistance, 256);
  EXPECT_EQ(screen.depthScale, 2);
}

TEST_F(SceneSpriteFixture, TimersReachTheListedSpritesAndALayoutChangeRedraws) {
  struct CountingPlane : PlaneSprite {
    std::vector<uint32_t> ticks;
    void OnTimer(uint32_t elapsed) override {
      ticks.push_back(elapsed);
      PlaneSprite::OnTimer(elapsed);
    }
  } plane;
  scene->GetRootSpace().AddItem(&plane);
  DrawFrame();
  scene->OnTimer(16);
  EXPECT_EQ(plane.ticks, std::vector<uint32_t>{16});
  scene->NotifyLayoutChanged();
  EXPECT_TRUE(scene->IsLayoutDirty());
  scene->OnTimer(16);
  EXPECT_FALSE(scene->IsLayoutDirty());
  scene->GetRootSpace().DetachItem(&plane);
}

// A sprite whose timer ends it: the list is walked from copies, not live.
TEST_F(SceneSpriteFixture, ASpriteEndingInItsTimerDoesNotBreakTheWalk) {
  struct SelfEnding : PlaneSprite {
    std::unique_ptr<PlaneSprite> *slot = nullptr;
    void OnTimer(uint32_t) override { slot->reset(); }
  };
  const double position[3] = {0, 0, 0};
  planes.reserve(3);  // the slots stay put
  for (int i = 0; i < 3; ++i) {
    auto *plane = new SelfEnding;
    planes.emplace_back(plane);
    plane->slot = &planes.back();
    scene->GetRootSpace().AddItem(plane);
    plane->Place(kIdentity, position);
  }
  DrawFrame();
  ASSERT_EQ(scene->GetInteractiveCount(), 3u);
  scene->OnTimer(10);
  EXPECT_EQ(scene->GetInteractiveCount(), 0u);
}

class FlagWatchingSprite : public S3DSceneSprite {
 public:
  struct Made {
    uint32_t width, height;
    uint64_t flags;
    bool depth;
  };
  std::vector<Made> made;

 protected:
  int32_t CreateViewImage(MovenaGL::MGLImage *image, uint32_t width, uint32_t height, uint32_t format,
                          uint32_t depth, uint64_t flags) override {
    made.push_back({width, height, flags, format == MovenaGL::formatDepth});
    return S3DSceneSprite::CreateViewImage(image, width, height, format, depth, flags);
  }
};

TEST(SceneSpriteBuffers, ViewImagesTakeTheBufferFlagsReducedTo0x600Plus0x108) {
  struct Row {
    uint64_t flags;
    uint32_t mask;
    bool withDepth;
    size_t colours, depths;
  } rows[] = {
      {0x0, 127, true, 7, 7},
      {0x6F7, 127, true, 7, 7},
      {0x2000, 0x3, false, 2, 0},
      {0x400, 0x82, true, 2, 2},  // view 7 takes part, view 0 does not
  };
  for (const Row &row : rows) {
    FlagWatchingSprite sprite;
    sprite.SetViewMask(row.mask);
    ASSERT_FALSE(sprite.CreateMultiTargetBuffer({40, 20}, {24, 30}, MovenaGL::formatARGB, 32, row.flags,
                                                row.withDepth, 0));
    size_t colours = 0, depths = 0;
    for (const FlagWatchingSprite::Made &m : sprite.made) {
      EXPECT_EQ(m.width, 40u);
      EXPECT_EQ(m.height, 30u);  // the larger of the two sizes
      if (m.depth) {
        ++depths;
        EXPECT_EQ(m.flags, 0x108u) << std::hex << row.flags;
      } else {
        ++colours;
        EXPECT_EQ(m.flags, (row.flags & 0x600) | 0x108) << std::hex << row.flags;
      }
    }
    // With view 0 and the second target, the auxiliary pair comes too.
    const bool auxiliary = (row.mask & 1) != 0;
    EXPECT_EQ(colours, row.colours + (auxiliary ? 1 : 0)) << std::hex << row.flags;
    EXPECT_EQ(depths, row.depths + (auxiliary && row.withDepth ? 1 : 0)) << std::hex << row.flags;
  }
}

class LogCapture {
 public:
  LogCapture() {
    SDL_GetLogOutputFunction(&previous_, &previousData_);
    SDL_SetLogOutputFunction(&LogCapture::Write, this);
  }
  ~LogCapture() { SDL_SetLogOutputFunction(previous_, previousData_); }
  std::vector<std::string> lines;

 private:
  static void Write(void *self, int, SDL_LogPriority, const char *message) {
    static_cast<LogCapture *>(self)->lines.push_back(message);
  }
  SDL_LogOutputFunction previous_ = nullptr;
  void *previousData_ = nullptr;
};

TEST(SceneSpriteBuffers, ACopyIntoAViewWithoutImagesIsReported) {
  S3DSceneSprite sprite;
  sprite.SetViewMask(0x3);
  ASSERT_FALSE(sprite.CreateMultiTargetBuffer({16, 16}, {16, 16}, MovenaGL::formatARGB, 32, 0, false, 0));
  auto *buffer = BSLCast<MovenaGL::MGLSpriteMultiView::SecondaryBuffer>(sprite.GetBuffer());
  ASSERT_NE(buffer, nullptr);
  auto *internal = BSLCast<S3DSceneSprite::InternalBuffer>(buffer->extension);
  ASSERT_NE(internal, nullptr);
  EXPECT_NE(internal->colour[1].GetImageObject(), nullptr);
  EXPECT_EQ(internal->depth[1].GetImageObject(), nullptr);  // no depth was asked for
  internal->copyRequested = true;
  sprite.SetSelectedView(1);
  MovenaGL::S3DRenderContext target(nullptr);
  LogCapture log;
  sprite.DrawSpriteImage(&target, MovenaGL::MGLPaintParam{}, nullptr);
  // The log layer takes the trailing line feed off each trace.
  EXPECT_EQ(log.lines, std::vector<std::string>{"failed to GetImageObject for target at "
                                                "S3DRenderContext::AttachTargetImage"});
}

}  // namespace
