// Mesh buffers read from scene-file text in a composition: their tags, materials from the
// composer's library, the slots a draw leaves out, the collider and the atlas of a builder.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/render/buffer/s3d_vertex_buffer.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "scene3d/items/meshes/buffer/s3d_indirect_mesh_builder_serializer.h"
#include "scene3d/items/meshes/buffer/s3d_mesh_buffer_item_serializer.h"
#include "scene3d/items/meshes/builders/s3d_cascade_plane_mesh_controller.h"
#include "scene3d/items/meshes/builders/s3d_polyhedron_mesh_controller.h"
#include "scene3d/items/meshes/builders/s3d_standard_mesh_controller.h"
#include "scene3d/items/meshes/builders/s3d_tree_mesh_builder_controller.h"
#include "scene3d/scene/collision/s3d_collision.h"
#include "scene3d/model/s3d_material_library.h"
#include "scene3d/scene/s3d_scene.h"
#include "system/string/s_string_array.h"
#include "tests/movenagl/render/recording_context.h"
#include "tests/scene3d/items/items_test_support.h"

namespace {

using MovenaGL::S3DMeshBufferItemSerializer;
using MovenaGL::S3DSceneComposer;
using MovenaGL::S3DStandardMeshController;
using Item = S3DMeshBufferItemSerializer;

// Remembers the buffers it was asked to draw.
class DrawList : public render_test::RecordingContext {
 public:
  // Stands in for a real draw: the material and the buffer of each call go into two lists at the
  // same position, so the order of the entries is the order in which the slots were drawn.
  int32_t AddVertexBuffer(MovenaGL::S3DMaterial *material, uint32_t, MovenaGL::S3DVertexBufferInterface *buffer,
                          int64_t, int64_t, uint64_t, const float *, const MovenaGL::Color3D *) override {
    materials.push_back(material);
    buffers.push_back(buffer);
    return 0;
  }
  std::vector<MovenaGL::S3DMaterial *> materials;
  std::vector<MovenaGL::S3DVertexBufferInterface *> buffers;
};

class ComposedMeshBuffer : public items_test::ComposedItems {
 protected:
  // The item's static meshes built anew; the texture coordinates of vertex `at` of the first
  // of `vertices`.
  static std::vector<float> RebuiltUV(Item &item, uint64_t vertices, uint64_t at) {
    // The mode is switched away and back because static meshes are not rebuilt each frame. The
    // round trip makes PrepareInScene build them again, with whatever the test has just changed on
    // the builder.
    item.SetStringValue(Item::indexDynamicMesh, L"updatable");
    item.SetStringValue(Item::indexDynamicMesh, L"static");
    item.PrepareInScene(nullptr);
    // All fields but the UV pointer stay zero, so only texture coordinates are asked for.
    MovenaGL::MeshInfo info{};
    // Two floats per vertex. The caller passes the number of vertices its shape is known to have,
    // and `at` must be below it: vertex 3 of 4 is read from elements 6 and 7 of 8.
    std::vector<float> uv(2 * vertices);
    info.pvUVMap = uv.data();
    EXPECT_EQ(item.GetSlotBuffer(0)->GetMeshInfoAt(&info, 0, vertices, 0, 0), 0);
    return {uv[2 * at], uv[2 * at + 1]};
  }
  // Starts from the default surface and replaces only the shading flags, the part that a draw
  // compares with its exclusion mask. The returned pointer serves to recognise the material in a
  // DrawList and must not be used after the material is removed from the library.
  MovenaGL::S3DMaterial *AddMaterial(const wchar_t *id, uint64_t shading) {
    auto *material = new MovenaGL::S3DMaterial;
    MovenaGL::SurfaceAttribute attribute = MovenaGL::DefaultSurfaceAttribute();
    attribute.flagsShading = shading;
    material->SetSurfaceAttribute(attribute);
    composer->GetResourceAssets().materialLibrary.AddMaterial(id, material);
    return material;
  }
};

// Items and controllers have separate sets of tags: a tag of one kind gives null when the other
// kind is asked for. The objects come back as raw pointers that the caller has to delete, hence
// the unique_ptr around each.
TEST(MeshClassRegistration, ItemAndBuilderTagsMakeTheirClasses) {
  MovenaGL::S3DCompositionManager manager;
  std::unique_ptr<S3DSceneComposer::ItemSerializer> item(manager.CreateItem(L"mesh_buffer"));
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->IsKindOf(&Item::kClassRecord));
  EXPECT_EQ(manager.CreateController(L"mesh_buffer"), nullptr);
  std::unique_ptr<S3DSceneComposer::ItemSerializer> indirect(manager.CreateItem(L"mesh_indirect"));
  ASSERT_NE(indirect, nullptr);
  EXPECT_TRUE(indirect->IsKindOf(&MovenaGL::S3DIndirectMeshBuilderSerializer::kClassRecord));
  const struct {
    const wchar_t *tag;
    const BSLClassRecord *cls;
  } controllers[] = {
      {L"simple_mesh_builder", &S3DStandardMeshController::kClassRecord},
      {L"cascade_plane_mesh", &MovenaGL::S3DCascadePlaneMeshController::kClassRecord},
      {L"polyhedron", &MovenaGL::S3DPolyhedronMeshController::kClassRecord},
      {L"treee_mesh_builder", &MovenaGL::S3DTreeMeshBuilderController::kClassRecord},
  };
  for (const auto &row : controllers) {
    std::unique_ptr<S3DSceneComposer::Controller> controller(manager.CreateController(row.tag));
    // A wide string cannot be streamed as text into the narrow failure message, so the cast prints
    // its address instead.
    ASSERT_NE(controller, nullptr) << static_cast<const void *>(row.tag);
    EXPECT_TRUE(controller->IsKindOf(row.cls));
    // Being a controller of the right class is not enough: the mesh buffer reaches its builders
    // through this interface, so each class has to implement it as well.
    EXPECT_NE(dynamic_cast<Item::MeshInterface *>(controller.get()), nullptr);
    EXPECT_EQ(manager.CreateItem(row.tag), nullptr);
  }
}

TEST_F(ComposedMeshBuffer, ADrawLeavesOutHiddenSlotsAndSlotsWhoseMaterialTheMaskExcludes) {
  MovenaGL::S3DMaterial *plain = AddMaterial(L"plain", 0x2);
  MovenaGL::S3DMaterial *glass = AddMaterial(L"glass", 0x2 | 0x100);
  // Slot 2 names a material that is in no library. It is missing from every expected list below,
  // even from the row with no exclusion and all slots visible.
  auto composition = Build(
      "<mesh_buffer id=\"m\"><material_count value=\"3\"/><material value=\"plain\"/>"
      "<material1 value=\"glass\"/><material2 value=\"missing\"/></mesh_buffer>");
  ASSERT_NE(composition, nullptr);
  Item *item = Find<Item>(*composition, L"m");
  ASSERT_NE(item, nullptr);
  struct Row {
    const char *name;
    // One bit per slot, lowest bit first: 15 shows slots 0 to 3, and 14, binary 1110, hides slot
    // 0.
    int32_t visibleMask;
    // Compared with the shading flags of each slot's material, where one shared bit is enough to
    // leave the slot out. Glass carries 0x102, so both 0x100 and 0x2 drop it, while plain with 0x2
    // is dropped by 0x2 alone.
    uint64_t exclusion;
    std::vector<MovenaGL::S3DMaterial *> drawn;
  };
  const Row rows[] = {
      {"all", 15, 0, {plain, glass}},
      {"the glass flag excluded", 15, 0x100, {plain}},
      {"a flag both carry", 15, 0x2, {}},
      {"slot 0 hidden", 14, 0, {glass}},
  };
  for (const Row &row : rows) {
    item->SetIntegerValue(Item::indexVisibleMask, row.visibleMask);
    // A new list for each row, as the entries of a DrawList add up over draws.
    DrawList list;
    item->OnDraw(nullptr, &list, row.exclusion);
    EXPECT_EQ(list.materials, row.drawn) << row.name;
  }

  // Fewer slots leave their material ids; a slot brought back draws with its material again.
  item->SetIntegerValue(Item::indexVisibleMask, 15);
  item->SetIntegerValue(Item::indexMaterialCount, 1);
  EXPECT_STREQ(item->GetStringValue(Item::indexMaterial1), L"glass");
  // Only the count is raised and no material is set again, so glass in the next draw comes from
  // the id the item kept while slot 1 was gone.
  item->SetIntegerValue(Item::indexMaterialCount, 2);
  DrawList list;
  item->OnDraw(nullptr, &list, 0);
  EXPECT_EQ(list.materials, (std::vector<MovenaGL::S3DMaterial *>{plain, glass}));
}

// The material choices are every id the composer's library reaches, its reference libraries
// included, in one ascending order.
TEST_F(ComposedMeshBuffer, TheMaterialChoicesAreEveryReachableIdInOrder) {
  // The ids are added out of order here and in the second library, so the ascending result cannot
  // come from the order of insertion.
  AddMaterial(L"plain", 0);
  AddMaterial(L"glass", 0);
  auto model = std::make_unique<MovenaGL::S3DMaterialLibrary>();
  // The name becomes the prefix of the ids reached through this library, as in "model#body". Ids
  // of the composer's own library are listed without a prefix.
  model->LibraryName = SSystem::SString(L"model");
  model->AddMaterial(L"zed", new MovenaGL::S3DMaterial);
  model->AddMaterial(L"body", new MovenaGL::S3DMaterial);
  // Only a raw pointer is handed over and the test keeps the ownership, so the reference has to be
  // detached again before `model` goes out of scope.
  composer->GetResourceAssets().materialLibrary.AddReferenceLibrary(model.get());
  auto composition = Build("<mesh_buffer id=\"m\"/>");
  ASSERT_NE(composition, nullptr);
  Item *item = Find<Item>(*composition, L"m");
  ASSERT_NE(item, nullptr);
  SSystem::SStringArray choices;
  ASSERT_TRUE(item->ListValueChoices(Item::indexMaterial, choices));
  std::vector<std::string> listed;
  for (uint32_t i = 0; i < choices.GetLength(); ++i) listed.push_back(composer_test::Utf8(*choices.GetData()[i]));
  // The order runs over the full strings of both libraries together, which puts the "model#" ids
  // between "glass" and "plain" rather than after them.
  EXPECT_EQ(listed, (std::vector<std::string>{"glass", "model#body", "model#zed", "plain"}));
  // `model` is destroyed at the end of this test while the composer's library lives on, so without
  // this call the library would keep a pointer to a deleted one.
  composer->GetResourceAssets().materialLibrary.DetachAllReferenceLibraries();
}

// A script empties the material from the composer's library between the frame's resolving and
// its draw: the slot draws no more instead of reading the freed material.
TEST_F(ComposedMeshBuffer, ASlotWhoseMaterialEndsIsLeftOut) {
  MovenaGL::S3DMaterial *plain = AddMaterial(L"plain", 0x2);
  // The returned pointer is deliberately not kept, since it would dangle once the material is
  // removed below.
  AddMaterial(L"glass", 0x2 | 0x100);
  auto composition = Build(
      "<mesh_buffer id=\"m\"><material_count value=\"2\"/><material value=\"plain\"/>"
      "<material1 value=\"glass\"/></mesh_buffer>");
  ASSERT_NE(composition, nullptr);
  Item *item = Find<Item>(*composition, L"m");
  ASSERT_NE(item, nullptr);
  // Slot 1 still names "glass" and nothing prepares the item again before the draw, so the draw
  // itself has to cope with the lost material.
  composer->GetResourceAssets().materialLibrary.RemoveMaterialAs(L"glass");
  DrawList list;
  item->OnDraw(nullptr, &list, 0);
  EXPECT_EQ(list.materials, (std::vector<MovenaGL::S3DMaterial *>{plain}));
}

// Slot 0 holds a plane and slot 1 stays empty, so the object count tells which slots went into the
// collider: 1 when slot 0 is in the mask, 0 when only slot 1 is.
TEST_F(ComposedMeshBuffer, TheColliderHoldsTheSlotsOfItsMaskAndJoinsTheCollisionSet) {
  AddMaterial(L"plain", 0x2);
  auto composition = Build(
      "<mesh_buffer id=\"m\"><dynamic_mesh value=\"static\"/><material_count value=\"2\"/>"
      "<material value=\"plain\"/><enable_collider value=\"true\"/><collider_classes value=\"5\"/>"
      "<controllers><simple_mesh_builder id=\"p\"><shape_type value=\"plane\"/><horz_div value=\"1\"/>"
      "<vert_div value=\"1\"/><zoom value=\"10 1 10\"/></simple_mesh_builder></controllers></mesh_buffer>");
  ASSERT_NE(composition, nullptr);
  Item *item = Find<Item>(*composition, L"m");
  ASSERT_NE(item, nullptr);
  // The static mesh and the collider made from it are filled in this pass, so it has to run before
  // the collider is looked at.
  item->OnCollectRenderResources(nullptr, 0);
  MovenaGL::S3DCollision &collider = item->GetCollider();
  ASSERT_EQ(collider.GetObjectCount(), 1u) << "the plane of slot 0";
  EXPECT_EQ(collider.GetUserClassesMask(), 5u);
  // The item is stored with its mesh, so that whoever gets a hit can find the item it belongs to.
  EXPECT_EQ(collider.GetMeshUserData(), item);

  // A segment straight down through the plane meets it at y = 0.
  const double from[3] = {1, -5, 1}, to[3] = {1, 5, 1};
  MovenaGL::S3DCollider::Result hit;
  hit.Reset();
  // The full length of the segment, from y = -5 to y = 5, so the plane halfway along lies well
  // within it.
  hit.distance = 10;
  ASSERT_TRUE(collider.HitTestSegment(from, to, hit, 0));
  EXPECT_NEAR(hit.point[1], 0, 1e-4);

  // Stands for the collision set of a scene. The item adds its own collider to it before
  // rendering, and the class mask 5 from the scene text has to come along.
  MovenaGL::S3DCollision set;
  item->OnPreRender(nullptr, &set);
  EXPECT_EQ(set.GetObjectCount(), 1u);
  EXPECT_EQ(set.GetUserClassesMask(), 5u);

  // Only slot 1 in the mask: it is empty, so nothing collides; disabled adds nothing.
  item->SetIntegerValue(Item::indexColliderMask, 2);
  // The changed mask takes effect in this call, which fills the collider again. With the value 2
  // only bit 1 is set, and that is the empty slot 1.
  item->OnPreRender(nullptr, &set);
  EXPECT_EQ(collider.GetObjectCount(), 0u);
  item->SetBooleanValue(Item::indexEnableCollider, false);
  // A fresh set is needed, because `set` has already received the plane and could not show that a
  // disabled collider adds nothing.
  MovenaGL::S3DCollision other;
  item->OnPreRender(nullptr, &other);
  EXPECT_EQ(other.GetObjectCount(), 0u);
}

// The builder scales its texture coordinates to the rectangle of the named image. A plane of one
// by one divisions has 4 vertices and the last one lies at the far corner, so its coordinates
// equal the size of the rectangle: 64 by 32 for the atlas, 1 by 1 without one.
TEST_F(ComposedMeshBuffer, TheAtlasNameOfABuilderTakesTheImagesRectangle) {
  AddImage(L"atlas", 64, 32);
  AddImage(L"sizeless", 0, 0);
  auto composition = Build(
      "<mesh_buffer id=\"m\"><dynamic_mesh value=\"static\"/><controllers><simple_mesh_builder id=\"p\">"
      "<shape_type value=\"plane\"/><horz_div value=\"1\"/><vert_div value=\"1\"/><uv_atlas value=\"atlas\"/>"
      "</simple_mesh_builder></controllers></mesh_buffer>");
  ASSERT_NE(composition, nullptr);
  Item *item = Find<Item>(*composition, L"m");
  ASSERT_NE(item, nullptr);
  ASSERT_EQ(item->GetControllerCount(), 1u);
  auto *builder = dynamic_cast<S3DStandardMeshController *>(item->GetControllerAt(0));
  ASSERT_NE(builder, nullptr);

  auto lastUV = [&](const wchar_t *atlas) {
    builder->SetStringValue(S3DStandardMeshController::indexUVAtlas, atlas);
    return RebuiltUV(*item, 4, 3);
  };
  // The order of these checks matters, as each starts from the rectangle the one before it left.
  // The vectors are compared exactly, which works because these values have no rounding error as
  // floats.
  EXPECT_EQ(lastUV(L"atlas"), (std::vector<float>{64, 32})) << "texture units of the atlas's pixels";
  EXPECT_EQ(lastUV(L"unknown"), (std::vector<float>{64, 32})) << "a missing image keeps the rectangle";
  EXPECT_EQ(lastUV(L"sizeless"), (std::vector<float>{1, 1})) << "an image without a rectangle resets it";
  // Brings the 64 by 32 rectangle back, since the sizeless image has just left the unit rectangle
  // and the next check would otherwise have nothing to reset.
  EXPECT_EQ(lastUV(L"atlas"), (std::vector<float>{64, 32}));
  EXPECT_EQ(lastUV(L""), (std::vector<float>{1, 1}));
  SSystem::SStringArray choices;
  EXPECT_TRUE(builder->ListValueChoices(S3DStandardMeshController::indexUVAtlas, choices));
  // Both images are offered, including the one without a size.
  EXPECT_EQ(choices.GetLength(), 2u);
}

TEST_F(ComposedMeshBuffer, AClearedAtlasNameGivesAPolyhedronTheUnitRectangleAgain) {
  AddImage(L"atlas", 64, 32);
  auto composition = Build(
      "<mesh_buffer id=\"m\"><dynamic_mesh value=\"static\"/><controllers><polyhedron id=\"p\">"
      "<shape_type value=\"squeare\"/><uv_atlas value=\"atlas\"/></polyhedron></controllers></mesh_buffer>");
  ASSERT_NE(composition, nullptr);
  Item *item = Find<Item>(*composition, L"m");
  ASSERT_NE(item, nullptr);
  auto *builder = dynamic_cast<MovenaGL::S3DPolyhedronMeshController *>(item->GetControllerAt(0));
  ASSERT_NE(builder, nullptr);
  // The square's centre lies in the middle of its cell.
  auto centreUV = [&](const wchar_t *atlas) {
    builder->SetStringValue(MovenaGL::S3DPolyhedronMeshController::indexUVAtlas, atlas);
    // The shape has 5 vertices, the four corners and then the centre at index 4. Half of 64 by 32
    // gives 32 and 16, and half of the unit rectangle gives 0.5 and 0.5.
    return RebuiltUV(*item, 5, 4);
  };
  EXPECT_EQ(centreUV(L"atlas"), (std::vector<float>{32, 16}));
  EXPECT_EQ(centreUV(L"unknown"), (std::vector<float>{32, 16})) << "a missing image keeps the rectangle";
  EXPECT_EQ(centreUV(L""), (std::vector<float>{0.5f, 0.5f}));
}

// A builder that faces the view (lightning, billboards) reads the scene it builds for: the
// resource pass hands it the scene the composition is shown in, as the per-frame build does.
TEST_F(ComposedMeshBuffer, TheResourcePassBuildsForTheSceneTheItemIsShownIn) {
  // Keeps the scene pointer of every build, so the list shows both how often the probe was built
  // and for which scene.
  class SceneProbe : public S3DMeshBufferItemSerializer::MeshController {
   public:
    SceneProbe() : MeshController(L"scene_probe") {}
    void BuildMesh(MovenaGL::S3DScene *scene, S3DSceneComposer::ItemCommonSerializer *,
                   MovenaGL::S3DVertexBufferInterface *const *, uint32_t) override {
      scenes.push_back(scene);
    }
    // Updates are left unrecorded, so only a real build can add an entry.
    void UpdateMesh(MovenaGL::S3DScene *, S3DSceneComposer::ItemCommonSerializer *,
                    MovenaGL::S3DVertexBufferInterface *const *, uint32_t) override {}
    std::vector<MovenaGL::S3DScene *> scenes;
  };
  auto composition = Build("<mesh_buffer id=\"m\"><dynamic_mesh value=\"static\"/></mesh_buffer>");
  ASSERT_NE(composition, nullptr);
  Item *item = Find<Item>(*composition, L"m");
  ASSERT_NE(item, nullptr);
  auto *probe = new SceneProbe;
  // Added by hand after the composition is read, as the probe has no tag that scene text could
  // name.
  item->AddController(probe);
  MovenaGL::S3DScene scene;
  composition->PrepareToRender(nullptr, &scene, 0);
  // Exactly one entry is expected: a null scene, a second build or no build at all would each
  // fail.
  EXPECT_EQ(probe->scenes, (std::vector<MovenaGL::S3DScene *>{&scene}));
}

}  // namespace
