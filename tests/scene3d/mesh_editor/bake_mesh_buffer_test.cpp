// Mesh-buffer items baked into models: one mesh and group per drawn slot, named after the item.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/movenagl/render/buffer/s3d_vertex_buffer.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/items/meshes/buffer/s3d_indirect_mesh_builder_serializer.h"
#include "scene3d/items/meshes/buffer/s3d_mesh_buffer_item_serializer.h"
#include "scene3d/mesh_editor/baker/s3d_composition_baker.h"
#include "scene3d/model/s3d_model_bone_space.h"
#include "scene3d/mesh_editor/baker/s3d_mesh_buffer_bake.h"
#include "tests/scene3d/items/items_test_support.h"

namespace {

using namespace MovenaGL;
using Buffer = S3DMeshBufferItemSerializer;

// Draws one triangle at x = k * 10 into each slot k; `mixed` slots get a second one with
// another material.
class DrawingController : public Buffer::MeshController {
 public:
  // `mixed` lists slot indices, so {1} gives slot 1 a second triangle; the empty default leaves
  // each slot with one triangle of one material.
  explicit DrawingController(std::vector<uint32_t> mixed = {}) : MeshController(L"test_draw"), mixed_(std::move(mixed)) {}
  void BuildMesh(S3DScene *, S3DSceneComposer::ItemCommonSerializer *, S3DVertexBufferInterface *const *buffers,
                 uint32_t count) override {
    // Counted per BuildMesh call, not per slot, so a test can tell whether the bake drew through
    // this controller at all.
    ++calls;
    for (uint32_t k = 0; k < count; ++k) {
      // The spacing makes a slot recognisable by its position after the bake: slot 2 covers x = 20
      // to 21, so its centre is 20.5.
      const float x = 10.0f * k;
      // Four floats a vertex: positions end in w = 1 and the normals below in 0. The z of all
      // three vertices is 0, so the triangle lies flat.
      const float positions[12] = {x, 0, 0, 1, x + 1, 0, 0, 1, x, 1, 0, 1};
      const float normals[12] = {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0};
      const uint32_t indices[3] = {0, 1, 2};
      // The null material leaves the choice to the item's slot: the tests below find "bark" on the
      // mesh when the item names it, and "@default_material" when it names none or a missing one.
      buffers[k]->AddIndexedTriangleList(nullptr, 0, 1, 3, positions, normals, nullptr, nullptr, indices);
      // The second triangle repeats the geometry and differs from the first in its material alone,
      // so that is the one thing that can make the bake treat the slot differently.
      for (uint32_t m : mixed_)
        if (m == k) buffers[k]->AddIndexedTriangleList(&other, 0, 1, 3, positions, normals, nullptr, nullptr, indices);
    }
  }
  int calls = 0;
  S3DMaterial other;

 private:
  std::vector<uint32_t> mixed_;
};

// Names come out in table order, so comparing the result with a list checks the order and the
// number of groups as well as their names.
std::vector<std::string> GroupNames(const S3DModelBuffer &model) {
  std::vector<std::string> names;
  for (uint32_t i = 0; i < model.groupTable.GetCount(); ++i)
    names.push_back(composer_test::Utf8(model.groupTable.GetAt(i)->name));
  return names;
}

class BakeMeshBuffer : public items_test::ComposedItems {
 protected:
  // Looks in the current composition, so the pointer has to be fetched again after another Build
  // replaces it.
  Buffer *Item(const wchar_t *id) { return Find<Buffer>(*composition, id); }
  // Adds to the fixture's one `model`. Tests that bake several times call BakeCompositionToModel
  // with a local target instead, so groups of one round do not show up in the next.
  int32_t Bake() { return BakeCompositionToModel(model, *composition, *composition, params); }

  std::unique_ptr<S3DSceneComposer::Composition> composition;
  S3DModelBuffer model;
  // Identity rotation and zero offset leave baked coordinates equal to composition coordinates,
  // which lets the tests compare centres directly. Bones are off unless a test changes `flags`.
  CompositionBakeParams params{BakeFlag::kWithoutBone, L"comp", {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}};
};

// A single slot takes the plain item name, while several slots get ".0", ".1" and so on. A further
// instance of the item baked into the same model gets one more number behind that.
TEST_F(BakeMeshBuffer, SlotsAreNamedAfterTheItemAndAnotherInstanceNumbersThem) {
  struct Row {
    const char *slots;
    std::vector<std::string> names;
  } rows[] = {{"1", {"tree"}}, {"3", {"tree.0", "tree.1", "tree.2"}}};
  for (const Row &row : rows) {
    composition = Build(std::string("<mesh_buffer id=\"tree\"><material_count value=\"") + row.slots +
                        "\"/></mesh_buffer>");
    ASSERT_NE(composition, nullptr);
    Buffer *tree = Item(L"tree");
    ASSERT_NE(tree, nullptr);
    tree->AddController(new DrawingController);
    S3DModelBuffer target;
    ASSERT_EQ(BakeCompositionToModel(target, *composition, *composition, params), 0);
    EXPECT_EQ(GroupNames(target), row.names) << row.slots;
    EXPECT_EQ(target.GetMeshRecordCount(), row.names.size());
    if (row.names.size() == 3) {
      // Slot 2 has x from 20 to 21, so 20.5 shows that "tree.2" holds the drawing of slot 2 and
      // not just its name.
      EXPECT_DOUBLE_EQ(target.groupTable.FindEntry(L"tree.2")->object.center[0], 20.5);
      BakeTextureMap textures;
      BakeMergeGroupTable groups;
      BakeBoneMap bones;
      const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, offset[3] = {0, 0, 0};
      // Bakes the same item again into the filled model, past the composition walk, with maps of
      // its own. The 4 appears in the group names as ".5", one higher than the number passed.
      ASSERT_EQ(BakeMeshBufferItem(target, composition.get(), bones, textures, groups, identity, offset, *tree, 4,
                                   nullptr, 0),
                0);
      EXPECT_NE(target.groupTable.FindEntry(L"tree.0.5"), nullptr);
      EXPECT_NE(target.groupTable.FindEntry(L"tree.2.5"), nullptr);
    }
  }
}

// The slot is dropped as a whole, its first triangle included, and the bake still returns 0. The
// remaining group is "b.0" and not "b", because the numbering follows the item's two slots and not
// the one mesh that was written.
TEST_F(BakeMeshBuffer, ASlotDrawnWithTwoMaterialsAddsNoMesh) {
  composition = Build("<mesh_buffer id=\"b\"><material_count value=\"2\"/></mesh_buffer>");
  ASSERT_NE(composition, nullptr);
  Item(L"b")->AddController(new DrawingController({1}));
  ASSERT_EQ(Bake(), 0);
  EXPECT_EQ(GroupNames(model), (std::vector<std::string>{"b.0"}));
  ASSERT_EQ(model.GetMeshRecordCount(), 1u);
  EXPECT_EQ(model.GetMeshRecord(0)->material, model.materialLibrary.GetMaterialAs(L"@default_material"));
}

// Slot 1 gets a bone weight map on its triangle, slot 2 a morph target, slot 3 a reference to
// another vertex buffer beside its triangle.
class AnimatedController : public DrawingController {
 public:
  void BuildMesh(S3DScene *scene, S3DSceneComposer::ItemCommonSerializer *item, S3DVertexBufferInterface *const *buffers,
                 uint32_t count) override {
    // The base draws first, so each slot already holds its triangle and would be baked if the
    // additions below were not there.
    DrawingController::BuildMesh(scene, item, buffers, count);
    // One weight for each of the triangle's three vertices, and one map for the single bone weight
    // channel set below.
    const float weights[3] = {1, 1, 1};
    const float *maps[1] = {weights};
    // The checks on `count` keep the indices inside `buffers` when the item has fewer than four
    // slots.
    if (count > 1) buffers[1]->SetBoneWeightMap(0, 1, maps);
    if (count > 2) buffers[2]->AllocateMorphing(0, 1);
    // The address handed over is that of a member, which still exists once BuildMesh has returned.
    if (count > 3) buffers[3]->AddVertexBuffer(nullptr, 0, &referred, 0, -1, 0, nullptr, nullptr);
  }
  S3DVertexBuffer referred;
};

// Slot 0 is the control: it is drawn the same way without an addition and is the one that gets a
// mesh. Skipping the other three does not count as a failure, even though nothing is written for
// them.
TEST_F(BakeMeshBuffer, SlotsWithBonesMorphingOrReferencesAddNoMesh) {
  composition = Build("<mesh_buffer id=\"b\"><material_count value=\"4\"/></mesh_buffer>");
  ASSERT_NE(composition, nullptr);
  Item(L"b")->AddController(new AnimatedController);
  ASSERT_EQ(Bake(), 0);
  EXPECT_EQ(GroupNames(model), (std::vector<std::string>{"b.0"}));
  EXPECT_EQ(model.GetMeshRecordCount(), 1u);
}

TEST_F(BakeMeshBuffer, AMissingMaterialFailsAStrictBakeAndFallsBackOtherwise) {
  struct Row {
    const char *name;
    uint32_t flags;
    int32_t result;
  } rows[] = {{"strict", BakeFlag::kWithoutBone | BakeFlag::kStrict, 1}, {"lenient", BakeFlag::kWithoutBone, 0}};
  for (const Row &row : rows) {
    composition = Build("<mesh_buffer id=\"b\"><material value=\"missing\"/></mesh_buffer>");
    ASSERT_NE(composition, nullptr);
    ASSERT_NE(Item(L"b"), nullptr);
    // The pointer is kept so that the number of calls can be read after the bake.
    auto *drawing = new DrawingController;
    Item(L"b")->AddController(drawing);
    S3DModelBuffer target;
    // `params` belongs to the fixture and keeps its value between rows, so the flags are set anew
    // each time.
    params.flags = row.flags;
    EXPECT_EQ(BakeCompositionToModel(target, *composition, *composition, params), row.result) << row.name;
    if (row.result != 0) {
      // A strict bake has to resolve the materials before it calls the controllers; drawing first
      // would raise this count to 1.
      EXPECT_EQ(drawing->calls, 0) << "nothing is drawn before the failure";
      continue;
    }
    EXPECT_EQ(GroupNames(target), (std::vector<std::string>{"b"}));
    ASSERT_EQ(target.GetMeshRecordCount(), 1u);
    EXPECT_EQ(target.GetMeshRecord(0)->material, target.materialLibrary.GetMaterialAs(L"@default_material"));
  }
}

TEST_F(BakeMeshBuffer, AnItemUnderABoneRidesOnItWithEveryWeightOneUnlessBakedWithoutBones) {
  // The explicit conversion gives both elements the same type, which deducing the braced list
  // needs.
  for (uint32_t flags : {0u, uint32_t{BakeFlag::kWithoutBone}}) {
    composition = Build("<space id=\"arm\"><position value=\"0 3 0\"/><children>"
                        "<mesh_buffer id=\"b\"/></children></space>");
    ASSERT_NE(composition, nullptr);
    Item(L"b")->AddController(new DrawingController);
    S3DModelBuffer target;
    params.flags = flags;
    ASSERT_EQ(BakeCompositionToModel(target, *composition, *composition, params), 0) << flags;
    ASSERT_EQ(target.GetMeshRecordCount(), 1u) << flags;
    S3DModelBoneSpace *arm = target.FindBone(L"arm");
    if (flags != 0) {
      EXPECT_EQ(arm, nullptr);
      continue;
    }
    ASSERT_NE(arm, nullptr);
    ASSERT_EQ(arm->meshBindings.size(), 1u);
    // The binding refers to the mesh by its record index in the model, and this is the first and
    // only record.
    EXPECT_EQ(arm->meshBindings[0].mesh, 0u);
    const S3DModelMeshRecord *mesh = target.GetMeshRecord(0);
    ASSERT_EQ(mesh->vertexCount, 3u);
    // The bone's weight map is addressed by place in the model's position pool, not by vertex
    // number within the mesh, hence the mesh's first position index is added to v.
    for (uint64_t v = 0; v < mesh->vertexCount; ++v)
      EXPECT_FLOAT_EQ(arm->weightMap.GetValue(static_cast<uint64_t>(mesh->positionIndex) + v), 1.0f) << v;
  }
}

// The indirect item borrows slots and materials from its target but draws with its own controllers
// and places the result by its own position. The target is hidden, so it adds no group of its own
// and "copy" stands alone.
TEST_F(BakeMeshBuffer, AnIndirectBuilderDrawsWithItsOwnControllersUnderItsName) {
  auto *library = &composer->GetResourceAssets().materialLibrary;
  library->AddMaterial(L"bark", new S3DMaterial);
  composition = Build("<mesh_buffer id=\"tree\"><material value=\"bark\"/><visible value=\"false\"/></mesh_buffer>"
                      "<mesh_indirect id=\"copy\"><mesh_target value=\"tree\"/><position value=\"0 5 0\"/>"
                      "</mesh_indirect>");
  ASSERT_NE(composition, nullptr);
  auto *own = new DrawingController;
  Item(L"tree")->AddController(own);
  auto *indirect = Find<S3DIndirectMeshBuilderSerializer>(*composition, L"copy");
  ASSERT_NE(indirect, nullptr);
  ASSERT_EQ(indirect->GetTarget(), Item(L"tree"));
  auto *drawing = new DrawingController;
  indirect->AddController(drawing);
  ASSERT_EQ(Bake(), 0);
  // Zero here means that the target's controller was run neither for the hidden item nor on behalf
  // of the copy.
  EXPECT_EQ(own->calls, 0);
  EXPECT_EQ(drawing->calls, 1);
  EXPECT_EQ(GroupNames(model), (std::vector<std::string>{"copy"}));
  ASSERT_EQ(model.GetMeshRecordCount(), 1u);
  EXPECT_EQ(model.GetMeshRecord(0)->material, model.materialLibrary.GetMaterialAs(L"bark"));
  // The triangle spans y = 0 to 1 and the copy sits at y = 5, so the centre is 0.5 + 5 = 5.5.
  EXPECT_DOUBLE_EQ(model.groupTable.FindEntry(L"copy")->object.center[1], 5.5);
}

}  // namespace
