// The hand controller's ray over a scene sprite: the item sprites it lists are hit like mouse
// pointers, and the nearer of such a hit and a panel wins.
#include <gtest/gtest.h>

#include <memory>

#include "scene3d/composer/vr/s3d_vr_controller_model_serializer.h"
#include "scene3d/composer/vr/s3d_vr_hand_controller.h"
#include "tests/scene3d/sprites/scene_sprite_support.h"
#include "tests/scene3d/vr/vr_test_support.h"

namespace {

using MovenaGL::S3DVRControllerModelSerializer;
using MovenaGL::S3DVRHandController;
using vr_test::NotingSprite;
using vr_test::ScriptedProducer;

class VRSceneSprite : public scene_sprite_test::SceneSpriteFixture {
 protected:
  void SetUp() override {
    SceneSpriteFixture::SetUp();
    model = std::make_unique<S3DVRControllerModelSerializer>();
    ASSERT_TRUE(model->SetRayShape(0.03f, 50, 0.05f, 0.05f));
    hand = new S3DVRHandController;
    model->AddController(hand);
    model->SetProducer(&producer, 0, 0);
    hand->SetProducer(&producer, 0, 0);
    hand->SetRayEnabled(true);
    // The hand at (0, 0, −10) points along +z at the plane through the origin.
    const float pose[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -10};
    producer.Track(0, pose);
  }
  void TearDown() override {
    model.reset();
    SceneSpriteFixture::TearDown();
  }
  void Frame() { model->UpdateInScene(scene.get(), 16); }

  std::unique_ptr<S3DVRControllerModelSerializer> model;
  S3DVRHandController *hand = nullptr;
  ScriptedProducer producer;
};

TEST_F(VRSceneSprite, TheRayHoversTheItemSpriteWhoseChildItMeetsOnItsPlane) {
  const double at[3] = {0, 0, 0};
  scene_sprite_test::PlaneSprite *plane = AddPlane(scene_sprite_test::kIdentity, at);
  DrawFrame();
  Frame();
  // The item sprite gets the pointer in its own coordinates, not its child in the wrong ones.
  EXPECT_EQ(hand->GetHoveredSprite(), static_cast<MovenaGL::MGLSprite *>(plane));
  EXPECT_FLOAT_EQ(model->GetRayLength(), 10.0f);
}

TEST_F(VRSceneSprite, TheNearerOfTheSceneSpriteHitAndAPanelWinsAndATieKeepsTheSceneSprite) {
  const double at[3] = {0, 0, 0};
  scene_sprite_test::PlaneSprite *plane = AddPlane(scene_sprite_test::kIdentity, at);
  DrawFrame();
  struct Row {
    const char *name;
    double panelDepth;  // in the camera's frame, which stands at z = −128
    bool panelWins;
    float length;
  } rows[] = {{"a nearer panel", 123, true, 5.0f}, {"a panel as far", 128, false, 10.0f},
              {"a farther panel", 130, false, 10.0f}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    NotingSprite panel;
    hand->RemoveAllPanels();
    const double origin[3] = {0, 0, row.panelDepth}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    ASSERT_TRUE(hand->AddPanel(&panel, origin, x, y));
    Frame();
    EXPECT_EQ(hand->GetHoveredSprite(), row.panelWins ? static_cast<MovenaGL::MGLSprite *>(&panel)
                                                       : static_cast<MovenaGL::MGLSprite *>(plane));
    EXPECT_NEAR(model->GetRayLength(), row.length, 1e-4);
    hand->RemoveAllPanels();
    Frame();  // let go of the panel before it goes
  }
}

}  // namespace
