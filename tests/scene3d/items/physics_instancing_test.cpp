// Physics instancing, read from scene-file text on a mesh buffer with instancing: its static
// instances become actors at a restart, the actors go to the physics world, and their poses
// come back as the item's instances.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "common/movenagl/render/material/s3d_material.h"
#include "scene3d/items/instancing/s3d_item_instancing_serializer.h"
#include "scene3d/items/instancing/s3d_physics_instancing_controller.h"
#include "scene3d/items/meshes/buffer/s3d_mesh_buffer_item_serializer.h"
#include "scene3d/scene/collision/s3d_collision.h"
#include "scene3d/scene/physics/s3d_physics_scene.h"
#include "tests/scene3d/items/items_test_support.h"

namespace {

using MovenaGL::S3DInstanceMatrix;
using MovenaGL::S3DInstanceRecord;
using MovenaGL::S3DOPhysicsInstancingController;
using MovenaGL::S3DSceneComposer;
using Physics = S3DOPhysicsInstancingController;

S3DInstanceRecord At(float x, float y, float z, float zoomX = 1) {
  S3DInstanceRecord record{MovenaGL::S3DInstanceIdentity(), MovenaGL::kInstanceDefaultColour};
  record.matrix.m[0] = zoomX;
  record.matrix.m[3] = x;
  record.matrix.m[7] = y;
  record.matrix.m[11] = z;
  return record;
}

// A whole-list controller that notes what it is told, as "+index" and "-index".
class Listener : public S3DSceneComposer::Controller, public MovenaGL::S3DPotentialInstancingInterface {
  BSL_DECLARE_RUNTIME_CLASS(Listener)

 public:
  Listener() : Controller(L"listener") {}
  void ObservePotentialInstances(const S3DInstanceMatrix *, const MovenaGL::Color3D *, uint64_t) override {}
  bool ProcessPotentialInstances(const S3DInstanceMatrix *, const MovenaGL::Color3D *, uint64_t,
                                 uint64_t *) override {
    return false;
  }
  uint64_t TakePotentialInstances(const S3DInstanceMatrix **, const MovenaGL::Color3D **, uint64_t) override {
    return 0;
  }
  void OnStaticInstanceInserted(MovenaGL::S3DItemInstancingSerializer &, uint64_t index, const S3DInstanceMatrix &,
                                const MovenaGL::Color3D &) override {
    heard += "+" + std::to_string(index);
  }
  void OnStaticInstanceRemoved(MovenaGL::S3DItemInstancingSerializer &, uint64_t index) override {
    heard += "-" + std::to_string(index);
  }
  std::string heard;
};

BSL_IMPLEMENT_RUNTIME_CLASS(Listener, "Listener", S3DSceneComposer::Controller,
                            MovenaGL::S3DPotentialInstancingInterface)

class PhysicsInstancing : public items_test::ComposedItems {
 protected:
  void SetUp() override {
    ComposedItems::SetUp();
    composer->GetResourceAssets().materialLibrary.AddMaterial(L"plain", new MovenaGL::S3DMaterial);
  }

  // The controller on a mesh buffer, its statics from the records, after a restart.
  Physics *Make(const std::string &parameters, const std::vector<S3DInstanceRecord> &statics,
                const std::string &itemParameters = "") {
    composition = Build("<mesh_buffer id=\"m\"><material value=\"plain\"/><enable_instancing value=\"true\"/>" +
                        itemParameters + "<controllers><physics_instance>" + parameters +
                        "</physics_instance></controllers></mesh_buffer>");
    if (composition == nullptr) return nullptr;
    item = Find<MovenaGL::S3DMeshBufferItemSerializer>(*composition, L"m");
    if (item == nullptr || item->GetControllerCount() != 1) return nullptr;
    auto *physics = BSLCast<Physics>(static_cast<BSLObject *>(item->GetControllerAt(0)));
    if (physics == nullptr) return nullptr;
    SSystem::SString text;
    MovenaGL::S3DInstancingItemInterface::EncodeInstancesText(text, statics.data(),
                                                              static_cast<uint32_t>(statics.size()));
    physics->SetStringValue(Physics::indexInstancing, text.GetWideCharArray());
    item->ProgressFrame(3, 0);
    return physics;
  }

  std::unique_ptr<S3DSceneComposer::Composition> composition;
  MovenaGL::S3DMeshBufferItemSerializer *item = nullptr;
};

TEST_F(PhysicsInstancing, ARestartMakesAnActorPerStaticInstanceAndTheirPosesComeBackAsInstances) {
  const std::vector<S3DInstanceRecord> statics = {At(1, 2, 3, 2), At(0, 0, 0), At(-4, 0, 5)};
  Physics *physics = Make("", statics);
  ASSERT_NE(physics, nullptr);
  ASSERT_EQ(physics->Actors().size(), 3u);
  const MovenaGL::S3DPhysicsScene::Actor *first = physics->Actors()[0];
  EXPECT_FLOAT_EQ(first->scale[0], 2);
  EXPECT_FLOAT_EQ(first->scale[1], 1);
  EXPECT_FLOAT_EQ(first->scale[2], 1);
  const float unit[4] = {1, 0, 0, 0};
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(first->rotation[k], unit[k], 1e-6) << k;
  EXPECT_DOUBLE_EQ(physics->Actors()[2]->position[0], -4);
  EXPECT_DOUBLE_EQ(physics->Actors()[2]->position[2], 5);

  // The item collects the actors' poses in its own space: here, the records themselves.
  item->PrepareFrameControllers(nullptr, 16);
  MovenaGL::S3DItemInstancingSerializer *record = item->GetInstancingRecord();
  {
    SSystem::SCriticalSection::ScopedLock hold(&record->lock);
    record->collectedMatrices.count = record->collectedColours.count = 0;
    record->collectedOwners.count = record->collectedSources.count = 0;
    MovenaGL::S3DInstancingItemInterface::CollectInstances(*record, item);
  }
  ASSERT_EQ(record->collectedMatrices.count, 3u);
  for (uint32_t i = 0; i < 3; ++i)
    for (int k = 0; k < 16; ++k)
      EXPECT_NEAR(record->collectedMatrices.items[i].m[k], statics[i].matrix.m[k], 1e-5) << i << " " << k;

  // New statics wait for the next restart.
  SSystem::SString text;
  MovenaGL::S3DInstancingItemInterface::EncodeInstancesText(text, statics.data(), 1);
  physics->SetStringValue(Physics::indexInstancing, text.GetWideCharArray());
  EXPECT_EQ(physics->Actors().size(), 3u);
  item->ProgressFrame(3, 0);
  EXPECT_EQ(physics->Actors().size(), 1u);
  EXPECT_EQ(physics->GetPendingDeletionCount(), 3u);
}

TEST_F(PhysicsInstancing, TheShapeGivesTheContactPoints) {
  const float r = 0.001f * std::sqrt(14.0f);
  struct Row {
    const char *name;
    std::string parameters;
    std::vector<Physics::ContactPoint> expected;
  } rows[] = {
      {"sphere", "<collision_center value=\"1 0 0\"/><collision_radius value=\"0.5\"/>", {{1, 0, 0, 0.5f}}},
      {"cube",
       "<collision_shape value=\"cube\"/><collision_size value=\"1 2 3\"/>",
       {{0, 0, 0, 1},
        {1 - r, 2 - r, 3 - r, r},
        {1 - r, 2 - r, -(3 - r), r},
        {-(1 - r), 2 - r, 3 - r, r},
        {-(1 - r), 2 - r, -(3 - r), r},
        {1 - r, -(2 - r), 3 - r, r},
        {1 - r, -(2 - r), -(3 - r), r},
        {-(1 - r), -(2 - r), 3 - r, r},
        {-(1 - r), -(2 - r), -(3 - r), r}}},
      // A bone marker needs a model: no points from the shape.
      {"marker", "<collider_marker_type value=\"collider\"/>", {}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Physics *physics = Make(row.parameters, {At(0, 0, 0)});
    ASSERT_NE(physics, nullptr);
    MovenaGL::S3DPhysicsScene world;
    physics->PreparePhysics(world);
    const auto &points = physics->ContactPoints();
    ASSERT_EQ(points.size(), row.expected.size());
    for (size_t i = 0; i < points.size(); ++i) {
      EXPECT_NEAR(points[i].x, row.expected[i].x, 1e-6) << i;
      EXPECT_NEAR(points[i].y, row.expected[i].y, 1e-6) << i;
      EXPECT_NEAR(points[i].z, row.expected[i].z, 1e-6) << i;
      EXPECT_NEAR(points[i].radius, row.expected[i].radius, 1e-6) << i;
    }
    ASSERT_EQ(physics->Actors().size(), 1u);
    EXPECT_EQ(physics->Actors()[0]->collisionPointCount, points.size());
  }
}

TEST_F(PhysicsInstancing, EachActorGetsOneColliderShapeWhileActorCollisionIsOn) {
  struct Row {
    const char *name;
    std::string parameters;
    uint64_t shapes;
  } rows[] = {{"sphere", "", 3},
              {"cube", "<collision_shape value=\"cube\"/>", 3},
              {"off", "<actor_collision value=\"false\"/>", 0}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Physics *physics = Make(row.parameters, {At(0, 0, 0), At(5, 0, 0), At(0, 5, 0)});
    ASSERT_NE(physics, nullptr);
    MovenaGL::S3DPhysicsScene world;
    physics->PreparePhysics(world);
    EXPECT_EQ(world.GetCollision().GetObjectCount(), row.shapes);
    physics->PreparePhysics(world);
    EXPECT_EQ(world.GetCollision().GetObjectCount(), row.shapes);
  }
}

TEST_F(PhysicsInstancing, TheDefaultValidBoxKeepsOnlyActorsAtTheOrigin) {
  Physics *physics = Make("<valid_box value=\"true\"/>", {At(1, 0, 0), At(0, 0, 0), At(0, 0, -0.5f), At(0, 0, 0)});
  ASSERT_NE(physics, nullptr);
  ASSERT_EQ(physics->Actors().size(), 4u);
  MovenaGL::S3DPhysicsScene world;
  physics->PreparePhysics(world);
  EXPECT_EQ(physics->Actors().size(), 2u);
  EXPECT_EQ(physics->GetPendingDeletionCount(), 0u);
  const MovenaGL::S3DInstanceMatrix *matrices = nullptr;
  EXPECT_EQ(physics->GetInstanceEntries(&matrices, nullptr), 2u);
  EXPECT_EQ(world.Actors().size(), 2u);
  // The scene's rebuild calls the hook once per collision set: the actors go in once.
  physics->PreparePhysics(world);
  EXPECT_EQ(world.Actors().size(), 2u);
  // An actor whose position stopped being a number is outside any box.
  physics->SetBooleanValue(Physics::indexValidBox, false);
  physics->Actors()[0]->position[1] = std::nan("");
  physics->PreparePhysics(world);
  EXPECT_EQ(physics->Actors().size(), 2u);
  physics->SetBooleanValue(Physics::indexValidBox, true);
  physics->PreparePhysics(world);
  EXPECT_EQ(physics->Actors().size(), 1u);
}

TEST_F(PhysicsInstancing, InstancesAreInTheItemsSpaceAndASingularItemCollapsesThem) {
  struct Row {
    const char *name;
    std::string item;
    float expected[3];
  } rows[] = {{"moved", "<position value=\"10 0 0\"/>", {-9, 2, 3}},
              {"singular", "<zoom value=\"0 1 1\"/>", {0, 0, 0}}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Physics *physics = Make("", {At(1, 2, 3)}, row.item);
    ASSERT_NE(physics, nullptr);
    item->PrepareFrameControllers(nullptr, 16);
    const MovenaGL::S3DInstanceMatrix *matrices = nullptr;
    ASSERT_EQ(physics->GetInstanceEntries(&matrices, nullptr), 1u);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(matrices[0].m[k * 4 + 3], row.expected[k], 1e-6) << k;
  }
}

TEST_F(PhysicsInstancing, ReflectedInstancesAreToldToTheWholeListControllersAtTheirGlobalIndex) {
  for (bool reflect : {true, false}) {
    SCOPED_TRACE(reflect);
    // One entry before the physics: its instances start at 1.
    Physics *physics = nullptr;
    composition = Build(std::string("<mesh_buffer id=\"m\"><material value=\"plain\"/><enable_instancing value=\"true\"/>"
                                    "<controllers><instance_entry/><physics_instance><valid_box value=\"true\"/>"
                                    "<reflect_instance value=\"") +
                        (reflect ? "true" : "false") + "\"/></physics_instance></controllers></mesh_buffer>");
    ASSERT_NE(composition, nullptr);
    item = Find<MovenaGL::S3DMeshBufferItemSerializer>(*composition, L"m");
    ASSERT_NE(item, nullptr);
    physics = BSLCast<Physics>(static_cast<BSLObject *>(item->GetControllerAt(1)));
    ASSERT_NE(physics, nullptr);
    auto *listener = new Listener;
    item->AddController(listener);
    item->CommitControllerChanges();
    const std::vector<S3DInstanceRecord> statics = {At(0, 0, 0), At(3, 0, 0)};
    SSystem::SString text;
    MovenaGL::S3DInstancingItemInterface::EncodeInstancesText(text, statics.data(), 2);
    physics->SetStringValue(Physics::indexInstancing, text.GetWideCharArray());
    physics->ProgressFrame(item, 3, 0);
    EXPECT_EQ(listener->heard, reflect ? "+1+2" : "");
    listener->heard.clear();
    // The valid box drops the second; a restart takes the rest back last first.
    MovenaGL::S3DPhysicsScene world;
    physics->PreparePhysics(world);
    physics->ProgressFrame(item, 3, 0);
    EXPECT_EQ(listener->heard, reflect ? "-2-1+1+2" : "");
  }
}

TEST_F(PhysicsInstancing, TheBinaryFormCarriesTheStaticsAndRefusesShortOrWrappingBlocks) {
  Physics *physics = Make("", {At(1, 2, 3, 2), At(0, 0, 0)});
  ASSERT_NE(physics, nullptr);
  const uint32_t size = physics->GetValue(nullptr, 0, Physics::indexInstancing);
  ASSERT_EQ(size, 20u + 72 * 2);
  std::vector<uint8_t> block(size);
  ASSERT_EQ(physics->GetValue(block.data(), size, Physics::indexInstancing), size);
  EXPECT_EQ(physics->GetValue(block.data(), size - 1, Physics::indexInstancing), 0u);

  Physics *other = Make("", {});
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->SetValue(Physics::indexInstancing, block.data(), size - 1), 0u);
  std::vector<uint8_t> wrapping = block;
  const uint32_t huge = 0x38E38E3Au;  // 72 times it wraps 32 bits to a few bytes
  std::memcpy(wrapping.data() + 16, &huge, 4);
  EXPECT_EQ(other->SetValue(Physics::indexInstancing, wrapping.data(), size), 0u);
  EXPECT_EQ(other->GetValue(nullptr, 0, Physics::indexInstancing), 20u);
  EXPECT_EQ(other->SetValue(Physics::indexInstancing, block.data(), size), size);
  item->ProgressFrame(3, 0);
  ASSERT_EQ(other->Actors().size(), 2u);
  EXPECT_FLOAT_EQ(other->Actors()[0]->scale[0], 2);
  EXPECT_DOUBLE_EQ(other->Actors()[0]->position[2], 3);
}

}  // namespace
