/*
 * Drives the five mesh controllers through the interface a composer uses: parameters are set and
 * read by index as text, numbers, vectors, matrices or raw bytes, and the effect is read back from
 * settings or meshes. The morph gets most of the attention, because it owns a second mesh, the
 * target, which must stay in step with the mesh being edited. The tests go from controllers
 * standing alone, through a chain that hands one working mesh along, to controllers attached to an
 * item that reports its edits.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/object/mgl_class_registry.h"
#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/mesh_modifiers/array/s3d_array_mesh_controller.h"
#include "scene3d/mesh_modifiers/mirror/s3d_mirror_mesh_controller.h"
#include "scene3d/mesh_modifiers/vertex/s3d_displacement_mesh_controller.h"
#include "scene3d/mesh_modifiers/vertex/s3d_morph_mesh_controller.h"
#include "scene3d/mesh_modifiers/vertex/s3d_normal_mesh_controller.h"
#include "system/string/s_string_array.h"
#include "tests/scene3d/mesh_editor/linked_bridges.h"
#include "tests/scene3d/mesh_modifiers/modifier_meshes.h"

using MovenaGL::S3DArrayMeshController;
using MovenaGL::S3DCompositionManager;
using MovenaGL::S3DDisplacementMeshController;
using MovenaGL::S3DMeshController;
using MovenaGL::S3DMeshEditorBridge;
using MovenaGL::S3DMeshEditorInterface;
using MovenaGL::S3DMirrorMeshController;
using MovenaGL::S3DMorphMeshController;
using MovenaGL::S3DNormalMeshController;
using MovenaGL::S3DSceneComposer;
using namespace mesh_modifiers_test;

namespace {

// Keeps only the low byte of each character, which is enough for the ASCII class names compared
// here but would mangle the Japanese display names. A null pointer gives an empty string.
std::string Narrow(const wchar_t *text) {
  std::string out;
  for (const wchar_t *p = text; p != nullptr && *p != 0; ++p) out.push_back(static_cast<char>(*p));
  return out;
}

// Collects the keys in index order, so comparing the result with a list also checks the position
// of every parameter, not just its presence.
std::vector<std::wstring> Keys(S3DSceneComposer::Controller &controller) {
  std::vector<std::wstring> keys;
  for (uint64_t i = 0; i < controller.GetParameterCount(); ++i) {
    keys.push_back(controller.GetParameterDescriptor(static_cast<int64_t>(i))->key);
  }
  return keys;
}

// An empty result can mean two things: the parameter has a choice list with nothing in it, or it
// has no choice list at all. The optional flag carries the return value that tells them apart.
std::vector<std::wstring> Choices(S3DSceneComposer::Controller &controller, int64_t index, bool *answered = nullptr) {
  SSystem::SStringArray list;
  const bool ok = controller.ListValueChoices(index, list);
  if (answered != nullptr) *answered = ok;
  std::vector<std::wstring> out;
  for (uint32_t i = 0; i < list.count; ++i) out.push_back(list.items[i]->GetWideCharArray());
  return out;
}

}  // namespace

// Each class is made twice, by full class name from the registry and by tag from the composition
// manager, and both routes must end in the same class. The key lists are compared whole, so
// adding, removing or reordering a parameter fails here.
TEST(MeshControllers, EachClassRegistersByNameAndItsTagMakesIt) {
  struct Row {
    const wchar_t *className, *tag;
    const wchar_t *displayName;
    std::vector<std::wstring> keys;
  } rows[] = {
      {L"MovenaGL::S3DMorphMeshController", L"morph_mesh", L"モーフィング", {L"mesh_editor", L"blend_param", L"auto_sync_mesh"}},
      {L"MovenaGL::S3DNormalMeshController", L"mesh_normal", L"法線", {L"ref_weight_layer", L"normal", L"coverage"}},
      {L"MovenaGL::S3DDisplacementMeshController", L"mesh_displacement", L"ディスプレイスメント",
       {L"ref_weight_layer", L"disp_scale", L"base_weight"}},
      {L"MovenaGL::S3DMirrorMeshController", L"mesh_mirror", L"鏡映反転",
       {L"base_position", L"mirror_axis", L"seam_flag", L"seam_gap", L"mirror_weight", L"weight_name_rule",
        L"weight_right_name", L"weight_left_name"}},
      {L"MovenaGL::S3DArrayMeshController", L"mesh_array", L"複製配列",
       {L"position", L"rotation", L"zoom", L"array_count", L"keep_original", L"copy_original", L"move_delta",
        L"rot_center", L"rot_axis", L"rot_angle", L"zoom_delta", L"seam_flag", L"seam_gap"}},
  };
  S3DCompositionManager manager;
  for (const Row &row : rows) {
    const std::string name = Narrow(row.className);
    MovenaGL::MGLClassFactory factory = MovenaGL::FindClassFactory(row.className);
    // Stops the test at a missing registration, since the factory is called on the next line.
    ASSERT_NE(factory, nullptr) << name;
    std::unique_ptr<BSLObject> made(factory());
    ASSERT_NE(made, nullptr) << name;
    EXPECT_EQ(std::string(made->GetClassName()), name);
    EXPECT_TRUE(made->IsKindOf(&S3DMeshController::kClassRecord)) << name;
    EXPECT_TRUE(made->IsKindOf(&S3DSceneComposer::Controller::kClassRecord)) << name;

    std::unique_ptr<S3DSceneComposer::Controller> tagged(manager.CreateController(row.tag));
    ASSERT_NE(tagged, nullptr) << name;
    EXPECT_EQ(std::string(tagged->GetClassName()), name);
    // The tag is checked in both directions: it made this controller, and the controller must
    // report the same tag back.
    EXPECT_STREQ(tagged->GetTagName(), row.tag);
    EXPECT_EQ(Keys(*tagged), row.keys) << name;
  }
  EXPECT_STREQ(S3DMorphMeshController().GetDisplayName(0), L"モーフィング");
  // The argument picks among display names; the morph has one at 0 and answers null for 1.
  EXPECT_EQ(S3DMorphMeshController().GetDisplayName(1), nullptr);
  EXPECT_STREQ(S3DNormalMeshController().GetDisplayName(0), L"法線");
  EXPECT_STREQ(S3DDisplacementMeshController().GetDisplayName(0), L"ディスプレイスメント");
  EXPECT_STREQ(S3DMirrorMeshController().GetDisplayName(0), L"鏡映反転");
  EXPECT_STREQ(S3DArrayMeshController().GetDisplayName(0), L"複製配列");
}

// The morph is a controller and a mesh-editor bridge in one object. The test starts from the
// controller side and checks that runtime casts reach the same bridge and interface pointers as
// the compile-time casts.
TEST(MeshControllers, TheMorphIsABridgeOfItsOwnTargetMesh) {
  auto *morph = new S3DMorphMeshController;
  std::unique_ptr<S3DSceneComposer::Controller> owned(morph);
  BSLObject *asController = static_cast<S3DMeshController *>(morph);
  EXPECT_TRUE(asController->IsKindOf(&S3DMeshEditorBridge::kClassRecord));
  EXPECT_TRUE(asController->IsKindOf(&S3DMeshEditorInterface::kClassRecord));
  S3DMeshEditorBridge *bridge = BSLCast<S3DMeshEditorBridge>(asController);
  EXPECT_EQ(bridge, static_cast<S3DMeshEditorBridge *>(morph));
  EXPECT_EQ(BSLCast<S3DMeshEditorInterface>(asController), static_cast<S3DMeshEditorInterface *>(morph));
  // The mesh offered for editing through the bridge is the morph's own target, not the mesh it is
  // applied to.
  EXPECT_EQ(bridge->GetMeshEditor(), &morph->GetTarget());
  // Without an owner: nothing to link to, the identity placement, no material.
  EXPECT_TRUE(bridge->IsLinkEnabled());
  // Link state is nothing but the auto-sync parameter seen through the bridge: on by default, off
  // as soon as the parameter is cleared.
  morph->SetBooleanValue(S3DMorphMeshController::indexAutoSync, false);
  EXPECT_FALSE(bridge->IsLinkEnabled());
  EXPECT_EQ(bridge->GetLinkOwner(), nullptr);
  EXPECT_EQ(bridge->GetMaterial(0), nullptr);
  // Both outputs are spoiled with 5 beforehand, so the checks pass only if the call really writes
  // the identity and the zero move.
  S3DSceneComposer::Matrix3 m;
  m.m[0] = 5;
  S3DSceneComposer::Vector3 t;
  t.v[0] = 5;
  bridge->GetEditTransformation(m, t);
  EXPECT_EQ(m.m[0], 1.0);
  EXPECT_EQ(t.v[0], 0.0);
}

// The target mesh has two stored forms, a string parameter and a block of bytes. Each is written
// from one morph and read into a fresh one, and a single displaced vertex shows whether the
// geometry came through.
TEST(MeshControllers, TheMorphTargetTravelsAsTextAndAsBytes) {
  S3DMorphMeshController morph;
  S3DMeshEditor &target = morph.GetTarget();
  AddFlatGrid(target, 3, 2, 4, 0, "t");
  // The grid has 3 x 2 = 6 vertices, so index 5 is the last one; a form that lost the tail of the
  // data would show here.
  target.GetPatch(0)->positions[5] = {1.5f, 2.5f, 3.5f};
  target.MarkEdited();
  morph.SetRealValue(S3DMorphMeshController::indexBlend, 0.25);

  const std::wstring text = morph.GetStringValue(S3DMorphMeshController::indexMeshEditor);
  ASSERT_FALSE(text.empty());
  S3DMorphMeshController fromText;
  fromText.SetStringValue(S3DMorphMeshController::indexMeshEditor, text.c_str());
  ASSERT_EQ(fromText.GetTarget().GetPatchCount(), 1u);
  EXPECT_EQ(Text(fromText.GetTarget().GetPatch(0)->name), u"t");
  EXPECT_TRUE(Near(fromText.GetTarget().GetPatch(0)->positions[5], {1.5f, 2.5f, 3.5f}));

  // Called without a buffer, GetValue only reports the size needed. It must exceed 16, the length
  // of the header, or there would be no mesh data behind it.
  const uint32_t size = morph.GetValue(nullptr, 0, 0);
  ASSERT_GT(size, 16u);
  std::vector<uint8_t> header(16), bytes(size), wrong(size - 1);
  // A buffer of exactly 16 bytes is accepted and receives the header alone: an 8-byte tag, a
  // 4-byte length and 4 zero bytes. The length counts what follows the header, so a total of 100
  // bytes would store 84.
  ASSERT_EQ(morph.GetValue(header.data(), 16, 0), 16u);
  uint64_t tag = 0;
  uint32_t words[2] = {};
  std::memcpy(&tag, header.data(), 8);
  std::memcpy(words, header.data() + 8, 8);
  EXPECT_EQ(tag, 0x210u);
  EXPECT_EQ(words[0], size - 16);
  EXPECT_EQ(words[1], 0u);
  // Apart from the header-only read, a buffer that is too short is refused with 0, even when a
  // single byte is missing.
  EXPECT_EQ(morph.GetValue(wrong.data(), size - 1, 0), 0u);
  // Index 1 has no byte form: reading it returns 0 here, and writing it below returns 0 as well
  // and leaves the target loaded through index 0 as it was.
  EXPECT_EQ(morph.GetValue(bytes.data(), size, 1), 0u);
  ASSERT_EQ(morph.GetValue(bytes.data(), size, 0), size);
  S3DMorphMeshController fromBytes;
  EXPECT_EQ(fromBytes.SetValue(0, bytes.data(), size), size);
  EXPECT_EQ(fromBytes.SetValue(1, bytes.data(), size), 0u);
  ASSERT_EQ(fromBytes.GetTarget().GetPatchCount(), 1u);
  EXPECT_TRUE(Near(fromBytes.GetTarget().GetPatch(0)->positions[5], {1.5f, 2.5f, 3.5f}));

  // Garbage leaves an empty target, never a crash.
  const std::vector<uint8_t> junk(40, 0xA5);
  S3DMorphMeshController fromJunk;
  // The return value is left unchecked; what matters is that neither the bytes nor the text put a
  // patch into the target.
  fromJunk.SetValue(0, junk.data(), static_cast<uint32_t>(junk.size()));
  fromJunk.SetStringValue(0, L"!!not base64!!");
  EXPECT_EQ(fromJunk.GetTarget().GetPatchCount(), 0u);
}

// The first half checks the blend itself, the second what a vertex edit leaves behind in the
// target's weight map.
TEST(MeshControllers, TheMorphBlendsItsTargetAndTakesVertexEditsByStrength) {
  S3DMorphMeshController morph;
  S3DMeshEditor source, work;
  AddFlatGrid(source, 2, 1);
  // Starting from a copy of the source gives target and working mesh the same patches and
  // vertices, so the one changed height is the only difference to blend.
  ASSERT_TRUE(morph.GetTarget().CopyFrom(source));
  morph.GetTarget().GetPatch(0)->positions[1].z = 4;
  ASSERT_TRUE(work.CopyFrom(source));
  morph.SetRealValue(S3DMorphMeshController::indexBlend, 0.5);
  EXPECT_EQ(morph.ApplyToMesh(&work, &source), &work);
  // Halfway from the source height 0 to the target height 4: 0 + 0.5 * (4 - 0) = 2.
  EXPECT_EQ(work.GetPatch(0)->positions[1].z, 2.0f);

  // A vertex edit raises the strength kept in the target's first map, never lowers it.
  S3DMeshEditor &target = morph.GetTarget();
  ASSERT_TRUE(target.InsertWeightMap(0, U"strength"));
  Patch *t = target.GetPatch(0);
  t->weightMaps[0] = 0.5f;
  SSystem::SArraySet<S3DMeshEditor::SelectPoint> points;
  // Vertex 0 already holds 0.5, so the weaker 0.25 must not replace it; vertex 1 starts at 0 and
  // rises to 0.75.
  points.Add({t, 0, 0.25f});
  points.Add({t, 1, 0.75f});
  points.Add({t, 1u << 30, 1.0f});  // past the vertices: left out
  morph.NotifyUpdateVertex(points);
  EXPECT_EQ(t->weightMaps[0], 0.5f);
  EXPECT_EQ(t->weightMaps[1], 0.75f);
  // Two vertices and one map make two weights. The point with the huge index must neither be
  // written nor make the array grow.
  EXPECT_EQ(t->weightMaps.count, 2u);
}

// Here another mesh reports changed vertices, each named by patch index, vertex index and weight,
// and the target moves from its own values toward the sender's by that weight.
TEST(MeshControllers, TheMorphCopiesSentVerticesByWeightOverWhatItHolds) {
  S3DMeshEditor sender;
  Patch *s = AddFlatGrid(sender, 3, 1);
  for (uint32_t v = 0; v < 3; ++v) {
    s->positions[v] = {10, 10, 10};
    s->colors[v] = {0xFF000000u, 0};
  }
  S3DMorphMeshController morph;
  // The copy gives both meshes the same layout, so the indices sent mean the same vertex on either
  // side. Positions and colors are then zeroed to make every copied amount visible.
  ASSERT_TRUE(morph.GetTarget().CopyFrom(sender));
  Patch *t = morph.GetTarget().GetPatch(0);
  for (uint32_t v = 0; v < 3; ++v) {
    t->positions[v] = {0, 0, 0};
    t->colors[v] = {0, 0};
  }
  SSystem::SArraySet<S3DMeshEditorBridge::IndexedPoint> points;
  points.Add({0, 0, 1.0f});    // copied whole
  points.Add({0, 1, 0.25f});   // a quarter of the way
  points.Add({0, 2, 0.0f});    // too weak
  points.Add({0, 9, 1.0f});    // no such vertex
  points.Add({-1, 0, 1.0f});   // no such patch
  morph.OnNotifyUpdateVertex(points, &sender);
  EXPECT_TRUE(Near(t->positions[0], {10, 10, 10}));
  // A quarter of the way from 0 to 10 is 2.5.
  EXPECT_TRUE(Near(t->positions[1], {2.5f, 2.5f, 2.5f}));
  EXPECT_TRUE(Near(t->positions[2], {0, 0, 0}));
  EXPECT_EQ(t->colors[0].first, 0xFF000000u);
  // Colors blend per channel and drop the fraction: 255 * 0.25 = 63.75 becomes 63, which is 0x3F,
  // where rounding would give 0x40.
  EXPECT_EQ(t->colors[1].first >> 24, 0x3Fu);
  EXPECT_EQ(morph.GetTarget().updateMark, 1);

  // With a weight map the target's own weight holds its vertex back: weight 1 keeps it, 0.5
  // halves what is sent.
  ASSERT_TRUE(morph.GetTarget().InsertWeightMap(0, U"w"));
  // Taken again after the insertion, so the lines below do not rely on the earlier pointer.
  t = morph.GetTarget().GetPatch(0);
  t->weightMaps[0] = 1.0f;
  t->weightMaps[1] = 0.5f;
  for (uint32_t v = 0; v < 3; ++v) t->positions[v] = {0, 0, 0};
  // The amount taken is the sent weight times what the target's weight leaves free: 1 * (1 - 1) *
  // 10 = 0 for vertex 0 and 1 * (1 - 0.5) * 10 = 5 for vertex 1.
  SSystem::SArraySet<S3DMeshEditorBridge::IndexedPoint> held;
  held.Add({0, 0, 1.0f});
  held.Add({0, 1, 1.0f});
  morph.OnNotifyUpdateVertex(held, &sender);
  EXPECT_TRUE(Near(t->positions[0], {0, 0, 0}));
  EXPECT_TRUE(Near(t->positions[1], {5, 5, 5}));
}

// A text outside the table is ignored and the last accepted choice stays. The test also covers
// choice lists, which parameters are active, type mismatches and the default values.
TEST(MeshControllers, ChoiceParametersTakeOnlyTheirTablesTexts) {
  S3DMirrorMeshController mirror;
  using MI = S3DMirrorMeshController;
  mirror.SetStringValue(MI::indexAxis, L"y");
  // Matching is case-sensitive, and null is ignored like an unknown text, so the axis remains "y".
  mirror.SetStringValue(MI::indexAxis, L"Y");
  mirror.SetStringValue(MI::indexAxis, nullptr);
  EXPECT_STREQ(mirror.GetStringValue(MI::indexAxis), L"y");
  mirror.SetStringValue(MI::indexNameRule, L"match_end");
  // "match" begins two of the table's entries but equals neither, so a prefix is not enough.
  mirror.SetStringValue(MI::indexNameRule, L"match");
  EXPECT_STREQ(mirror.GetStringValue(MI::indexNameRule), L"match_end");
  EXPECT_STREQ(mirror.GetStringValue(MI::indexRightName), L"右");
  EXPECT_STREQ(mirror.GetStringValue(MI::indexLeftName), L"左");
  EXPECT_EQ(Choices(mirror, MI::indexAxis), (std::vector<std::wstring>{L"x", L"y", L"z"}));
  EXPECT_EQ(Choices(mirror, MI::indexNameRule), (std::vector<std::wstring>{L"inclusive", L"match_lead", L"match_end"}));
  // Starts as true so that the false expected below must have been written by the call.
  bool answered = true;
  EXPECT_TRUE(Choices(mirror, MI::indexSeamGap, &answered).empty());
  EXPECT_FALSE(answered);
  EXPECT_TRUE(mirror.IsParameterActive(MI::indexRightName));
  // Switching weight mirroring off leaves the side names and the name rule without use, so they
  // turn inactive; the seam gap belongs to welding and stays active.
  mirror.SetBooleanValue(MI::indexMirrorWeight, false);
  EXPECT_FALSE(mirror.IsParameterActive(MI::indexRightName));
  EXPECT_FALSE(mirror.IsParameterActive(MI::indexNameRule));
  EXPECT_TRUE(mirror.IsParameterActive(MI::indexSeamGap));

  S3DArrayMeshController array;
  using AI = S3DArrayMeshController;
  EXPECT_STREQ(array.GetStringValue(AI::indexRotationAxis), L"y");
  array.SetStringValue(AI::indexRotationAxis, L"z");
  array.SetStringValue(AI::indexRotationAxis, L"q");
  EXPECT_STREQ(array.GetStringValue(AI::indexRotationAxis), L"z");
  S3DSceneComposer::Matrix3 turn;
  // One matrix is sent to two parameters. Rotation stores it, while zoom is a vector: its matrix
  // reading stays 0 at that entry and its vector reading keeps the default 1.
  turn.m[1] = 2;
  array.SetMatrixValue(AI::indexRotation, turn);
  array.SetMatrixValue(AI::indexZoom, turn);  // not a matrix: ignored
  EXPECT_EQ(array.GetMatrixValue(AI::indexRotation).m[1], 2.0);
  EXPECT_EQ(array.GetMatrixValue(AI::indexZoom).m[1], 0.0);
  EXPECT_EQ(array.GetVectorValue(AI::indexZoom).v[0], 1.0);
  // The integer parameter must arrive in the settings that the modifier is run with, not just in a
  // value the parameter interface echoes.
  array.SetIntegerValue(AI::indexCount, 3);
  EXPECT_EQ(array.GetSettings().count, 3);

  // A weight-map list without an owner item is empty, yet answered.
  S3DNormalMeshController normal;
  EXPECT_TRUE(Choices(normal, S3DNormalMeshController::indexWeightLayer, &answered).empty());
  EXPECT_TRUE(answered);
  EXPECT_TRUE(Choices(normal, S3DNormalMeshController::indexCoverage, &answered).empty());
  EXPECT_FALSE(answered);
  EXPECT_EQ(normal.GetVectorValue(S3DNormalMeshController::indexNormal).v[2], -1.0);
  EXPECT_EQ(normal.GetRealValue(S3DNormalMeshController::indexCoverage), 1.0);
  S3DDisplacementMeshController displacement;
  EXPECT_EQ(displacement.GetRealValue(S3DDisplacementMeshController::indexScale), 1.0);
  EXPECT_EQ(displacement.GetRealValue(S3DDisplacementMeshController::indexBaseWeight), 0.0);
}

// The chain as the item's rebuild runs it: a private copy of the item's mesh passed on from one
// controller to the next, the item's own mesh never changed.
TEST(MeshControllers, AChainOfMirrorAndArrayLeavesTheItemsMeshAlone) {
  S3DMeshEditor item;
  AddFlatGrid(item, 2, 2, 1, 0, "a");
  S3DMirrorMeshController mirror;
  S3DArrayMeshController array;
  // The mirror turns one patch into two, and the array then adds two copies of both: 2 + 2 * 2 = 6
  // patches.
  array.SetIntegerValue(S3DArrayMeshController::indexCount, 2);
  S3DSceneComposer::Vector3 step;
  step.v[2] = 3;
  array.SetVectorValue(S3DArrayMeshController::indexMoveDelta, step);
  S3DMeshEditor running;
  ASSERT_TRUE(running.CopyFrom(item));
  S3DMeshEditor *mesh = &running;
  // Each controller receives the mesh returned by the one before it, so the order matters: the
  // array copies the mirrored patch as well. Both work in place and return the mesh they were
  // given.
  for (S3DMeshController *controller : std::initializer_list<S3DMeshController *>{&mirror, &array}) {
    mesh = controller->ApplyToMesh(mesh, &item);
  }
  EXPECT_EQ(mesh, &running);
  EXPECT_EQ(PatchNames(running), (std::vector<std::u16string>{u"a", u"a_mirror", u"a.1", u"a_mirror.1", u"a.2",
                                                              u"a_mirror.2"}));
  // Patch 5 is the mirrored half in the second copy. Its vertex 3 starts at {2, 1, 0}, is
  // reflected to {-2, 1, 0} and ends one step of 3 along z, not two.
  EXPECT_TRUE(Near(running.GetPatch(5)->positions[3], {-2, 1, 3}));
  EXPECT_EQ(item.GetPatchCount(), 1u);
}

// On an item that is a bridge, the morph's target follows the item's edits while
// "auto_sync_mesh" is on, takes the vertices the item reports changed, and the weight-map
// parameters list the item's maps.
TEST(MeshControllers, OnAnItemTheMorphTargetFollowsItsEdits) {
  // The item must own the controllers before the patch is added, because the target is filled by
  // following that edit.
  mesh_editor_test::BridgeItem item;
  auto *morph = new S3DMorphMeshController;
  auto *normal = new S3DNormalMeshController;
  item.AddController(morph);
  item.AddController(normal);
  ASSERT_EQ(morph->GetOwner(), &item);

  Patch *patch = item.CreatePatch();
  patch->columns = 3;
  patch->lines = 2;
  // 3 columns by 2 lines need 6 vertices; the patch gets its full layout before the item takes it
  // in.
  ASSERT_TRUE(patch->InsertVertices(0, 6));
  ASSERT_TRUE(patch->InsertFaces(0, 6));
  ASSERT_EQ(item.AddPatch(patch), 0);
  ASSERT_EQ(morph->GetTarget().GetPatchCount(), 1u);
  item.InsertColumn(patch, 1, 0.5f);
  // A new column adds one vertex on each of the 2 lines, so 6 become 8.
  EXPECT_EQ(morph->GetTarget().GetPatch(0)->GetVertexCount(), 8u);

  // Writing to the array tells nobody. The target learns of the new position only through the
  // notification sent below.
  patch->positions[0] = {5, 6, 7};
  SSystem::SArraySet<S3DMeshEditor::SelectPoint> moved;
  moved.Add({patch, 0, 1.0f});
  item.NotifyUpdateVertex(moved);
  EXPECT_TRUE(Near(morph->GetTarget().GetPatch(0)->positions[0], {5, 6, 7}));

  // With syncing off the same edit takes the item's patch from 8 to 10 vertices while the target
  // stays at 8.
  morph->SetBooleanValue(S3DMorphMeshController::indexAutoSync, false);
  item.InsertColumn(patch, 1, 0.5f);
  EXPECT_EQ(patch->GetVertexCount(), 10u);
  EXPECT_EQ(morph->GetTarget().GetPatch(0)->GetVertexCount(), 8u);

  ASSERT_TRUE(item.object.InsertWeightMap(0, U"腕右"));
  ASSERT_TRUE(item.object.InsertWeightMap(1, U"脚"));
  // The choices are the names of the owner's maps, in map order.
  EXPECT_EQ(Choices(*normal, S3DNormalMeshController::indexWeightLayer), (std::vector<std::wstring>{L"腕右", L"脚"}));
}
