// Seeds of the scene-object fuzz target, made by our own writers: one object of each scene
// class, written as a record under a mapper that names an item, a space and a timer as the
// fuzz target's does; each must read back as its own class using every byte.
// RUXAL_WRITE_SCENE_FUZZ_SEEDS=1 writes them into tests/fuzz/corpus/scene_objects/ (files named
// gen_*); tools/make_fuzz_corpora.sh runs it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "scene3d/scene/animation/s3d_scene_animation.h"
#include "scene3d/scene/animation/s3d_scene_bezier.h"
#include "scene3d/scene/graph/s3d_scene_camera.h"
#include "scene3d/scene/graph/s3d_scene_light.h"
#include "scene3d/scene/graph/s3d_scene_space.h"
#include "scene3d/scene/items/s3d_billboard_item.h"
#include "scene3d/scene/items/s3d_model_item.h"
#include "scene3d/scene/items/s3d_sound_item.h"
#include "scene3d/scene/physics/s3d_physics_scene_item.h"
#include "scene_test_support.h"

namespace {

using MovenaGL::S3DScene;

// Round-trips a list of scene objects through the generic object reader and writer. The named
// item, space and timer are registered and the mapper installed before any write, because several
// objects refer to them. The loop then writes each object to memory, reads it back from a second
// memory file and compares class and length. Field values are not compared here. The same bytes go
// to WriteSeed, which touches the disk only on request.
class SceneFuzzSeeds : public scene_test::SceneTest {};

// Any value of the variable other than exactly "1" leaves the disk untouched. The function returns
// void because ASSERT_NE needs that, and a failed assertion leaves only this function, not the
// calling test.
void WriteSeed(const std::string &name, const scene_test::Bytes &bytes) {
  const char *flag = std::getenv("RUXAL_WRITE_SCENE_FUZZ_SEEDS");
  if (flag == nullptr || std::strcmp(flag, "1") != 0) return;
  // fopen creates no directories, so the corpus directory must exist already. An old seed of the
  // same name is overwritten.
  const std::string path = std::string(RUXAL_SOURCE_DIR) + "/tests/fuzz/corpus/scene_objects/gen_" + name;
  FILE *file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  // EXPECT rather than ASSERT, so that a short write still reaches fclose.
  EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
  std::fclose(file);
}

TEST_F(SceneFuzzSeeds, EveryClassReadsBackAsItself) {
  scene_test::NamingMapper mapper;
  S3DScene::Item namedItem;
  S3DScene::Space namedSpace;
  S3DScene::Animation namedTimer;
  // The timer is a local variable, so nothing may delete it.
  namedTimer.SetDeletedWhenDone(false);
  mapper.Name(L"item", &namedItem);
  mapper.Name(L"space", &namedSpace);
  mapper.Name(L"timer", &namedTimer);
  mapper.Install();

  // Declared after the named objects, so it is destroyed before them: the space, animation and
  // move curve never outlive what they point to. The string labels failures and becomes the end of
  // the seed's file name.
  std::vector<std::pair<std::string, std::unique_ptr<MovenaGL::MGLObject>>> objects;
  auto item = std::make_unique<S3DScene::Item>();
  item->Info().transparency = 40;
  objects.emplace_back("item", std::move(item));
  auto space = std::make_unique<S3DScene::Space>();
  space->AddChildSpace(&namedSpace);
  space->AddItem(&namedItem);
  space->AddTimer(&namedTimer);
  const float tint[4] = {1, 0.5f, 0.25f, 1};
  space->SetParameter(L"tint", 4, tint, 1);
  objects.emplace_back("space", std::move(space));
  auto light = std::make_unique<S3DScene::Light>();
  light->entry_.typeLight = 6;
  objects.emplace_back("light", std::move(light));
  objects.emplace_back("camera", std::make_unique<S3DScene::Camera>());
  auto physics = std::make_unique<S3DScene::PhysicsSceneItem>();
  physics->Info().transparency = 12;
  objects.emplace_back("physics_world", std::move(physics));
  auto animation = std::make_unique<S3DScene::Animation>();
  animation->SetTarget(&namedItem);
  // The fields are set directly, so the duration must be kept in step by hand: 100 + 300 = 400.
  animation->segments_ = {100, 300};
  animation->duration_ = 400;
  objects.emplace_back("animation", std::move(animation));
  auto rotation = std::make_unique<S3DScene::RotationBezier>();
  // One repeated value is enough for the curves, since only the class and the number of bytes
  // consumed are checked.
  rotation->points_.assign(16, 0.5);
  objects.emplace_back("rotation", std::move(rotation));
  auto angle = std::make_unique<S3DScene::AngleBezier>();
  angle->points_.assign(21, 10.0f);
  objects.emplace_back("angle", std::move(angle));
  auto zoom = std::make_unique<S3DScene::ZoomBezier>();
  zoom->points_.assign(12, 2.0f);
  objects.emplace_back("zoom", std::move(zoom));
  auto move = std::make_unique<S3DScene::MoveBezier>();
  move->points_.assign(12, 1.0);
  move->SetTarget(&namedSpace);
  objects.emplace_back("move", std::move(move));
  auto transparency = std::make_unique<S3DScene::TransparencyBezier>();
  transparency->points_.assign(4, 128.0);
  objects.emplace_back("transparency", std::move(transparency));
  auto colour = std::make_unique<S3DScene::ColorBezier>();
  colour->multiplierPoints_.assign(12, 200.0f);
  colour->offsetPoints_.assign(12, 10.0f);
  objects.emplace_back("colour", std::move(colour));
  auto layered = std::make_unique<S3DScene::LayeredParamBezier>();
  layered->duration_ = 500;
  layered->points_.assign(4, 0.25);
  objects.emplace_back("layered", std::move(layered));
  auto model = std::make_unique<S3DScene::ModelItem>();
  model->SetRenderClass(11);
  objects.emplace_back("model_item", std::move(model));
  auto billboard = std::make_unique<S3DScene::BillboardItem>();
  billboard->positions_ = {0, 1, 2, 3, 4, 5, 6, 7};
  billboard->frames_ = {0, 1};
  billboard->colours_ = {0xFFFFFFFF};
  billboard->scales_ = {1, 2};
  billboard->orientations_ = {0, 0, 1, 0.5f};
  billboard->stretches_ = {2, 3};
  objects.emplace_back("billboard_item", std::move(billboard));
  auto sound = std::make_unique<S3DScene::SoundItem>();
  sound->volume_ = 0.75;
  objects.emplace_back("sound_item", std::move(sound));

  for (const auto &entry : objects) {
    scene_test::MemoryFile out;
    ASSERT_EQ(MovenaGL::MGLObject::WriteObject(entry.second.get(), &out), 0) << entry.first;
    scene_test::MemoryFile in(out.Data());
    std::unique_ptr<MovenaGL::MGLObject> back(MovenaGL::MGLObject::ReadObject(&in));
    ASSERT_NE(back, nullptr) << entry.first;
    // Catches a derived object that comes back as its base, such as a light read as a plain item.
    EXPECT_EQ(back->GetRuntimeClass(), entry.second->GetRuntimeClass()) << entry.first;
    // A reader that stops early would still return an object; the position left behind shows the
    // unread bytes.
    EXPECT_EQ(in.GetPosition(), out.Data().size()) << entry.first;
    WriteSeed(entry.first, out.Data());
  }
}

}  // namespace
