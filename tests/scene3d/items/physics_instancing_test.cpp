// Physics instancing, read from scene-file text on a mesh buffer with instancing: its static
// instances become actors at a restart, the actors go to the physics world, and their poses
// come back as the item's instances.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "common/movenagl/render/material/s3d_material.h"
#include "scene3d/items/instancing/s3d_item_instancing_serializer.h"
#include "scene3d/items/instancing/s3d_physics_instancing_controller.h"
#include "scene3d/items/meshes/buffer/s3d_mesh_buffer_item_serializer.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "scene3d/scene/collision/s3d_collision.h"
#include "scene3d/scene/physics/s3d_physics_scene.h"
#include "common/movenagl/render/buffer/s3d_vertex_buffer.h"
#include "scene3d/composer/serializer/s3d_model_serializer.h"
#include "scene3d/items/instancing/s3d_item_instance_ref.h"
#include "scene3d/model/s3d_model_marker_info.h"
#include "system/string/s_string_array.h"
#include "tests/scene3d/items/items_test_support.h"
#include "tests/scene3d/items/model_items_test_support.h"

namespace {

using MovenaGL::S3DInstanceMatrix;
using MovenaGL::S3DInstanceRecord;
using MovenaGL::S3DOPhysicsInstancingController;
using MovenaGL::S3DSceneComposer;
using Physics = S3DOPhysicsInstancingController;

// The matrix is row by row: elements 3, 7 and 11 end the first three rows and hold the
// translation, and element 0 stretches the x axis. At(1, 2, 3, 2) is therefore a copy twice as
// wide in x, standing at (1, 2, 3), with the default colour.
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
    // Here and in the next method the listener claims nothing and offers nothing, so it adds no
    // instances of its own and the indexes it hears are those of the other controllers.
    return false;
  }
  uint64_t TakePotentialInstances(const S3DInstanceMatrix **, const MovenaGL::Color3D **, uint64_t) override {
    return 0;
  }
  void OnStaticInstanceInserted(MovenaGL::S3DItemInstancingSerializer &, uint64_t index, const S3DInstanceMatrix &,
                                const MovenaGL::Color3D &) override {
    // Entries are appended in the order of the calls, so one string comparison checks both the
    // indexes and their sequence.
    heard += "+" + std::to_string(index);
  }
  void OnStaticInstanceRemoved(MovenaGL::S3DItemInstancingSerializer &, uint64_t index) override {
    heard += "-" + std::to_string(index);
  }
  // Grows over the listener's whole life. A test that wants to see a single step clears it first.
  std::string heard;
};

BSL_IMPLEMENT_RUNTIME_CLASS(Listener, "Listener", S3DSceneComposer::Controller,
                            MovenaGL::S3DPotentialInstancingInterface)

class PhysicsInstancing : public items_test::ComposedItems {
 protected:
  void SetUp() override {
    // The base set-up runs first because the next line already uses the composer.
    ComposedItems::SetUp();
    composer->GetResourceAssets().materialLibrary.AddMaterial(L"plain", new MovenaGL::S3DMaterial);
  }

  // The controller on a mesh buffer, its statics from the records, after a restart.
  Physics *Make(const std::string &parameters, const std::vector<S3DInstanceRecord> &statics,
                const std::string &itemParameters = "") {
    // The item parameters sit beside the controllers element and the physics parameters inside
    // physics_instance. Assigning the composition destroys the one from an earlier call, so
    // pointers taken from that one must not be used after a second Make.
    composition = Build("<mesh_buffer id=\"m\"><material value=\"plain\"/><enable_instancing value=\"true\"/>" +
                        itemParameters + "<controllers><physics_instance>" + parameters +
                        "</physics_instance></controllers></mesh_buffer>");
    // A gtest ASSERT can only be used in a function returning void, so each failure here returns
    // null and the caller asserts on the result.
    if (composition == nullptr) return nullptr;
    item = Find<MovenaGL::S3DMeshBufferItemSerializer>(*composition, L"m");
    if (item == nullptr || item->GetControllerCount() != 1) return nullptr;
    auto *physics = BSLCast<Physics>(static_cast<BSLObject *>(item->GetControllerAt(0)));
    if (physics == nullptr) return nullptr;
    SSystem::SString text;
    // The statics take the route of scene text: records are encoded to a string and set as the
    // instancing property, so each test that uses this helper also exercises the text form.
    MovenaGL::S3DInstancingItemInterface::EncodeInstancesText(text, statics.data(),
                                                              static_cast<uint32_t>(statics.size()));
    physics->SetStringValue(Physics::indexInstancing, text.GetWideCharArray());
    // Setting the property makes no actors by itself. This call is what builds them from the
    // statics, so Actors() can be read as soon as Make returns.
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
  // The rotation is a quaternion with its real part first, so this is no rotation at all. The
  // first static is stretched by 2 in x, and that factor must end up in the scale only, without
  // disturbing the rotation.
  const float unit[4] = {1, 0, 0, 0};
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(first->rotation[k], unit[k], 1e-6) << k;
  // Actors keep the order of the statics: index 2 is the third record, (-4, 0, 5).
  EXPECT_DOUBLE_EQ(physics->Actors()[2]->position[0], -4);
  EXPECT_DOUBLE_EQ(physics->Actors()[2]->position[2], 5);

  // The item collects the actors' poses in its own space: here, the records themselves.
  item->PrepareFrameControllers(nullptr, 16);
  MovenaGL::S3DItemInstancingSerializer *record = item->GetInstancingRecord();
  {
    // The record's lock is held while its arrays are emptied and filled again, and the braces
    // release it before the results are read.
    SSystem::SCriticalSection::ScopedLock hold(&record->lock);
    // The four collected arrays run in parallel, so their counts are reset together. Starting from
    // zero also makes the 3 expected below the result of this collection alone.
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
  // The count of 1 encodes only the first of the three records, so the next restart must go from
  // three actors to one.
  MovenaGL::S3DInstancingItemInterface::EncodeInstancesText(text, statics.data(), 1);
  physics->SetStringValue(Physics::indexInstancing, text.GetWideCharArray());
  EXPECT_EQ(physics->Actors().size(), 3u);
  item->ProgressFrame(3, 0);
  EXPECT_EQ(physics->Actors().size(), 1u);
  // A restart reuses no actor, even though the first static is unchanged: all three old ones are
  // set aside for deletion and a new one is made.
  EXPECT_EQ(physics->GetPendingDeletionCount(), 3u);
}

TEST_F(PhysicsInstancing, TheShapeGivesTheContactPoints) {
  // The small radius is a thousandth of the length of the size vector: (1, 2, 3) is about 3.742
  // long, so r is about 0.00374. Each cube corner is pulled in by r, so its little sphere ends
  // exactly at the face, as 1 - r + r = 1. The sizes thus act as half extents. The cube's first
  // point is a sphere at the centre whose radius, 1, equals the smallest size.
  const float r = 0.001f * std::sqrt(14.0f);
  struct Row {
    const char *name;
    std::string parameters;
    // The order counts, as points are compared index by index. For the cube, the centre comes
    // first, then the corners with the sign of z changing fastest, then x, then y.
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
    // The contact points are read only after this hook, which works them out from the shape
    // parameters.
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
    // The actor's own count must agree with the shared list, also when the list is empty as in the
    // marker row.
    EXPECT_EQ(physics->Actors()[0]->collisionPointCount, points.size());
  }
}

TEST_F(PhysicsInstancing, EachActorGetsOneColliderShapeWhileActorCollisionIsOn) {
  struct Row {
    const char *name;
    std::string parameters;
    // The expected number of collision objects for the three statics below: one for each actor, or
    // none with actor collision off.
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
    // A second hook on the same world must not add the shapes again: the count stays at 3 and does
    // not become 6.
    physics->PreparePhysics(world);
    EXPECT_EQ(world.GetCollision().GetObjectCount(), row.shapes);
  }
}

TEST_F(PhysicsInstancing, TheDefaultValidBoxKeepsOnlyActorsAtTheOrigin) {
  // With no extents given, the box is just the point at the origin, and its border counts as
  // inside. Of the four statics, (1, 0, 0) and (0, 0, -0.5) fall out, while the two that share the
  // origin both stay.
  Physics *physics = Make("<valid_box value=\"true\"/>", {At(1, 0, 0), At(0, 0, 0), At(0, 0, -0.5f), At(0, 0, 0)});
  ASSERT_NE(physics, nullptr);
  ASSERT_EQ(physics->Actors().size(), 4u);
  MovenaGL::S3DPhysicsScene world;
  physics->PreparePhysics(world);
  EXPECT_EQ(physics->Actors().size(), 2u);
  // The two dropped actors do not linger: after the hook nothing is waiting for deletion, unlike
  // after a restart that replaces actors.
  EXPECT_EQ(physics->GetPendingDeletionCount(), 0u);
  const MovenaGL::S3DInstanceMatrix *matrices = nullptr;
  EXPECT_EQ(physics->GetInstanceEntries(&matrices, nullptr), 2u);
  EXPECT_EQ(world.Actors().size(), 2u);
  // The scene's rebuild calls the hook once per collision set: the actors go in once.
  physics->PreparePhysics(world);
  EXPECT_EQ(world.Actors().size(), 2u);
  // An actor whose position stopped being a number is outside any box.
  physics->SetBooleanValue(Physics::indexValidBox, false);
  // Comparisons with NaN are false, so a check that only asks whether a coordinate is below the
  // minimum or above the maximum would keep this actor. With the box off it stays, and it goes
  // once the box is on again.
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
    // Actors live in scene space and instances in the item's. With the item at x = 10, an actor at
    // x = 1 becomes 1 - 10 = -9, with y and z unchanged. A zoom of 0 in x has no inverse, so the
    // position must come out as zeros and not as infinities or NaN.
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
    // k * 4 + 3 picks elements 3, 7 and 11, the translation column.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(matrices[0].m[k * 4 + 3], row.expected[k], 1e-6) << k;
  }
}

TEST_F(PhysicsInstancing, ReflectedInstancesAreToldToTheWholeListControllersAtTheirGlobalIndex) {
  for (bool reflect : {true, false}) {
    SCOPED_TRACE(reflect);
    // One entry before the physics: its instances start at 1.
    Physics *physics = nullptr;
    // Built by hand because Make insists on exactly one controller, and here an instance_entry has
    // to stand before the physics.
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
    // The listener is committed to the item's controllers before any static is set, so it is in
    // place for the very first insertions.
    item->CommitControllerChanges();
    const std::vector<S3DInstanceRecord> statics = {At(0, 0, 0), At(3, 0, 0)};
    SSystem::SString text;
    MovenaGL::S3DInstancingItemInterface::EncodeInstancesText(text, statics.data(), 2);
    physics->SetStringValue(Physics::indexInstancing, text.GetWideCharArray());
    // Only the physics controller is restarted here, not the whole item. Its local instances 0 and
    // 1 are announced as 1 and 2.
    physics->ProgressFrame(item, 3, 0);
    EXPECT_EQ(listener->heard, reflect ? "+1+2" : "");
    listener->heard.clear();
    // The valid box drops the second; a restart takes the rest back last first.
    MovenaGL::S3DPhysicsScene world;
    physics->PreparePhysics(world);
    physics->ProgressFrame(item, 3, 0);
    // The string covers two steps. The valid box drops the actor at x = 3, giving -2; then the
    // restart removes the one left, giving -1, and inserts both statics again, giving +1+2.
    EXPECT_EQ(listener->heard, reflect ? "-2-1+1+2" : "");
    // Two actors go back last first as well.
    listener->heard.clear();
    physics->ProgressFrame(item, 3, 0);
    // No physics hook ran in between, so both actors are still there and the restart alone gives
    // the whole string. Going from the back keeps the indexes true: taking out 1 first would have
    // moved instance 2 down to 1.
    EXPECT_EQ(listener->heard, reflect ? "-2-1+1+2" : "");
  }
}

TEST_F(PhysicsInstancing, TheBinaryFormCarriesTheStaticsAndRefusesShortOrWrappingBlocks) {
  Physics *physics = Make("", {At(1, 2, 3, 2), At(0, 0, 0)});
  ASSERT_NE(physics, nullptr);
  const uint32_t size = physics->GetValue(nullptr, 0, Physics::indexInstancing);
  // Called without a buffer, GetValue returns the size needed: a 20-byte header and 72 bytes for
  // each instance, 164 bytes for these two.
  ASSERT_EQ(size, 20u + 72 * 2);
  std::vector<uint8_t> block(size);
  ASSERT_EQ(physics->GetValue(block.data(), size, Physics::indexInstancing), size);
  // A buffer one byte too small gets 0, not a partial size.
  EXPECT_EQ(physics->GetValue(block.data(), size - 1, Physics::indexInstancing), 0u);

  // This replaces the composition that the first controller came from. Only the copied block is
  // carried over from it.
  Physics *other = Make("", {});
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->SetValue(Physics::indexInstancing, block.data(), size - 1), 0u);
  std::vector<uint8_t> wrapping = block;
  const uint32_t huge = 0x38E38E3Au;  // 72 times it wraps 32 bits to a few bytes
  // The instance count is the last four bytes of the header. 954437178 * 72 is 68719476816, which
  // leaves 80 in 32 bits, so a size computed in 32 bits would be 20 + 80 = 100 and seem to fit the
  // 164 bytes given.
  std::memcpy(wrapping.data() + 16, &huge, 4);
  EXPECT_EQ(other->SetValue(Physics::indexInstancing, wrapping.data(), size), 0u);
  // After both refusals the controller still has no statics: its binary form is the bare header.
  EXPECT_EQ(other->GetValue(nullptr, 0, Physics::indexInstancing), 20u);
  // On success the return value is the number of bytes taken, and the next restart turns the
  // statics into actors as it does for those set from text.
  EXPECT_EQ(other->SetValue(Physics::indexInstancing, block.data(), size), size);
  item->ProgressFrame(3, 0);
  ASSERT_EQ(other->Actors().size(), 2u);
  EXPECT_FLOAT_EQ(other->Actors()[0]->scale[0], 2);
  EXPECT_DOUBLE_EQ(other->Actors()[0]->position[2], 3);
}

TEST_F(PhysicsInstancing, ARemovedInstanceTakesItsPicksAndReferencesWithIt) {
  Physics *physics = Make("<reflect_instance value=\"true\"/>", {At(0, 0, 0), At(1, 0, 0), At(2, 0, 0)});
  ASSERT_NE(physics, nullptr);
  auto *listener = new Listener;
  item->AddController(listener);
  item->CommitControllerChanges();
  item->PrepareFrameControllers(nullptr, 16);
  MovenaGL::S3DItemInstancingSerializer *record = item->GetInstancingRecord();
  {
    SSystem::SCriticalSection::ScopedLock hold(&record->lock);
    record->collectedMatrices.count = record->collectedColours.count = 0;
    record->collectedOwners.count = record->collectedSources.count = 0;
    MovenaGL::S3DInstancingItemInterface::CollectInstances(*record, item);
    // The pick map is reset together with the collection and under the same lock, so it starts out
    // as 0, 1, 2 for the three instances just collected.
    MovenaGL::S3DInstancingItemInterface::ResetPickIndexMap(*record);
  }
  // Both references are taken before the removal: one to the instance that will go, one to the
  // instance behind it, which has to move down.
  MovenaGL::S3DItemInstanceRef middle(item, 1), last(item, 2);
  ASSERT_TRUE(middle.IsInstance());
  ASSERT_EQ(last.GetInstanceIndex(), 2);

  physics->RemoveInstanceAt(1);
  EXPECT_EQ(physics->Actors().size(), 2u);
  // This is the removal sign followed by index 1, not a negative number.
  EXPECT_EQ(listener->heard, "-1");
  ASSERT_EQ(record->pickIndexMap.count, 3u);
  // The map leads from the index at collection time to the present one. Instance 0 stays, 1 is
  // gone and reads -1, and 2 has slid down to 1. The length stays 3, so a pick made against the
  // older list can still be looked up.
  const int64_t expected[3] = {0, -1, 1};
  for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(record->pickIndexMap.items[k], expected[k]) << k;
  EXPECT_TRUE(middle.IsEmpty());
  EXPECT_EQ(last.GetInstanceIndex(), 1);
}

TEST_F(PhysicsInstancing, AModelItemsVertexBufferGivesTheMeshPointsAndCollider) {
  composition = Build("<model id=\"v\"><controllers><physics_instance><collision_shape value=\"mesh\"/>"
                      "</physics_instance></controllers></model>");
  ASSERT_NE(composition, nullptr);
  auto *owner = Find<S3DSceneComposer::ModelSerializer>(*composition, L"v");
  ASSERT_NE(owner, nullptr);
  auto *physics = BSLCast<Physics>(static_cast<BSLObject *>(owner->GetControllerAt(0)));
  ASSERT_NE(physics, nullptr);
  SSystem::SString text;
  const S3DInstanceRecord statics[1] = {At(0, 0, 0)};
  MovenaGL::S3DInstancingItemInterface::EncodeInstancesText(text, statics, 1);
  physics->SetStringValue(Physics::indexInstancing, text.GetWideCharArray());
  physics->ProgressFrame(owner, 3, 0);
  // No model yet: no points and no collider, asked again at the next hook.
  MovenaGL::S3DPhysicsScene before;
  physics->PreparePhysics(before);
  EXPECT_TRUE(physics->ContactPoints().empty());
  EXPECT_EQ(physics->GetMeshCollider(), nullptr);

  MovenaGL::S3DVertexBuffer triangle;
  // Four floats a vertex: the corners are (0, 0, 0), (2, 0, 0) and (0, 1, 0).
  const float positions[12] = {0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0};
  const uint32_t indices[3] = {0, 1, 2};
  ASSERT_EQ(triangle.AddIndexedPrimitiveList(nullptr, 0, 4, 3, 3, positions, nullptr, nullptr, nullptr, indices), 0);
  owner->SetModel(&triangle);
  MovenaGL::S3DPhysicsScene world;
  physics->PreparePhysics(world);
  const auto &points = physics->ContactPoints();
  // All three corners become points, the farthest from the origin first. The shared radius is a
  // thousandth of the longest distance: 0.001 * 2 = 0.002.
  ASSERT_EQ(points.size(), 3u);
  EXPECT_FLOAT_EQ(points[0].x, 2);
  EXPECT_FLOAT_EQ(points[1].y, 1);
  EXPECT_FLOAT_EQ(points[0].radius, 0.002f);
  ASSERT_NE(physics->GetMeshCollider(), nullptr);
  EXPECT_EQ(world.GetCollision().GetObjectCount(), 1u);
  // The triangle is a local and ends with this test body, while the composition belongs to the
  // fixture and lives longer. The item must let go of it here or it would be left with a dangling
  // pointer.
  owner->SetModel(nullptr);
}

// A model read again in place keeps its address: the collider follows its new meshes.
TEST_F(PhysicsInstancing, TheMeshColliderFollowsAModelReadAgainInPlace) {
  composition = Build("<model id=\"v\"><controllers><physics_instance><collision_shape value=\"mesh\"/>"
                      "</physics_instance></controllers></model>");
  ASSERT_NE(composition, nullptr);
  auto *owner = Find<S3DSceneComposer::ModelSerializer>(*composition, L"v");
  ASSERT_NE(owner, nullptr);
  auto *physics = BSLCast<Physics>(static_cast<BSLObject *>(owner->GetControllerAt(0)));
  ASSERT_NE(physics, nullptr);
  SSystem::SString text;
  const S3DInstanceRecord statics[1] = {At(0, 0, 0)};
  MovenaGL::S3DInstancingItemInterface::EncodeInstancesText(text, statics, 1);
  physics->SetStringValue(Physics::indexInstancing, text.GetWideCharArray());
  physics->ProgressFrame(owner, 3, 0);

  MovenaGL::S3DModelBuffer model;
  // A right triangle with both legs of the given size. The assertion inside leaves only the
  // lambda, not the test.
  auto addTriangle = [&model](float size) {
    const float positions[12] = {0, 0, 0, 0, size, 0, 0, 0, 0, size, 0, 0};
    const uint32_t indices[3] = {0, 1, 2};
    ASSERT_EQ(model.AddIndexedPrimitiveList(nullptr, 0, 4, 3, 3, positions, nullptr, nullptr, nullptr, indices), 0);
  };
  // Gives -1 when there is no collider or it has no bounding sphere, which then fails the check
  // for a positive radius.
  auto radius = [&physics]() {
    double centre[3], r = -1;
    MovenaGL::S3DCollider *collider = physics->GetMeshCollider();
    if (collider == nullptr || !collider->GetBoundingSphere(centre, r)) return -1.0;
    return r;
  };
  addTriangle(2);
  owner->SetModel(&model);
  MovenaGL::S3DPhysicsScene first;
  physics->PreparePhysics(first);
  const double small = radius();
  ASSERT_GT(small, 0);
  model.ClearBuffer();
  addTriangle(20);
  MovenaGL::S3DPhysicsScene second;
  physics->PreparePhysics(second);
  // The legs grow from 2 to 20, so the bounding sphere should grow about tenfold. Asking for more
  // than five times does not depend on how tightly it is fitted, yet a collider kept from the old
  // mesh would fail.
  EXPECT_GT(radius(), small * 5);
  owner->SetModel(nullptr);
}

TEST(PhysicsContactPoints, AMeshGivesItsLongestPointsInDirectionsApart) {
  struct Row {
    const char *name;
    std::vector<float> positions;  // four a vertex
    std::vector<std::array<float, 3>> expected;
    // One value for the whole row, since all points of a mesh share it: a thousandth of the
    // longest vertex distance, such as 0.003 for a length of 3.
    float radius;
  };
  std::vector<float> ring;
  // Thirty unit vectors 0.2 radians apart. The last is at 5.8, short of the full turn of about
  // 6.283, so no direction comes twice and the cap alone limits the result.
  for (int k = 0; k < 30; ++k) {
    const float a = static_cast<float>(k) * 0.2f;
    ring.insert(ring.end(), {std::cos(a), std::sin(a), 0, 1});
  }
  // Vertices at 1, 2 and 3 along the same axis leave only the longest. Opposite directions count
  // as different, so the axes row keeps both (1, 0, 0) and (-1, 0, 0), and these equally long ones
  // stay in input order. An empty mesh gives an empty list.
  const std::vector<Row> rows = {
      {"one direction", {1, 0, 0, 1, 2, 0, 0, 1, 3, 0, 0, 1}, {{3, 0, 0}}, 0.003f},
      // The near copy of the first waits behind the shorter point that looks elsewhere.
      {"spread", {1.9f, 0.1f, 0, 1, 2, 0, 0, 1, 0, 1, 0, 1}, {{2, 0, 0}, {0, 1, 0}, {1.9f, 0.1f, 0}}, 0.002f},
      {"axes", {1, 0, 0, 1, 0, 2, 0, 1, 0, 0, -3, 1, -1, 0, 0, 1}, {{0, 0, -3}, {0, 2, 0}, {1, 0, 0}, {-1, 0, 0}}, 0.003f},
      {"none", {}, {}, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const auto points = Physics::SelectContactPoints(row.positions.data(), row.positions.size() / 4);
    ASSERT_EQ(points.size(), row.expected.size());
    for (size_t i = 0; i < points.size(); ++i) {
      EXPECT_FLOAT_EQ(points[i].x, row.expected[i][0]) << i;
      EXPECT_FLOAT_EQ(points[i].y, row.expected[i][1]) << i;
      EXPECT_FLOAT_EQ(points[i].z, row.expected[i][2]) << i;
      EXPECT_FLOAT_EQ(points[i].radius, row.radius) << i;
    }
  }
  // However many directions there are, 24 points at most.
  EXPECT_EQ(Physics::SelectContactPoints(ring.data(), ring.size() / 4).size(), 24u);
}

// Physics instancing on a dynamic model: its contact points from the model's markers, bones and
// mesh, its mesh collider from the model.
class ModelPhysicsInstancing : public model_items_test::ModelItems {
 protected:
  void SetUp() override {
    ModelItems::SetUp();
    // Three collider markers and one effector, so that choosing a kind has something to leave out.
    // Only the palm hangs on a bone; the others are placed in the model's own space.
    AddMarker(L"foot", MovenaGL::S3DModelData::MarkerInfo::kindCollider, 0, -1, 0.1f, nullptr);
    AddMarker(L"hit", MovenaGL::S3DModelData::MarkerInfo::kindCollider, 0, 2, 0.5f, nullptr);
    AddMarker(L"palm", MovenaGL::S3DModelData::MarkerInfo::kindCollider, 1, 0, 0.25f, L"arm");
    AddMarker(L"spark", MovenaGL::S3DModelData::MarkerInfo::kindEffector, 0, 0, 1, nullptr);
    const float positions[3 * 4] = {0, 0, 0, 1, 2, 0, 0, 1, 0, 1, 0, 1};
    const uint32_t indices[3] = {0, 1, 2};
    hero->AddIndexedTriangleList(nullptr, 0, 1, 3, positions, nullptr, nullptr, nullptr, indices);
  }

  void AddMarker(const wchar_t *name, uint32_t kind, float x, float y, float radius, const wchar_t *bone) {
    auto *marker = new MovenaGL::S3DModelData::MarkerInfo;
    marker->kind = kind;
    marker->x = x;
    marker->y = y;
    marker->radius = radius;
    if (bone != nullptr) marker->referenceBone = SSystem::SString(bone);
    hero->InsertMarker(name, marker);
  }

  Physics *MakeOnModel(const std::string &parameters, const std::vector<S3DInstanceRecord> &statics) {
    S3DDynamicModelSerializer *model = Make("<dynamic_model id=\"m\"><model value=\"hero\"/><controllers><physics_instance>" +
                                            parameters + "</physics_instance></controllers></dynamic_model>");
    if (model == nullptr || model->GetControllerCount() != 1) return nullptr;
    auto *physics = BSLCast<Physics>(static_cast<BSLObject *>(model->GetControllerAt(0)));
    if (physics == nullptr) return nullptr;
    SSystem::SString text;
    MovenaGL::S3DInstancingItemInterface::EncodeInstancesText(text, statics.data(), static_cast<uint32_t>(statics.size()));
    physics->SetStringValue(Physics::indexInstancing, text.GetWideCharArray());
    // Restarts the controller directly, with the model as its owner, so the actors exist when the
    // pointer is returned.
    physics->ProgressFrame(model, 3, 0);
    return physics;
  }

  using S3DDynamicModelSerializer = MovenaGL::S3DDynamicModelSerializer;
};

TEST_F(ModelPhysicsInstancing, MarkersBonesAndTheMeshGiveTheContactPoints) {
  struct Row {
    const char *name;
    std::string parameters;
    // The palm's local (1, 0) ends at (1, 3, 0) because its bone, the arm, adds 3 in y. A bone
    // named as foot gives a point of radius 0 at the bone, followed by the default sphere's point.
    // The ghost adds nothing, so only that sphere is left. In the last row (0, 0, 0, 1) is the
    // spark marker, which merely has the same numbers as the default sphere; the mesh would have
    // given three points.
    std::vector<Physics::ContactPoint> expected;
  } const rows[] = {
      {"one kind", "<collider_marker_type value=\"collider\"/>", {{0, -1, 0, 0.1f}, {0, 2, 0, 0.5f}, {1, 3, 0, 0.25f}}},
      // The foot marker comes first and only once.
      {"foot and kind", "<collider_marker_type value=\"collider\"/><collider_foot_marker value=\"palm\"/>",
       {{1, 3, 0, 0.25f}, {0, -1, 0, 0.1f}, {0, 2, 0, 0.5f}}},
      {"a bone as foot", "<collider_foot_marker value=\"hand\"/>", {{0, 4, 0, 0}, {0, 0, 0, 1}}},
      {"a foot that names nothing", "<collider_foot_marker value=\"ghost\"/>", {{0, 0, 0, 1}}},
      {"the mesh", "<collision_shape value=\"mesh\"/>", {{2, 0, 0, 0.002f}, {0, 1, 0, 0.002f}, {0, 0, 0, 0.002f}}},
      // A marker kind wins over the shape.
      {"kind over mesh", "<collision_shape value=\"mesh\"/><collider_marker_type value=\"effector\"/>",
       {{0, 0, 0, 1}}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Physics *physics = MakeOnModel(row.parameters, {At(0, 0, 0)});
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
    EXPECT_EQ(physics->Actors()[0]->collisionPointCount, points.size());
  }
}

TEST_F(ModelPhysicsInstancing, TheFootMarkerChoicesAreTheModelsBonesAndMarkers) {
  Physics *physics = MakeOnModel("", {});
  ASSERT_NE(physics, nullptr);
  SSystem::SStringArray choices;
  ASSERT_TRUE(physics->ListValueChoices(Physics::indexColliderFootMarker, choices));
  // The 4 are the markers added in the set-up. The effector is offered too, not just the
  // colliders.
  EXPECT_EQ(choices.GetLength(), std::size(model_items_test::kChain) + 4);
  // Setting the shape while a kind is chosen leaves the points.
  physics->SetStringValue(Physics::indexColliderMarkerType, L"collider");
  MovenaGL::S3DPhysicsScene world;
  physics->PreparePhysics(world);
  ASSERT_EQ(physics->ContactPoints().size(), 3u);
  // If the cube took effect there would be nine points, its centre and eight corners, instead of
  // the three collider markers.
  physics->SetStringValue(Physics::indexCollisionShape, L"cube");
  physics->PreparePhysics(world);
  EXPECT_EQ(physics->ContactPoints().size(), 3u);
}

TEST_F(ModelPhysicsInstancing, EachActorCollidesThroughTheModelsMeshWhereItStands) {
  Physics *physics = MakeOnModel("<collision_shape value=\"mesh\"/>", {At(0, 0, 0), At(10, 0, 0)});
  ASSERT_NE(physics, nullptr);
  MovenaGL::S3DPhysicsScene world;
  physics->PreparePhysics(world);
  ASSERT_NE(physics->GetMeshCollider(), nullptr);
  MovenaGL::S3DCollision &shapes = world.GetCollision();
  EXPECT_EQ(shapes.GetObjectCount(), 2u);
  struct Probe {
    double at[3];
    // The triangle has corners (0, 0), (2, 0) and (0, 1) at z = 0. The point (0.5, 0.2) is inside,
    // as 0.5 / 2 + 0.2 = 0.45 is below 1, and 10.5 is the same spot on the second actor. x = 5
    // lies between the two, and z = 3 is far beyond the probe radius of 0.05.
    bool hits;
  } const probes[] = {{{0.5, 0.2, 0}, true}, {{10.5, 0.2, 0}, true}, {{5, 0.2, 0}, false}, {{0.5, 0.2, 3}, false}};
  for (const Probe &probe : probes) {
    MovenaGL::S3DCollider::Result result;
    result.Reset();
    EXPECT_EQ(shapes.HitTestSphere(probe.at, result, 0.05f), probe.hits) << probe.at[0] << " " << probe.at[2];
  }
  // Collision off: the actors move but add nothing to collide with.
  physics->SetBooleanValue(Physics::indexActorCollision, false);
  // A new world, so the count shows only what this hook adds and not the two shapes already in the
  // other one.
  MovenaGL::S3DPhysicsScene quiet;
  physics->PreparePhysics(quiet);
  EXPECT_EQ(quiet.GetCollision().GetObjectCount(), 0u);
}

}  // namespace
