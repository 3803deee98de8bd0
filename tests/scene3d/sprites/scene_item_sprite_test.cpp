// Item sprites map points between the window and their plane (or their screen-space overlay)
// and draw the image of the view being drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/render/material/mgl_image_no_shade_material.h"
#include "tests/scene3d/sprites/scene_sprite_support.h"
#include "tests/movenagl/render/recording_context.h"

namespace {

using namespace scene_sprite_test;

// A rotation by degrees about an axis (x 0, y 1, z 2), row by row.
void Rotation(double m[9], int axis, double degrees) {
  // The other two axes follow in cyclic order, so axis 1 gives i = 2 and j = 0. That puts -s in
  // m[6] and s in m[2], and a quarter turn about y yields exactly the layout of kEdgeOn.
  const double a = degrees * 3.14159265358979323846 / 180, c = std::cos(a), s = std::sin(a);
  const int i = (axis + 1) % 3, j = (axis + 2) % 3;
  // In a 3 x 3 matrix stored row by row the diagonal is at 0, 4 and 8. Starting from the identity
  // leaves the axis's own row and column untouched by the four writes below.
  for (int k = 0; k < 9; ++k) m[k] = k % 4 == 0 ? 1 : 0;
  m[i * 3 + i] = c;
  m[i * 3 + j] = -s;
  m[j * 3 + i] = s;
  m[j * 3 + j] = c;
}

// Each window point goes to the plane and back, so the two mappings are checked as inverses
// without working out the plane coordinates. Unequal rotations and offsets would expose a step
// undone in the wrong order.
TEST_F(SceneSpriteFixture, WindowToSpriteToWindowOnATiltedPlane) {
  struct Row {
    const char *name;
    int axis;
    double degrees;
    double position[3];
    double window[2];
  } rows[] = {
      {"facing", 2, 0, {0, 0, 0}, {70, 50}},
      {"tilted about x", 0, 40, {10, -5, 20}, {40, 90}},
      {"turned about y", 1, -60, {-20, 8, 60}, {64, 64}},
      {"rolled", 2, 33, {5, 5, -40}, {1, 127}},
  };
  for (const Row &row : rows) {
    PlaneSprite *plane = AddPlane(kIdentity, row.position);
    double m[9];
    Rotation(m, row.axis, row.degrees);
    // AddPlane placed the item unrotated; this puts the row's matrix in while keeping the same
    // position.
    plane->Place(m, row.position);
    plane->SetPosition(3, -4);  // the sprite's own placement in its plane
    plane->SetRotation(15);
    // Both mappings overwrite their argument, so the row's window point is copied and stays
    // available for the comparison.
    double point[2] = {row.window[0], row.window[1]};
    ASSERT_TRUE(plane->GlobalToLocal(point)) << row.name;
    ASSERT_TRUE(plane->LocalToGlobal(point)) << row.name;
    EXPECT_NEAR(point[0], row.window[0], 1e-6) << row.name;
    EXPECT_NEAR(point[1], row.window[1], 1e-6) << row.name;
  }
  // On the facing plane one unit is one pixel from the screen centre.
  double point[2] = {5, 3};
  // The first plane added is the unrotated row at the origin. Its own placement has to be cleared
  // first, or (5, 3) would not land at 64 + 5 and 64 + 3.
  planes.front()->SetPosition(0, 0);
  planes.front()->SetRotation(0);
  ASSERT_TRUE(planes.front()->LocalToGlobal(point));
  EXPECT_NEAR(point[0], 69, 1e-9);
  EXPECT_NEAR(point[1], 67, 1e-9);
}

TEST_F(SceneSpriteFixture, PointsThatCannotBeMappedAnswerFalse) {
  // The eye is at z = -128 looking along +z, so z = -200 lies 72 units behind it.
  const double behind[3] = {0, 0, -200}, centre[3] = {0, 0, 0};
  PlaneSprite *back = AddPlane(kIdentity, behind);
  double point[2] = {0, 0};
  EXPECT_FALSE(back->LocalToGlobal(point)) << "a plane point behind the camera";
  PlaneSprite *edge = AddPlane(kEdgeOn, centre);
  // The screen centre's ray runs along +z, which lies within this plane, so there is no single
  // crossing point to return.
  point[0] = point[1] = 64;
  EXPECT_FALSE(edge->GlobalToLocal(point)) << "a ray along the plane";
  PlaneSprite *other = AddPlane(kIdentity, centre);
  // The plane faces the camera and could otherwise be mapped; the mode alone makes both directions
  // fail.
  other->SetProjectionMode(2);
  point[0] = point[1] = 10;
  EXPECT_FALSE(other->GlobalToLocal(point));
  EXPECT_FALSE(other->LocalToGlobal(point));
  // Outside a scene the sprite maps as a plain sprite does.
  PlaneSprite loose;
  // This sprite never joins a scene, so only its own placement counts and (0, 0) goes to (10, 20).
  loose.SetPosition(10, 20);
  point[0] = point[1] = 0;
  EXPECT_TRUE(loose.LocalToGlobal(point));
  EXPECT_EQ(point[0], 10);
  EXPECT_EQ(point[1], 20);
}

TEST_F(SceneSpriteFixture, ScreenSpaceSpritesScaleByThePerspective) {
  struct Row {
    const char *name;
    float focal;
    double k;
  } rows[] = {
      {"perspective", 128, 0.1},  // 2 * 64 * 1 * (0.5 / (64 / 128)) / 1280
      {"parallel", 0, 0},
  };
  const double centre[3] = {0, 0, 0};
  PlaneSprite *plane = AddPlane(kIdentity, centre);
  plane->SetProjectionMode(S3DSceneItemSprite::modeView2D);
  for (const Row &row : rows) {
    // Only the focal distance differs between rows, so the centre stays at (64, 64) for both. The
    // plane is not added again: the mapping has to follow the scene's current screen.
    S3DScene::ProjectionScreen screen = kScreen;
    screen.focalDistance = row.focal;
    scene->SetProjectionScreen(screen);
    EXPECT_NEAR(plane->PerspectiveScale(screen), row.k, 1e-7) << row.name;
    double point[2] = {10, 20};
    ASSERT_TRUE(plane->LocalToGlobal(point)) << row.name;
    EXPECT_NEAR(point[0], 64 + row.k * 10, 1e-6) << row.name;
    EXPECT_NEAR(point[1], 64 + row.k * 20, 1e-6) << row.name;
    // This point is (10, 20) from the centre. With k = 0.1 it maps to (100, 200); with k = 0 the
    // call still answers true.
    double window[2] = {74, 84};
    ASSERT_TRUE(plane->GlobalToLocal(window)) << row.name;
    // k = 0 multiplies by k cubed: every point collapses to the origin.
    EXPECT_NEAR(window[0], row.k > 0 ? 10 / row.k : 0, 1e-4) << row.name;
    EXPECT_NEAR(window[1], row.k > 0 ? 20 / row.k : 0, 1e-4) << row.name;
  }
}

// Notes the material of every strip drawn.
class StripContext : public render_test::RecordingContext {
 public:
  std::vector<MovenaGL::S3DMaterial *> materials;
  std::vector<std::vector<float>> corners;
  int32_t AddTriangleStrip(MovenaGL::S3DMaterial *material, uint32_t, uint32_t count, const float *positions,
                           const float *, const float *, const uint32_t *) override {
    materials.push_back(material);
    // A strip of count triangles has count + 2 vertices, each with four floats here. A quad is 2
    // triangles, so 4 vertices and 16 floats, copied so that they can be read after the draw call.
    corners.emplace_back(positions, positions + (count + 2) * 4);
    return 0;
  }
};

// The caller owns the image. A nonzero result from CreateBuffer means failure, in which case the
// half-made image is deleted and null is returned. The pixels are not filled in.
MovenaGL::MGLImage *MakeImage(uint32_t width, uint32_t height) {
  auto *image = new MovenaGL::MGLImage;
  MovenaGL::MGLImageBufferInfo info{};
  info.format = MovenaGL::formatARGB;
  info.depth = 32;
  info.width = width;
  info.height = height;
  if (image->CreateBuffer(&info, 0, 1, 0) != 0) {
    delete image;
    return nullptr;
  }
  return image;
}

// Gives the address of the image's first material, or null if it has none. The test compares
// addresses, so the sprite must have drawn with this same object, not an equal one.
MovenaGL::S3DMaterial *MaterialOf(MovenaGL::MGLImageObject *image) {
  MovenaGL::MGLRect rect{};
  auto *materials = MovenaGL::MGLImageNoShadeMaterialInterface::GetImageNoShadeMaterials(image, &rect);
  return materials != nullptr ? materials->GetMaterial(0, 0) : nullptr;
}

TEST_F(SceneSpriteFixture, TheViewBeingDrawnChoosesTheImage) {
  std::unique_ptr<MovenaGL::MGLImage> right(MakeImage(8, 4)), left(MakeImage(8, 4));
  ASSERT_TRUE(right && left);
  const double centre[3] = {0, 0, 0};
  PlaneSprite *plane = AddPlane(kIdentity, centre);
  StripContext context;
  struct Row {
    const char *name;
    bool withLeft;
    int32_t view;
    MovenaGL::MGLImage *want;
  } rows[] = {
      {"view 1 with a second image", true, 1, left.get()},
      {"view 0", true, 0, right.get()},
      {"both views", true, -1, right.get()},
      {"view 1 without a second image", false, 1, right.get()},
  };
  for (const Row &row : rows) {
    plane->AttachImage(right.get(), row.withLeft ? left.get() : nullptr);
    // Cleared for each row so that the size check counts one draw. The corners are left to
    // accumulate, and the last entry is read after the loop.
    context.materials.clear();
    scene->currentView_ = row.view;
    plane->S3DScene::Item::Render(scene.get(), &context, 0);
    ASSERT_EQ(context.materials.size(), 1u) << row.name;
    EXPECT_EQ(context.materials[0], MaterialOf(row.want)) << row.name;
  }
  scene->currentView_ = -1;
  // The quad covers the image: corners (0, 0) and (width - 1, height - 1).
  const std::vector<float> &c = context.corners.back();
  // With four floats to a vertex, index 12 is the x of the fourth vertex: 8 - 1 = 7 across and 4 -
  // 1 = 3 down.
  EXPECT_EQ(c[0], 0);
  EXPECT_EQ(c[12], 7);
  EXPECT_EQ(c[13], 3);
  // A hidden item draws nothing.
  plane->SetItemFlags(MovenaGL::sceneItemPrepare);
  context.materials.clear();
  plane->S3DScene::Item::Render(scene.get(), &context, 0);
  EXPECT_TRUE(context.materials.empty());
  // The images end with this test body while the plane lives until TearDown, so it must let go of
  // them here.
  plane->AttachImage(nullptr, nullptr);
}

TEST_F(SceneSpriteFixture, TheHostOfAnItemSpriteIsTheSceneSprite) {
  const double centre[3] = {0, 0, 0};
  PlaneSprite *plane = AddPlane(kIdentity, centre);
  // AddPlane only puts the item into the root space and never calls AddChild, so the parent found
  // here comes from membership of the scene.
  EXPECT_EQ(plane->GetParent(), static_cast<MGLSprite *>(scene.get()));
  PlaneSprite loose;
  EXPECT_EQ(loose.GetParent(), nullptr);
}

}  // namespace

namespace {

using namespace scene_sprite_test;

// Notes the transformation in force at every 2D image draw.
class OverlayContext : public render_test::RecordingContext {
 public:
  struct Draw {
    double position[3];
    int32_t transparency;
  };
  std::vector<Draw> draws;
  int32_t DrawImage(const MovenaGL::MGLPaintParam *param, MovenaGL::MGLImageObject *image,
                    const MovenaGL::MGLRect *extra) override {
    // The transformation is read before the base class handles the draw, so each entry holds what
    // was in force when the draw arrived.
    Draw d{};
    uint32_t t = 0;
    GetMatrixTransformation(nullptr, d.position, nullptr, &t);
    d.transparency = CurrentTransparency();
    draws.push_back(d);
    return RecordingContext::DrawImage(param, image, extra);
  }
};

// A screen-space overlay is laid out in window pixels from the projection centre: the item's
// place in the scene does not move it, and its transparency is applied once.
TEST_F(SceneSpriteFixture, AScreenSpaceOverlayIgnoresItsScenePlaceAndFadesOnce) {
  std::unique_ptr<MovenaGL::MGLImage> image(MakeImage(8, 4));
  ASSERT_TRUE(image);
  // All three coordinates are nonzero, so a scene transformation leaking into the overlay would
  // show in the recorded position.
  const double far[3] = {30, -20, 500};
  PlaneSprite *plane = AddPlane(kIdentity, far);
  plane->SetProjectionMode(S3DSceneItemSprite::modeView2D);
  plane->Info().transparency = 128;
  plane->AttachImage(image.get(), nullptr);
  OverlayContext context;
  static_cast<S3DScene::Item *>(plane)->Render(scene.get(), &context, 0);
  ASSERT_FALSE(context.draws.empty());
  EXPECT_EQ(context.draws[0].position[0], 0);
  EXPECT_EQ(context.draws[0].position[1], 0);
  EXPECT_EQ(context.draws[0].position[2], 0);
  // The value set on the item must arrive unchanged; applying it again on the way would move it
  // off 128.
  EXPECT_EQ(context.draws[0].transparency, 128);
  // The plane outlives the local image, so the image is detached before it is destroyed.
  plane->AttachImage(nullptr, nullptr);
}

}  // namespace
