// A scene sprite viewed by a camera at (0, 0, -128) looking along +z on a 128 x 128 screen
// (centre 64, 64, focal distance 128), so that a plane at z = 0 maps one unit to one pixel,
// and item sprites that hold a 20 x 20 clickable child centred on their origin.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "scene3d/sprites/mglx3d_scene_item_sprite.h"
#include "scene3d/sprites/mglx3d_scene_sprite.h"
#include "scene3d/scene/graph/s3d_scene_camera.h"
#include "scene3d/scene/graph/s3d_scene_space.h"

namespace scene_sprite_test {

using MovenaGL::MGLSprite;
using MovenaGL::S3DScene;
using MovenaGL::S3DSceneItemSprite;
using MovenaGL::S3DSceneSprite;

constexpr S3DScene::ProjectionScreen kScreen = {64, 64, 128, 1, 1, 10, 1000};

// An item sprite drawn every frame, with one clickable child over (-10, -10) to (10, 10).
class PlaneSprite : public S3DSceneItemSprite {
 public:
  PlaneSprite() {
    SetItemFlags(MovenaGL::sceneItemRender | MovenaGL::sceneItemPrepare);
    child = new MGLSprite;
    child->SetPosition(-10, -10);
    child->SetClickableRect(0, 0, 20, 20);
    AddOwnedChild(child);
  }
  void Place(const double matrix[9], const double position[3]) {
    SetMatrix(matrix);
    S3DScene::Item::SetPosition(position);
  }
  MGLSprite *child = nullptr;
};

constexpr double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
// Turned a quarter about y: the plane holds the viewing direction.
constexpr double kEdgeOn[9] = {0, 0, 1, 0, 1, 0, -1, 0, 0};

class SceneSpriteFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    scene = std::make_unique<S3DSceneSprite>();
    const double eye[3] = {0, 0, -128}, at[3] = {0, 0, 0};
    camera.SetCameraPosition(eye);
    camera.SetCameraTarget(at);
    scene->GetRootSpace().AddItem(&camera);
    scene->SetProjectionScreen(kScreen);
    scene->AttachTargetObject(&camera);
  }
  void TearDown() override {
    planes.clear();
    scene->GetRootSpace().UnlinkItems();
    scene.reset();
  }
  PlaneSprite *AddPlane(const double matrix[9], const double position[3]) {
    planes.push_back(std::make_unique<PlaneSprite>());
    PlaneSprite *plane = planes.back().get();
    plane->Place(matrix, position);
    scene->GetRootSpace().AddItem(plane);
    return plane;
  }
  // One frame's scene draw, which lists the item sprites.
  void DrawFrame() { scene->DrawScene(&camera, 1); }

  S3DScene::Camera camera;
  std::unique_ptr<S3DSceneSprite> scene;
  std::vector<std::unique_ptr<PlaneSprite>> planes;
};

}  // namespace scene_sprite_test
