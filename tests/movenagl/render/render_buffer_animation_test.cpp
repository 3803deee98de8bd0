/*
 * Checks morphing, bone skinning and variant buffers by recording one small triangle, setting the
 * animation data and replaying into a recording target. What the target received shows the result:
 * vertices are blended between morph targets first and skinned by the bones afterwards. A morph
 * application is a list of target and weight pairs in which target -1 stands for the recorded base
 * mesh. A variant holds its own copy of such settings, which reach the buffer only when the
 * variant is applied with UpdateVertexVariant.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "common/movenagl/render/buffer/s3d_render_buffer.h"
#include "common/movenagl/render/buffer/s3d_render_buffer_variant.h"
#include "recording_target.h"

namespace {

using namespace MovenaGL;
using render_test::RecordingTarget;

// One triangle with normals (0, 0, 1) and white colours.
void AddTriangle(S3DRenderBuffer &buffer, float x = 0) {
  // Four floats per vertex. Vertex 1 has x + 1 and the other two have x, which the expected values
  // below rely on.
  const float p[12] = {x, 0, 0, 1, x + 1, 0, 0, 1, x, 1, 0, 1};
  const float n[12] = {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0};
  const uint32_t c[6] = {0xFFFFFFFF, 0, 0xFFFFFFFF, 0, 0xFFFFFFFF, 0};
  // A failed ASSERT leaves only this helper, so the calling test would carry on.
  ASSERT_EQ(buffer.AddIndexedPrimitiveList(nullptr, 0, primitiveTriangle, 3, 3, p, n, nullptr, c, nullptr), 0);
}

// The triangle wholly weighted to one bone.
const float kIdentityBone[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
void AddOneBoneTriangle(S3DRenderBuffer &buffer) {
  AddTriangle(buffer);
  const float ones[3] = {1, 1, 1};
  // One pointer per weight map, each map holding one weight per vertex.
  const float *maps[1] = {ones};
  ASSERT_EQ(buffer.SetBoneWeightMap(0, 1, maps), 0);
}

// Reads entries until the buffer refuses an index, which marks the end of the list.
std::vector<std::pair<int64_t, float>> Applied(S3DRenderBuffer &buffer) {
  std::vector<std::pair<int64_t, float>> out;
  int64_t t;
  float w;
  for (uint64_t i = 0; buffer.GetMorphingApplication(0, &t, &w, i) == 0; ++i) out.push_back({t, w});
  return out;
}

// The weight left over from 1 goes to the base. For 0.25 + 0.25 a new entry of 0.5 is added; for
// 0.25 with a base of 0.5 the existing entry grows to 0.75; an empty list becomes the base alone
// at 1.
TEST(RenderBufferMorphing, ApplicationGetsItsBaseEntry) {
  struct Case {
    std::vector<int64_t> targets;
    std::vector<float> weights;
    std::vector<std::pair<int64_t, float>> stored;
  } cases[] = {
      {{0, 1}, {0.25f, 0.25f}, {{0, 0.25f}, {1, 0.25f}, {-1, 0.5f}}},
      {{0, -1}, {0.25f, 0.5f}, {{0, 0.25f}, {-1, 0.75f}}},
      {{}, {}, {{-1, 1.0f}}},
  };
  for (const Case &c : cases) {
    S3DRenderBuffer buffer;
    AddTriangle(buffer);
    ASSERT_EQ(buffer.AllocateMorphing(0, 2), 0);
    ASSERT_EQ(buffer.SetMorphingApplication(0, c.targets.data(), c.weights.data(), c.targets.size()), 0);
    EXPECT_EQ(Applied(buffer), c.stored) << c.targets.size() << " entries";
  }
  S3DRenderBuffer buffer;
  AddTriangle(buffer);
  buffer.AllocateMorphing(0, 2);
  // The weights sum to 0.6, yet no entry is added for the other 0.4. A target named twice is
  // accepted.
  const int64_t full[3] = {0, 1, 1};
  const float weights[3] = {0.2f, 0.2f, 0.2f};
  ASSERT_EQ(buffer.SetMorphingApplication(0, full, weights, 3), 0);
  EXPECT_EQ(Applied(buffer).size(), 3u) << "target count + 1 entries leave no room for a base";
  // Two targets were allocated, so only 0, 1 and the base's -1 are valid.
  const int64_t bad[1] = {2};
  EXPECT_EQ(buffer.SetMorphingApplication(0, bad, weights, 1), 1);
  EXPECT_EQ(buffer.AllocateMorphing(0, 3), 1) << "more than allocated";
  EXPECT_EQ(buffer.AllocateMorphing(0, 1), 0);
}

TEST(RenderBufferMorphing, UniformBlendIsTheWeightedMeanAndColoursSaturate) {
  S3DRenderBuffer buffer;
  AddTriangle(buffer);
  ASSERT_EQ(buffer.AllocateMorphing(0, 1), 0);
  // The base triangle moved by 2 along x. At equal weights vertex 0 comes to (0 + 2) / 2 = 1 and
  // vertex 1 to (1 + 3) / 2 = 2.
  const float target[12] = {2, 0, 0, 1, 3, 0, 0, 1, 2, 1, 0, 1};
  const uint32_t black[6] = {0, 0, 0, 0, 0, 0};
  ASSERT_EQ(buffer.SetMorphingTargetMesh(0, 0, 3, target, nullptr, nullptr, black), 0);
  const int64_t targets[2] = {0, -1};
  const float weights[2] = {0.5f, 0.5f};
  ASSERT_EQ(buffer.SetMorphingApplication(0, targets, weights, 2), 0);
  RecordingTarget out;
  buffer.RenderBufferTo(&out, 0, 0, -1, 0, nullptr, nullptr);
  ASSERT_EQ(out.adds.size(), 1u);
  EXPECT_FLOAT_EQ(out.adds[0].positions[0], 1.0f) << "midpoint of 0 and 2";
  EXPECT_FLOAT_EQ(out.adds[0].positions[3], 2.0f);
  const auto *record = buffer.GetRecord(0);
  // 255 * 0.5 = 127.5 is cut to 127, or 0x7F, in each of the four bytes.
  EXPECT_EQ(record->currentColours[0], 0x7F7F7F7Fu) << "white at one half";
  EXPECT_EQ(record->currentColours[1], 0u);
  // The box covers the target's full reach, x = 3, although this blend only gets to 2.
  EXPECT_FLOAT_EQ(record->boxMax[0], 3.0f) << "the target widens the box";
}

TEST(RenderBufferMorphing, PerVertexWeightsBlendEachVertexOnItsOwn) {
  S3DRenderBuffer buffer;
  AddTriangle(buffer);
  buffer.AllocateMorphing(0, 1);
  const float target[12] = {10, 0, 0, 1, 11, 0, 0, 1, 10, 1, 0, 1};
  buffer.SetMorphingTargetMesh(0, 0, 3, target, nullptr, nullptr, nullptr);
  const float map[3] = {1.0f, 0.0f, 0.5f};
  // The weight map is set before the application, because a target with its own map changes how
  // the list is stored: the leftover weight is then worked out per vertex.
  buffer.SetMorphingTargetWeight(0, 0, 3, map);
  const int64_t targets[1] = {0};
  const float weights[1] = {1.0f};
  buffer.SetMorphingApplication(0, targets, weights, 1);
  EXPECT_EQ(Applied(buffer).size(), 1u) << "a flagged target adds no base entry";
  RecordingTarget out;
  buffer.RenderBufferTo(&out, 0, 0, -1, 0, nullptr, nullptr);
  ASSERT_EQ(out.adds.size(), 1u);
  EXPECT_FLOAT_EQ(out.adds[0].positions[0], 10.0f);
  EXPECT_FLOAT_EQ(out.adds[0].positions[3], 1.0f) << "weight 0: the base";
  // Vertex 2 is 0 in the base and 10 in the target, and its map weight of 0.5 gives 5.
  EXPECT_FLOAT_EQ(out.adds[0].positions[6], 5.0f) << "weight one half";
}

TEST(RenderBufferBones, SkinningMovesPositionsAndRotatesNormals) {
  S3DRenderBuffer buffer;
  AddOneBoneTriangle(buffer);
  const float *identity = kIdentityBone;
  const float shift[3] = {1, 0, 0};
  // Room for two bones of 12 floats; the count alone makes the call fail.
  const float two[24] = {};
  EXPECT_EQ(buffer.SetBoneMatrix(0, 2, two, nullptr), 1) << "one bone, not two";
  // With null outputs the call still returns the number of bones.
  EXPECT_EQ(buffer.GetBoneMatrix(0, 0, nullptr, nullptr), 1u);

  RecordingTarget before;
  buffer.RenderBufferTo(&before, 0, 0, -1, 0, nullptr, nullptr);
  // The weights are in place but the matrices are not, and the mesh is still drawn at its recorded
  // position.
  EXPECT_FLOAT_EQ(before.adds[0].positions[0], 0.0f) << "no matrices yet: drawn unskinned";

  ASSERT_EQ(buffer.SetBoneMatrix(0, 1, identity, shift), 0);
  RecordingTarget out;
  buffer.RenderBufferTo(&out, 0, 0, -1, 0, nullptr, nullptr);
  ASSERT_EQ(out.adds.size(), 1u);
  // The recorded x values 0, 1, 0 each move by the bone's shift of 1.
  for (int v = 0; v < 3; ++v) EXPECT_FLOAT_EQ(out.adds[0].positions[v * 3], (v == 1 ? 1.0f : 0.0f) + 1.0f) << v;
  EXPECT_FLOAT_EQ(buffer.GetRecord(0)->currentNormals[0].z, 1.0f) << "normals take no translation";

  MeshInfo info{};
  // Room for two vertices of four floats; the calls below read two vertices starting at vertex 1.
  float positions[8];
  info.pvVertex = positions;
  ASSERT_EQ(buffer.GetMeshInfoAt(&info, 0, 2, 1, 0), 0);
  EXPECT_EQ(positions[0], 1.0f) << "without flags: the recorded vertex";
  ASSERT_EQ(buffer.GetMeshInfoAt(&info, 0, 2, 1, 2), 0);
  EXPECT_EQ(positions[0], 2.0f) << "flag bit 1: skinned";
}

// A morphed and skinned mesh read back: bit 0 blends, bit 1 skins what was read, so bit 1
// alone skins the recorded vertices, also after a replay left the blend behind.
TEST(RenderBufferBones, MeshInfoSkinsTheVerticesItReads) {
  S3DRenderBuffer buffer;
  AddOneBoneTriangle(buffer);
  const float shift[3] = {1, 0, 0};
  ASSERT_EQ(buffer.SetBoneMatrix(0, 1, kIdentityBone, shift), 0);
  ASSERT_EQ(buffer.AllocateMorphing(0, 1), 0);
  const float target[12] = {10, 0, 0, 1, 11, 0, 0, 1, 10, 1, 0, 1};
  ASSERT_EQ(buffer.SetMorphingTargetMesh(0, 0, 3, target, nullptr, nullptr, nullptr), 0);
  const int64_t applied[1] = {0};
  const float weights[1] = {1.0f};
  ASSERT_EQ(buffer.SetMorphingApplication(0, applied, weights, 1), 0);
  RecordingTarget drawn;
  // The replay comes before the reads on purpose, as it blends the mesh and could leave blended
  // vertices for the later reads to pick up.
  buffer.RenderBufferTo(&drawn, 0, 0, -1, 0, nullptr, nullptr);
  ASSERT_EQ(drawn.adds.size(), 1u);
  EXPECT_FLOAT_EQ(drawn.adds[0].positions[0], 11.0f) << "drawn morphed, then skinned";
  struct Row {
    uint32_t flags;
    float x;  // of vertex 1
  } rows[] = {{0, 1.0f}, {1, 11.0f}, {2, 2.0f}, {3, 12.0f}, {2, 2.0f}};
  for (const Row &row : rows) {
    MeshInfo info{};
    float positions[8] = {};
    info.pvVertex = positions;
    ASSERT_EQ(buffer.GetMeshInfoAt(&info, 0, 2, 1, row.flags), 0);
    EXPECT_FLOAT_EQ(positions[0], row.x) << "flags " << row.flags;
    // The second vertex read is vertex 2, whose x is 1 less than that of vertex 1 at each stage.
    EXPECT_FLOAT_EQ(positions[4], row.x - 1.0f) << "flags " << row.flags;
  }
}

TEST(RenderBufferBones, JointIndicesNamingNoBoneAreSkipped) {
  S3DRenderBuffer buffer;
  AddTriangle(buffer);
  // One joint per vertex in a mesh of two bones, so 7 is out of range for vertex 1.
  const uint32_t joints[3] = {0, 7, 1};
  const uint32_t *jointMaps[1] = {joints};
  ASSERT_EQ(buffer.SetBoneJointMap(0, 2, 1, jointMaps), 0);
  EXPECT_EQ(buffer.SetBoneJointMap(0, 2, 1, jointMaps), 1) << "joint maps are set once";
  const float ones[3] = {1, 1, 1};
  const float *maps[1] = {ones};
  ASSERT_EQ(buffer.SetBoneWeightMap(0, 1, maps), 0);
  // Each bone is three rows of four. The 5 ends the first row of bone 0; were it used, vertex 0
  // would come to 15 instead of 10.
  const float bones[24] = {1, 0, 0, 5, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  const float shifts[6] = {10, 0, 0, 20, 0, 0};
  ASSERT_EQ(buffer.SetBoneMatrix(0, 2, bones, shifts), 0);
  RecordingTarget out;
  buffer.RenderBufferTo(&out, 0, 0, -1, 0, nullptr, nullptr);
  ASSERT_EQ(out.adds.size(), 1u);
  EXPECT_FLOAT_EQ(out.adds[0].positions[0], 10.0f) << "bone 0; its fourth column is not used";
  // The result is 0 and not the recorded 1: with no valid joint nothing is added up, and the
  // vertex does not fall back to its base.
  EXPECT_FLOAT_EQ(out.adds[0].positions[3], 0.0f) << "joint 7 names no bone: no contribution";
  EXPECT_FLOAT_EQ(out.adds[0].positions[6], 20.0f);
}

TEST(RenderBufferVariants, VariantsCarryEnableMaterialAndBones) {
  S3DRenderBuffer buffer;
  AddTriangle(buffer);
  AddTriangle(buffer, 5);
  // The caller owns the variant that the buffer creates.
  std::unique_ptr<S3DVertexVariantBuffer> variant(buffer.CreateVariantBuffer());
  S3DMaterial material;
  variant->EnableToRenderMesh(0, 1, false);
  variant->SetMaterialToRenderMesh(1, &material);
  // The two settings above were made on the variant; this call is what carries them to the buffer.
  ASSERT_EQ(buffer.UpdateVertexVariant(variant.get(), 0, -1), 0);
  EXPECT_FALSE(buffer.IsEnabledToRenderMesh(0));
  EXPECT_EQ(buffer.GetMaterialToRenderMesh(1), &material);

  S3DRenderBuffer other;
  AddTriangle(other);
  // The variant was made for two meshes and this buffer has one.
  EXPECT_EQ(other.UpdateVertexVariant(variant.get(), 0, -1), 1) << "another mesh count";
  EXPECT_EQ(buffer.UpdateVertexVariant(nullptr, 0, -1), 1);
  EXPECT_TRUE(BSLIsKindOf<S3DVertexVariantBuffer>(variant.get()));
  EXPECT_STREQ(variant->GetClassName(), "MovenaGL::S3DRenderBuffer::VariantBuffer");
}

// A variant's bones reach the record when they changed or when another variant was applied
// last; its applied morph list reaches it as stored, with no base entry added.
TEST(RenderBufferVariants, UpdatesPushChangedOrForeignValuesAndListsAsStored) {
  S3DRenderBuffer buffer;
  AddOneBoneTriangle(buffer);
  const float *identity = kIdentityBone;
  const float shift1[3] = {1, 0, 0}, shift3[3] = {3, 0, 0}, shift5[3] = {5, 0, 0};
  ASSERT_EQ(buffer.SetBoneMatrix(0, 1, identity, shift1), 0);
  // The recorded x of vertex 0 is 0, so the value returned is the bone's shift itself; -1 means
  // nothing was drawn.
  const auto firstX = [&buffer] {
    RecordingTarget out;
    buffer.RenderBufferTo(&out, 0, 0, -1, 0, nullptr, nullptr);
    return out.adds.empty() ? -1.0f : out.adds[0].positions[0];
  };
  // The variant takes the bones as they are now, with a shift of 1, and still has them at the end
  // of the sequence.
  std::unique_ptr<S3DVertexVariantBuffer> b(buffer.CreateVariantBuffer());
  ASSERT_EQ(buffer.UpdateVertexVariant(b.get(), 0, -1), 0);
  // Changes the buffer directly, behind the variant's back; the variant itself stays unchanged.
  ASSERT_EQ(buffer.SetBoneMatrix(0, 1, identity, shift3), 0);
  ASSERT_EQ(buffer.UpdateVertexVariant(b.get(), 0, -1), 0);
  EXPECT_FLOAT_EQ(firstX(), 3.0f) << "the variant applied last, unchanged: the record keeps its bones";
  std::unique_ptr<S3DVertexVariantBuffer> c(buffer.CreateVariantBuffer());
  ASSERT_EQ(c->SetBoneMatrix(0, 1, identity, shift5), 0);
  ASSERT_EQ(buffer.UpdateVertexVariant(c.get(), 0, -1), 0);
  EXPECT_FLOAT_EQ(firstX(), 5.0f) << "changed bones";
  // The variant b has not changed, but c was applied in between, so its bones are pushed again and
  // the shift returns from 5 to 1.
  ASSERT_EQ(buffer.UpdateVertexVariant(b.get(), 0, -1), 0);
  EXPECT_FLOAT_EQ(firstX(), 1.0f) << "another variant was applied last";

  S3DRenderBuffer morphing;
  AddTriangle(morphing);
  ASSERT_EQ(morphing.AllocateMorphing(0, 1), 0);
  const float target[12] = {4, 0, 0, 1, 5, 0, 0, 1, 4, 1, 0, 1};
  ASSERT_EQ(morphing.SetMorphingTargetMesh(0, 0, 3, target, nullptr, nullptr, nullptr), 0);
  std::unique_ptr<S3DVertexVariantBuffer> variant(morphing.CreateVariantBuffer());
  const int64_t targets[1] = {0};
  const float weights[1] = {0.5f};
  ASSERT_EQ(variant->SetMorphingApplication(0, targets, weights, 1), 0);
  ASSERT_EQ(morphing.UpdateVertexVariant(variant.get(), 0, -1), 0);
  // Set on the buffer itself, the same list would have gained a second entry of -1 with weight
  // 0.5.
  EXPECT_EQ(Applied(morphing), (std::vector<std::pair<int64_t, float>>{{0, 0.5f}}));
  RecordingTarget out;
  morphing.RenderBufferTo(&out, 0, 0, -1, 0, nullptr, nullptr);
  ASSERT_EQ(out.adds.size(), 1u);
  EXPECT_FLOAT_EQ(out.adds[0].positions[0], 2.0f) << "half the target; the base's one half is in no entry";
}

// A refused list leaves the variant's list as long as it was: no entry is made up behind the
// bad index.
TEST(RenderBufferVariants, ARefusedApplicationKeepsTheVariantsList) {
  S3DRenderBuffer buffer;
  AddTriangle(buffer);
  ASSERT_EQ(buffer.AllocateMorphing(0, 2), 0);
  std::unique_ptr<S3DVertexVariantBuffer> variant(buffer.CreateVariantBuffer());
  const int64_t one[1] = {1};
  const float half[2] = {0.5f, 0.5f};
  ASSERT_EQ(variant->SetMorphingApplication(0, one, half, 1), 0);
  // Index 0 is valid and 7 is not, so the call fails at its second entry.
  const int64_t bad[2] = {0, 7};
  EXPECT_EQ(variant->SetMorphingApplication(0, bad, half, 2), 1);
  // Neither a target nor the base's -1, so an untouched value could not pass for a stored one.
  int64_t t = -2;
  float w = 0;
  EXPECT_EQ(variant->GetMorphingApplication(0, &t, &w, 1), 1) << "no second entry";
  ASSERT_EQ(variant->GetMorphingApplication(0, &t, &w, 0), 0);
  // The first entry was target 1 before the refused call, so a refusal does not restore the
  // entries already overwritten; only the length is kept.
  EXPECT_EQ(t, 0) << "the entry before the bad one is stored";
}

}  // namespace
