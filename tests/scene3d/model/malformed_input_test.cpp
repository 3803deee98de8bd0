/*
 * Hands a model out-of-range primitive types and indices, an over-deep bone chain, libraries that
 * point at each other and huge texture coordinates, and checks that each is refused or cut short.
 * Every row is a function run on a model of its own, so damage done by one cannot hide in the
 * next. Refusals are checked in the mesh records and the position pool, and for the bad types in
 * the render buffer too, so a mesh added halfway would show.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/render/material/s3d_material.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "tests/scene3d/model/model_test_support.h"

namespace {

using MovenaGL::S3DMaterial;
using MovenaGL::S3DModelBoneSpace;
using MovenaGL::S3DModelBuffer;

class MalformedInputTest : public model_test::ModelTest {};

// Three vertices of four floats each: x, y, z and a fourth that is 1.
const float kTriangle[12] = {0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1};

// Whatever a file or a script hands the model: refused or cut short, never a crash, a hang or
// a write past an array (the sanitizer build watches the last).
TEST_F(MalformedInputTest, DamagedDataIsRefusedAndLeavesTheModelWhole) {
  // An ASSERT that fails inside run returns from that function only, so the remaining rows are
  // still tried.
  struct Row {
    const char *name;
    std::function<void(S3DModelBuffer &)> run;
  };
  const std::vector<Row> rows = {
      {"primitive types -2 and 9",
       [](S3DModelBuffer &model) {
         const uint32_t indices[3] = {0, 1, 2};
         for (int32_t type : {-2, 9}) {
           EXPECT_NE(model.AddIndexedPrimitiveList(nullptr, 0, type, 3, 3, kTriangle, nullptr, nullptr, nullptr,
                                                   indices),
                     0)
               << type;
         }
         EXPECT_TRUE(model.meshRecords.empty());
         EXPECT_EQ(model.GetRenderBuffer()->GetMeshCount(), 0u);
         EXPECT_TRUE(model.positionPool.empty());
       }},
      {"indices past the vertex count",
       [](S3DModelBuffer &model) {
         // Three vertices allow the indices 0 to 2; 3 is the first one past the end.
         const uint32_t indices[3] = {0, 1, 3};
         EXPECT_NE(model.AddIndexedTriangleList(nullptr, 0, 1, 3, kTriangle, nullptr, nullptr, nullptr, indices), 0);
         // 0xFFFFFFFF becomes 0 when one is added in 32 bits, so a check written as index + 1 <=
         // count would let it through.
         const uint32_t huge[3] = {0, 0xFFFFFFFFu, 1};
         EXPECT_NE(model.AddIndexedPrimitiveList(nullptr, 0, 4, 3, 3, kTriangle, nullptr, nullptr, nullptr, huge),
                   0);
         EXPECT_TRUE(model.meshRecords.empty());
         EXPECT_TRUE(model.positionPool.empty());
         // A later good mesh is still mesh 0.
         const uint32_t good[3] = {0, 1, 2};
         // The return value is the index of the new mesh; 0 shows that the refused calls used up
         // no number.
         ASSERT_EQ(model.AddIndexedTriangleList(nullptr, 0, 1, 3, kTriangle, nullptr, nullptr, nullptr, good), 0);
         EXPECT_EQ(model.meshRecords.size(), 1u);
         EXPECT_EQ(model.GetRenderBuffer()->GetMeshCount(), 1u);
       }},
      {"a 300-deep bone chain",
       [](S3DModelBuffer &model) {
         MovenaGL::S3DScene::Space *parent = &model.skeletonRoot;
         S3DModelBoneSpace *last = nullptr;
         // One unit per bone makes the y position count the bones that were summed.
         const double step[3] = {0, 1, 0};
         for (int i = 0; i < 300; ++i) {
           last = new S3DModelBoneSpace;
           last->SetPosition(step);
           parent->AddChildSpace(last);
           model.RegisterBoneName((L"b" + std::to_wstring(i)).c_str(), last);
           parent = last;
         }
         double m[9], t[3];
         last->CalcBoneTransformation(m, t);
         // A full sum would give 300; the limit shows that the walk up the parents stopped at
         // kMaxBoneDepth. Sums of whole numbers this small are exact in a double, so equality is
         // fair.
         EXPECT_EQ(t[1], double(S3DModelBoneSpace::kMaxBoneDepth));
         // Nothing is compared after these two calls; the point is that they return on a chain
         // this deep.
         model.skeletonRoot.ResetDynamics(m, t);
         model.skeletonRoot.ClearChangeFlags();
         S3DModelBuffer copy;
         ASSERT_EQ(copy.ShareFrom(&model), 0);
         // The names b0 to b299 are all different, so the count is the number of bones that
         // reached the copy: those within the depth limit.
         EXPECT_EQ(copy.boneIndex.GetCount(), S3DModelBoneSpace::kMaxBoneDepth);
       }},
      {"library cycles",
       [](S3DModelBuffer &model) {
         S3DModelBuffer other;
         // Each library is the other's parent, so a look-up for an id that neither holds has no
         // natural end.
         model.textureLibrary.SetParentLibrary(&other.textureLibrary);
         other.textureLibrary.SetParentLibrary(&model.textureLibrary);
         model.materialLibrary.AddReferenceLibrary(&other.materialLibrary);
         other.materialLibrary.AddReferenceLibrary(&model.materialLibrary);
         model.materialLibrary.SetParentLibrary(&other.materialLibrary);
         EXPECT_EQ(model.textureLibrary.FindTexture(L"none"), nullptr);
         EXPECT_EQ(model.materialLibrary.GetMaterialAs(L"none"), nullptr);
         auto *material = new S3DMaterial;
         // The layer has only a texture id and no image, which makes ResolveTextures search for it
         // around the same cycle.
         material->SetTexture(nullptr, 0, 0, L"none", 1.0f, 0.0f);
         model.materialLibrary.AddMaterial(L"m", material);
         model.materialLibrary.ResolveTextures(&model.textureLibrary);
         EXPECT_EQ(material->GetTexture(0), nullptr);
         // other dies at the end of this function while model lives on in the caller, so the links
         // between them are undone first.
         model.textureLibrary.SetParentLibrary(nullptr);
         other.textureLibrary.SetParentLibrary(nullptr);
         model.materialLibrary.SetParentLibrary(nullptr);
         model.materialLibrary.DetachAllReferenceLibraries();
         other.materialLibrary.DetachAllReferenceLibraries();
       }},
      {"texture coordinates of 1e9",
       [](S3DModelBuffer &model) {
         MovenaGL::MGLSmartImage image;
         model_test::MakeImage(&image, 8, 8, 0xFF00FF00);
         auto *material = new S3DMaterial;
         material->SetTexture(&image, 0, 0, L"t", 1.0f, 0.0f);
         model.materialLibrary.AddMaterial(L"m", material);
         // Two floats per vertex, so texCoords[2] below is the u of the second vertex, the one set
         // to 1e9.
         const float uvs[6] = {0, 0, 1e9f, 0, 0, -1e9f};
         const uint32_t indices[3] = {0, 1, 2};
         ASSERT_EQ(model.AddIndexedTriangleList(material, 0, 1, 3, kTriangle, nullptr, uvs, nullptr, indices), 0);
         S3DMaterial *one[] = {material};
         // A return of 1 means no atlas was made: the material keeps its image, the coordinates
         // are not rewritten and no atlas texture is left in the library.
         EXPECT_EQ(model.BuildMaterialAtlas(one, 1, L"atlas_", nullptr), 1);
         EXPECT_EQ(material->GetTexture(0), &image);
         EXPECT_EQ(model.meshRecords[0]->texCoords[2], 1e9f);
         EXPECT_EQ(model.textureLibrary.FindTexture(L"atlas_diffusion"), nullptr);
         // Emptied here because image is a local of this function, while the model outlives it.
         model.ClearBuffer();
       }},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    S3DModelBuffer model;
    row.run(model);
  }
}

}  // namespace
