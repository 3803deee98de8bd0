/*
 * Builds meshes through a controller that refers to a named mesh run of a stored model, and checks
 * what lands in the item's slot buffers. The fixture stores a model of five triangles; a test then
 * reads a controller from XML, which attaches it and resolves its references, and rebuilds the
 * item to read the meshes back. Moving a controller to a fresh item means detaching it first, then
 * calling NewItem and adding it again. The last test damages models and expects empty output.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene3d/items/meshes/builders/s3d_model_ref_mesh_controller.h"
#include "system/string/s_string_array.h"
#include "tests/scene3d/meshes/mesh_controller_support.h"

namespace model_ref_mesh_test {

using mesh_controller_test::Mesh;
using mesh_controller_test::ModelMesh;
using MovenaGL::S3DMeshBufferItemSerializer;
using MovenaGL::S3DModelBuffer;
using Ref = MovenaGL::S3DModelRefMeshController;

// One triangle whose first vertex sits at (shift, 0, 0), normal (0, 0, -1).
ModelMesh Triangle(float shift, bool coloured) {
  // Left uncoloured, the uvs and colours stay empty and AddModelMesh passes null for them, which
  // gives the tests a mesh without those arrays.
  ModelMesh m;
  m.positions = {shift, 0, 0, 1, shift + 1, 0, 0, 1, shift, 1, 0, 1};
  m.normals = {0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0};
  m.indices = {0, 1, 2};
  if (coloured) {
    m.uvs = {0.25f, 0.5f, 1, 0, 0, 1};
    m.colours = {0x80112233, 0x00010203, 0xFF000000, 0, 0xFF00FF00, 0};
  }
  return m;
}

class ModelRefMesh : public mesh_controller_test::MeshControllerTest {
 protected:
  // The base class makes the item first. The model then gets "plain" as mesh 0, "painted" as mesh
  // 1 and the pieces as meshes 2 to 4.
  void SetUp() override {
    MeshControllerTest::SetUp();
    model = StoreModel(L"parts");
    mesh_controller_test::AddModelMesh(*model, L"plain", Triangle(0, false));
    mesh_controller_test::AddModelMesh(*model, L"painted", Triangle(0, true));
    // Three consecutive meshes under one name.
    const int32_t first = static_cast<int32_t>(model->GetMeshRecordCount());
    // The pieces are shifted by 0, 10 and 20, so the x of a first vertex tells which piece was
    // copied. Each also has a name of its own beside the shared "pieces".
    for (int i = 0; i < 3; ++i) mesh_controller_test::AddModelMesh(*model, (L"piece" + std::to_wstring(i)).c_str(), Triangle(10.0f * i, false));
    S3DModelBuffer::GroupRecord run;
    run.firstMesh = first;
    run.meshCount = 3;
    model->InsertGroup(L"pieces", run);
  }
  S3DModelBuffer *model = nullptr;
};

TEST_F(ModelRefMesh, AMeshIsCopiedScaledAndOffsetWhileNormalsOnlyTurn) {
  // The mesh name stands before the model on purpose: it cannot be looked up until the model is
  // known.
  Ref *ref = Read<Ref>(
      "<ref_model_mesh><ref_mesh value=\"painted\"/><ref_model value=\"parts\"/><zoom value=\"2 1 1\"/>"
      "<position value=\"0 0 5\"/></ref_model_mesh>");
  ASSERT_NE(ref, nullptr);
  ASSERT_NE(ref->GetReferenceMeshEntry(), nullptr) << "the name read first resolves with the model";
  std::vector<Mesh> meshes = Build();
  ASSERT_EQ(meshes.size(), 1u);
  const Mesh &m = meshes[0];
  ASSERT_EQ(m.vertices, 3u);
  EXPECT_EQ(m.Position(1)[0], 2.0f) << "x doubled";
  EXPECT_EQ(m.Position(2)[1], 1.0f);
  EXPECT_EQ(m.Position(0)[2], 5.0f);
  for (uint32_t v = 0; v < 3; ++v) EXPECT_EQ(m.Normal(v)[2], -1.0f) << "normals unchanged by the zoom";
  EXPECT_EQ(m.uvs, (std::vector<float>{0.25f, 0.5f, 1, 0, 0, 1}));
  EXPECT_EQ(m.colours[0], 0x80112233u);
  EXPECT_EQ(m.colours[1], 0x00010203u);
  EXPECT_EQ(m.indices, (std::vector<uint32_t>{0, 1, 2}));

  // A quarter turn about z turns positions and normals alike; the zoom acts before the turn.
  MovenaGL::S3DSceneComposer::Matrix3 turn;
  // These rows map (x, y) to (-y, x). Vertex 1 goes from (1, 0) to (2, 0) by the zoom and then to
  // (0, 2); turning first would give (0, 1), which doubling x leaves alone.
  const double rows[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
  for (int i = 0; i < 9; ++i) turn.m[i] = rows[i];
  ref->SetMatrixValue(Ref::indexRotate, turn);
  ref->SetStringValue(Ref::indexRefMesh, L"plain");
  // The controller is taken off the old item before NewItem removes that item from the root, so it
  // can be attached to the next one.
  ASSERT_EQ(item->DetachControllerAt(0), ref);
  NewItem();
  item->AddController(ref);
  // Run again because the controller now belongs to another item and its mesh name has changed.
  item->CollectSequenceFlags(0, 1);
  meshes = Build();
  ASSERT_EQ(meshes.size(), 1u);
  EXPECT_NEAR(meshes[0].Position(1)[0], 0, 1e-6);
  EXPECT_NEAR(meshes[0].Position(1)[1], 2, 1e-6);
  EXPECT_NEAR(meshes[0].Position(2)[0], -1, 1e-6);
  EXPECT_NEAR(meshes[0].Normal(0)[2], -1, 1e-6);
  EXPECT_EQ(meshes[0].colours[0], 0xFFFFFFFFu) << "a mesh without colours is white";
  EXPECT_EQ(meshes[0].colours[1], 0u);
  EXPECT_EQ(meshes[0].uvs, std::vector<float>(6, 0.0f));
}

TEST_F(ModelRefMesh, ANameOverAnyMeshRunCopiesEachMeshInOrderIntoTheChosenBuffer) {
  // The second slot must exist before the build, as the controller writes to buffer 1.
  item->SetIntegerValue(S3DMeshBufferItemSerializer::indexMaterialCount, 2);
  Ref *ref = Read<Ref>(
      "<ref_model_mesh><ref_model value=\"parts\"/><ref_mesh value=\"pieces\"/><out_buffer value=\"1\"/></ref_model_mesh>");
  ASSERT_NE(ref, nullptr);
  std::vector<Mesh> meshes = Build(1);
  ASSERT_EQ(meshes.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(meshes[i].Position(0)[0], 10.0f * i) << i;
  EXPECT_EQ(item->GetSlotBuffer(0)->GetMeshCount(), 0);

  SSystem::SStringArray names, models;
  EXPECT_TRUE(ref->ListValueChoices(Ref::indexRefMesh, names));
  // Plain, painted, three single pieces and the run over them: names are listed, not meshes.
  EXPECT_EQ(names.GetLength(), 6u);
  EXPECT_TRUE(ref->ListValueChoices(Ref::indexRefModel, models));
  EXPECT_EQ(models.GetLength(), 1u);
  EXPECT_FALSE(ref->ListValueChoices(Ref::indexZoom, models));

  // A run that claims to start two billion meshes before the first reaches the first two.
  S3DModelBuffer::GroupRecord wide;
  // The start plus the count is 2, so the run ends before mesh 2, and only meshes 0 and 1 of it
  // exist.
  wide.firstMesh = -(INT32_MAX - 2);
  wide.meshCount = INT32_MAX;
  model->InsertGroup(L"wide", wide);
  ref->SetStringValue(Ref::indexRefMesh, L"wide");
  ASSERT_EQ(item->DetachControllerAt(0), ref);
  NewItem();
  // The slot count belongs to the item, so the new one needs it set again.
  item->SetIntegerValue(S3DMeshBufferItemSerializer::indexMaterialCount, 2);
  item->AddController(ref);
  meshes = Build(1);
  ASSERT_EQ(meshes.size(), 2u);
  EXPECT_EQ(meshes[1].uvs[0], 0.25f) << "the painted mesh second";
}

TEST_F(ModelRefMesh, OutOfRangeBuffersUnknownNamesAndMeshesPastTheModelBuildNothing) {
  // One way to make the reference yield nothing; damage alters the freshly stored model and is
  // null where the name or buffer alone is at fault.
  struct Row {
    const char *name;
    const wchar_t *mesh;
    int32_t outBuffer;
    void (*damage)(S3DModelBuffer &);
  };
  // The offsets sit right at the limits: a position index two before the pool's end has room for
  // two of the three vertices, and a normal index at the end has room for none.
  const Row rows[] = {
      {"buffer past the slots", L"plain", 1, nullptr},
      {"negative buffer", L"plain", -1, nullptr},
      {"unknown mesh name", L"nothing", 0, nullptr},
      {"a run past the model's meshes", L"late", 0,
       [](S3DModelBuffer &m) {
         // The model has five meshes, so the run reaches only the last, mesh 4. Its positions are
         // moved out of the pool as well, so nothing of the run can be built.
         S3DModelBuffer::GroupRecord late;
         late.firstMesh = 4;
         late.meshCount = 1 << 30;
         m.InsertGroup(L"late", late);
         m.GetMeshRecord(4)->positionIndex = 1 << 20;
       }},
      {"vertices past the shared positions", L"plain",  0, [](S3DModelBuffer &m) { m.GetMeshRecord(0)->positionIndex = static_cast<int64_t>(m.positionPool.size() / 4) - 2; }},
      {"normals past the shared normals", L"plain", 0,
       [](S3DModelBuffer &m) { m.GetMeshRecord(0)->normalIndex = static_cast<int64_t>(m.normalPool.size() / 4); }},
      {"an index list shorter than its triangles", L"plain", 0, [](S3DModelBuffer &m) { m.GetMeshRecord(0)->indices.resize(2); }},
  };
  // Every row gets a new item and stores a new model under the same id, so damage from one row
  // does not reach the next.
  for (const Row &row : rows) {
    NewItem();
    S3DModelBuffer *damaged = StoreModel(L"damaged");
    mesh_controller_test::AddModelMesh(*damaged, L"plain", Triangle(0, false));
    for (int i = 0; i < 4; ++i) mesh_controller_test::AddModelMesh(*damaged, L"other", Triangle(0, false));
    if (row.damage != nullptr) row.damage(*damaged);
    Ref *ref = Read<Ref>("<ref_model_mesh><ref_model value=\"damaged\"/></ref_model_mesh>");
    ASSERT_NE(ref, nullptr);
    // Name and buffer are set after reading, so one XML text serves all rows and the name resolves
    // against a model already known.
    ref->SetStringValue(Ref::indexRefMesh, row.mesh);
    ref->SetIntegerValue(Ref::indexOutBuffer, row.outBuffer);
    EXPECT_TRUE(Build().empty()) << row.name;
  }
}

}  // namespace model_ref_mesh_test
