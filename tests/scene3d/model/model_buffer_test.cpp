/*
 * Exercises a model buffer through its records, its shared position pool, its skeleton and its
 * groups. Each added mesh gets a record and a mesh of the same number in the render buffer, and
 * many checks compare the two lists because they must stay in step. Models can also share another
 * model's data; those tests follow the link from ShareFrom until either side lets go. Calls that
 * return a status give 0 for success and 1 for refusal.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "common/movenagl/render/material/s3d_material.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "tests/movenagl/render/recording_context.h"
#include "tests/movenagl/render/recording_target.h"
#include "tests/scene3d/model/model_test_support.h"

namespace {

using MovenaGL::S3DModelBoneSpace;
using MovenaGL::S3DModelBuffer;
using model_test::ModelTest;

// n vertices of one triangle fan's worth: positions along x, normals +z.
struct Mesh {
  std::vector<float> positions, normals;
  std::vector<uint32_t> indices;
  // The y values alternate 0, 1, so the first triangle (0, 0), (1, 1), (2, 0) has an area and
  // winds clockwise from +z. The second, (0, 0), (2, 0), (3, 1), winds the other way, so only
  // three-vertex meshes suit the winding checks.
  explicit Mesh(uint32_t vertices) {
    for (uint32_t i = 0; i < vertices; ++i) {
      positions.insert(positions.end(), {float(i), float(i % 2), 0, 1});
      normals.insert(normals.end(), {0, 0, 1, 0});
    }
    // Below three vertices there are no triangles; i + 2 < vertices avoids an unsigned wrap for
    // small counts.
    for (uint32_t i = 0; i + 2 < vertices; ++i) indices.insert(indices.end(), {0, i + 1, i + 2});
  }
  uint32_t Triangles() const { return static_cast<uint32_t>(indices.size() / 3); }
  uint32_t Vertices() const { return static_cast<uint32_t>(positions.size() / 4); }
};

// Passes no material, texture coordinates or colours, so a test sees only positions, normals and
// indices. The flags matter where winding is corrected on adding.
int32_t AddMesh(S3DModelBuffer &model, const Mesh &mesh, uint32_t flags = 0) {
  return model.AddIndexedTriangleList(nullptr, flags, mesh.Triangles(), mesh.Vertices(), mesh.positions.data(),
                                      mesh.normals.data(), nullptr, nullptr, mesh.indices.data());
}

// The render buffer's own count, to be held against the number of records.
uint64_t StorageMeshes(S3DModelBuffer &model) { return model.GetRenderBuffer()->GetMeshCount(); }

class ModelBufferTest : public ModelTest {};

TEST_F(ModelBufferTest, PositionsInsideThePoolAreReferredToAndOthersAppended) {
  S3DModelBuffer model;
  const Mesh quad(4);
  ASSERT_EQ(AddMesh(model, quad), 0);
  ASSERT_EQ(model.positionPool.size(), 16u);
  EXPECT_EQ(model.meshRecords[0]->positionIndex, 0);
  EXPECT_EQ(model.meshRecords[0]->normalIndex, 0);

  // A second mesh over the pool's vectors 1..3 stores that index and copies nothing.
  const uint32_t indices[3] = {0, 1, 2};
  // The pool is recognised by address: four floats in is vector 1, and three vectors from there
  // just fit the four it holds. The pointer is taken afresh because a pool that grows may move.
  ASSERT_EQ(model.AddIndexedTriangleList(nullptr, 0, 1, 3, model.positionPool.data() + 4, nullptr, nullptr, nullptr,
                                         indices),
            0);
  EXPECT_EQ(model.positionPool.size(), 16u);
  EXPECT_EQ(model.meshRecords[1]->positionIndex, 1);
  EXPECT_EQ(model.meshRecords[1]->normalIndex, -1);

  ASSERT_EQ(AddMesh(model, Mesh(3)), 0);
  // The sharing mesh added nothing, so the new positions start at 4 and the pool ends at 7
  // vectors, 28 floats.
  EXPECT_EQ(model.meshRecords[2]->positionIndex, 4);  // the old pool count
  EXPECT_EQ(model.positionPool.size(), 28u);
  EXPECT_EQ(StorageMeshes(model), 3u);

  ASSERT_EQ(model.SetPositionPoolSize(10), 0);
  EXPECT_EQ(model.positionPool.size(), 40u);
  EXPECT_EQ(model.positionPool[39], 0.0f);

  // The mark rises only by a range that starts at or below it, to the pool's end at most; an
  // update lowers it to the start of the mesh it changed.
  const struct {
    uint64_t start, count, mark;
  } marks[] = {{5, 3, 0}, {0, 4, 4}, {2, 100, 10}, {12, 1, 10}};
  // The rows build on each other, each starting from the mark the last one left. Start 5 lies
  // above mark 0 and is ignored; {0, 4} raises it to 4; {2, 100} would reach 102 and stops at the
  // pool's 10 vectors; 12 lies above 10.
  for (const auto &row : marks) {
    model.MarkPositionRange(row.start, row.count);
    EXPECT_EQ(model.positionMark, row.mark) << row.start << " " << row.count;
  }
  // Floats 16..27 are vectors 4..6, the positions of mesh 2. Sending back the same values still
  // counts as a change, so the mark falls from 10 to 4.
  const std::vector<float> same(model.positionPool.begin() + 16, model.positionPool.begin() + 28);
  model.UpdateIndexedTriangleList(2, 0, 1, 3, same.data(), nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(model.positionMark, 4u);
}

TEST_F(ModelBufferTest, APrimitiveBufferIsOneBlockInFiveParts) {
  S3DModelBuffer model;
  MovenaGL::PrimitiveBuffer block{};
  ASSERT_EQ(model.AllocatePrimitiveBuffer(&block, 4, 3, 3), 0);
  // Offsets in bytes for three vertices: positions and normals take 3 × 16 = 48 each, texture
  // coordinates 3 × 8 = 24, colours two words a vertex, again 24, and the indices follow at 144.
  const auto *base = reinterpret_cast<const uint8_t *>(block.pvVertex);
  EXPECT_EQ(reinterpret_cast<const uint8_t *>(block.pvNormal) - base, 48);
  EXPECT_EQ(reinterpret_cast<const uint8_t *>(block.pvUVMap) - base, 96);
  EXPECT_EQ(reinterpret_cast<const uint8_t *>(block.pColor) - base, 120);
  EXPECT_EQ(reinterpret_cast<const uint8_t *>(block.pIndexedList) - base, 144);
  for (uint32_t i = 0; i < 3; ++i) {
    block.pvVertex[i * 4] = float(i);
    block.pvVertex[i * 4 + 1] = float(i * i);
    block.pIndexedList[i] = i;
  }
  // The block must not be touched after this call, so the checks below read the model's copy.
  ASSERT_EQ(model.AddPrimitiveBuffer(nullptr, 0, 4, &block, 3, 3), 0);  // frees the block
  ASSERT_EQ(model.meshRecords.size(), 1u);
  // Three indices make one triangle, and the null material has been replaced by the model's
  // default one. Float 8 of the pool is the x of vertex 2.
  EXPECT_EQ(model.meshRecords[0]->primitiveCount, 1u);
  EXPECT_EQ(model.meshRecords[0]->material, model.GetDefaultMaterial());
  EXPECT_EQ(model.positionPool[8], 2.0f);
}

// Whatever a file or script passes: refused before a record is made, the two mesh lists in step.
TEST_F(ModelBufferTest, MalformedMeshesAreRefusedAndMeshNumbersStayInStep) {
  S3DModelBuffer model;
  const Mesh tri(3);
  ASSERT_EQ(AddMesh(model, tri), 0);
  const uint32_t pastTheEnd[3] = {0, 1, 3};
  // Adding one to 0xFFFFFFFF wraps to 0, so a range check written as index + 1 <= count would let
  // this one through.
  const uint32_t huge[3] = {0, 1, 0xFFFFFFFFu};
  struct Row {
    const char *name;
    int32_t type;
    uint64_t indexCount, vertexCount;
    const float *positions;
    const uint32_t *indices;
  };
  // Each row spoils one argument. The range row starts at vector 1 and asks for three vectors
  // where only 1 and 2 remain; its pointer stays valid through the loop because a refused call
  // does not grow the pool.
  const Row rows[] = {
      {"type -2", -2, 3, 3, tri.positions.data(), tri.indices.data()},
      {"type 9", 9, 3, 3, tri.positions.data(), tri.indices.data()},
      {"index past the vertices", 4, 3, 3, tri.positions.data(), pastTheEnd},
      {"index far past the vertices", 4, 3, 3, tri.positions.data(), huge},
      {"range past the pool", 4, 3, 3, model.positionPool.data() + 4, tri.indices.data()},
      {"indices missing", 4, 3, 3, tri.positions.data(), nullptr},
      {"too many vertices", 4, 3, uint64_t{1} << 40, tri.positions.data(), tri.indices.data()},
  };
  for (const Row &row : rows) {
    EXPECT_EQ(model.AddIndexedPrimitiveList(nullptr, 0, row.type, row.indexCount, row.vertexCount, row.positions,
                                            nullptr, nullptr, nullptr, row.indices),
              1)
        << row.name;
    EXPECT_EQ(model.meshRecords.size(), 1u) << row.name;
    EXPECT_EQ(model.positionPool.size(), 12u) << row.name;
    EXPECT_EQ(StorageMeshes(model), 1u) << row.name;
  }
  MovenaGL::PrimitiveBuffer block{};
  // 2^60 elements of 16 bytes come to 2^64, which wraps to 0 in 64 bits, so the refusal cannot
  // rest on the product alone. The block's pointers must stay null.
  EXPECT_EQ(model.AllocatePrimitiveBuffer(&block, 4, 3, uint64_t{1} << 60), 1);
  EXPECT_EQ(block.pvVertex, nullptr);
}

TEST_F(ModelBufferTest, UpdatesOfAnotherShapeLeaveTheRecord) {
  S3DModelBuffer model;
  const Mesh quad(4);
  ASSERT_EQ(AddMesh(model, quad), 0);
  std::vector<float> moved(quad.positions);
  for (float &v : moved) v += 10;
  // An update has to match the record's own counts: the quad has 2 triangles, so a call for 1 is
  // ignored and vertex 1 keeps x = 1. With the right counts the new x of 11 arrives.
  model.UpdateIndexedTriangleList(0, 0, 1, 4, moved.data(), nullptr, nullptr, nullptr, nullptr);  // 1 of 2 triangles
  EXPECT_EQ(model.positionPool[4], 1.0f);
  model.UpdateIndexedTriangleList(0, 0, 2, 4, moved.data(), nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(model.positionPool[4], 11.0f);
  model.UpdateIndexedTriangleList(7, 0, 2, 4, moved.data(), nullptr, nullptr, nullptr, nullptr);  // no mesh 7
  // Indices past the vertices leave the record as it was.
  const uint32_t outside[6] = {0, 1, 2, 0, 2, 4};
  model.UpdateIndexedTriangleList(0, 0, 2, 4, nullptr, nullptr, nullptr, nullptr, outside);
  model.UpdateSubIndexedTriangleList(0, 1, 0, 2, outside);
  EXPECT_EQ(model.meshRecords[0]->indices, quad.indices);
  EXPECT_TRUE(model.meshRecords[0]->subLists[1].empty());
}

TEST_F(ModelBufferTest, TrianglesAreTurnedToAgreeWithTheirNormals) {
  S3DModelBuffer model;
  Mesh agreeing(3);  // (0, 0), (1, 1), (2, 0) winds clockwise seen from +z
  Mesh against(3);
  // The triangle faces -z by its winding, since the cross product of its edges has z = 1 × 0 - 1 ×
  // 2 = -2. Turning the normals to -z makes this mesh agree, and the other, left at +z, disagree.
  for (size_t i = 2; i < agreeing.normals.size(); i += 4) agreeing.normals[i] = -1;
  ASSERT_EQ(AddMesh(model, agreeing), 0);
  ASSERT_EQ(AddMesh(model, against), 0);
  EXPECT_EQ(model.meshRecords[1]->indices, (std::vector<uint32_t>{0, 1, 2}));
  // The result counts the triangles turned. A second call finds none, so orienting again does no
  // harm.
  EXPECT_EQ(model.OrientTriangleLists(), 1u);
  EXPECT_EQ(model.meshRecords[0]->indices, (std::vector<uint32_t>{0, 1, 2}));
  // Swapping the last two corners reverses the winding and keeps the first corner.
  EXPECT_EQ(model.meshRecords[1]->indices, (std::vector<uint32_t>{0, 2, 1}));
  EXPECT_EQ(model.OrientTriangleLists(), 0u);

  ASSERT_EQ(AddMesh(model, against, 0x800), 0);  // oriented as it is added
  EXPECT_EQ(model.meshRecords[2]->indices, (std::vector<uint32_t>{0, 2, 1}));
  // An indexed strip is turned the same way; an unflagged list is left as given.
  for (const auto &[type, flags, expected] : {std::tuple{5, 0x800u, std::vector<uint32_t>{0, 2, 1}},
                                              std::tuple{3, 0x800u, std::vector<uint32_t>{0, 1, 2}},
                                              std::tuple{5, 0u, std::vector<uint32_t>{0, 1, 2}}}) {
    ASSERT_EQ(model.AddIndexedPrimitiveList(nullptr, flags, type, 3, 3, against.positions.data(),
                                            against.normals.data(), nullptr, nullptr, against.indices.data()),
              0);
    // Type 3 carries the flag too and keeps its order, so turning depends on the type as well as
    // on the flag.
    EXPECT_EQ(model.meshRecords.back()->indices, expected) << "type " << type << " flags " << flags;
  }
}

// Adds bones by hand to any parent, which lets the tests build branches, unnamed bones and chains
// deeper than the model follows.
class SkeletonTest : public ModelTest {
 protected:
  // A bone below `parent`, registered under `name` unless it is null.
  S3DModelBoneSpace *AddBone(S3DModelBuffer &model, MovenaGL::S3DScene::Space *parent, const wchar_t *name) {
    auto *bone = new S3DModelBoneSpace;
    parent->AddChildSpace(bone);
    bone->AttachModelBuffer(&model);
    // Bones left out of the index are kept in a shadow entry named "" so the model deletes them.
    model.RegisterBoneName(name != nullptr ? name : L"", bone);
    if (name == nullptr) unnamed_.push_back(bone);
    return bone;
  }
  std::vector<S3DModelBoneSpace *> unnamed_;
};

TEST_F(SkeletonTest, SharedCopiesTakeTheFirstModelsTablesAndNameUnnamedBones) {
  S3DModelBuffer a;
  ASSERT_EQ(AddMesh(a, Mesh(3)), 0);
  // Two of the three root bones have no name, and neither has the child of r. With bone2 already
  // taken, numbering the unnamed ones must skip it, which gives bone1, bone3 and bone4.
  S3DModelBoneSpace *p = AddBone(a, &a.skeletonRoot, nullptr);
  S3DModelBoneSpace *q = AddBone(a, &a.skeletonRoot, L"bone2");
  S3DModelBoneSpace *r = AddBone(a, &a.skeletonRoot, nullptr);
  AddBone(a, r, nullptr);
  q->boneFlags = S3DModelBoneSpace::bonePhysics;
  const double offset[3] = {1, 2, 3};
  q->SetPosition(offset);
  MovenaGL::S3DModelMeshRecord::BoneBinding binding;
  binding.bone = q;
  a.meshRecords[0]->boneBindings.push_back(binding);
  binding.bone = nullptr;  // a bone of no skeleton: dropped from the copy
  a.meshRecords[0]->boneBindings.push_back(binding);
  a.markerTable.Insert(L"hand", std::make_unique<MovenaGL::S3DModelData::MarkerInfo>());
  (void)p;
  a.SetSubMeshDensity(0, 2, 1.5f);

  S3DModelBuffer b, c;
  ASSERT_EQ(b.ShareFrom(&a), 0);
  // Sharing a copy resolves to the model at the start of the chain, so c points to a and not to b.
  ASSERT_EQ(c.ShareFrom(&b), 0);
  EXPECT_EQ(b.sharedSource, &a);
  EXPECT_EQ(c.sharedSource, &a);
  EXPECT_EQ(c.FindMarker(L"hand"), a.FindMarker(L"hand"));
  EXPECT_EQ(a.ShareFrom(&a), 1);
  // Sharing from b, which itself draws on a, would close a circle. The refusal also leaves a
  // without a source.
  EXPECT_EQ(a.ShareFrom(&b), 1);  // its own copy
  EXPECT_EQ(a.sharedSource, nullptr);

  for (const wchar_t *name : {L"bone1", L"bone2", L"bone3", L"bone4"}) {
    ASSERT_NE(b.FindBone(name), nullptr) << std::wstring(name);
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t *>(b.FindBone(name)->boneName.GetWideCharArray())), name);
  }
  S3DModelBoneSpace *copied = b.FindBone(L"bone2");
  // Bones are copied, not shared, so that each copy has a skeleton of its own. Position, flags and
  // the record's bone binding must then refer to the new bone, and the back pointer to the new
  // model.
  EXPECT_NE(copied, q);
  EXPECT_EQ(copied->GetPosition()[2], 3.0);
  EXPECT_EQ(copied->modelBuffer, &b);
  EXPECT_EQ(b.hasPhysicsBones, 1);
  ASSERT_EQ(b.meshRecords.size(), 1u);
  ASSERT_EQ(b.meshRecords[0]->boneBindings.size(), 1u);
  EXPECT_EQ(b.meshRecords[0]->boneBindings[0].bone, copied);
  EXPECT_TRUE(b.meshRecords[0]->indices.empty());  // drawn through a's render buffer
  EXPECT_EQ(b.meshRecords[0]->density, 1.5f);
  EXPECT_EQ(b.meshRecords[0]->densityLevel, -1);  // the level is the drawing buffer's, not the copy's

  // Clearing the copy spares the source and keeps markers and divisions.
  b.markerTable.Insert(L"own", std::make_unique<MovenaGL::S3DModelData::MarkerInfo>());
  b.divisionTable.Insert(L"div", std::make_unique<S3DModelBuffer::Division>());
  ASSERT_EQ(b.ClearBuffer(), 0);
  EXPECT_EQ(b.sharedSource, nullptr);
  EXPECT_TRUE(b.meshRecords.empty());
  EXPECT_EQ(b.boneIndex.GetCount(), 0u);
  EXPECT_EQ(b.markerTable.GetCount(), 1u);
  EXPECT_NE(b.FindDivision(L"div"), nullptr);
  // The source still has its mesh, its four bones and its render buffer; clearing b only cuts the
  // link.
  EXPECT_EQ(a.meshRecords.size(), 1u);
  EXPECT_EQ(a.boneIndex.GetCount(), 4u);
  EXPECT_EQ(StorageMeshes(a), 1u);
  // The cleared copy draws through a buffer of its own again.
  ASSERT_EQ(AddMesh(b, Mesh(3)), 0);
  EXPECT_EQ(StorageMeshes(b), 1u);
  EXPECT_EQ(StorageMeshes(a), 1u);
}

// A copy holds pointers into its source, such as the material of its records and the parents of
// its libraries. When the model it was shared from goes or is cleared, the copy must empty itself
// before they dangle.
TEST_F(SkeletonTest, CopiesLetGoOfASourceThatIsClearedOrDestroyed) {
  struct Row {
    const char *name;
    bool destroy;  // else cleared
    bool throughCopy;  // the copy shares a copy of the source
  };
  for (const Row &row : {Row{"destroyed", true, false}, Row{"cleared", false, false},
                         Row{"middle copy destroyed", true, true}}) {
    SCOPED_TRACE(row.name);
    auto source = std::make_unique<S3DModelBuffer>();
    auto *material = new MovenaGL::S3DMaterial;
    ASSERT_EQ(source->materialLibrary.AddMaterial(L"skin", material), 0);
    const Mesh tri(3);
    ASSERT_EQ(source->AddIndexedTriangleList(material, 0, tri.Triangles(), tri.Vertices(), tri.positions.data(),
                                             tri.normals.data(), nullptr, nullptr, tri.indices.data()),
              0);
    AddBone(*source, &source->skeletonRoot, L"arm");
    auto middle = std::make_unique<S3DModelBuffer>();
    // Declared after source and middle, so at the end of a pass the copy is destroyed first.
    S3DModelBuffer copy;
    S3DModelBuffer *shared = source.get();
    if (row.throughCopy) {
      ASSERT_EQ(middle->ShareFrom(source.get()), 0);
      shared = middle.get();
    }
    ASSERT_EQ(copy.ShareFrom(shared), 0);
    ASSERT_EQ(copy.materialLibrary.GetMaterialAs(L"skin"), material);
    ASSERT_EQ(copy.meshRecords[0]->material, material);

    // In the middle row the source itself lives on, yet losing the model that was passed to
    // ShareFrom is enough to empty the copy.
    S3DModelBuffer *gone = row.throughCopy ? middle.get() : source.get();
    if (!row.destroy) {
      ASSERT_EQ(gone->ClearBuffer(), 0);
    } else if (row.throughCopy) {
      middle.reset();
    } else {
      source.reset();
    }
    EXPECT_EQ(copy.sharedSource, nullptr);
    EXPECT_TRUE(copy.meshRecords.empty());
    EXPECT_EQ(copy.materialLibrary.GetMaterialAs(L"skin"), nullptr);
    EXPECT_EQ(copy.materialLibrary.GetParentLibrary(), nullptr);
    EXPECT_EQ(copy.textureLibrary.GetParentLibrary(), nullptr);
    EXPECT_EQ(copy.poseLibrary.parent.Get(), nullptr);
    render_test::RecordingTarget target;
    // Drawing the emptied copy must submit nothing instead of reaching for the former source's
    // buffer.
    copy.RenderBufferTo(&target, 0, 0, -1, 0, nullptr, nullptr);
    EXPECT_TRUE(target.adds.empty());
    // The copy is a model of its own again.
    ASSERT_EQ(AddMesh(copy, Mesh(4)), 0);
    EXPECT_EQ(StorageMeshes(copy), 1u);
  }
}

TEST_F(ModelBufferTest, ModelIntoViewMovesTheSphereByTheRootPositionOnly) {
  S3DModelBuffer model;
  // The points (1, 2, 3) and (-1, 0, 5) have their middle at (0, 1, 4). Their distance, the root
  // of 12 or 3.4641, is expected as the radius, not half of it.
  const float line[8] = {1, 2, 3, 0, -1, 0, 5, 0};
  ASSERT_EQ(model.AddIndexedPrimitiveList(nullptr, 0, 2, 0, 2, line, nullptr, nullptr, nullptr, nullptr), 0);
  const double at[3] = {10, 0, 0};
  model.rootTransform.SetPosition(at);
  model.rootTransform.boneOffset[1] = 5;
  // A quarter turn about z would carry the middle to (-1, 0, 4) and shift x away from 10, so
  // applying it by mistake would show.
  const double turn[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};  // the orientation is not applied
  std::copy(turn, turn + 9, model.rootTransform.SpaceInfo::matrix);
  render_test::RecordingContext context;
  EXPECT_TRUE(model.IsModelIntoView(&context, 0, 0));
  // Middle plus position plus bone offset: (0 + 10, 1 + 0 + 5, 4).
  EXPECT_NEAR(context.sphereCentre[0], 10.0, 1e-5);
  EXPECT_NEAR(context.sphereCentre[1], 6.0, 1e-5);
  EXPECT_NEAR(context.sphereCentre[2], 4.0, 1e-5);
  EXPECT_NEAR(context.sphereRadius, 3.4641, 1e-4);
  model.IsModelIntoView(&context, 1, 2);
  // The arguments 1 and 2 enlarge the sphere to 3.4641 × 2 + 2 = 8.9282, where zeros left it
  // unchanged.
  EXPECT_NEAR(context.sphereRadius, 3.4641 * 2 + 2, 1e-4);
  EXPECT_FALSE(model.IsModelIntoView(nullptr, 0, 0));
}

TEST_F(SkeletonTest, DeepChainsStopAtTheBoneDepth) {
  S3DModelBuffer a;
  MovenaGL::S3DScene::Space *parent = &a.skeletonRoot;
  S3DModelBoneSpace *last = nullptr;
  const double step[3] = {0, 1, 0};
  // Each bone sits one unit above its parent, so the y of the result counts the levels added up.
  // The chain has to be longer than kMaxBoneDepth for the limit to show.
  for (int i = 0; i < 300; ++i) {
    last = AddBone(a, parent, (L"b" + std::to_wstring(i)).c_str());
    last->SetPosition(step);
    parent = last;
  }
  double m[9], t[3];
  last->CalcBoneTransformation(m, t);
  EXPECT_EQ(t[1], double(S3DModelBoneSpace::kMaxBoneDepth));
  // These two only have to return on a chain of this length; their results are not looked at.
  a.skeletonRoot.ResetDynamics(m, t);
  a.skeletonRoot.ClearChangeFlags();
  S3DModelBuffer b;
  ASSERT_EQ(b.ShareFrom(&a), 0);
  // The copy stops at the same depth, and the bones below it are left out.
  EXPECT_EQ(b.boneIndex.GetCount(), S3DModelBoneSpace::kMaxBoneDepth);
}

TEST_F(ModelBufferTest, GroupsAreRenamedOnlyOntoAFreeName) {
  S3DModelBuffer model;
  EXPECT_EQ(model.RenameGroup(L"a", L"b"), 1);  // no groups
  S3DModelBuffer::GroupRecord record;
  record.firstMesh = 3;
  record.meshCount = 2;
  model.InsertGroup(L"arm", record);
  model.InsertGroup(L"leg", S3DModelBuffer::GroupRecord{});
  // A taken name and an unknown group are both refused, and arm keeps its place and its name, so a
  // failed rename changes nothing.
  EXPECT_EQ(model.RenameGroup(L"arm", L"leg"), 1);
  EXPECT_EQ(model.RenameGroup(L"tail", L"fin"), 1);
  ASSERT_EQ(model.groupTable.GetCount(), 2u);
  EXPECT_EQ(model.groupTable.GetAt(0)->name.Compare(L"arm"), 0);
  EXPECT_EQ(model.RenameGroup(L"arm", L"wing"), 0);
  EXPECT_EQ(model.groupTable.Find(L"arm"), -1);
  // The record travels with the name: the same first mesh and count are found under wing.
  auto *entry = model.groupTable.FindEntry(L"wing");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->object.firstMesh, 3);
  EXPECT_EQ(entry->object.meshCount, 2);
}

TEST_F(ModelBufferTest, RenamingAGroupMovesItsPoseEntriesAndResetsTheBinding) {
  S3DModelBuffer model;
  model.InsertGroup(L"arm", S3DModelBuffer::GroupRecord{});
  model.InsertGroup(L"leg", S3DModelBuffer::GroupRecord{});
  auto *pose = new MovenaGL::S3DModelPose;
  MovenaGL::S3DModelPose::MorphingEntry morph;
  morph.weights = {0.5f};
  pose->AddMorphingEntry(L"arm", morph);
  MovenaGL::S3DModelPose::MeshSelectorEntry hidden;
  hidden.visible = false;
  pose->AddMeshSelectorEntry(L"arm", hidden);
  MovenaGL::S3DModelPose::MaterialSelectorEntry materials;
  materials.sequence = {2};
  pose->AddMaterialSelectorEntry(L"arm", materials);
  // Entries for leg and other stand beside those of arm to show that a rename touches only the
  // entries of its own group.
  pose->AddMaterialSelectorEntry(L"leg", materials);  // no mesh selector beside it
  pose->AddMorphingEntry(L"other", morph);
  pose->boundModel = &model;
  model.poseLibrary.AddPoseAs(L"p", pose);

  ASSERT_EQ(model.RenameGroup(L"arm", L"wing"), 0);
  EXPECT_EQ(pose->FindMorphingEntry(L"arm"), nullptr);
  ASSERT_NE(pose->FindMorphingEntry(L"wing"), nullptr);
  EXPECT_EQ(pose->FindMorphingEntry(L"wing")->weights, morph.weights);
  ASSERT_NE(pose->FindMeshSelectorEntry(L"wing"), nullptr);
  EXPECT_FALSE(pose->FindMeshSelectorEntry(L"wing")->visible);
  ASSERT_EQ(pose->materialSelectorTable.GetCount(), 2u);
  EXPECT_EQ(pose->materialSelectorTable.GetAt(1)->name.Compare(L"wing"), 0);
  EXPECT_EQ(pose->materialSelectorTable.GetAt(1)->value.sequence, materials.sequence);
  EXPECT_NE(pose->FindMorphingEntry(L"other"), nullptr);
  // Renaming also drops the pose's binding to the model, just as merging meshes does.
  EXPECT_EQ(pose->boundModel, nullptr);

  // A material selector without a mesh selector beside it is dropped.
  ASSERT_EQ(model.RenameGroup(L"leg", L"foot"), 0);
  ASSERT_EQ(pose->materialSelectorTable.GetCount(), 1u);
  EXPECT_EQ(pose->materialSelectorTable.GetAt(0)->name.Compare(L"wing"), 0);
}

TEST_F(ModelBufferTest, RebuildingSendsEveryRecordAgain) {
  // Three shapes go through the rebuild: an indexed triangle list, a strip without indices and an
  // indexed line list, whose 4 indices make 2 lines.
  S3DModelBuffer model;
  ASSERT_EQ(AddMesh(model, Mesh(5)), 0);
  const Mesh strip(4);
  ASSERT_EQ(model.AddTriangleStrip(nullptr, 0, 2, strip.positions.data(), nullptr, nullptr, nullptr), 0);
  const uint32_t lines[4] = {0, 1, 1, 2};
  ASSERT_EQ(model.AddIndexedPrimitiveList(nullptr, 0, 2, 4, 3, strip.positions.data(), nullptr, nullptr, nullptr,
                                          lines),
            0);
  EXPECT_EQ(model.meshRecords[2]->primitiveCount, 2u);
  ASSERT_EQ(model.RebuildRenderBuffer(), 0);
  ASSERT_EQ(StorageMeshes(model), 3u);
  // Comparing vertex count and type number by number shows that the rebuilt meshes also keep the
  // order of the records.
  for (int64_t m = 0; m < 3; ++m) {
    MovenaGL::MeshInfo info{};
    ASSERT_EQ(model.GetRenderBuffer()->GetMeshInfoAt(&info, m, 0, 0, 0), 0) << m;
    EXPECT_EQ(info.countVertex, model.meshRecords[m]->vertexCount) << m;
    EXPECT_EQ(info.typeMesh, static_cast<int32_t>(model.meshRecords[m]->primitiveType)) << m;
  }
}

}  // namespace
