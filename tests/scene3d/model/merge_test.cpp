/*
 * Builds small models, merges some of their meshes and reads the records back to see that data
 * addressed by mesh or vertex number has followed. The first listed mesh survives; its vertices
 * come first and the absorbed ones are renumbered behind them. The checks reach from the position
 * pool and the indices to groups, pose entries, morph meshes and bone weights. A merge answers 0
 * when done and 1 when refused, and a refusal leaves the number of records as it was.
 */
#include <gtest/gtest.h>

#include <vector>

#include "common/movenagl/render/material/s3d_material.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "tests/scene3d/model/model_test_support.h"

namespace {

using MovenaGL::S3DMaterial;
using MovenaGL::S3DModelBoneSpace;
using MovenaGL::S3DModelBuffer;

// The materials are fixture members and so outlive the models, which are locals of each test body;
// records can hold plain pointers to them.
class MergeTest : public model_test::ModelTest {
 protected:
  // A fan of n vertices whose x is `tag` + its number, texture u the same.
  void AddFan(S3DModelBuffer &model, S3DMaterial *material, uint32_t n, float tag) {
    // Tags that lie 10 or more apart let a check tell from x alone which mesh a vertex came from:
    // 11 is vertex 1 of the fan tagged 10.
    std::vector<float> positions, uvs;
    std::vector<uint32_t> indices;
    for (uint32_t i = 0; i < n; ++i) {
      positions.insert(positions.end(), {tag + i, 0, 0, 1});
      uvs.insert(uvs.end(), {tag + i, 0});
    }
    // A fan of 4 gives {0, 1, 2, 0, 2, 3}. With n = 2 the loop does not run, so the mesh has
    // vertices and no triangles; i + 1 < n also holds up for n = 0, where n - 1 would wrap.
    for (uint32_t i = 1; i + 1 < n; ++i) indices.insert(indices.end(), {0, i, i + 1});
    ASSERT_EQ(model.AddIndexedTriangleList(material, 0, static_cast<uint32_t>(indices.size() / 3), n, positions.data(),
                                           positions.data(), uvs.data(), nullptr, indices.data()),
              0);
  }
  // Puts the bone below the skeleton root, ties it to the model and registers its name. A merge
  // changes bones in place, so the returned pointer is still good for checks afterwards.
  S3DModelBoneSpace *AddBone(S3DModelBuffer &model, const wchar_t *name) {
    auto *bone = new S3DModelBoneSpace;
    model.skeletonRoot.AddChildSpace(bone);
    bone->AttachModelBuffer(&model);
    model.RegisterBoneName(name, bone);
    return bone;
  }
  static void Group(S3DModelBuffer &model, const wchar_t *name, int32_t first, int32_t count) {
    S3DModelBuffer::GroupRecord record;
    record.firstMesh = first;
    record.meshCount = count;
    model.InsertGroup(name, record);
  }
  S3DMaterial material, other;
};

TEST_F(MergeTest, PoseEntriesOfAbsorbedMeshesFoldIntoTheSurvivors) {
  // A group of exactly one mesh gives that mesh the name its pose entries go by: s is mesh 0 and t
  // is mesh 1. Merging the two leaves s, so entries under t must fold into those of s or take over
  // its name.
  S3DModelBuffer model;
  AddFan(model, &material, 3, 0);
  AddFan(model, &material, 3, 10);
  AddFan(model, &material, 3, 20);
  Group(model, L"s", 0, 1);
  Group(model, L"t", 1, 1);
  Group(model, L"both", 1, 2);  // more than one mesh: names none
  using MovenaGL::S3DModelPose;
  auto *pose = new S3DModelPose;
  S3DModelPose::MorphingEntry a, b;
  a.targetMeshes = {SSystem::SString(L"A")};
  a.weights = {1, 2, 3};
  a.disabled = true;
  b.targetMeshes = {SSystem::SString(L"B")};
  b.weights = {10, 20};
  b.target.AssignWide(L"face");
  pose->AddMorphingEntry(L"s", a);
  pose->AddMorphingEntry(L"t", b);
  S3DModelPose::MeshSelectorEntry hidden, shown;
  hidden.visible = false;
  hidden.sequence = {1, 0};
  shown.sequence = {0, 0, 1};
  pose->AddMeshSelectorEntry(L"s", hidden);
  pose->AddMeshSelectorEntry(L"t", shown);
  S3DModelPose::MaterialSelectorEntry materials;
  materials.sequence = {4};
  pose->AddMaterialSelectorEntry(L"t", materials);
  // Set by hand so that the reset to null can be seen; a binding made for the old mesh numbers no
  // longer fits.
  pose->boundModel = &model;
  model.poseLibrary.AddPoseAs(L"p", pose);

  const uint64_t meshes[2] = {0, 1};
  ASSERT_EQ(model.MergeMeshes(meshes, 2), 0);
  EXPECT_EQ(pose->FindMorphingEntry(L"t"), nullptr);
  // Weights are laid out frame by frame, one per target. Two frames are common to both entries, so
  // frame 0 becomes {1, 10} and frame 1 {2, 20}, while the third weight of a is dropped.
  const S3DModelPose::MorphingEntry *folded = pose->FindMorphingEntry(L"s");
  ASSERT_NE(folded, nullptr);
  ASSERT_EQ(folded->targetMeshes.size(), 2u);
  EXPECT_EQ(folded->targetMeshes[1].Compare(L"B"), 0);
  EXPECT_EQ(folded->weights, (std::vector<float>{1, 10, 2, 20}));  // the shorter frame count
  EXPECT_EQ(folded->target.Compare(L"face"), 0);
  EXPECT_FALSE(folded->disabled);
  const S3DModelPose::MeshSelectorEntry *selector = pose->FindMeshSelectorEntry(L"s");
  ASSERT_NE(selector, nullptr);
  // One visible entry is enough to make the result visible. The sequences combine place by place
  // up to the longer length: 1 with 0 gives 1, 0 with 0 gives 0, and the third place comes from
  // shown alone.
  EXPECT_TRUE(selector->visible);
  EXPECT_EQ(selector->sequence, (std::vector<uint8_t>{1, 0, 1}));
  EXPECT_EQ(pose->FindMeshSelectorEntry(L"t"), nullptr);
  ASSERT_EQ(pose->materialSelectorTable.GetCount(), 1u);
  EXPECT_EQ(pose->materialSelectorTable.GetAt(0)->name.Compare(L"s"), 0);
  EXPECT_EQ(pose->materialSelectorTable.GetAt(0)->value.sequence, materials.sequence);
  EXPECT_EQ(pose->boundModel, nullptr);
}

TEST_F(MergeTest, ListedMeshesJoinTheFirstAndEverythingByIndexFollows) {
  S3DModelBuffer model;
  // Positions in the pool before the merge: mesh 0 at 0..3, mesh 1 at 4..6, mesh 2 at 7..8 and
  // mesh 3 at 9..13. Mesh 2 lies between listed meshes, so it has to move before the others can
  // form one run.
  AddFan(model, &material, 4, 0);
  AddFan(model, &material, 3, 10);
  AddFan(model, &other, 2, 50);  // unlisted, after the first two in the pool
  AddFan(model, &material, 5, 20);
  Group(model, L"only2", 3, 1);
  Group(model, L"tail", 2, 2);
  Group(model, L"all", 0, 4);
  S3DModelBoneSpace *bone = AddBone(model, L"b");
  float inverse[16] = {}, relative[16] = {};
  inverse[0] = 7;
  relative[0] = 9;
  bone->SetMeshBinding(1, inverse, relative);  // bound only to an absorbed mesh
  bone->weightMap.ExtendWindow(4, 3);           // mesh 1's positions 4..6
  const float weights[3] = {0.25f, 0.5f, 0.75f};
  bone->weightMap.TrimWindow(4, 0);
  bone->weightMap.WriteValues(4, weights, 3);

  const uint64_t listed[] = {0, 1, 3};
  ASSERT_EQ(model.MergeMeshes(listed, 3), 0);
  ASSERT_EQ(model.meshRecords.size(), 2u);
  const auto &survivor = *model.meshRecords[0];
  // 4 + 3 + 5 vertices. Indices move up by the vertices already joined: mesh 1 by 4, so {0, 1, 2}
  // becomes {4, 5, 6}, and mesh 3 by 7.
  EXPECT_EQ(survivor.vertexCount, 12u);
  EXPECT_EQ(survivor.primitiveCount, 2u + 1 + 3);
  EXPECT_EQ(survivor.indices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 7, 8, 9, 7, 9, 10, 7, 10, 11}));
  // The unlisted mesh moved in front of the listed ones in the pool.
  EXPECT_EQ(model.meshRecords[1]->positionIndex, 0);
  EXPECT_EQ(model.positionPool[0], 50.0f);
  EXPECT_EQ(survivor.positionIndex, 2);
  // Positions live in the pool and need the survivor's offset of 2; texture coordinates belong to
  // the record and start at its vertex 0.
  for (uint32_t v = 0; v < 12; ++v) {
    const float expected = v < 4 ? float(v) : v < 7 ? 10.0f + (v - 4) : 20.0f + (v - 7);
    EXPECT_EQ(model.positionPool[(2 + v) * 4], expected) << v;
    EXPECT_EQ(survivor.texCoords[v * 2], expected) << v;
  }
  // Groups: the one of mesh 3 alone is gone, the others renumbered.
  EXPECT_EQ(model.groupTable.Find(L"only2"), -1);
  // Old mesh 3 is now part of mesh 0, which tail did not contain, so tail keeps only old mesh 2,
  // now number 1. The group all held everything and shrinks from 4 to 2.
  EXPECT_EQ(model.groupTable.FindEntry(L"tail")->object.firstMesh, 1);
  EXPECT_EQ(model.groupTable.FindEntry(L"tail")->object.meshCount, 1);
  EXPECT_EQ(model.groupTable.FindEntry(L"all")->object.meshCount, 2);
  // The bone follows its positions and binds the survivor with the absorbed mesh's matrices.
  ASSERT_EQ(bone->meshBindings.size(), 1u);
  EXPECT_EQ(bone->meshBindings[0].mesh, 0u);
  EXPECT_EQ(bone->meshBindings[0].inverseMeshMatrix[0], 7.0f);
  EXPECT_EQ(bone->meshBindings[0].relativeMeshMatrix[0], 9.0f);
  // Pool position 4 was the first of mesh 1. It is now vertex 4 of a survivor that starts at 2, so
  // its weight is found at 6.
  EXPECT_EQ(bone->weightMap.GetValue(2 + 4), 0.25f);
  EXPECT_EQ(bone->weightMap.GetValue(2 + 6), 0.75f);
  EXPECT_LE(bone->weightMap.GetWindowStart(), 2u);  // covers the whole survivor
  EXPECT_GE(bone->weightMap.GetWindowStart() + bone->weightMap.GetWindowLength(), 14u);
  EXPECT_EQ(model.GetRenderBuffer()->GetMeshCount(), 2u);
}

TEST_F(MergeTest, StripsBecomeTriangleListsAndMaterialsMustAgree) {
  S3DModelBuffer model;
  std::vector<float> strip(6 * 4, 0.0f);
  ASSERT_EQ(model.AddTriangleStrip(&material, 0, 4, strip.data(), nullptr, nullptr, nullptr), 0);
  AddFan(model, &material, 3, 10);
  AddFan(model, &other, 3, 20);
  const uint64_t mixed[] = {1, 2};
  EXPECT_EQ(model.MergeMeshes(mixed, 2), 1);
  EXPECT_EQ(model.meshRecords.size(), 3u);
  const uint32_t line[2] = {0, 1};
  // The lines share the material of mesh 2, so the refusal below can only come from the primitive
  // type.
  ASSERT_EQ(model.AddIndexedPrimitiveList(&other, 0, 2, 2, 2, strip.data(), nullptr, nullptr, nullptr, line), 0);
  const uint64_t withLines[] = {2, 3};  // lines are no triangles to join
  EXPECT_EQ(model.MergeMeshes(withLines, 2), 1);
  EXPECT_EQ(model.meshRecords.size(), 4u);
  // The record is taken out directly, so the render buffer must be rebuilt to bring its mesh
  // numbers back in step with the records.
  model.meshRecords.pop_back();
  model.RebuildRenderBuffer();
  // A list of one mesh succeeds and changes nothing: the strip is not even turned into a list.
  const uint64_t one[] = {0};
  EXPECT_EQ(model.MergeMeshes(one, 1), 0);
  EXPECT_EQ(model.meshRecords[0]->primitiveType, 5u);

  ASSERT_EQ(model.MergeMeshesOfMaterial(&material), 0);
  ASSERT_EQ(model.meshRecords.size(), 2u);
  EXPECT_EQ(model.meshRecords[0]->primitiveType, 4u);
  // Each odd strip triangle swaps its last two corners to keep the winding, so triangle 1 is 1, 3,
  // 2. The strip's 6 vertices then shift the fan's indices to 6, 7, 8.
  const std::vector<uint32_t> expected = {0, 1, 2, 1, 3, 2, 2, 3, 4, 3, 5, 4, 6, 7, 8};
  EXPECT_EQ(model.meshRecords[0]->indices, expected);
}

// A survivor without colours takes white with no addition for its own vertices once a listed
// mesh brings colours; the absorbed mesh's colours follow.
TEST_F(MergeTest, ColoursOfOneListedMeshGiveTheOthersWhite) {
  S3DModelBuffer model;
  AddFan(model, &material, 3, 0);
  std::vector<float> positions = {10, 0, 0, 1, 11, 0, 0, 1, 12, 0, 0, 1};
  const uint32_t colours[6] = {0x11223344u, 1u, 0x55667788u, 2u, 0x99AABBCCu, 3u};
  const uint32_t triangle[3] = {0, 1, 2};
  ASSERT_EQ(model.AddIndexedTriangleList(&material, 0, 1, 3, positions.data(), positions.data(), nullptr, colours,
                                         triangle),
            0);
  const uint64_t both[] = {0, 1};
  ASSERT_EQ(model.MergeMeshes(both, 2), 0);
  ASSERT_EQ(model.meshRecords.size(), 1u);
  // The survivor's three vertices take 6 words of the neutral pair, ahead of the 6 words mesh 1
  // brings.
  EXPECT_EQ(model.meshRecords[0]->colours,
            (std::vector<uint32_t>{0xFFFFFFFFu, 0u, 0xFFFFFFFFu, 0u, 0xFFFFFFFFu, 0u, 0x11223344u, 1u, 0x55667788u, 2u,
                                   0x99AABBCCu, 3u}));
}

// Extended attributes widen to the widest listed mesh (each vertex's old values first, zeros
// after); absorbed values follow in that width, zeros where a mesh has fewer. The sub index
// lists join like the indices, their triangle counts added.
TEST_F(MergeTest, ExtendedAttributesWidenAndSubListsFollowTheVertices) {
  S3DModelBuffer model;
  AddFan(model, &material, 3, 0);
  AddFan(model, &material, 4, 10);
  AddFan(model, &material, 3, 20);
  // Extended data and sub lists are written straight into the records, as the adding call has no
  // parameters for them.
  auto &first = *model.meshRecords[0];
  first.extendedAttributeCount = 1;
  first.extendedData = {1, 2, 3};
  first.subLists[1] = {0, 1, 2};
  first.subListTriangles[1] = 1;
  auto &second = *model.meshRecords[1];
  second.extendedAttributeCount = 2;
  second.extendedData = {10, 11, 20, 21, 30, 31, 40, 41};
  second.subLists[1] = {0, 2, 3};
  second.subListTriangles[1] = 1;
  const uint64_t listed[] = {0, 1, 2};
  ASSERT_EQ(model.MergeMeshes(listed, 3), 0);
  ASSERT_EQ(model.meshRecords.size(), 1u);
  const auto &survivor = *model.meshRecords[0];
  EXPECT_EQ(survivor.extendedAttributeCount, 2u);
  // 10 vertices at 2 values make 20: {1, 2, 3} spreads to 6, mesh 1 brings its 8 unchanged, and
  // the last 6 are zeros for mesh 2, which had none.
  EXPECT_EQ(survivor.extendedData,
            (std::vector<float>{1, 0, 2, 0, 3, 0, 10, 11, 20, 21, 30, 31, 40, 41, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(survivor.subLists[1], (std::vector<uint32_t>{0, 1, 2, 3, 5, 6}));
  EXPECT_EQ(survivor.subListTriangles[1], 2u);
}

// Morph meshes widen to the joined mesh: zeros for the vertices before their mesh and after it,
// in every array, colours counted as one {multiplied, added} pair a vertex.
TEST_F(MergeTest, MorphMeshesWidenToTheJoinedMesh) {
  S3DModelBuffer model;
  AddFan(model, &material, 3, 0);
  AddFan(model, &material, 2, 10);
  auto *absorbed = new S3DModelBuffer::MorphMesh;
  absorbed->vertexCount = 2;
  absorbed->positions = {1, 2, 3, 0, 4, 5, 6, 0};
  absorbed->normals = {0, 0, 1, 0, 0, 1, 0, 0};
  absorbed->texCoords = {0.5f, 0.25f, 0.75f, 1};
  absorbed->colours = {0x11111111u, 1, 0x22222222u, 2};
  absorbed->weights = {0.5f, 1};
  model.RegisterMeshName(L"m", absorbed);
  model.meshRecords[1]->morphTargetNames.emplace_back(L"m");
  auto *own = new S3DModelBuffer::MorphMesh;
  own->vertexCount = 3;
  own->positions.assign(12, 7.0f);
  own->colours = {0xAu, 1, 0xBu, 2, 0xCu, 3};
  own->weights = {1, 1, 1};
  model.RegisterMeshName(L"s", own);
  model.meshRecords[0]->morphTargetNames.emplace_back(L"s");

  const uint64_t both[] = {0, 1};
  ASSERT_EQ(model.MergeMeshes(both, 2), 0);
  ASSERT_EQ(model.meshRecords.size(), 1u);
  const auto &names = model.meshRecords[0]->morphTargetNames;
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0].Compare(L"s"), 0);
  EXPECT_EQ(names[1].Compare(L"m"), 0);

  // Three vertices precede the absorbed mesh, so its values start after 12 position floats, 6
  // texture floats, 6 colour words and 3 weights.
  const S3DModelBuffer::MorphMesh *m = model.FindMorphMesh(L"m");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->vertexCount, 5u);
  EXPECT_EQ(m->positions, (std::vector<float>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 0, 4, 5, 6, 0}));
  EXPECT_EQ(m->normals.size(), 20u);
  EXPECT_EQ(m->texCoords, (std::vector<float>{0, 0, 0, 0, 0, 0, 0.5f, 0.25f, 0.75f, 1}));
  EXPECT_EQ(m->colours, (std::vector<uint32_t>{0, 0, 0, 0, 0, 0, 0x11111111u, 1, 0x22222222u, 2}));
  EXPECT_EQ(m->weights, (std::vector<float>{0, 0, 0, 0.5f, 1}));
  const S3DModelBuffer::MorphMesh *s = model.FindMorphMesh(L"s");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->vertexCount, 5u);
  EXPECT_EQ(s->colours, (std::vector<uint32_t>{0xAu, 1, 0xBu, 2, 0xCu, 3, 0, 0, 0, 0}));
  EXPECT_EQ(s->weights, (std::vector<float>{1, 1, 1, 0, 0}));
}

TEST_F(MergeTest, BonesLeftWithoutWeightsAreEmptied) {
  S3DModelBuffer model;
  AddFan(model, &material, 3, 0);
  AddFan(model, &material, 3, 10);
  S3DModelBoneSpace *bone = AddBone(model, L"faint");
  bone->weightMap.ExtendWindow(0, 6);
  // The first three are not zero, yet even 1e-7 is too faint to count as a weight, so the bone
  // must give up its window and pages.
  const float faint[6] = {1e-8f, 1e-8f, 1e-7f, 0, 0, 0};
  bone->weightMap.WriteValues(0, faint, 6);
  const uint64_t both[] = {0, 1};
  ASSERT_EQ(model.MergeMeshes(both, 2), 0);
  EXPECT_EQ(bone->weightMap.GetWindowLength(), 0u);
  EXPECT_EQ(bone->weightMap.GetPageCount(), 0u);
}

// Records filled straight from files: indices, ranges and lists that do not fit.
TEST_F(MergeTest, DamagedRecordsMergeWithoutReadingOutsideThem) {
  S3DModelBuffer model;
  AddFan(model, &material, 3, 0);
  AddFan(model, &material, 3, 10);
  model.meshRecords[1]->indices.push_back(1000);             // past its vertices
  model.meshRecords[1]->vertexCount = 50;                     // past the pool
  model.meshRecords[0]->texCoords.resize(1);                  // shorter than its vertices
  model.meshRecords[0]->morphTargetNames.emplace_back(L"nothing");
  const uint32_t none[1] = {0};
  ASSERT_EQ(model.AddIndexedPrimitiveList(&material, 0, 4, 0, 0, model.positionPool.data() + 4, nullptr, nullptr,
                                          nullptr, none),
            0);                                                // no vertices, inside the pool
  const uint64_t listed[] = {0, 1, 1, 7, 0, 2};               // repeats and a missing mesh
  // Mesh 0 is listed twice and must not absorb itself, and mesh 7 is passed over. The 0 shows that
  // damaged records are tolerated, not refused.
  EXPECT_EQ(model.MergeMeshes(listed, 6), 0);
  ASSERT_EQ(model.meshRecords.size(), 1u);
  for (uint32_t index : model.meshRecords[0]->indices) EXPECT_LT(index, model.meshRecords[0]->vertexCount);

  // A strip claiming more triangles than its vertices hold converts and rebuilds only those.
  S3DModelBuffer strips;
  const float positions[12] = {0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1};
  ASSERT_EQ(strips.AddTriangleStrip(&material, 0, 1, positions, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(strips.AddTriangleStrip(&material, 0, 1, positions, nullptr, nullptr, nullptr), 0);
  // Three vertices hold 3 - 2 = 1 triangle, so the claimed 10 is cut to 1 on conversion.
  strips.meshRecords[0]->primitiveCount = 10;
  strips.meshRecords[1]->vertexCount = 1;  // fewer than any strip reads, at the pool's end
  // Two strips of 3 vertices fill positions 0..5; a strip reading three vectors from 5 would leave
  // the pool.
  strips.meshRecords[1]->positionIndex = 5;
  strips.RebuildRenderBuffer();
  S3DModelBuffer::ConvertStripToList(*strips.meshRecords[0]);
  EXPECT_EQ(strips.meshRecords[0]->indices, (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_EQ(strips.meshRecords[0]->primitiveCount, 1u);
}

}  // namespace
