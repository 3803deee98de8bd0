// A composition played through a sub-composition item draws as its items placed directly:
// the software renderer reads back the same picture for a cube inside a moved sub-composition
// and for the cube at that place in the main composition.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/composition/s3d_composition_info.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/composer/resource/s3d_resource_container.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/items/subcomp/s3d_sub_composition_serializer.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "system/file/s_memory_reference_file.h"
#include "system/object/s_smart_object.h"
#include "tests/scene3d/scene_pixels_scene.h"

namespace {

using MovenaGL::S3DScene;
using MovenaGL::S3DSceneComposer;
using scene_pixels::kSize;

// Every composition that gets drawn starts with this same camera, light and floor, so two pictures
// can differ just by their cubes. The camera's id must stay "eye", because Draw looks it up by
// that path. Y grows downwards: the floor lies at y = 10 and the camera looks down from y = -50.
const char *const kStage =
    "<camera id=\"eye\"><position value=\"0 -50 -100\"/><camera_target value=\"0 0 0\"/></camera>"
    "<light id=\"ambient\"><light_type value=\"ambient\"/><light_brightness value=\"1\"/>"
    "<light_color value=\"255 255 255\"/></light>"
    "<light id=\"sun\"><light_type value=\"vector\"/><light_brightness value=\"1\"/>"
    "<light_color value=\"255 255 255\"/><light_direction value=\"0.3 1 0.4\"/></light>"
    "<model id=\"floor\"><item_class value=\"field\"/><model value=\"floor\"/></model>";

// The screen is 128 by 128 with its centre at 64, the same for each composition, so a perspective
// difference cannot creep in between two pictures that are compared. The children are pasted in as
// raw XML.
std::string Composition(const char *id, const std::string &children) {
  return std::string("<composition id=\"") + id +
         "\" frames_per_sec=\"60\" pars_center_x=\"64.\" pars_center_y=\"64.\" perspective_far=\"1000.\" "
         "perspective_near=\"10.\" screen_height=\"128\" screen_width=\"128\" screen_z=\"128.\" total_frames=\"10\" "
         "visible_far_distance=\"100000.\" visible_near_distance=\"0.\"><space id=\"\"><children>" +
         children + "</children></space></composition>";
}

std::string SceneText() {
  // The model element is left open on purpose, so that each use can add a position before closing
  // it.
  const std::string cube = "<model id=\"cube\"><item_class value=\"dynamic_item1\"/><model value=\"cube\"/>";
  // "direct" is the reference for "nested", and "pair" the reference for "spawner". "piece" has no
  // stage, since it is played inside another composition and never drawn by itself. kStage is a
  // plain pointer, so it is wrapped in a string where a literal follows it.
  return "<scene><compositions>" + Composition("piece", cube + "</model>") +
         Composition("direct", kStage + cube + "<position value=\"20 0 0\"/></model>") +
         Composition("nested", std::string(kStage) +
                                   "<sub_composition id=\"holder\"><position value=\"20 0 0\"/>"
                                   "<ref_composition value=\"piece\"/></sub_composition>") +
         Composition("still", kStage + cube + "</model>") +
         Composition("pair", kStage + cube + "<position value=\"-25 0 0\"/></model>" +
                                 "<model id=\"cube2\"><item_class value=\"dynamic_item1\"/><model value=\"cube\"/>"
                                 "<position value=\"25 0 0\"/></model>") +
         Composition("spawner", std::string(kStage) +
                                    "<sub_composition id=\"spawn\"><ref_composition value=\"piece\"/>"
                                    "<comp_visible value=\"false\"/></sub_composition>") +
         "</compositions></scene>";
}

int LargestDifference(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b) {
  // Pictures of unequal size give 256, more than two bytes can differ by, so they fail any
  // tolerance below that.
  int largest = a.size() == b.size() ? 0 : 256;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    for (int c = 0; c < 32; c += 8) largest = std::max(largest, std::abs(int((a[i] >> c) & 0xFF) - int((b[i] >> c) & 0xFF)));
  return largest;
}

class SubCompositionPixels : public scene_pixels::PixelScene {
 protected:
  // The base sets up the renderer and its own scene first. Its items are then unlinked so that
  // they do not appear in the pictures.
  void SetUp() override {
    PixelScene::SetUp();
    scene.GetRootSpace().UnlinkItems();
    composer.reset(manager.CreateComposer());
    std::string text = SceneText();
    SSystem::SMemoryReferenceFile file(text.data(), text.size());
    ASSERT_EQ(composer->LoadStream(&file, nullptr), 0u);
    // The models are registered while still empty and filled afterwards through the same pointers,
    // before the first composition is built.
    Store(L"floor", floorAsset);
    Store(L"cube", cubeAsset);
    scene_pixels::AddQuad(*floorAsset, &grey, f_[0], f_[1], f_[2], f_[3], up_);
    // A row of kFaces gives four corner indices into p_ and, last, the index of the normal in n_.
    for (const auto &face : kFaces) scene_pixels::AddQuad(*cubeAsset, &red, p_[face[0]], p_[face[1]], p_[face[2]], p_[face[3]], n_[face[4]]);
  }
  // The order matters: the shown composition leaves the root space before it is destroyed, the
  // compositions go before the composer that made them, and the base comes last.
  void TearDown() override {
    if (shown != nullptr) scene.GetRootSpace().DetachChildSpace(shown);
    compositions.clear();
    composer.reset();
    PixelScene::TearDown();
  }
  // The id is the name that a model element in the scene text refers to by its value.
  void Store(const wchar_t *id, MovenaGL::S3DModelBuffer *model) {
    BSLObject *object = static_cast<BSLObject *>(model->DynamicCast(&BSLObject::kClassRecord));
    composer->GetResourceAssets().SetResource(
        id, new S3DSceneComposer::ResourceContainer(new SSystem::SSmartObject(object), L"model", nullptr, nullptr,
                                                    nullptr));
  }
  // Draws the composition of the id in place of the last one; its pixels.
  // `before` runs once the composition is built, before it is drawn.
  template <class Before>
  std::vector<uint32_t> Draw(const wchar_t *id, Before before) {
    S3DSceneComposer::CompositionInfo *info = composer->FindCompositionInfo(id, false);
    EXPECT_NE(info, nullptr);
    // A function that returns a value cannot use the fatal assertions, so it reports the failure
    // and hands back no pixels. LargestDifference then sees unequal sizes if the other picture was
    // drawn.
    if (info == nullptr) return {};
    // Earlier compositions stay alive until TearDown. Just one at a time is attached to the root
    // space.
    compositions.emplace_back(composer->CreateComposition(info, nullptr, 0));
    S3DSceneComposer::Composition *composition = compositions.back().get();
    if (shown != nullptr) scene.GetRootSpace().DetachChildSpace(shown);
    composition->ApplyToScene(&scene, kSize, kSize);
    scene.GetRootSpace().AddChildSpace(composition);
    shown = composition;
    // The callback comes after the composition is attached and before Render, so instances it
    // queues belong to the frame that is drawn next.
    before(*composition);
    auto *eye = BSLCast<S3DScene::Camera>(composition->FindItemByPath(L"eye"));
    EXPECT_NE(eye, nullptr);
    if (eye == nullptr) return {};
    EXPECT_EQ(scene.Render(eye, nullptr), 0);
    return target.Pixels();
  }
  std::vector<uint32_t> Draw(const wchar_t *id) {
    return Draw(id, [](S3DSceneComposer::Composition &) {});
  }

  // Five faces and not six: the underside, with corners 2, 3, 6 and 7 at y = 10, rests on the
  // floor and cannot be seen. The last row is the top, corners 4, 5, 1 and 0 at y = -10, with
  // normal 4 pointing up.
  static constexpr int kFaces[5][5] = {{0, 1, 2, 3, 0}, {5, 4, 7, 6, 1}, {4, 0, 3, 7, 2}, {1, 5, 6, 2, 3}, {4, 5, 1, 0, 4}};
  const float f_[4][3] = {{-60, 10, -60}, {60, 10, -60}, {60, 10, 60}, {-60, 10, 60}};
  const float up_[3] = {0, -1, 0};
  // Corners 0 to 3 are the side towards the camera at z = -10, and 4 to 7 repeat them in the same
  // order at z = 10.
  const float p_[8][3] = {{-10, -10, -10}, {10, -10, -10}, {10, 10, -10}, {-10, 10, -10},
                          {-10, -10, 10},  {10, -10, 10},  {10, 10, 10},  {-10, 10, 10}};
  const float n_[5][3] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, -1, 0}};

  MovenaGL::S3DCompositionManager manager;
  std::unique_ptr<S3DSceneComposer> composer;
  std::vector<std::unique_ptr<S3DSceneComposer::Composition>> compositions;
  // Does not own; the vector above does.
  S3DSceneComposer::Composition *shown = nullptr;
  // Owned by the composer's assets.
  MovenaGL::S3DModelBuffer *floorAsset = new MovenaGL::S3DModelBuffer;
  MovenaGL::S3DModelBuffer *cubeAsset = new MovenaGL::S3DModelBuffer;
};

TEST_F(SubCompositionPixels, ACubeInsideAMovedSubCompositionDrawsAsTheCubeMovedDirectly) {
  const std::vector<uint32_t> still = Draw(L"still");
  // The target keeps just the latest picture, so each centroid is read before the next Draw.
  const double stillCentroid = RedCentroid(target);
  const std::vector<uint32_t> direct = Draw(L"direct");
  const double directCentroid = RedCentroid(target);
  const std::vector<uint32_t> nested = Draw(L"nested");
  const double nestedCentroid = RedCentroid(target);
  // The move shows: the cube went right by 20 units.
  EXPECT_GT(directCentroid, stillCentroid + 5);
  EXPECT_NEAR(nestedCentroid, directCentroid, 0.5);
  // The nested cube goes through one more transformation, so rounding may shift a channel by one
  // step.
  EXPECT_LE(LargestDifference(direct, nested), 1);
}

TEST_F(SubCompositionPixels, QueuedInstancesDrawAsCubesPlacedAtTheirEntries) {
  const std::vector<uint32_t> direct = Draw(L"pair");
  // The hidden item shows no cube of its own, so the two red cubes can come from nowhere but the
  // queue.
  const std::vector<uint32_t> queued = Draw(L"spawner", [](S3DSceneComposer::Composition &composition) {
    auto *spawn = BSLCast<MovenaGL::S3DSubCompositionSerializer>(composition.FindItemByPath(L"spawn"));
    ASSERT_NE(spawn, nullptr);
    MovenaGL::S3DInstanceMatrix at[2] = {MovenaGL::S3DInstanceIdentity(), MovenaGL::S3DInstanceIdentity()};
    // Element 3 of the matrix is the x translation, so these entries match the positions -25 and
    // 25 in "pair".
    at[0].m[3] = -25;
    at[1].m[3] = 25;
    spawn->PushInstances(at, nullptr, 2);
  });
  int red = 0;
  for (uint32_t pixel : queued) red += IsRed(pixel) ? 1 : 0;
  // Two pictures without cubes would also match each other. This count makes sure that there is
  // something to compare.
  EXPECT_GT(red, 100);
  EXPECT_LE(LargestDifference(direct, queued), 1);
}

}  // namespace
