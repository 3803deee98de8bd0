// The mesh-editor item's frame path: when it rebuilds, what its controllers see, how bones move
// its vertices, which patches collide, which instances join the collision and what it draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <set>
#include <vector>

#include "common/movenagl/render/buffer/s3d_vertex_buffer.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "scene3d/items/instancing/s3d_instance_record.h"
#include "scene3d/items/instancing/s3d_instancing_interfaces.h"
#include "scene3d/items/meshes/buffer/s3d_mesh_buffer_item_serializer.h"
#include "scene3d/mesh_modifiers/baked/s3d_baked_mesh_controller.h"
#include "scene3d/scene/collision/s3d_collision.h"
#include "scene3d/scene/collision/s3d_collision_object.h"
#include "scene3d/scene/s3d_scene.h"
#include "tests/movenagl/render/recording_context.h"
#include "tests/scene3d/mesh_editor/mesh_editor_item_support.h"
#include "tests/support/stub_render_device.h"

namespace {

using namespace mesh_item_test;
using MovenaGL::Color3D;
using MovenaGL::S3DInstanceMatrix;
using Bytes = std::vector<uint8_t>;

// The matrix is stored by rows, with the translation closing each row: m[3] is x, m[7] is y and
// m[11] is z.
S3DInstanceMatrix At(float x) {
  S3DInstanceMatrix m = MovenaGL::S3DInstanceIdentity();
  m.m[3] = x;
  return m;
}

void SetInstances(Item &item, const std::vector<MovenaGL::S3DInstanceRecord> &records) {
  const auto n = static_cast<uint32_t>(records.size());
  // The length counts the 4 bytes of the record count and 72 bytes for each record, so two records
  // give 148.
  const MovenaGL::S3DInstanceBlockHeader header{MovenaGL::kInstanceBlockTag, 0, 4 + 72 * n, 0, n};
  Bytes out(sizeof header + 72 * records.size());
  std::memcpy(out.data(), &header, sizeof header);
  // An empty vector may hand out a null pointer, which memcpy must not be given even for zero
  // bytes.
  if (n != 0) std::memcpy(out.data() + sizeof header, records.data(), 72 * records.size());
  // SetValue returns how many bytes it took; anything short of the whole block means the instances
  // were not read as meant.
  ASSERT_EQ(item.SetValue(Item::indexInstancing, out.data(), static_cast<uint32_t>(out.size())), out.size());
}

// The positions of every vertex of the buffer's meshes, in order.
std::vector<float> BuiltX(MovenaGL::S3DVertexBufferInterface &buffer, int axis = 0) {
  // Each mesh is asked twice: first without a target to learn its vertex count, then with room for
  // that many positions of four floats. Meshes that are empty or fail either call add nothing, so
  // the result's size is the number of vertices actually built.
  std::vector<float> out;
  for (uint64_t m = 0; m < buffer.GetMeshCount(); ++m) {
    MovenaGL::MeshInfo info{};
    if (buffer.GetMeshInfoAt(&info, static_cast<int64_t>(m), 0, 0, 0) != 0 || info.countVertex == 0) continue;
    std::vector<float> positions(4 * info.countVertex);
    MovenaGL::MeshInfo copy{};
    copy.pvVertex = positions.data();
    if (buffer.GetMeshInfoAt(&copy, static_cast<int64_t>(m), info.countVertex, 0, 0) != 0) continue;
    for (uint32_t v = 0; v < info.countVertex; ++v) out.push_back(positions[4 * v + axis]);
  }
  return out;
}

// Records the mesh it was given and moves it by +100 in x.
class Shifter : public Item::MeshController {
  BSL_DECLARE_RUNTIME_CLASS(Shifter)

 public:
  Shifter() : S3DMeshController(L"shifter") {}
  // Notes the vertex count of the first patch before moving anything, with 0 standing for a mesh
  // without patches, so the list holds one entry per call. Returning work hands the shifted mesh
  // on to whatever comes next in the chain.
  S3DMeshEditor *ApplyToMesh(S3DMeshEditor *work, S3DMeshEditor *source) override {
    seenVertices.push_back(work->GetPatchCount() != 0 ? work->GetPatch(0)->GetVertexCount() : 0);
    // Once set, the flag stays set, so a single call that was handed the source itself is enough
    // to show at the end.
    sawSource = sawSource || work == source;
    for (uint32_t p = 0; p < work->GetPatchCount(); ++p) {
      for (uint32_t v = 0; v < work->GetPatch(p)->GetVertexCount(); ++v) work->GetPatch(p)->positions[v].x += 100;
    }
    return work;
  }
  std::vector<uint32_t> seenVertices;
  bool sawSource = false;
};
BSL_IMPLEMENT_RUNTIME_CLASS(Shifter, "Shifter", Item::MeshController)

// A mesh-buffer controller that builds a 3 x 2 grid into the buffer of slot 2.
class GridBuilder : public MovenaGL::S3DMeshBufferItemSerializer::MeshController {
  BSL_DECLARE_RUNTIME_CLASS(GridBuilder)

 public:
  GridBuilder() : MeshController(L"grid_builder") {}
  void BuildMesh(MovenaGL::S3DScene *, S3DSceneComposer::ItemCommonSerializer *,
                 MovenaGL::S3DVertexBufferInterface *const *buffers, uint32_t count) override {
    ++calls;
    // The arrays below hold four entries, one per slot, so any other count is turned away. The
    // call is counted before this check.
    if (count != 4) return;
    S3DMeshEditor grid;
    // The grid goes to slot 2 and starts at x = 50, which sets its vertices apart from those of
    // the item's own mesh near 0.
    AddGrid(grid, 3, 2, L"g", 2, 0, 50);
    MovenaGL::S3DMaterial *const materials[4] = {};
    uint64_t counts[4] = {};
    grid.BuildLayerMeshes(buffers, materials, counts, S3DMeshEditor::BuildOptions{}, 0);
  }
  int calls = 0;
};
BSL_IMPLEMENT_RUNTIME_CLASS(GridBuilder, "GridBuilder", MovenaGL::S3DMeshBufferItemSerializer::MeshController)

class Draws : public render_test::RecordingContext {
 public:
  // Only the first instance's x is kept, which is enough to tell the instance lists apart; -1
  // stands for a call without matrices, so test instances use positive x.
  int32_t AddVertexBuffer(MovenaGL::S3DMaterial *material, uint32_t, MovenaGL::S3DVertexBufferInterface *buffer,
                          int64_t, int64_t, uint64_t count, const float *matrices, const Color3D *) override {
    calls.push_back({material, buffer, count, matrices != nullptr ? matrices[3] : -1.0f});
    return 0;
  }
  struct Call {
    MovenaGL::S3DMaterial *material;
    MovenaGL::S3DVertexBufferInterface *buffer;
    uint64_t count;
    float firstX;
  };
  std::vector<Call> calls;
};

// Takes over the whole instance list (the statics then lead the controllers' list).
class Watcher : public S3DSceneComposer::Controller, public MovenaGL::S3DPotentialInstancingInterface {
  BSL_DECLARE_RUNTIME_CLASS(Watcher)

 public:
  Watcher() : Controller(L"watcher") {}
  void ObservePotentialInstances(const S3DInstanceMatrix *, const Color3D *, uint64_t) override {}
  // The watcher adds and removes nothing: its presence alone changes which list the static
  // instances go into.
  bool ProcessPotentialInstances(const S3DInstanceMatrix *, const Color3D *, uint64_t, uint64_t *) override {
    return false;
  }
  uint64_t TakePotentialInstances(const S3DInstanceMatrix **, const Color3D **, uint64_t) override { return 0; }
  void OnStaticInstanceInserted(MovenaGL::S3DItemInstancingSerializer &, uint64_t, const S3DInstanceMatrix &,
                                const Color3D &) override {}
  void OnStaticInstanceRemoved(MovenaGL::S3DItemInstancingSerializer &, uint64_t) override {}
};
BSL_IMPLEMENT_RUNTIME_CLASS(Watcher, "Watcher", S3DSceneComposer::Controller,
                            MovenaGL::S3DPotentialInstancingInterface)

using MeshEditorItemFrame = MeshItemTest;

TEST_F(MeshEditorItemFrame, AnUnchangedItemWithoutControllersIsNotRebuiltAndAnEditRebuildsIt) {
  Item item;
  AddGrid(*item.GetMeshEditor(), 3, 3);
  item.RebuildRenderMesh(nullptr);
  MovenaGL::S3DVertexBuffer &buffer = *item.GetSlotBuffer(0);
  ASSERT_EQ(buffer.GetMeshCount(), 1u);
  EXPECT_EQ(item.GetRenderCount(0), 1u);
  // Emptied behind the item's back: a rebuild would fill it again.
  buffer.ClearBuffer();
  item.RebuildRenderMesh(nullptr);
  EXPECT_EQ(buffer.GetMeshCount(), 0u) << "nothing changed, nothing rebuilt";
  // The buffer is still empty here, so a mesh appearing in it can only come from the rebuild that
  // this mark sets off.
  item.GetMeshEditor()->MarkEdited();
  item.RebuildRenderMesh(nullptr);
  EXPECT_EQ(buffer.GetMeshCount(), 1u);

  // Frozen: the slot's meshes are merged into one list.
  Item two, merged;
  // Both items get the same two patches, the second starting at x = 5, so that freezing is the
  // only difference between them.
  for (Item *each : {&two, &merged}) {
    AddGrid(*each->GetMeshEditor(), 2, 2, L"a");
    AddGrid(*each->GetMeshEditor(), 2, 2, L"b", 0, 0, 5);
  }
  merged.SetBooleanValue(Item::indexFreezeMesh, true);
  two.RebuildRenderMesh(nullptr);
  merged.RebuildRenderMesh(nullptr);
  EXPECT_EQ(two.GetSlotBuffer(0)->GetMeshCount(), 2u);
  EXPECT_EQ(merged.GetSlotBuffer(0)->GetMeshCount(), 1u);
  // Merging changes the number of meshes, not the vertices or their order.
  EXPECT_EQ(BuiltX(*merged.GetSlotBuffer(0)), BuiltX(*two.GetSlotBuffer(0)));

  // Frozen: built once, then left as built until unfrozen.
  item.SetBooleanValue(Item::indexFreezeMesh, true);
  item.GetMeshEditor()->MarkEdited();
  // This is the one build a frozen item makes; the edit before it makes sure there is something to
  // build.
  item.RebuildRenderMesh(nullptr);
  buffer.ClearBuffer();
  // A second edit after the frozen build must have no effect, so the emptied buffer stays empty.
  item.GetMeshEditor()->MarkEdited();
  item.RebuildRenderMesh(nullptr);
  EXPECT_EQ(buffer.GetMeshCount(), 0u);
  item.SetBooleanValue(Item::indexFreezeMesh, false);
  item.RebuildRenderMesh(nullptr);
  EXPECT_EQ(buffer.GetMeshCount(), 1u);

  // Unfreezing forgets the frozen build even when no rebuild comes before freezing again.
  item.SetBooleanValue(Item::indexFreezeMesh, true);
  buffer.ClearBuffer();
  item.SetBooleanValue(Item::indexFreezeMesh, false);
  item.SetBooleanValue(Item::indexFreezeMesh, true);
  // Had the earlier frozen build still counted, this edit would be ignored as above and the buffer
  // would stay empty.
  item.GetMeshEditor()->MarkEdited();
  item.RebuildRenderMesh(nullptr);
  EXPECT_EQ(buffer.GetMeshCount(), 1u);
}

TEST_F(MeshEditorItemFrame, MeshControllersWorkOnACopyOnEveryRebuild) {
  Item item;
  Patch *patch = AddGrid(*item.GetMeshEditor(), 2, 2);
  auto *shifter = new Shifter;
  item.AddController(shifter);
  // Controllers are added first and then committed, before the rebuild that is to run them.
  item.CommitControllerChanges();
  item.RebuildRenderMesh(nullptr);
  item.RebuildRenderMesh(nullptr);
  // Nothing was edited between the two rebuilds, yet the controller ran twice and saw 4 vertices
  // each time.
  EXPECT_EQ(shifter->seenVertices, (std::vector<uint32_t>{4, 4})) << "a controller keeps the item rebuilding";
  EXPECT_FALSE(shifter->sawSource) << "never the item's own mesh";
  EXPECT_FLOAT_EQ(patch->positions[1].x, 1) << "the item's mesh is never changed";
  const std::vector<float> x = BuiltX(*item.GetSlotBuffer(0));
  ASSERT_FALSE(x.empty());
  // The 2 x 2 grid has x values 0 and 1, so after the shift they are 100 and 101. Anything lower
  // would mean that the unshifted mesh had been built.
  EXPECT_GE(*std::min_element(x.begin(), x.end()), 100);

  // Disabled, it is skipped; with nothing else to do the item settles.
  shifter->SetFlags(shifter->GetFlags() | S3DSceneComposer::Controller::flagDisabled);
  // This rebuild takes the item back to its plain mesh. Only after it can the next one find
  // nothing to do and leave the cleared buffer empty.
  item.RebuildRenderMesh(nullptr);
  item.GetSlotBuffer(0)->ClearBuffer();
  item.RebuildRenderMesh(nullptr);
  EXPECT_EQ(item.GetSlotBuffer(0)->GetMeshCount(), 0u);
  // Still the two entries from before: neither of the last two rebuilds called the disabled
  // controller.
  EXPECT_EQ(shifter->seenVertices.size(), 2u);
}

TEST_F(MeshEditorItemFrame, TheLastEnabledBakedMeshStartsTheChain) {
  Item item;
  AddGrid(*item.GetMeshEditor(), 2, 2);
  auto *before = new Shifter;
  // An empty mesh makes the source easy to recognise: a controller fed from it sees 0 vertices,
  // one fed from the item's grid sees 4.
  auto *baked = new MovenaGL::S3DBakedMeshController;  // holds an empty mesh
  auto *after = new Shifter;
  item.AddController(before);
  item.AddController(baked);
  item.AddController(after);
  item.CommitControllerChanges();
  item.RebuildRenderMesh(nullptr);
  EXPECT_TRUE(before->seenVertices.empty()) << "what stands before the baked mesh is in it already";
  EXPECT_EQ(after->seenVertices, (std::vector<uint32_t>{0})) << "the baked mesh, not the item's";

  // Disabled, the baked mesh is passed over and the chain starts at the first controller.
  baked->SetFlags(baked->GetFlags() | S3DSceneComposer::Controller::flagDisabled);
  item.RebuildRenderMesh(nullptr);
  EXPECT_EQ(before->seenVertices, (std::vector<uint32_t>{4}));
  // The list grows over both rebuilds: 0 from the baked mesh in the first, 4 from the item's grid
  // in the second.
  EXPECT_EQ(after->seenVertices, (std::vector<uint32_t>{0, 4}));
}

TEST_F(MeshEditorItemFrame, AMeshBufferControllerAddsItsBuffersAsPatchesOfTheirSlot) {
  Item item;
  AddGrid(*item.GetMeshEditor(), 2, 2);
  auto *builder = new GridBuilder;
  item.AddController(builder);
  item.RebuildRenderMesh(nullptr);
  EXPECT_EQ(builder->calls, 1);
  EXPECT_EQ(BuiltX(*item.GetSlotBuffer(0)).size(), 4u);
  // The builder's grid has 3 x 2 = 6 vertices, while the item's own patch accounts for the 4 in
  // slot 0.
  const std::vector<float> added = BuiltX(*item.GetSlotBuffer(2));
  ASSERT_EQ(added.size(), 6u) << "the built grid became a patch of slot 2";
  EXPECT_EQ(*std::min_element(added.begin(), added.end()), 50);
  EXPECT_EQ(item.GetMeshEditor()->GetPatchCount(), 1u) << "the item's own mesh stays";
  EXPECT_TRUE(item.IsRebuildRequested());
  item.RebuildRenderMesh(nullptr);
  EXPECT_EQ(builder->calls, 2) << "built again on every rebuild";
  // Still 6 and not 12: the patches added for one rebuild are gone before the next one adds its
  // own.
  EXPECT_EQ(BuiltX(*item.GetSlotBuffer(2)).size(), 6u);
}

TEST_F(MeshEditorItemFrame, DividingAheadGivesTheControllersTheFinerMeshOtherwiseTheBuildDivides) {
  struct Row {
    const char *name;
    bool ahead;
    int32_t horizontal, vertical;
    // seen is what the controller was handed, built is what reached the buffer. They differ only
    // when the division comes after the controllers.
    uint32_t seen, built;
  };
  // An open 3 x 3 grid becomes 5 x 5 with divisions 2 and 2; counts below 1 divide as 1.
  const Row rows[] = {
      {"ahead", true, 2, 2, 25, 25},
      {"after", false, 2, 2, 9, 25},
      {"below one", false, -3, 1, 9, 9},
  };
  // A fresh item for each row keeps the settings and the controller of one case out of the next.
  for (const Row &row : rows) {
    Item item;
    AddGrid(*item.GetMeshEditor(), 3, 3);
    item.SetBooleanValue(Item::indexDivAhead, row.ahead);
    item.SetIntegerValue(Item::indexDivHorz, row.horizontal);
    item.SetIntegerValue(Item::indexDivVert, row.vertical);
    auto *shifter = new Shifter;
    item.AddController(shifter);
    item.CommitControllerChanges();
    item.RebuildRenderMesh(nullptr);
    ASSERT_EQ(shifter->seenVertices.size(), 1u) << row.name;
    // With 3 columns and division 2 there are 2 * 2 + 1 = 5 per direction, so 25 vertices when
    // dividing ahead and the plain 9 otherwise.
    EXPECT_EQ(shifter->seenVertices[0], row.seen) << row.name;
    EXPECT_EQ(BuiltX(*item.GetSlotBuffer(0)).size(), row.built) << row.name;
    // Even when dividing ahead, the finer mesh is a working copy and the item keeps its 9
    // vertices.
    EXPECT_EQ(item.GetMeshEditor()->GetPatch(0)->GetVertexCount(), 9u) << row.name;
  }
}

TEST_F(MeshEditorItemFrame, CollidersComeFromFlaggedPatchesOrAllAndSlotFourIsLeftOut) {
  Item item;
  S3DMeshEditor &mesh = *item.GetMeshEditor();
  // The three patches cover the cases: slot 0 marked as a collider, slot 1 unmarked, and slot 4,
  // which lies past the four slots 0 to 3 that have buffers.
  AddGrid(mesh, 2, 2, L"flagged", 0, Patch::kBuildFlagged);
  AddGrid(mesh, 2, 2, L"plain", 1);
  AddGrid(mesh, 2, 2, L"far", 4);
  item.RebuildRenderMesh(nullptr);
  EXPECT_TRUE(item.IsCollisionDirty()) << "no colliders asked for: left to the collision pass";
  for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(item.GetColliderCount(k), 0u) << k;
  EXPECT_EQ(item.GetRenderCount(0), 1u);
  EXPECT_EQ(item.GetRenderCount(1), 1u);
  EXPECT_EQ(item.GetRenderCount(2) + item.GetRenderCount(3), 0u) << "slot 4 is not drawn";

  item.SetBooleanValue(Item::indexEnableCollider, true);
  MovenaGL::S3DCollision scene;
  // The pre-render pass does what the rebuild left open: it builds the colliders and clears the
  // dirty mark.
  item.OnPreRender(nullptr, &scene);
  EXPECT_FALSE(item.IsCollisionDirty());
  EXPECT_EQ(item.GetColliderCount(0), 1u);
  EXPECT_EQ(item.GetColliderCount(1), 0u) << "only patches marked as colliders";
  // No collider classes were set on this item, so this is the mask it has by default.
  EXPECT_EQ(item.GetLayerCollision(0)->GetUserClassesMask(), 1u);

  item.SetBooleanValue(Item::indexEnableColliderAll, true);
  // The dirty mark was already cleared, so changing the setting must itself be enough for this
  // pass to build the colliders anew.
  item.OnPreRender(nullptr, &scene);
  EXPECT_EQ(item.GetColliderCount(0), 1u);
  EXPECT_EQ(item.GetColliderCount(1), 1u);
  EXPECT_EQ(item.GetColliderCount(2) + item.GetColliderCount(3), 0u) << "slot 4 does not collide";
}

TEST_F(MeshEditorItemFrame, CollidersAreDividedByTheirOwnCountsUnlessTheMeshIsDividedAhead) {
  Item item;
  AddGrid(*item.GetMeshEditor(), 3, 3);
  item.SetBooleanValue(Item::indexEnableColliderAll, true);
  // With colliders enabled, rebuilding the drawn mesh builds them as well, so the next line can
  // read them without a pre-render pass.
  item.RebuildRenderMesh(nullptr);
  const size_t plain = BuiltX(*item.GetLayerCollision(0)).size();
  EXPECT_EQ(plain, 9u);
  item.SetIntegerValue(Item::indexColDivHorz, 2);
  // Called directly, so only the colliders are built anew and the drawn buffer can serve as the
  // comparison.
  item.RebuildColliders(*item.GetMeshEditor());
  EXPECT_GT(BuiltX(*item.GetLayerCollision(0)).size(), plain) << "divided for the collision";
  EXPECT_EQ(BuiltX(*item.GetSlotBuffer(0)).size(), plain) << "the drawn mesh is not";
  item.SetBooleanValue(Item::indexDivAhead, true);
  // The collider count is still 2 and the mesh passed in is still the plain one with 9 vertices.
  // Getting 9 back shows that, with dividing ahead on, the mesh is taken as already divided.
  item.RebuildColliders(*item.GetMeshEditor());
  EXPECT_EQ(BuiltX(*item.GetLayerCollision(0)).size(), plain) << "a mesh divided ahead is not divided again";
}

TEST_F(MeshEditorItemFrame, InstancesBelowTheAlphaThresholdDoNotCollide) {
  Item item;
  AddGrid(*item.GetMeshEditor(), 2, 2, L"a", 0);
  AddGrid(*item.GetMeshEditor(), 2, 2, L"b", 2);
  item.SetBooleanValue(Item::indexEnableColliderAll, true);
  // Alpha is the top byte of the colour, so the three instances have alpha 255, 128 and 255; under
  // the default threshold the middle one drops out.
  SetInstances(item, {{At(1), {0xFFFFFFFF, 0}}, {At(2), {0x80FFFFFF, 0}}, {At(3), {0xFFFFFFFF, 0}}});
  item.SetIntegerValue(Item::indexColliderClasses, 0x5);
  MovenaGL::S3DCollision scene;
  item.OnPreRender(nullptr, &scene);
  ASSERT_EQ(scene.GetObjectCount(), 4u) << "two slots with colliders, two opaque instances";
  std::vector<uint64_t> indices;
  for (uint64_t i = 0; i < scene.GetObjectCount(); ++i) indices.push_back(scene.GetObjectAt(i)->userValue);
  // The objects come slot by slot, each slot walking the instances. userValue is the position in
  // the full instance list, so the third instance stays 2 although the second was skipped.
  EXPECT_EQ(indices, (std::vector<uint64_t>{0, 2, 0, 2}));
  EXPECT_EQ(scene.GetUserClassesMask(), 5u);

  // The threshold equals the middle instance's alpha, and that instance now collides: only an
  // alpha below the threshold is left out. Two slots times three instances make 6.
  item.SetIntegerValue(Item::indexCollisionAlpha, 128);
  MovenaGL::S3DCollision all;
  item.OnPreRender(nullptr, &all);
  EXPECT_EQ(all.GetObjectCount(), 6u);

  item.SetBooleanValue(Item::indexEnableColliderAll, false);
  // Each pass gets a new collision object, so its count holds nothing from the passes before.
  MovenaGL::S3DCollision none;
  item.OnPreRender(nullptr, &none);
  EXPECT_EQ(none.GetObjectCount(), 0u);
}

TEST_F(MeshEditorItemFrame, WhileControllersSupplyTheInstancesTheStaticListIsNeitherDrawnNorCollided) {
  Item item;
  AddGrid(*item.GetMeshEditor(), 2, 2);
  item.SetBooleanValue(Item::indexEnableColliderAll, true);
  // The second instance has alpha 0x10, or 16: visible enough to be drawn, but below the collision
  // threshold.
  SetInstances(item, {{At(1), {0xFFFFFFFF, 0}}, {At(2), {0x10FFFFFF, 0}}});
  item.AddController(new Watcher);
  item.PrepareInScene(nullptr);
  // The rest of the test depends on this state, in which the static instances have been put at the
  // front of the controllers' list.
  ASSERT_TRUE(item.GetInstancingRecord()->staticsLeadCollected);
  Draws draws;
  item.OnDraw(nullptr, &draws, 0);
  ASSERT_EQ(draws.calls.size(), 1u) << "the controllers' list alone";
  // Both instances are in the one call, as the alpha threshold applies to collision and not to
  // drawing.
  EXPECT_EQ(draws.calls[0].count, 2u);
  MovenaGL::S3DCollision scene;
  item.OnPreRender(nullptr, &scene);
  // Had the static list collided too, the opaque instance would have been counted twice.
  ASSERT_EQ(scene.GetObjectCount(), 1u);
  EXPECT_EQ(scene.GetObjectAt(0)->userValue, 0u) << "numbered from 0 in the controllers' list";
}

TEST_F(MeshEditorItemFrame, EachDrawnSlotIsOneCallPerInstanceListAndSortingWithoutAListDrawsNothing) {
  auto *plain = new MovenaGL::S3DMaterial;
  auto *masked = new MovenaGL::S3DMaterial;
  // This is a copy, so the changed flags take effect only once they are set back on the material.
  MovenaGL::SurfaceAttribute attribute = masked->GetSurfaceAttribute();
  attribute.flagsShading = 0x40;
  masked->SetSurfaceAttribute(attribute);
  composer->GetResourceAssets().materialLibrary.AddMaterial(L"plain", plain);
  composer->GetResourceAssets().materialLibrary.AddMaterial(L"masked", masked);
  Item *item = Compose("<material0 value=\"plain\"/><material1 value=\"masked\"/><material2 value=\"missing\"/>");
  ASSERT_NE(item, nullptr);
  AddGrid(*item->GetMeshEditor(), 2, 2, L"a", 0);
  AddGrid(*item->GetMeshEditor(), 2, 2, L"b", 1);
  AddGrid(*item->GetMeshEditor(), 2, 2, L"c", 2);
  SetInstances(*item, {{At(1), {0xFFFFFFFF, 0}}, {At(2), {0xFFFFFFFF, 0}}});
  // The item looks up its materials by name here, so the library must be filled before this call.
  item->PrepareInScene(nullptr);

  Draws all;
  // A mask of 0 shares no bit with any material, so nothing is filtered out.
  item->OnDraw(nullptr, &all, 0);
  ASSERT_EQ(all.calls.size(), 2u) << "slot 2's material is missing";
  EXPECT_EQ(all.calls[0].material, plain);
  EXPECT_EQ(all.calls[0].count, 2u);
  EXPECT_EQ(all.calls[0].firstX, 1);
  EXPECT_EQ(all.calls[1].material, masked);

  Draws filtered;
  // The masked material has shading flag 0x40, and 0x40 & 0x40 is not zero, so its slot is
  // skipped.
  item->OnDraw(nullptr, &filtered, 0x40);
  ASSERT_EQ(filtered.calls.size(), 1u) << "a material sharing a bit with the mask is left out";
  EXPECT_EQ(filtered.calls[0].material, plain);

  item->SetBooleanValue(Item::indexSortInstance, true);
  Draws unsorted;
  item->OnDraw(nullptr, &unsorted, 0);
  EXPECT_TRUE(unsorted.calls.empty()) << "the sorted list is still empty";
  // This phase fills the sorted list from the instances; until it has run, a sorting item has
  // nothing to draw.
  item->OnRenderPhase(nullptr, 3);
  Draws sorted;
  item->OnDraw(nullptr, &sorted, 0);
  ASSERT_EQ(sorted.calls.size(), 2u);
  EXPECT_EQ(sorted.calls[0].count, 2u);
}

// A script removes a slot's material from the composer's library after the item resolved it:
// that slot draws no more instead of reading the freed material.
TEST_F(MeshEditorItemFrame, ASlotWhoseMaterialEndsIsLeftOutOfTheDraw) {
  auto *plain = new MovenaGL::S3DMaterial;
  composer->GetResourceAssets().materialLibrary.AddMaterial(L"plain", plain);
  composer->GetResourceAssets().materialLibrary.AddMaterial(L"gone", new MovenaGL::S3DMaterial);
  Item *item = Compose("<material0 value=\"plain\"/><material1 value=\"gone\"/>");
  ASSERT_NE(item, nullptr);
  AddGrid(*item->GetMeshEditor(), 2, 2, L"a", 0);
  AddGrid(*item->GetMeshEditor(), 2, 2, L"b", 1);
  SetInstances(*item, {{At(1), {0xFFFFFFFF, 0}}});
  item->PrepareInScene(nullptr);
  // Makes sure the material was found first; otherwise the null checked below would prove nothing
  // about its removal.
  ASSERT_NE(item->GetMaterial(1), nullptr);

  composer->GetResourceAssets().materialLibrary.RemoveMaterialAs(L"gone");
  // The item notices the removal at once, without being prepared in the scene again.
  EXPECT_EQ(item->GetMaterial(1), nullptr);
  Draws draws;
  item->OnDraw(nullptr, &draws, 0);
  ASSERT_EQ(draws.calls.size(), 1u);
  EXPECT_EQ(draws.calls[0].material, plain);
}

TEST_F(MeshEditorItemFrame, StaticInstancesComeBeforeTheSuppliedOnesInEachDrawAndInTheCollision) {
  composer->GetResourceAssets().materialLibrary.AddMaterial(L"plain", new MovenaGL::S3DMaterial);
  Item *item = Compose("<material0 value=\"plain\"/>");
  ASSERT_NE(item, nullptr);
  AddGrid(*item->GetMeshEditor(), 2, 2);
  item->SetBooleanValue(Item::indexEnableColliderAll, true);
  SetInstances(*item, {{At(1), {0xFFFFFFFF, 0}}, {At(2), {0xFFFFFFFF, 0}}});
  item->PrepareInScene(nullptr);
  // A position is four floats, x, y, z and a fourth component; x = 7 marks this instance apart
  // from the statics at 1 and 2.
  const float particle[4] = {7, 0, 0, 1};
  item->AddParticleSprites(1, particle, nullptr, nullptr, nullptr, nullptr, nullptr);

  Draws draws;
  item->OnDraw(nullptr, &draws, 0);
  // The statics and the supplied instances stay in separate lists here, so the single slot is
  // drawn twice, statics first.
  ASSERT_EQ(draws.calls.size(), 2u) << "one call per instance list";
  EXPECT_EQ(draws.calls[0].count, 2u);
  EXPECT_EQ(draws.calls[0].firstX, 1);
  EXPECT_EQ(draws.calls[1].count, 1u);
  EXPECT_EQ(draws.calls[1].firstX, 7);

  MovenaGL::S3DCollision scene;
  item->OnPreRender(nullptr, &scene);
  std::vector<uint64_t> indices;
  for (uint64_t i = 0; i < scene.GetObjectCount(); ++i) indices.push_back(scene.GetObjectAt(i)->userValue);
  // The two statics take 0 and 1, so the first supplied instance becomes 2. The number runs across
  // both lists and does not start again at 0.
  EXPECT_EQ(indices, (std::vector<uint64_t>{0, 1, 2})) << "supplied instances number on after the statics";
}

// Notes the buffers committed to it.
class CommitDevice : public test_support::StubRenderDevice {
 public:
  std::vector<std::pair<const void *, int64_t>> buffers;
  // Records the buffer and the value passed with it, in call order, and reports success with 0.
  int32_t CommitVertexBuffer(MovenaGL::S3DVertexBufferInterface *buffer, int64_t value) override {
    buffers.emplace_back(buffer, value);
    return 0;
  }
};

TEST_F(MeshEditorItemFrame, AFrozenItemBuildsAndCommitsItsFilledBuffersWhileResourcesAreCollected) {
  Item *item = Compose();
  ASSERT_NE(item, nullptr);
  AddGrid(*item->GetMeshEditor(), 2, 2, L"a", 1);
  CommitDevice device;
  // The second argument is the scene showing the composition; null means that none does.
  composition->PrepareToRender(&device, nullptr, 0);
  EXPECT_EQ(item->GetSlotBuffer(1)->GetMeshCount(), 0u) << "not frozen: built later, in the frame";

  item->SetBooleanValue(Item::indexFreezeMesh, true);
  // Freezing alone is not enough: without a scene the item neither builds nor commits.
  composition->PrepareToRender(&device, nullptr, 0);
  EXPECT_EQ(item->GetSlotBuffer(1)->GetMeshCount(), 0u) << "no scene shows the composition";
  EXPECT_TRUE(device.buffers.empty());

  MovenaGL::S3DScene shown;
  // Now both conditions hold, frozen and shown, so the mesh is built during this call and its
  // buffer is then committed.
  composition->PrepareToRender(&device, &shown, 0);
  EXPECT_EQ(item->GetSlotBuffer(1)->GetMeshCount(), 1u);
  ASSERT_EQ(device.buffers.size(), 1u) << "empty slots are not committed";
  // The patch is in slot 1, so that slot's buffer is the only one with a mesh and the only one
  // handed to the device.
  EXPECT_EQ(device.buffers[0].first, static_cast<const void *>(item->GetSlotBuffer(1)));
  EXPECT_EQ(device.buffers[0].second, 10);
}

TEST_F(MeshEditorItemFrame, BonesMoveWeightedVerticesToTheMeanOfTheirBonesAndLeaveUnweightedOnes) {
  Item *item = Compose("<enable_bone value=\"true\"/>",
                       "<bone_space id=\"still\"/><bone_space id=\"moved\"><position value=\"10 0 0\"/></bone_space>"
                       "<bone_space id=\"turned\"><position value=\"0 5 0\"/>"
                       "<rotation value=\"0 -1 0 1 0 0 0 0 1\"/></bone_space>");
  ASSERT_NE(item, nullptr);
  S3DMeshEditor &mesh = *item->GetMeshEditor();
  Patch *patch = AddGrid(mesh, 4, 2);  // x = 0 .. 3 on y = 0 and 1
  // Bound where each bone was at the origin with no turn.
  for (const char32_t *name : {U"still", U"moved", U"turned", U"nobody"}) {
    // Each map is appended at the end, so the map number follows the order of names: still 0,
    // moved 1, turned 2, nobody 3. A map finds its bone by that name.
    ASSERT_TRUE(mesh.InsertWeightMap(mesh.GetWeightMapCount(), name));
    // The flag marks the map as holding bone weights.
    mesh.weightMapInfos.items[mesh.GetWeightMapCount() - 1]->flags = S3DMeshEditor::kBoneWeightMap;
  }
  // On y = 0: vertex 0 unweighted; 1 half still, half moved; 2 moved alone; 3 turned alone
  // (with a weight to a bone that does not exist, which is left out). y = 1 is unweighted.
  auto w = [&](int map, int v) -> float & { return patch->weightMaps[map * 8 + v]; };
  // Each weight counts as its share of the vertex's total: 0.5 and 0.5 give x = 0.5 * 1 + 0.5 * 11
  // = 6.
  w(0, 1) = 0.5f, w(1, 1) = 0.5f;
  w(1, 2) = 2;  // normalised: a lone weight of any size moves the vertex wholly
  // The weight of 3 belongs to no bone and must not enter the total either. Left out, the turned
  // bone has 1 / 1 of the vertex; counted in, it would have only a quarter.
  w(2, 3) = 1, w(3, 3) = 3;
  item->RebuildRenderMesh(nullptr);
  const std::vector<float> x = BuiltX(*item->GetSlotBuffer(0), 0), y = BuiltX(*item->GetSlotBuffer(0), 1);
  ASSERT_EQ(x.size(), 8u);
  // A multiset compares the vertices whatever order the build puts them in, while still counting
  // duplicates. Rounding to thousandths keeps small float errors from mattering.
  std::multiset<std::pair<long, long>> built;
  for (size_t i = 0; i < x.size(); ++i) built.insert({std::lround(x[i] * 1000), std::lround(y[i] * 1000)});
  // (1, 0) at the mean of 1 and 11; (3, 0) turned a quarter about z, then moved up 5.
  const std::multiset<std::pair<long, long>> expected = {{0, 0},    {6000, 0},    {12000, 0},   {0, 8000},
                                                          {0, 1000}, {1000, 1000}, {2000, 1000}, {3000, 1000}};
  // Vertex 2 goes from x = 2 to 2 + 10 = 12. For vertex 3 the turn takes (3, 0) to (0, 3) and the
  // move makes it (0, 8). The four vertices on y = 1 have no weights and stay where they were.
  EXPECT_EQ(built, expected);
  EXPECT_FLOAT_EQ(patch->positions[1].x, 1) << "the item's own mesh stays";
  EXPECT_TRUE(item->IsRebuildRequested()) << "a skinned mesh follows its bones on every rebuild";
}

TEST_F(MeshEditorItemFrame, ParticlesBecomeInstancesAtTheirPositions) {
  Item item;
  // Two particles of four floats each, at (1, 2, 3) and (4, 5, 6).
  const float positions[8] = {1, 2, 3, 1, 4, 5, 6, 1};
  const float sizes[2] = {2, 1};
  item.AddParticleSprites(2, positions, nullptr, nullptr, sizes, nullptr, nullptr);
  const MovenaGL::S3DItemInstancingSerializer &record = *item.GetInstancingRecord();
  ASSERT_EQ(record.collectedMatrices.count, 2u);
  const float *m = record.collectedMatrices.items[0].m;
  // The size becomes the scale on the diagonal, so the first particle, of size 2, has 2 in m[0]
  // and m[5], with its position in m[3], m[7] and m[11].
  EXPECT_EQ(m[0], 2);
  EXPECT_EQ(m[5], 2);
  EXPECT_EQ(m[3], 1);
  EXPECT_EQ(m[7], 2);
  EXPECT_EQ(m[11], 3);
  // No colours were passed, so each instance falls back to opaque white.
  EXPECT_EQ(record.collectedColours.items[1].rgbMul, 0xFFFFFFFFu);

  // An item scaled to nothing has no inverse: zeros.
  Item flat;
  MovenaGL::S3DSceneComposer::Vector3 zero{};
  flat.SetVectorValue(Item::indexZoom, zero);
  double inverse[9], translation[3];
  flat.GetInverseTransformation(inverse, translation);
  // Dividing by a zoom of 0 would give infinities or NaN, which would then spread into every
  // particle position; zeros keep the numbers finite.
  for (double v : inverse) EXPECT_EQ(v, 0);
  for (double v : translation) EXPECT_EQ(v, 0);

  // A placed item: particles given in the scene are brought back into the item's own frame.
  Item placed;
  placed.SetVectorValue(Item::indexPosition, MovenaGL::S3DSceneComposer::Vector3{{1, 2, 3}});
  placed.SetVectorValue(Item::indexZoom, MovenaGL::S3DSceneComposer::Vector3{{2, 2, 2}});
  // The item places a point q at 2 * q + (1, 2, 3), so the way back is p / 2 - (0.5, 1, 1.5). The
  // translation returned is already scaled, hence -0.5 and not -1; the scene point (1, 2, 3) comes
  // back to the item's origin.
  placed.GetInverseTransformation(inverse, translation);
  EXPECT_DOUBLE_EQ(inverse[0], 0.5);
  EXPECT_DOUBLE_EQ(inverse[4], 0.5);
  EXPECT_DOUBLE_EQ(translation[0], -0.5);
  EXPECT_DOUBLE_EQ(translation[1], -1);
  EXPECT_DOUBLE_EQ(translation[2], -1.5);
}

}  // namespace
