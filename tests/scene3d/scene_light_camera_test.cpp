// Lights and cameras: saved bodies, the class registry, the view matrix and per-view records.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "common/movenagl/object/mgl_class_registry.h"
#include "scene3d/scene/graph/s3d_scene_camera.h"
#include "scene3d/scene/graph/s3d_scene_light.h"
#include "scene3d/scene/graph/s3d_scene_space.h"
#include "scene_test_support.h"

namespace {

using MovenaGL::S3DScene;
using scene_test::ExpectNear3;

// Covers what lights and cameras add to a plain item: extra records behind the item's part of the
// saved body, defaults of their own, and for cameras a view matrix and a table of view records by
// key. Bodies are saved to memory, rewound and loaded into a fresh object, or cut short to see the
// load refused. The registry test creates objects by class name, the way a stream has to.
class SceneLightCamera : public scene_test::SceneTest {};

// The size is the sum of three parts: 128 bytes of item, 64 of light entry and 72 of shadow
// parameters.
TEST_F(SceneLightCamera, LightBodyIs264BytesAndRestores) {
  S3DScene::Light light;
  EXPECT_EQ(light.GetRenderClass(), 1);
  light.entry_.typeLight = MovenaGL::lightTypeSpot | MovenaGL::lightShadowMapping;
  light.entry_.rgbColor = 0x00FF8040;
  light.entry_.fpAngle = 0.5f;
  light.shadowParameter_.width = 2048;
  light.shadowParameter_.cascadeDistance = 7.5f;
  scene_test::MemoryFile file;
  ASSERT_EQ(light.SaveObject(&file), 0);
  ASSERT_EQ(file.Data().size(), 264u);
  // Type word at 128, shadow width at 128 + 64 + 4.
  uint32_t word;
  std::memcpy(&word, file.Data().data() + 128, 4);
  EXPECT_EQ(word, 0x80000006u);
  std::memcpy(&word, file.Data().data() + 196, 4);
  EXPECT_EQ(word, 2048u);
  file.Seek(0, SSystem::SeekBegin);
  S3DScene::Light back;
  ASSERT_EQ(back.LoadObject(&file), 0);
  // Comparing whole records also covers the fields this test leaves at their defaults.
  EXPECT_EQ(std::memcmp(&back.entry_, &light.entry_, 64), 0);
  EXPECT_EQ(std::memcmp(&back.shadowParameter_, &light.shadowParameter_, 72), 0);
}

TEST_F(SceneLightCamera, CutBodiesAnswerOne) {
  S3DScene::Light light;
  S3DScene::Camera camera;
  scene_test::MemoryFile lightBytes, cameraBytes;
  ASSERT_EQ(light.SaveObject(&lightBytes), 0);
  ASSERT_EQ(camera.SaveObject(&cameraBytes), 0);
  ASSERT_EQ(cameraBytes.Data().size(), 476u);
  struct Row {
    const char *name;
    // Points at a local declared above and owns nothing, so the objects can still be examined
    // after the loop.
    MovenaGL::S3DScene::Item *fresh;
    scene_test::Bytes bytes;
  };
  S3DScene::Light l1, l2;
  S3DScene::Camera c1, c2;
  Row rows[] = {
      {"light inside its entry", &l1, scene_test::Bytes(lightBytes.Data().begin(), lightBytes.Data().begin() + 150)},
      {"light inside its shadow record", &l2, scene_test::Bytes(lightBytes.Data().begin(), lightBytes.Data().end() - 1)},
      {"camera inside its views", &c1, scene_test::Bytes(cameraBytes.Data().begin(), cameraBytes.Data().begin() + 300)},
      {"camera without back volume", &c2, scene_test::Bytes(cameraBytes.Data().begin(), cameraBytes.Data().end() - 4)},
  };
  for (Row &row : rows) {
    scene_test::MemoryFile file(row.bytes);
    // Called through the base type, yet the light's or camera's own loader must run: even the
    // shortest body, 150 bytes, holds a complete 128-byte item, which alone would load without
    // error.
    EXPECT_EQ(row.fresh->LoadObject(&file), 1) << row.name;
  }
  // What was cut keeps its default.
  EXPECT_EQ(l1.entry_.fpAttenuationPower, 1.0f);
  // The cut removes just four bytes, half a double, and the field must not end up half filled.
  EXPECT_EQ(c2.backVolume_, 0.0);
}

TEST_F(SceneLightCamera, CameraBodyRestoresEveryField) {
  S3DScene::Camera camera;
  const double target[3] = {1, 2, 3}, top[3] = {0, 1, 0};
  camera.SetCameraTarget(target);
  camera.SetCameraTop(top);
  camera.cameraFlags_ = 3;
  camera.horizontalFov_ = 60;
  // A different field is set in each of the two views, so swapped or merged views would show.
  camera.viewRecords_.views[1].eyeOffset[0] = -0.03;
  camera.viewRecords_.views[0].focalDeltas[1] = 0.25f;
  camera.earAngleCosine_ = 0.5;
  camera.backVolume_ = 0.2;
  scene_test::MemoryFile file;
  ASSERT_EQ(camera.SaveObject(&file), 0);
  ASSERT_EQ(file.Data().size(), 476u);
  file.Seek(0, SSystem::SeekBegin);
  S3DScene::Camera back;
  ASSERT_EQ(back.LoadObject(&file), 0);
  ExpectNear3(back.GetCameraTarget(), {1, 2, 3});
  ExpectNear3(back.GetCameraTop(), {0, 1, 0});
  EXPECT_EQ(back.cameraFlags_, 3u);
  EXPECT_EQ(back.horizontalFov_, 60.0);
  EXPECT_EQ(back.viewRecords_.views[1].eyeOffset[0], -0.03);
  EXPECT_EQ(back.viewRecords_.views[0].focalDeltas[1], 0.25f);
  EXPECT_EQ(back.earAngleCosine_, 0.5);
  // 0.2 has no exact binary form, but the stored bits are unchanged, so plain equality holds.
  EXPECT_EQ(back.backVolume_, 0.2);
}

TEST_F(SceneLightCamera, RegistryMakesEachClassWithItsDefaults) {
  struct Row {
    const wchar_t *name;
    int32_t renderClass;
  } rows[] = {{L"MovenaGL::S3DScene::Item", 9}, {L"MovenaGL::S3DScene::Light", 1}, {L"MovenaGL::S3DScene::Camera", 0}};
  for (const Row &row : rows) {
    // The lookup uses the full qualified name as a wide string.
    MovenaGL::MGLClassFactory factory = MovenaGL::FindClassFactory(row.name);
    ASSERT_NE(factory, nullptr);
    // The factory returns a raw pointer, which the caller has to own.
    std::unique_ptr<BSLObject> made(factory());
    auto *item = BSLCast<S3DScene::Item>(made.get());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetRenderClass(), row.renderClass);
  }
  ASSERT_NE(MovenaGL::FindClassFactory(L"MovenaGL::S3DScene::Space"), nullptr);
  EXPECT_TRUE(MovenaGL::S3DSceneClassesRegistered());

  // A stream naming the camera with a body that ends after the item part: the camera exists
  // with its own defaults before the body is read.
  S3DScene::Camera camera;
  camera.horizontalFov_ = 45;
  scene_test::MemoryFile file;
  // Unlike SaveObject, this also records which class the object is, so ReadObject can create a
  // camera without being told.
  ASSERT_EQ(MovenaGL::MGLObject::WriteObject(&camera, &file), 0);
  file.Seek(0, SSystem::SeekBegin);
  std::unique_ptr<MovenaGL::MGLObject> read(MovenaGL::MGLObject::ReadObject(&file));
  // The cast only borrows the object; read keeps ownership.
  auto *back = BSLCast<S3DScene::Camera>(static_cast<BSLObject *>(read.get()));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->horizontalFov_, 45.0);
  EXPECT_EQ(back->leftEar_[0], -1.0);
}

TEST_F(SceneLightCamera, NewCameraLooksAlongZAndFollowsItsLinkFrame) {
  S3DScene::Camera camera;
  double m[9], eye[3];
  camera.GetViewMatrix(m, eye);
  ExpectNear3(m, {1, 0, 0, 0, 1, 0, 0, 0, 1});
  ExpectNear3(eye, {0, 0, 0});
  const double where[3] = {0, 0, -5};
  camera.SetCameraPosition(where);
  EXPECT_EQ(camera.GetPosition()[2], -5.0);
  // Moving the camera with SetCameraPosition changes the position but leaves the changed flags
  // clear.
  EXPECT_EQ(camera.Info().changedFlags, 0u);

  // Under a space moved by (0, 0, 10) the eye vector moves with it.
  S3DScene::Space space;
  const double shift[3] = {0, 0, 10};
  space.SetPosition(shift);
  space.AddItem(&camera);
  camera.GetViewMatrix(m, eye);
  ExpectNear3(m, {1, 0, 0, 0, 1, 0, 0, 0, 1});
  // The camera's own -5 plus the space's 10.
  ExpectNear3(eye, {0, 0, 5});
  space.UnlinkItems();
}

// Entries are ordered by the address of their key. The keys sit in one array, so addresses rise
// with the index, and inserting from 19 down to 0 puts each new key in front of all earlier ones.
// The integers themselves are never read.
TEST_F(SceneLightCamera, ViewRecordsKeepOneSortedEntryPerKey) {
  S3DScene::Camera camera;
  int keys[20];
  MovenaGL::S3DSceneViewRecord record;
  for (int i = 19; i >= 0; --i) {
    // The same record is reused for every call, so the table must keep a copy for each key;
    // otherwise all entries would show the last value.
    record.views[0].eyeOffset[0] = i;
    camera.SetViewRecord(&keys[i], record);
  }
  record.views[0].eyeOffset[0] = 100;
  // A key that is already present has its record replaced: the count stays 20 and entry 4 reads
  // 100.
  camera.SetViewRecord(&keys[4], record);
  const MovenaGL::S3DSceneViewTable &table = camera.GetViewTable();
  ASSERT_EQ(table.count, 20u);
  for (uint32_t i = 0; i < table.count; ++i) {
    EXPECT_EQ(table.entries[i].key, &keys[i]);
    EXPECT_EQ(table.entries[i].record->views[0].eyeOffset[0], i == 4 ? 100.0 : i);
  }
}

}  // namespace
