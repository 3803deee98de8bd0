/*
 * Checks what a model sends to its render buffer for skinning, morphing and drawing. Subclasses of
 * the render buffer record the arguments of a call and then pass it on to the base class, so the
 * real code still runs, while another subclass refuses meshes to test failure. A skinning test
 * adds a mesh, binds bones to it and calls BuildBoneWeights, then reads the recordings. The mesh
 * comes first because the recorder needs its vertex count to know how much of each array to copy.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/opengl/device/opengl_settings.h"
#include "common/movenagl/render/buffer/s3d_render_vertex_buffer.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "tests/scene3d/model/model_test_support.h"

namespace {

using MovenaGL::S3DModelBoneSpace;
using MovenaGL::S3DModelBuffer;

// A render buffer that keeps what the model hands it for skinning and morphing.
class RecordingStorage : public MovenaGL::S3DRenderVertexBuffer {
 public:
  // The arguments of one weight call. The values are indexed by column first and by vertex second.
  struct Weights {
    int64_t mesh;
    uint64_t columns;
    std::vector<std::vector<float>> values;
  };
  std::vector<Weights> weightMaps;
  std::vector<std::vector<std::vector<uint32_t>>> jointMaps;
  std::vector<std::vector<float>> boneMatrices, boneVectors;
  std::vector<std::pair<uint64_t, uint64_t>> targetMeshes, targetWeights;  // {target, vertex count}
  std::vector<bool> targetHasColours;
  // The weight and joint calls pass no array length, so this must be set before they run. Each
  // array they hand over must hold at least this many values.
  uint64_t vertexCount = 0;  // of the mesh being recorded

  // The arrays belong to the caller, so they are copied in full before the call goes on to the
  // base class.
  int32_t SetBoneWeightMap(int64_t mesh, uint64_t count, const float *const *maps) override {
    Weights w{mesh, count, {}};
    for (uint64_t c = 0; c < count; ++c) w.values.emplace_back(maps[c], maps[c] + vertexCount);
    weightMaps.push_back(std::move(w));
    return S3DRenderVertexBuffer::SetBoneWeightMap(mesh, count, maps);
  }
  // Joint columns run parallel to the weight columns: joints[c][v] names the bone to which weight
  // values[c][v] belongs.
  int32_t SetBoneJointMap(int64_t mesh, uint64_t boneCount, uint64_t count, const uint32_t *const *joints) override {
    std::vector<std::vector<uint32_t>> columns;
    for (uint64_t c = 0; c < count; ++c) columns.emplace_back(joints[c], joints[c] + vertexCount);
    jointMaps.push_back(std::move(columns));
    return S3DRenderVertexBuffer::SetBoneJointMap(mesh, boneCount, count, joints);
  }
  // Each bone takes 12 floats of matrix, three groups of four in which the identity has its ones
  // at 0, 5 and 10, and 3 floats of translation held apart.
  int32_t SetBoneMatrix(int64_t mesh, uint64_t count, const float *matrices, const float *translations) override {
    boneMatrices.emplace_back(matrices, matrices + count * 12);
    boneVectors.emplace_back(translations, translations + count * 3);
    return S3DRenderVertexBuffer::SetBoneMatrix(mesh, count, matrices, translations);
  }
  // Of the vertex data only the presence of colours is kept, since the morph test asks just
  // whether they were passed or withheld.
  int32_t SetMorphingTargetMesh(int64_t mesh, uint64_t target, uint64_t count, const float *positions,
                                const float *normals, const float *texCoords, const uint32_t *colours) override {
    targetMeshes.emplace_back(target, count);
    targetHasColours.push_back(colours != nullptr);
    return S3DRenderVertexBuffer::SetMorphingTargetMesh(mesh, target, count, positions, normals, texCoords, colours);
  }
  int32_t SetMorphingTargetWeight(int64_t mesh, uint64_t target, uint64_t count, const float *weights) override {
    targetWeights.emplace_back(target, count);
    return S3DRenderVertexBuffer::SetMorphingTargetWeight(mesh, target, count, weights);
  }
};

// Puts the recorder in place before any mesh is added, so that it sees every later call. The typed
// pointer is kept only for the tests to read the recordings.
class RecordingModel : public S3DModelBuffer {
 public:
  RecordingModel() {
    storage = new RecordingStorage;
    ReplaceStorage(storage, true);
  }
  RecordingStorage *storage;
};

class SkinningTest : public model_test::ModelTest {
 protected:
  // The gate is global state. Left on, it would make later tests get packed columns whatever their
  // bone count.
  void TearDown() override { MovenaGL::mglGates().multiVariantDraw = false; }

  // One mesh of `vertices` vertices at pool index 0.
  void AddMesh(RecordingModel &model, uint32_t vertices) {
    // Four floats a vertex, all zero, since these tests never look at the shape. The indices take
    // vertices in threes, and one or two left over form no triangle.
    std::vector<float> positions(vertices * 4, 0.0f);
    std::vector<uint32_t> indices;
    for (uint32_t i = 0; i + 2 < vertices; i += 3) indices.insert(indices.end(), {i, i + 1, i + 2});
    ASSERT_EQ(model.AddIndexedTriangleList(nullptr, 0, static_cast<uint32_t>(indices.size() / 3), vertices,
                                           positions.data(), nullptr, nullptr, nullptr, indices.data()),
              0);
    model.storage->vertexCount = vertices;
  }
  // A bone below the root weighting the vertices with the given values.
  S3DModelBoneSpace *AddBone(RecordingModel &model, const std::vector<float> &weights) {
    auto *bone = new S3DModelBoneSpace;
    model.skeletonRoot.AddChildSpace(bone);
    bone->AttachModelBuffer(&model);
    // The number is the count before this bone is added, so the first bone is "b0" and the second
    // "b1". The pose copy test relies on that name.
    model.RegisterBoneName((L"b" + std::to_wstring(model.boneIndex.GetCount())).c_str(), bone);
    // The window starts at vertex 0 and is as long as the list, so a list shorter than the mesh
    // leaves the last vertices outside it.
    bone->weightMap.ExtendWindow(0, weights.size());
    bone->weightMap.WriteValues(0, weights.data(), weights.size());
    // The first matrix passed is the inverse and the second the relative one. With identity for
    // both, the bone's own frame alone decides the skinning matrix.
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    bone->SetMeshBinding(0, identity, identity);
    return bone;
  }
};

TEST_F(SkinningTest, SixteenBonesGetWeightArraysAndMoreGetPackedColumns) {
  struct Row {
    uint32_t bones;
    bool jointFlag;
    bool packed;
  };
  // 16 is the last count sent as one array a bone, and 17 is the first that gets packed. With the
  // gate on, even two bones are packed.
  for (const Row row : {Row{16, false, false}, Row{17, false, true}, Row{2, true, true}}) {
    MovenaGL::mglGates().multiVariantDraw = row.jointFlag;
    RecordingModel model;
    AddMesh(model, 3);
    // Bone b touches vertex b % 3 only; vertex 2 is also touched by bone 0 when there are
    // enough bones, and a weight of 1e-7 counts as none.
    for (uint32_t b = 0; b < row.bones; ++b) {
      std::vector<float> weights(3, 0.0f);
      weights[b % 3] = 0.5f;
      if (b == 0) weights[2] = 1e-7f;
      AddBone(model, weights);
    }
    ASSERT_EQ(model.BuildBoneWeights(), 0);
    ASSERT_EQ(model.meshRecords[0]->boneBindings.size(), row.bones) << row.bones;
    ASSERT_EQ(model.storage->weightMaps.size(), 1u) << row.bones;
    const RecordingStorage::Weights &sent = model.storage->weightMaps[0];
    if (!row.packed) {
      EXPECT_TRUE(model.storage->jointMaps.empty());
      EXPECT_EQ(sent.columns, row.bones);
      // Without packing, the column number is the bone number. Bone 3 touches vertex 3 % 3 = 0
      // with 0.5.
      EXPECT_EQ(sent.values[3][0], 0.5f);
      continue;
    }
    // The most bones at one vertex: vertex 0 has bones 0, 3, 6, ...
    const uint64_t most = row.bones == 2 ? 1 : (row.bones + 2) / 3;
    ASSERT_EQ(sent.columns, most) << row.bones;
    ASSERT_EQ(model.storage->jointMaps.size(), 1u);
    const auto &joints = model.storage->jointMaps[0];
    EXPECT_EQ(joints[0][0], 0u);
    EXPECT_EQ(joints[0][1], 1u);
    EXPECT_EQ(sent.values[0][1], 0.5f);
    if (row.bones == 2) {
      EXPECT_EQ(sent.values[0][2], 0.0f);  // untouched vertex: weight 0, joint 0
      EXPECT_EQ(joints[0][2], 0u);
    } else {
      // Bones fill a vertex's columns in rising order, so the second one at vertex 0 is bone 3.
      EXPECT_EQ(joints[1][0], 3u);
      EXPECT_EQ(joints[0][2], 2u);  // bone 0's 1e-7 at vertex 2 is no entry
    }
  }
  // A negative weight touches its vertex as much as a positive one: it takes a column too.
  MovenaGL::mglGates().multiVariantDraw = true;
  RecordingModel model;
  AddMesh(model, 3);
  AddBone(model, {0.5f, 0, 0});
  AddBone(model, {-0.25f, 0, 0});
  ASSERT_EQ(model.BuildBoneWeights(), 0);
  ASSERT_EQ(model.storage->weightMaps.size(), 1u);
  const RecordingStorage::Weights &sent = model.storage->weightMaps[0];
  // Both bones meet at vertex 0, so it needs two columns, and the second holds bone 1 with its
  // sign kept.
  ASSERT_EQ(sent.columns, 2u);
  EXPECT_EQ(sent.values[1][0], -0.25f);
  EXPECT_EQ(model.storage->jointMaps[0][1][0], 1u);
}

TEST_F(SkinningTest, WeightsCoverEveryVertexTheDeviceMeshHas) {
  RecordingModel model;
  const float positions[12] = {0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1};
  ASSERT_EQ(model.AddTriangleStrip(nullptr, 0, 1, positions, nullptr, nullptr, nullptr), 0);
  // Arrays sized by this record would hold one float while the device reads three. The count
  // therefore has to come from the device mesh.
  model.meshRecords[0]->vertexCount = 1;  // a damaged record: the device mesh has 3
  model.storage->vertexCount = 3;
  // One weight covers the single vertex the record claims, so the bone is still bound. The two
  // vertices beyond it are filled with 0.
  AddBone(model, {0.5f});
  model.BuildBoneWeights();
  ASSERT_EQ(model.storage->weightMaps.size(), 1u);
  EXPECT_EQ(model.storage->weightMaps[0].values[0], (std::vector<float>{0.5f, 0, 0}));
}

TEST_F(SkinningTest, BindingsNeedTheWholeMeshInsideTheWindow) {
  RecordingModel model;
  AddMesh(model, 3);
  S3DModelBoneSpace *bone = AddBone(model, {0.5f, 0.5f});  // window 0..1: vertex 2 outside
  // The physics flag is noted from the bone itself, so the model reports physics bones even though
  // this one ends up bound to no mesh.
  bone->boneFlags = S3DModelBoneSpace::bonePhysics;
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  bone->SetMeshBinding(9, identity, identity);  // no mesh 9
  model.BuildBoneWeights();
  EXPECT_TRUE(model.meshRecords[0]->boneBindings.empty());
  // With no bone bound there is nothing to weight, and no call is made at all.
  EXPECT_TRUE(model.storage->weightMaps.empty());
  EXPECT_EQ(model.hasPhysicsBones, 1);
}

TEST_F(SkinningTest, SkinningMatricesComposeTheBoneFrameWithTheMeshMatrices) {
  RecordingModel model;
  AddMesh(model, 3);
  S3DModelBoneSpace *bone = AddBone(model, {1, 1, 1});
  const double at[3] = {1, 2, 3};
  bone->SetPosition(at);
  model.BuildBoneWeights();
  ASSERT_EQ(model.storage->boneMatrices.size(), 1u);
  const std::vector<float> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  EXPECT_EQ(model.storage->boneMatrices[0], identity);
  EXPECT_EQ(model.storage->boneVectors[0], (std::vector<float>{1, 2, 3}));

  // A relative matrix scaling by 2 and an inverse moving by -1 in x: K = Rel · B · Inv.
  const float relative[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
  const float inverse[16] = {1, 0, 0, -1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  bone->SetMeshBinding(0, inverse, relative);
  model.BuildBoneWeights();
  // The bone moves by (1, 2, 3) and the inverse by (-1, 0, 0), together (0, 2, 3). The relative
  // matrix applies last and doubles that to (0, 4, 6).
  EXPECT_EQ(model.storage->boneVectors.back(), (std::vector<float>{0, 4, 6}));
  EXPECT_EQ(model.storage->boneMatrices.back()[0], 2.0f);
  // Rebuilding the weights also sends the matrices, so the stale mark is cleared.
  EXPECT_EQ(model.boneMatricesDirty, 0);
  // A projective corner divides the whole record: K[3][3] = 4 halves the doubled matrix.
  const float projective[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 4};
  bone->SetMeshBinding(0, inverse, projective);
  model.BuildBoneWeights();
  // The undivided translation is (0, 4, 6) and the scale is 2. Dividing both by 4 gives (0, 1,
  // 1.5) and 0.5.
  EXPECT_EQ(model.storage->boneVectors.back(), (std::vector<float>{0, 1, 1.5f}));
  EXPECT_EQ(model.storage->boneMatrices.back()[0], 0.5f);
  // Puts the plain scaling back, because the last expectation of this test builds on it.
  bone->SetMeshBinding(0, inverse, relative);
  model.BuildBoneWeights();

  // Poses copied by name mark the matrices for the next draw.
  RecordingModel other;
  // Bones are matched by name, so this one carries the name that AddBone gave to the first bone of
  // the other model.
  auto *namesake = new S3DModelBoneSpace;
  other.skeletonRoot.AddChildSpace(namesake);
  other.RegisterBoneName(L"b0", namesake);
  namesake->boneOffset[0] = 5;
  model.CopyBonePosesFrom(&other);
  EXPECT_EQ(bone->boneOffset[0], 5.0);
  EXPECT_EQ(model.boneMatricesDirty, 1);
  model.UpdateBoneMatrices();
  // The copied offset adds to the bone's position: x is (1 + 5 - 1) * 2 = 10, while y and z stay
  // as they were.
  EXPECT_EQ(model.storage->boneVectors.back(), (std::vector<float>{10, 4, 6}));
}

// A draw target that keeps the transformations it is given.
class RecordingTarget : public MovenaGL::S3DRenderVertexBuffer {
 public:
  std::vector<std::string> calls;
  int32_t PushTransformation() override {
    calls.push_back("push");
    return S3DRenderVertexBuffer::PushTransformation();
  }
  int32_t PopTransformation() override {
    calls.push_back("pop");
    return S3DRenderVertexBuffer::PopTransformation();
  }
  int32_t AppendMatrixTransformation(const double *matrix, const double *position, const MovenaGL::Color3D *colour,
                                     uint32_t transparency) override {
    // Keeps the first matrix entry and the x and z of the position, cut to whole numbers. These
    // are enough to recognise the frame the test sets.
    calls.push_back("append " + std::to_string(int(matrix[0])) + " " + std::to_string(int(position[0])) + " " +
                    std::to_string(int(position[2])));
    return S3DRenderVertexBuffer::AppendMatrixTransformation(matrix, position, colour, transparency);
  }
};

TEST_F(SkinningTest, DrawingPlacesTheModelByItsRootAndRefreshesStaleMatrices) {
  RecordingModel model;
  AddMesh(model, 3);
  AddBone(model, {1, 1, 1});
  model.BuildBoneWeights();
  // BuildBoneWeights has already sent matrices once, so the draws below are judged by how far the
  // count rises from here.
  const size_t sent = model.storage->boneMatrices.size();
  const double scaled[9] = {2, 0, 0, 0, 2, 0, 0, 0, 2}, at[3] = {5, 0, 1};
  model.rootTransform.SetMatrix(scaled);
  model.rootTransform.SetPosition(at);
  model.rootTransform.boneOffset[2] = 2;  // base position plus bone offset
  model.boneMatricesDirty = 1;
  RecordingTarget target;
  model.RenderBufferTo(&target, 0, 0, -1, 0, nullptr, nullptr);
  // The model's frame wraps whatever the render buffer itself pushes.
  ASSERT_GE(target.calls.size(), 3u);
  EXPECT_EQ(target.calls[0], "push");
  // Scale 2, x = 5, and z = 1 from the position plus 2 from the bone offset.
  EXPECT_EQ(target.calls[1], "append 2 5 3");
  // The pop comes last, after all that the buffer draws, so the target's transformation stack is
  // left as it was found.
  EXPECT_EQ(target.calls.back(), "pop");
  EXPECT_EQ(model.storage->boneMatrices.size(), sent + 1);
  EXPECT_EQ(model.boneMatricesDirty, 0);
  model.RenderBufferTo(&target, 0, 0, -1, 0, nullptr, nullptr);
  EXPECT_EQ(model.storage->boneMatrices.size(), sent + 1);  // nothing changed: nothing sent
}

// A render buffer that refuses every mesh.
class RefusingStorage : public MovenaGL::S3DRenderVertexBuffer {
 public:
  int32_t AddIndexedPrimitiveList(MovenaGL::S3DMaterial *, uint32_t, int32_t, uint64_t, uint64_t, const float *,
                                  const float *, const float *, const uint32_t *, const uint32_t *) override {
    // Returns without calling the base class. The tests expect this same nonzero code back from
    // the model, not one of its own.
    return 3;
  }
};

class RefusingModel : public S3DModelBuffer {
 public:
  RefusingModel() { ReplaceStorage(new RefusingStorage, true); }
};

TEST_F(SkinningTest, AMeshTheRenderBufferRefusesIsNotKept) {
  RefusingModel model;
  const float positions[12] = {0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1};
  const uint32_t indices[3] = {0, 1, 2};
  // Both entry points are tried. Only the first call passes normals, so it is the one that could
  // leave something in the normal pool.
  EXPECT_EQ(model.AddIndexedTriangleList(nullptr, 0, 1, 3, positions, positions, nullptr, nullptr, indices), 3);
  EXPECT_EQ(model.AddIndexedPrimitiveList(nullptr, 0, 4, 3, 3, positions, nullptr, nullptr, nullptr, indices), 3);
  EXPECT_TRUE(model.meshRecords.empty());
  EXPECT_TRUE(model.positionPool.empty());
  EXPECT_TRUE(model.normalPool.empty());
}

TEST_F(SkinningTest, MorphTargetsWithTooFewWeightsOrColoursSendTheMeshOnly) {
  RecordingModel model;
  AddMesh(model, 3);
  auto *full = new S3DModelBuffer::MorphMesh;
  full->vertexCount = 3;
  full->positions.assign(12, 1.0f);
  full->weights.assign(3, 0.5f);
  // One weight short of its three vertices and with half the colour words, but with full
  // positions, so its mesh can still be sent.
  auto *short_ = new S3DModelBuffer::MorphMesh;
  short_->vertexCount = 3;
  short_->positions.assign(12, 2.0f);
  short_->weights.assign(2, 0.5f);
  full->colours.assign(6, 7u);    // a {multiplied, added} pair a vertex
  short_->colours.assign(3, 7u);  // one word a vertex: half of what the device reads
  model.RegisterMeshName(L"full", full);
  model.RegisterMeshName(L"short", short_);
  // A target's number is its place in this list. "missing" sends nothing yet still uses up number
  // 1, so "full" stays number 2.
  auto &names = model.meshRecords[0]->morphTargetNames;
  names.emplace_back(L"short");
  names.emplace_back(L"missing");
  names.emplace_back(L"full");
  model.meshRecords[0]->morphWeights.assign(3, 1.0f);
  ASSERT_EQ(model.ApplyMorphTargets(), 0);
  using Pair = std::pair<uint64_t, uint64_t>;
  // Both known targets send their mesh, but only "full" sends weights and colours, because an
  // array that is too short would be read past its end.
  EXPECT_EQ(model.storage->targetMeshes, (std::vector<Pair>{{0, 3}, {2, 3}}));
  EXPECT_EQ(model.storage->targetWeights, (std::vector<Pair>{{2, 3}}));
  EXPECT_EQ(model.storage->targetHasColours, (std::vector<bool>{false, true}));
  // Applying the targets empties the record's morph weights, so they have to be set again before
  // they can be used anew.
  EXPECT_TRUE(model.meshRecords[0]->morphWeights.empty());
}

}  // namespace
