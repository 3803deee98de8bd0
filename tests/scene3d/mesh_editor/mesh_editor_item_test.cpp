// The mesh-editor item as a scene file and a script see it: its defaults, settings, binary and
// text forms, materials, bone-map actions, instance baking and its start-up warning.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/movenagl/render/material/s3d_material.h"
#include "scene3d/items/instancing/s3d_instance_record.h"
#include "scene3d/mesh_editor/skeleton/s3d_bone_serializer.h"
#include "system/string/s_string_array.h"
#include "tests/scene3d/mesh_editor/mesh_editor_item_support.h"

namespace {

using namespace mesh_item_test;
using MovenaGL::Color3D;
using MovenaGL::S3DInstanceMatrix;
using MovenaGL::S3DInstanceRecord;
using Bytes = std::vector<uint8_t>;

// Drives the item through its indexed getters and setters and checks what comes back, together
// with the marks that tell the mesh and the colliders to rebuild. At and Block build instance
// bytes by hand, so the item's binary form is compared with an independent layout. Tests that need
// a material library, a bone tree or traces get their item from Compose, while the others use a
// bare Item that has no composer. Marks stay set once raised, so a test clears updateMark just
// before the step it measures.
S3DInstanceMatrix At(float x, float scale = 1) {
  S3DInstanceMatrix m = MovenaGL::S3DInstanceIdentity();
  m.m[0] = m.m[5] = m.m[10] = scale;
  m.m[3] = x;
  return m;
}

// The length word counts what follows the first 16 bytes: the 4-byte record count and 72 bytes per
// record. Two records give 4 + 144 = 148, and 20 + 144 = 164 bytes in all. Records are copied as
// they lie in memory, so S3DInstanceRecord must stay 72 bytes without padding.
Bytes Block(const std::vector<S3DInstanceRecord> &records) {
  const auto n = static_cast<uint32_t>(records.size());
  const MovenaGL::S3DInstanceBlockHeader header{MovenaGL::kInstanceBlockTag, 0, 4 + 72 * n, 0, n};
  Bytes out(sizeof header + 72 * records.size());
  std::memcpy(out.data(), &header, sizeof header);
  // An empty vector may answer a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (n != 0) std::memcpy(out.data() + sizeof header, records.data(), 72 * records.size());
  return out;
}

// Null becomes an empty string, so the tables below can pass a null setting and still print it in
// a failure message.
std::string Utf8(const wchar_t *text) { return composer_test::Utf8(SSystem::SString(text != nullptr ? text : L"")); }

using MeshEditorItem = MeshItemTest;

TEST_F(MeshEditorItem, ANewItemFromItsTagHasTheDefaultSettingsAndOneIdentityInstance) {
  std::unique_ptr<S3DSceneComposer::ItemSerializer> made(manager.CreateItem(L"mesh_editor"));
  ASSERT_NE(made, nullptr);
  auto *item = BSLCast<Item>(static_cast<BSLObject *>(made.get()));
  ASSERT_NE(item, nullptr);
  // Adding or removing a parameter of the item changes this count.
  EXPECT_EQ(made->GetParameterCount(), 49u);
  EXPECT_EQ(Utf8(item->GetStringValue(Item::indexPrimitiveType)), "triangle");
  EXPECT_EQ(Utf8(item->GetStringValue(Item::indexEdgeMethod)), "all_smooth");
  EXPECT_TRUE(item->GetBooleanValue(Item::indexEdgeByAngle));
  EXPECT_EQ(item->GetRealValue(Item::indexEdgeAngle), 30);
  EXPECT_FALSE(item->GetBooleanValue(Item::indexDivAhead));
  EXPECT_EQ(Utf8(item->GetStringValue(Item::indexDivMethod)), "bezier");
  EXPECT_EQ(item->GetIntegerValue(Item::indexDivHorz), 1);
  EXPECT_EQ(item->GetIntegerValue(Item::indexDivVert), 1);
  EXPECT_EQ(item->GetIntegerValue(Item::indexColliderClasses), 1);
  EXPECT_EQ(item->GetIntegerValue(Item::indexCollisionAlpha), 255);
  // Slot 0 of a new item points at the shared default material, compared by address; index 4
  // answers null instead.
  EXPECT_EQ(item->GetMaterial(0), &MovenaGL::S3DMaterial::DefaultMaterial());
  EXPECT_EQ(item->GetMaterial(4), nullptr);
  EXPECT_EQ(Utf8(item->GetParameterCategoryName(0)), "基本設定");
  EXPECT_EQ(Utf8(item->GetParameterCategoryName(1)), "メッシュ");
  EXPECT_EQ(item->GetParameterCategoryName(2), nullptr);

  // The instances' binary form: one identity instance with a white multiplier.
  ASSERT_EQ(item->GetValue(nullptr, 0, Item::indexInstancing), 92u);
  // 92 bytes are the 20-byte header and one 72-byte record.
  Bytes whole(92);
  ASSERT_EQ(item->GetValue(whole.data(), 92, Item::indexInstancing), 92u);
  EXPECT_EQ(whole, Block({{MovenaGL::S3DInstanceIdentity(), {0xFFFFFFFF, 0}}}));
  // A 16-byte buffer receives just the first four words. The third is the length, 76 = 4 + 72,
  // from which a reader can work out the full size as 76 + 16 = 92.
  uint32_t header[4] = {};
  ASSERT_EQ(item->GetValue(header, 16, Item::indexInstancing), 16u);
  EXPECT_EQ(header[0], 256u);
  EXPECT_EQ(header[1], 0u);
  EXPECT_EQ(header[2], 76u);
  EXPECT_EQ(header[3], 0u);
  // 19 bytes hold more than the 16-byte prefix but less than the whole form. The call answers 0
  // and must not write a partial form, which the 0xAB filling would reveal.
  Bytes short19(19, 0xAB);
  EXPECT_EQ(item->GetValue(short19.data(), 19, Item::indexInstancing), 0u);
  EXPECT_EQ(short19, Bytes(19, 0xAB));
}

TEST_F(MeshEditorItem, SettingsKeepTheirRulesAndOnlyRealChangesMarkTheMesh) {
  Item item;
  S3DMeshEditor &mesh = *item.GetMeshEditor();
  // The rows share one item and build on each other: 20 is cut to 8, so setting 8 next is no
  // change. -3 is stored as given, and the second -3 is no change either.
  struct Division {
    int32_t value, stored;
    bool marks;
  };
  // Reset the mark before each row: only a change sets it.
  for (const Division &row : {Division{20, 8, true}, Division{8, 8, false}, Division{-3, -3, true}, Division{-3, -3, false}}) {
    mesh.updateMark = 0;
    item.SetIntegerValue(Item::indexDivHorz, row.value);
    EXPECT_EQ(item.GetIntegerValue(Item::indexDivHorz), row.stored) << row.value;
    EXPECT_EQ(mesh.updateMark != 0, row.marks) << row.value;
  }

  struct Choice {
    int64_t index;
    const wchar_t *set;
    const char *reads;
  };
  // Order matters, since each row starts from what the row before left. An unknown or null
  // primitive falls back to "triangle", while an unknown or null edge method keeps the current
  // one. Division names are case-sensitive: "Bezier" leaves "lerp" in place.
  const Choice choices[] = {
      {Item::indexPrimitiveType, L"edge", "edge"},
      {Item::indexPrimitiveType, L"point", "point"},  // the edge bit stays, unseen
      {Item::indexPrimitiveType, L"line", "line"},
      {Item::indexPrimitiveType, L"polygon", "triangle"},
      {Item::indexPrimitiveType, nullptr, "triangle"},
      {Item::indexEdgeMethod, L"all_flat", "all_flat"},
      {Item::indexEdgeMethod, L"flat", "all_flat"},
      {Item::indexEdgeMethod, nullptr, "all_flat"},
      {Item::indexDivMethod, L"lerp", "lerp"},
      {Item::indexDivMethod, L"Bezier", "lerp"},
  };
  for (const Choice &row : choices) {
    item.SetStringValue(row.index, row.set);
    EXPECT_EQ(Utf8(item.GetStringValue(row.index)), row.reads) << Utf8(row.set);
  }
  // "point" after "edge" keeps bit 5; "line" clears it.
  item.SetStringValue(Item::indexPrimitiveType, L"edge");
  item.SetStringValue(Item::indexPrimitiveType, L"point");
  // The string getter answers "point" here, so the leftover bit can be seen only in the build
  // flags.
  EXPECT_NE(item.GetBuildOptions().flags & S3DMeshEditor::kEveryEdgeOnce, 0u);

  // The angle marks the mesh only while it splits by angle.
  item.SetBooleanValue(Item::indexEdgeByAngle, false);
  // Cleared after the switch is turned off, because turning it off marks the mesh by itself. The
  // new angle of 45 must still be stored, though it marks nothing.
  mesh.updateMark = 0;
  item.SetRealValue(Item::indexEdgeAngle, 45);
  EXPECT_EQ(mesh.updateMark, 0);
  EXPECT_EQ(item.GetRealValue(Item::indexEdgeAngle), 45);
  item.SetBooleanValue(Item::indexEdgeByAngle, true);
  mesh.updateMark = 0;
  item.SetRealValue(Item::indexEdgeAngle, 60);
  EXPECT_NE(mesh.updateMark, 0);

  // Actions always read false.
  for (int64_t action : {Item::indexBoneAutoMap, Item::indexBoneClearMap, Item::indexBoneMatrixMap,
                         Item::indexBoneNormalizeWeight, Item::indexBoneOptimizeWeight, Item::indexBakeInstanceToMesh}) {
    // The item has no composition and no patches here, so each action must also cope with having
    // nothing to work on.
    item.SetBooleanValue(action, true);
    EXPECT_FALSE(item.GetBooleanValue(action)) << action;
  }
  // An ordinary boolean for contrast: it keeps the value it was given.
  item.SetBooleanValue(Item::indexSortInstance, true);
  EXPECT_TRUE(item.GetBooleanValue(Item::indexSortInstance));
}

TEST_F(MeshEditorItem, EachSettingMarksTheMeshOrTheCollidersAsItChangesWhatTheyBuild) {
  // Each row runs on a new item, so a row that repeats a default, such as "bones off" or "the same
  // edge method", shows that setting the current value marks nothing. The setters are lambdas
  // without captures, which convert to plain function pointers.
  struct Row {
    const char *name;
    void (*set)(Item &);
    bool marks, collision;
  };
  const Row rows[] = {
      {"edge by angle turned off", [](Item &i) { i.SetBooleanValue(Item::indexEdgeByAngle, false); }, true, false},
      {"edge by angle left on", [](Item &i) { i.SetBooleanValue(Item::indexEdgeByAngle, true); }, false, false},
      {"colliders", [](Item &i) { i.SetBooleanValue(Item::indexEnableCollider, true); }, false, true},
      {"colliders of all", [](Item &i) { i.SetBooleanValue(Item::indexEnableColliderAll, true); }, false, true},
      {"bones on", [](Item &i) { i.SetBooleanValue(Item::indexEnableBone, true); }, true, false},
      {"bones off", [](Item &i) { i.SetBooleanValue(Item::indexEnableBone, false); }, false, false},
      {"a primitive", [](Item &i) { i.SetStringValue(Item::indexPrimitiveType, L"edge"); }, true, true},
      {"an edge method", [](Item &i) { i.SetStringValue(Item::indexEdgeMethod, L"all_flat"); }, true, false},
      {"the same edge method", [](Item &i) { i.SetStringValue(Item::indexEdgeMethod, L"all_smooth"); }, false, false},
      {"a division method", [](Item &i) { i.SetStringValue(Item::indexDivMethod, L"lerp"); }, true, false},
      {"the same division method", [](Item &i) { i.SetStringValue(Item::indexDivMethod, L"bezier"); }, false, false},
      {"instance text",
       [](Item &i) {
         // The text is copied first, so that the setter does not read from a pointer which the
         // same item handed out. Setting identical instances still dirties the colliders: unlike
         // the plain settings, they are not compared with the old value.
         SSystem::SString text(i.GetStringValue(Item::indexInstancing));
         i.SetStringValue(Item::indexInstancing, text.GetWideCharArray());
       },
       false, true},
      {"an instance block",
       [](Item &i) {
         const Bytes block = Block({{At(1), {0xFFFFFFFF, 0}}});
         i.SetValue(Item::indexInstancing, block.data(), static_cast<uint32_t>(block.size()));
       },
       false, true},
      {"a bake", [](Item &i) { i.SetBooleanValue(Item::indexBakeInstanceToMesh, true); }, true, true},
  };
  for (const Row &row : rows) {
    Item item;
    item.GetMeshEditor()->updateMark = 0;
    // The collision flag is not reset here as updateMark is, so the row relies on a new item
    // starting with it clear.
    ASSERT_FALSE(item.IsCollisionDirty()) << row.name;
    row.set(item);
    EXPECT_EQ(item.GetMeshEditor()->updateMark != 0, row.marks) << row.name;
    // The bake row holds a single identity instance, which moves nothing, yet both marks must be
    // raised.
    EXPECT_EQ(item.IsCollisionDirty(), row.collision) << row.name;
  }
}

TEST_F(MeshEditorItem, TheMeshTravelsAsTextAndAsBinaryAndMalformedFormsLoadItEmpty) {
  Item item;
  AddGrid(*item.GetMeshEditor(), 3, 2, L"A");
  AddGrid(*item.GetMeshEditor(), 2, 2, L"B");
  const std::string text = Utf8(item.GetStringValue(Item::indexMeshEditor));
  EXPECT_FALSE(text.empty());
  EXPECT_EQ(Utf8(item.GetStringValue(Item::indexMeshEditor)), text) << "no change, the same text";

  Item copy;
  copy.SetStringValue(Item::indexMeshEditor, SSystem::SString(text.c_str()).GetWideCharArray());
  // Checked before GetPatch(0) is used, as that patch exists only if the text was read. Its 6
  // vertices are the 3 x 2 grid "A".
  ASSERT_EQ(copy.GetMeshEditor()->GetPatchCount(), 2u);
  EXPECT_EQ(copy.GetMeshEditor()->GetPatch(0)->GetVertexCount(), 6u);
  EXPECT_TRUE(copy.IsCollisionDirty());

  // Binary: the size, the 16-byte header and the whole form, which another item reads.
  const uint32_t size = item.GetValue(nullptr, 0, Item::indexMeshEditor);
  ASSERT_GT(size, 16u);
  uint8_t header[16] = {};
  ASSERT_EQ(item.GetValue(header, 16, Item::indexMeshEditor), 16u);
  // The header starts with an 8-byte tag, followed by a 4-byte count of the bytes after the
  // header. Copying them out with memcpy avoids reading wider values through a byte pointer that
  // may not be aligned for them.
  uint64_t tag = 0;
  uint32_t rest = 0;
  std::memcpy(&tag, header, 8);
  std::memcpy(&rest, header + 8, 4);
  EXPECT_EQ(tag, 0x210u);
  EXPECT_EQ(rest, size - 16);
  Bytes form(size);
  ASSERT_EQ(item.GetValue(form.data(), size, Item::indexMeshEditor), size);
  // One byte too few gives 0, not a shortened form.
  EXPECT_EQ(item.GetValue(form.data(), size - 1, Item::indexMeshEditor), 0u);
  Item fromBytes;
  EXPECT_EQ(fromBytes.SetValue(Item::indexMeshEditor, form.data(), size), size);
  EXPECT_EQ(fromBytes.GetMeshEditor()->GetPatchCount(), 2u);

  // Refused forms answer their size all the same and leave the mesh empty.
  Bytes cut(form.begin(), form.begin() + 27);
  // 27 bytes are the 16-byte header and 11 bytes of body, far less than the length in the header
  // promises. The return value is the same as for a good form, so a caller has to look at the mesh
  // to learn that it was refused.
  EXPECT_EQ(fromBytes.SetValue(Item::indexMeshEditor, cut.data(), 27), 27u);
  // The two patches loaded before are gone: a refused mesh clears the item, whereas a refused
  // instance block leaves the old instances alone.
  EXPECT_EQ(fromBytes.GetMeshEditor()->GetPatchCount(), 0u);
  copy.SetStringValue(Item::indexMeshEditor, L"not base64 at all!");
  EXPECT_EQ(copy.GetMeshEditor()->GetPatchCount(), 0u);
}

TEST_F(MeshEditorItem, AStoredGridWithoutColumnsLoadsWithoutLinesToWalk) {
  Item item;
  // The vertices and faces keep their 2 x 2 size; only the counts are overwritten, which gives a
  // grid that the helper itself would not make.
  Patch *patch = AddGrid(*item.GetMeshEditor(), 2, 2);
  patch->columns = 0;
  patch->lines = 0x5A5A5A;  // a marker to find in the stored bytes
  const uint32_t size = item.GetValue(nullptr, 0, Item::indexMeshEditor);
  Bytes form(size);
  ASSERT_EQ(item.GetValue(form.data(), size, Item::indexMeshEditor), size);
  // 0x005A5A5A as it lies in memory, lowest byte first, so at[3] below is the highest byte of that
  // 32-bit word.
  const uint8_t marker[4] = {0x5A, 0x5A, 0x5A, 0};
  auto at = std::search(form.begin(), form.end(), marker, marker + 4);
  ASSERT_NE(at, form.end());
  at[3] = 0x7F;  // no cells, whatever the line count says: 0x7F5A5A5A lines
  Item copy;
  ASSERT_EQ(copy.SetValue(Item::indexMeshEditor, form.data(), size), size);
  ASSERT_EQ(copy.GetMeshEditor()->GetPatchCount(), 1u);
  // Loading must set the lines to zero when there are no columns. Otherwise a walk over the lines
  // would take about 2.1 billion steps, each over an empty row.
  EXPECT_EQ(copy.GetMeshEditor()->GetPatch(0)->lines, 0u);
  copy.RebuildRenderMesh(nullptr);  // returns at once
}

TEST_F(MeshEditorItem, InstanceBlocksMustCoverTheirRecords) {
  Item item;
  const Bytes two = Block({{At(1), {0xFFFFFFFF, 0}}, {At(2), {0x80FFFFFF, 7}}});
  // A block that is accepted answers the bytes it used: 20 + 2 x 72 = 164.
  EXPECT_EQ(item.SetValue(Item::indexInstancing, two.data(), static_cast<uint32_t>(two.size())), 164u);
  EXPECT_EQ(item.GetValue(nullptr, 0, Item::indexInstancing), 164u);
  Bytes longer = two;
  // Adds 36 bytes behind the last record; they are ignored and not counted in the answer.
  longer.resize(200, 0);
  EXPECT_EQ(item.SetValue(Item::indexInstancing, longer.data(), 200), 164u) << "the length word plus 16";

  struct Row {
    const char *name;
    Bytes bytes;
  };
  Bytes wrongTag = two;
  // The tag is 256, whose lowest byte is 0, so this turns it into 257 and leaves the rest of the
  // block valid.
  wrongTag[0] = 1;
  Bytes counted = two;
  // Byte 16 is the lowest byte of the record count, just behind the four header words. The length
  // word still says 148, which has room for two records only.
  counted[16] = 3;  // three counted, two present
  const Row refused[] = {
      {"ten bytes", Bytes(10, 0)},
      {"a header alone", Bytes(two.begin(), two.begin() + 19)},
      {"another tag", wrongTag},
      {"three counted, two present", counted},
  };
  for (const Row &row : refused) {
    // Unlike a refused mesh, a refused block answers 0, and the size asked for next shows that the
    // two earlier records are still held. The 19-byte row is one byte short of the 20-byte header.
    EXPECT_EQ(item.SetValue(Item::indexInstancing, row.bytes.data(), static_cast<uint32_t>(row.bytes.size())), 0u)
        << row.name;
    EXPECT_EQ(item.GetValue(nullptr, 0, Item::indexInstancing), 164u) << row.name;
  }
  // The text form carries the same instances.
  Item other;
  other.SetStringValue(Item::indexInstancing, item.GetStringValue(Item::indexInstancing));
  Bytes back(164);
  ASSERT_EQ(other.GetValue(back.data(), 164, Item::indexInstancing), 164u);
  // Compares every byte, so the matrices and both colours of each record have to survive the text
  // form.
  EXPECT_EQ(back, two);
}

TEST_F(MeshEditorItem, MaterialsComeFromTheComposersLibrarySorted) {
  auto *plain = new MovenaGL::S3DMaterial;
  for (const wchar_t *id : {L"skin_b", L"skin", L"Skin", L"body"}) {
    // The id is compared as a wstring because two wchar_t pointers would compare by address, not
    // by text. Only "skin" gets the material that the test remembers.
    composer->GetResourceAssets().materialLibrary.AddMaterial(id, id == std::wstring(L"skin") ? plain : new MovenaGL::S3DMaterial);
  }
  Item *item = Compose();
  ASSERT_NE(item, nullptr);
  // The material slots have consecutive indices, so this is slot 1. An id the library does not
  // hold gives null, not the default material.
  item->SetStringValue(Item::indexMaterial0 + 1, L"missing");
  EXPECT_EQ(item->GetMaterial(1), nullptr);
  // Cleared after the failed lookup, so the mark seen below can come only from the id that was
  // found.
  item->GetMeshEditor()->updateMark = 0;
  item->SetStringValue(Item::indexMaterial0 + 1, L"skin");
  EXPECT_EQ(item->GetMaterial(1), plain);
  EXPECT_NE(item->GetMeshEditor()->updateMark, 0) << "a material found marks the mesh";
  item->SetStringValue(Item::indexMaterial0 + 1, L"");
  EXPECT_EQ(item->GetMaterial(1), &MovenaGL::S3DMaterial::DefaultMaterial());

  SSystem::SStringArray choices;
  ASSERT_TRUE(item->ListValueChoices(Item::indexMaterial0, choices));
  std::vector<std::string> listed;
  for (uint32_t i = 0; i < choices.count; ++i) listed.push_back(composer_test::Utf8(*choices.items[i]));
  // The order is by character code, not by the order of adding: "Skin" comes first because
  // capitals sort before small letters, and "skin" precedes "skin_b" as its prefix.
  EXPECT_EQ(listed, (std::vector<std::string>{"Skin", "body", "skin", "skin_b"}));

  // Without a composer the default stays whatever the id.
  Item alone;
  alone.SetStringValue(Item::indexMaterial0, L"skin");
  EXPECT_EQ(alone.GetMaterial(0), &MovenaGL::S3DMaterial::DefaultMaterial());
}

TEST_F(MeshEditorItem, ASequenceQueryLooksTheMaterialsAndTheBoneUpAgain) {
  Item *item = Compose();
  ASSERT_NE(item, nullptr);
  // Neither name can be resolved yet. The item keeps both names and holds null, which is what lets
  // a later query find them.
  item->SetStringValue(Item::indexMaterial0, L"late");
  item->SetStringValue(Item::indexBoneRef, L"b");
  ASSERT_EQ(item->GetMaterial(0), nullptr);
  ASSERT_EQ(item->GetBoneItem(), nullptr);
  auto *late = new MovenaGL::S3DMaterial;
  composer->GetResourceAssets().materialLibrary.AddMaterial(L"late", late);
  S3DSceneComposer::ItemSerializer *bone = manager.CreateItem(L"bone_space");
  ASSERT_NE(bone, nullptr);
  composition->AddChildObject(composition.get(), bone, L"b");

  // The material is in the library by now, but adding it did not tell the item. Flag 2 looks up
  // the bone alone, so slot 0 stays null until flag 1 is passed.
  item->CollectSequenceFlags(0, 2);
  EXPECT_EQ(item->GetMaterial(0), nullptr) << "bit 1 alone finds the bone only";
  EXPECT_EQ(item->GetBoneItem(), bone);
  item->CollectSequenceFlags(0, 1);
  EXPECT_EQ(item->GetMaterial(0), late);

  // Alone, a bone name is kept and finds nothing.
  Item alone;
  alone.SetStringValue(Item::indexBoneRef, L"b");
  EXPECT_EQ(Utf8(alone.GetStringValue(Item::indexBoneRef)), "b");
  EXPECT_EQ(alone.GetBoneItem(), nullptr);
}

TEST_F(MeshEditorItem, ClearingBoneMapsKeepsTheOthersAndTheSelectionFollows) {
  Item item;
  S3DMeshEditor &mesh = *item.GetMeshEditor();
  AddGrid(mesh, 2, 2);
  const char32_t *names[] = {U"bone0", U"plain1", U"bone2", U"plain3"};
  // Maps 0 and 2 become bone maps; 1 and 3 stay plain. This item is kept for the auto-mapping
  // check at the end, and the rows below work on fresh ones.
  for (uint64_t i = 0; i < 4; ++i) {
    ASSERT_TRUE(mesh.InsertWeightMap(i, names[i]));
    if (i % 2 == 0) mesh.weightMapInfos.items[i]->flags = S3DMeshEditor::kBoneWeightMap;
  }
  struct Row {
    int64_t selected, after;
  };
  // Clearing deletes maps 0 and 2. A selection of 3 drops by two to 1, and 1 drops by one to 0, so
  // each still means the same map; 2 was itself deleted and becomes -1, and -1 stays.
  for (const Row &row : {Row{3, 1}, Row{2, -1}, Row{1, 0}, Row{-1, -1}}) {
    Item fresh;
    S3DMeshEditor &m = *fresh.GetMeshEditor();
    AddGrid(m, 2, 2);
    for (uint64_t i = 0; i < 4; ++i) {
      ASSERT_TRUE(m.InsertWeightMap(i, names[i]));
      if (i % 2 == 0) m.weightMapInfos.items[i]->flags = S3DMeshEditor::kBoneWeightMap;
    }
    fresh.GetMeshObject().selectedWeightMap = row.selected;
    fresh.SetBooleanValue(Item::indexBoneClearMap, true);
    // An ASSERT, because the name checks below index both remaining entries.
    ASSERT_EQ(m.GetWeightMapCount(), 2u);
    EXPECT_EQ(composer_test::Utf8(*m.weightMapNames.items[0]), "plain1");
    EXPECT_EQ(composer_test::Utf8(*m.weightMapNames.items[1]), "plain3");
    EXPECT_EQ(fresh.GetMeshObject().selectedWeightMap, row.after) << row.selected;
  }
  // Auto-mapping needs a composition: alone, nothing is deleted.
  item.SetBooleanValue(Item::indexBoneAutoMap, true);
  EXPECT_EQ(mesh.GetWeightMapCount(), 4u);
}

TEST_F(MeshEditorItem, AutoMappingReplacesTheBoneMapsFromTheNamedBoneTree) {
  // Bone b1 along +x from the origin, its child b2 at x = 4 along +x.
  Item *item = Compose("", "<bone_space id=\"b1\"><bone_handle value=\"2 0 0\"/><children>"
                           "<bone_space id=\"b2\"><position value=\"4 0 0\"/><bone_handle value=\"1 0 0\"/></bone_space>"
                           "</children></bone_space>");
  ASSERT_NE(item, nullptr);
  S3DMeshEditor &mesh = *item->GetMeshEditor();
  // With its handle at 2 0 0, b1 covers x = 0 to 2, and b2 covers x = 4 to 5, so vertices lie on
  // both bones and one falls in the gap between them.
  AddGrid(mesh, 6, 1);  // x = 0 .. 5 on y = 0
  ASSERT_TRUE(mesh.InsertWeightMap(0, U"old"));
  mesh.weightMapInfos.items[0]->flags = S3DMeshEditor::kBoneWeightMap;

  // An empty "bone_ref" deletes the old bone maps and makes none.
  item->SetBooleanValue(Item::indexBoneAutoMap, true);
  // This item belongs to a composition, so the old bone map goes although no bone is named; a bare
  // item keeps its maps.
  EXPECT_EQ(mesh.GetWeightMapCount(), 0u);

  item->SetStringValue(Item::indexBoneRef, L"b1");
  EXPECT_NE(item->GetBoneItem(), nullptr);
  item->SetBooleanValue(Item::indexBoneAutoMap, true);
  ASSERT_EQ(mesh.GetWeightMapCount(), 2u);
  EXPECT_EQ(composer_test::Utf8(*mesh.weightMapNames.items[0]), "b1");
  EXPECT_EQ(composer_test::Utf8(*mesh.weightMapNames.items[1]), "b2");
  const S3DMeshEditor::WeightMapInfo &second = *mesh.weightMapInfos.items[1];
  // The new maps carry the bone flag, which is what lets the next auto-mapping or clearing remove
  // them again.
  EXPECT_EQ(second.flags, S3DMeshEditor::kBoneWeightMap);
  EXPECT_FLOAT_EQ(second.matrix[3], 4) << "the bind matrix holds the bone's frame in the item's";
  const Patch &patch = *mesh.GetPatch(0);
  // x = 0, 1, 2 lie on b1; x = 4, 5 on b2; x = 3 is 1 from b1's tip and 1 from b2.
  const float expected[2][6] = {{1, 1, 1, 0.5f, 0, 0}, {0, 0, 0, 0.5f, 1, 1}};
  // Weights are stored one whole map after another, 6 vertices each: map 1, vertex 3 is entry 1 x
  // 6 + 3 = 9. The two weights of each vertex add up to 1.
  for (int map = 0; map < 2; ++map) {
    for (int v = 0; v < 6; ++v) EXPECT_FLOAT_EQ(patch.weightMaps.items[map * 6 + v], expected[map][v]) << map << "," << v;
  }
}

TEST_F(MeshEditorItem, AutoMappingSkipsABranchWithoutAnIdAndKeepsAnInvalidSelectionWhereItWas) {
  // Under b1 a bone with an empty id holds b3: neither is a bone of the map, however near.
  Item *item = Compose("", "<bone_space id=\"b1\"><bone_handle value=\"1 0 0\"/><children>"
                           "<bone_space id=\"\"><position value=\"4 0 0\"/><children>"
                           "<bone_space id=\"b3\"><position value=\"1 0 0\"/></bone_space>"
                           "</children></bone_space></children></bone_space>");
  ASSERT_NE(item, nullptr);
  item->SetStringValue(Item::indexBoneRef, L"b1");
  struct Row {
    int64_t selected, after;
  };
  // One plain map stays. A selection at or past the map count is lowered before each new map
  // goes in, so a new map does not push it further out.
  for (const Row &row : {Row{0, 0}, Row{1, 0}, Row{5, 5}, Row{-1, -1}}) {
    S3DMeshEditor &mesh = *item->GetMeshEditor();
    // The rows share one composed item, so the maps of the row before are removed first; the grid
    // is added once and kept.
    mesh.RemoveWeightMaps(0, mesh.GetWeightMapCount());
    if (mesh.GetPatchCount() == 0) AddGrid(mesh, 6, 1);  // x = 0 .. 5 on y = 0
    // Not flagged as a bone map, so auto-mapping leaves it at index 0 and puts "b1" behind it at
    // index 1.
    ASSERT_TRUE(mesh.InsertWeightMap(0, U"plain"));
    item->GetMeshObject().selectedWeightMap = row.selected;
    item->SetBooleanValue(Item::indexBoneAutoMap, true);
    ASSERT_EQ(mesh.GetWeightMapCount(), 2u) << row.selected;
    EXPECT_EQ(composer_test::Utf8(*mesh.weightMapNames.items[1]), "b1");
    // With one map present, a selection of 1 is lowered to 0 and the insertion at index 1 leaves
    // it there. A selection of 5 is lowered to 4 and pushed back to 5 by the same insertion. 0 and
    // -1 are not touched.
    EXPECT_EQ(item->GetMeshObject().selectedWeightMap, row.after) << row.selected;
  }
}

TEST_F(MeshEditorItem, MatchingBoneMatricesTakesEachNamedBonesFrameInTheItems) {
  Item *item = Compose("<position value=\"1 0 0\"/>", "<bone_space id=\"b\"><position value=\"3 0 0\"/></bone_space>");
  ASSERT_NE(item, nullptr);
  S3DMeshEditor &mesh = *item->GetMeshEditor();
  AddGrid(mesh, 2, 2);
  // The same name may be used twice: the third map is also called "b" but gets no bone flag, so
  // only the flag tells it from the first.
  for (const char32_t *name : {U"b", U"gone", U"b"}) ASSERT_TRUE(mesh.InsertWeightMap(mesh.GetWeightMapCount(), name));
  mesh.weightMapInfos.items[0]->flags = S3DMeshEditor::kBoneWeightMap;
  mesh.weightMapInfos.items[1]->flags = S3DMeshEditor::kBoneWeightMap;  // names no item: kept
  // A recognisable value that must survive, as there is no frame to replace it with.
  mesh.weightMapInfos.items[1]->matrix[3] = 9;
  item->SetBooleanValue(Item::indexBoneMatrixMap, true);
  // The bone stands at x = 3 and the item at x = 1, so in the item's own space the bone is at 3 -
  // 1 = 2.
  EXPECT_FLOAT_EQ(mesh.weightMapInfos.items[0]->matrix[3], 2);
  EXPECT_FLOAT_EQ(mesh.weightMapInfos.items[1]->matrix[3], 9);
  EXPECT_FLOAT_EQ(mesh.weightMapInfos.items[2]->matrix[3], 0) << "not a bone map";
}

TEST_F(MeshEditorItem, BakingThreeInstancesCopiesEachPatchPerInstanceAndLeavesOneIdentity) {
  Item item;
  S3DMeshEditor &mesh = *item.GetMeshEditor();
  AddGrid(mesh, 2, 2, L"A");
  AddGrid(mesh, 2, 2, L"B", 0, 0, 10);
  const Bytes three = Block({{At(100), {0xFFFFFFFF, 0}}, {At(200, 2), {0x80FFFFFF, 0x000010}}, {At(300), {0xFFFFFFFF, 0}}});
  ASSERT_EQ(item.SetValue(Item::indexInstancing, three.data(), static_cast<uint32_t>(three.size())), three.size());
  item.SetBooleanValue(Item::indexBakeInstanceToMesh, true);

  // Two patches times three instances. The originals serve instance 0, so four copies are new.
  ASSERT_EQ(mesh.GetPatchCount(), 6u);
  std::vector<std::string> names;
  for (uint32_t i = 0; i < 6; ++i) names.push_back(composer_test::Utf8(mesh.GetPatch(i)->name));
  // Copies are appended instance by instance, not patch by patch, and take the instance's index as
  // a suffix; the originals keep their names.
  EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "A1", "B1", "A2", "B2"}));
  // Vertex 1 is the second column of the first line, at x = 1, so instance 0 moves it to 101.
  EXPECT_FLOAT_EQ(mesh.GetPatch(0)->positions[1].x, 101) << "the originals move by instance 0";
  // Patch 3 is "B1". Its vertex 1 started at 10 + 1 = 11, which is scaled by 2 and then moved by
  // 200, to 222.
  EXPECT_FLOAT_EQ(mesh.GetPatch(3)->positions[1].x, 200 + 2 * 11) << "B's copy by instance 1, scaled";
  EXPECT_FLOAT_EQ(mesh.GetPatch(4)->positions[0].x, 300);
  // Instance 1's colour: halved alpha, the addend on the second colour only.
  EXPECT_EQ(mesh.GetPatch(2)->colors[0].first, 0x80FFFFFFu);
  EXPECT_EQ(mesh.GetPatch(2)->colors[0].second, 0x00000010u);

  // The instances have to be reset after the bake, or their transforms would apply a second time
  // to vertices that already contain them.
  EXPECT_EQ(item.GetValue(nullptr, 0, Item::indexInstancing), 92u);
  Bytes one(92);
  item.GetValue(one.data(), 92, Item::indexInstancing);
  EXPECT_EQ(one, Block({{MovenaGL::S3DInstanceIdentity(), {0xFFFFFFFF, 0}}}));

  // A single instance only moves the patches and becomes the identity.
  Item single;
  AddGrid(*single.GetMeshEditor(), 2, 1, L"C");
  const Bytes moved = Block({{At(5), {0xFFFFFFFF, 0}}});
  single.SetValue(Item::indexInstancing, moved.data(), static_cast<uint32_t>(moved.size()));
  single.SetBooleanValue(Item::indexBakeInstanceToMesh, true);
  ASSERT_EQ(single.GetMeshEditor()->GetPatchCount(), 1u);
  EXPECT_FLOAT_EQ(single.GetMeshEditor()->GetPatch(0)->positions[0].x, 5);
  single.GetValue(one.data(), 92, Item::indexInstancing);
  EXPECT_EQ(one, Block({{MovenaGL::S3DInstanceIdentity(), {0xFFFFFFFF, 0}}}));
}

TEST_F(MeshEditorItem, ABakePastFourMillionNewVerticesDoesNothing) {
  Item item;
  AddGrid(*item.GetMeshEditor(), 64, 64);  // 4096 vertices: 1025 copies pass the bound of 2^22
  // The first instance only moves the original, so 1026 records ask for 1025 copies. 1025 x 4096 =
  // 4198400 vertices is over 2^22 = 4194304, while one record fewer would meet the bound exactly.
  std::vector<S3DInstanceRecord> records(1026, S3DInstanceRecord{At(1), {0xFFFFFFFF, 0}});
  const Bytes many = Block(records);
  ASSERT_EQ(item.SetValue(Item::indexInstancing, many.data(), static_cast<uint32_t>(many.size())), many.size());
  item.SetBooleanValue(Item::indexBakeInstanceToMesh, true);
  // The bound must be tested before anything is changed, so that neither the patches nor the
  // instances are left half baked.
  EXPECT_EQ(item.GetMeshEditor()->GetPatchCount(), 1u);
  EXPECT_EQ(item.GetValue(nullptr, 0, Item::indexInstancing), many.size()) << "the instances stay";
}

TEST_F(MeshEditorItem, ABakeOfAnEmptyPatchPastSixtyFiveThousandCopiesDoesNothing) {
  Item item;
  ASSERT_GE(item.GetMeshEditor()->InsertPatchAt(0, new MovenaGL::S3DMeshEditor::Patch()), 0);  // no vertices
  // Copies of an empty patch add no vertices, so the vertex bound cannot stop them and the number
  // of copies needs its own. 65538 records ask for 65537 copies, one more than 2^16.
  std::vector<S3DInstanceRecord> records((1u << 16) + 2, S3DInstanceRecord{At(1), {0xFFFFFFFF, 0}});
  const Bytes many = Block(records);
  ASSERT_EQ(item.SetValue(Item::indexInstancing, many.data(), static_cast<uint32_t>(many.size())), many.size());
  item.SetBooleanValue(Item::indexBakeInstanceToMesh, true);
  EXPECT_EQ(item.GetMeshEditor()->GetPatchCount(), 1u);
}

TEST_F(MeshEditorItem, AnUnfrozenItemWarnsOnceAtStartUp) {
  Item *item = Compose();
  ASSERT_NE(item, nullptr);
  // The notification is sent by hand, as a composition starting up would do it; the fixture's
  // TracingComposer collects the message.
  item->ExtendNotifyControllers(L"InitializeItem", nullptr, nullptr, nullptr);
  ASSERT_EQ(tracing->traces.size(), 1u);
  EXPECT_EQ(tracing->traces[0], "'m' はメッシュ固定化されていません。\n");
  // Ends the first start-up, so that the next "InitializeItem" begins a new one. With the mesh
  // frozen the trace count must stay at 1.
  item->ExtendNotifyControllers(L"FinishItem", nullptr, nullptr, nullptr);
  item->SetBooleanValue(Item::indexFreezeMesh, true);
  item->ExtendNotifyControllers(L"InitializeItem", nullptr, nullptr, nullptr);
  EXPECT_EQ(tracing->traces.size(), 1u);
  // A passive composition keeps the warning back, and so does one nested in it.
  item->SetBooleanValue(Item::indexFreezeMesh, false);
  // Hides the fixture member of the same name, which is the owning pointer; this one is asked from
  // the item and owns nothing.
  MovenaGL::S3DSceneComposer::Composition *composition = item->GetComposition();
  ASSERT_NE(composition, nullptr);
  composition->SetPassive(true);
  item->ExtendNotifyControllers(L"InitializeItem", nullptr, nullptr, nullptr);
  EXPECT_EQ(tracing->traces.size(), 1u);
  // Built with the passive composition as its parent and never made passive itself, so the answer
  // below has to come from the parent.
  const MovenaGL::S3DSceneComposer::Composition nested(composition->GetComposer(), composition, nullptr, 0);
  EXPECT_TRUE(nested.IsPassive());
}

TEST_F(MeshEditorItem, AWrittenSceneFileHoldsNoActionsAndReadsBackTheSettings) {
  Item *item = Compose("<mesh_div_horz value=\"3\"/><mesh_edge_method value=\"all_flat\"/>"
                       "<bone_clear_map value=\"true\"/>");
  // The source text also sets the action bone_clear_map, so this shows as well that an action in a
  // file does not keep the item from being built.
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->GetIntegerValue(Item::indexDivHorz), 3);
  EXPECT_EQ(Utf8(item->GetStringValue(Item::indexEdgeMethod)), "all_flat");
  SSystem::SXMLDocument element;
  // Zero means success.
  ASSERT_EQ(item->WriteXML(nullptr, element, false), 0u);
  const std::string text = composer_test::XmlText(element);
  EXPECT_NE(text.find("mesh_div_horz"), std::string::npos) << text;
  // The source text did not mention instances, so the item writes them even when they are still
  // the single default one.
  EXPECT_NE(text.find("instancing"), std::string::npos) << text;
  for (const char *action : {"bone_auto_map", "bone_clear_map", "bone_matrix_map", "bone_normalize_weight",
                             "bone_optimize_weight", "bake_instance_to_mesh"}) {
    // bone_clear_map stood in the text that was read, so its absence shows that the writer leaves
    // actions out and does not merely repeat what it was given.
    EXPECT_EQ(text.find(action), std::string::npos) << action;
  }
}

}  // namespace
