// Materials that end while meshes still name them: removed from the model's own library, deleted
// by the owner of a library that only refers to them, or attached as a buffer's default. The mesh
// records, the drawing records and what a replay sends then name no material (the target's
// default, as a mesh added without one) instead of the freed one.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "common/movenagl/render/buffer/s3d_render_buffer.h"
#include "common/movenagl/render/buffer/s3d_render_buffer_variant.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "tests/movenagl/render/recording_target.h"
#include "tests/scene3d/model/model_test_support.h"

namespace {

using MovenaGL::S3DMaterial;
using MovenaGL::S3DModelBuffer;
using MovenaGL::S3DRenderBuffer;

struct CountedMaterial : S3DMaterial {
  int *deaths;
  explicit CountedMaterial(int *d) : deaths(d) {}
  ~CountedMaterial() override { ++*deaths; }
};

const float kTriangle[12] = {0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1};
const uint32_t kIndices[3] = {0, 1, 2};

int32_t AddTriangle(S3DModelBuffer &model, S3DMaterial *material) {
  return model.AddIndexedTriangleList(material, 0, 1, 3, kTriangle, nullptr, nullptr, nullptr, kIndices);
}

class EndingMaterialTest : public model_test::ModelTest {};

TEST_F(EndingMaterialTest, MeshesOfAModelLetGoOfAnEndingMaterial) {
  struct Row {
    const char *name;
    // Puts the material where the model finds it; owned tells whether the library owns it.
    bool owned;
    // Ends it (for a referred material, its owner deletes it).
    std::function<void(S3DModelBuffer &, S3DMaterial *)> end;
  };
  const Row rows[] = {
      {"own entry removed", true, [](S3DModelBuffer &m, S3DMaterial *) { m.materialLibrary.RemoveMaterialAs(L"m"); }},
      {"all removed", true, [](S3DModelBuffer &m, S3DMaterial *) { m.materialLibrary.RemoveAllMaterials(); }},
      {"referred one deleted", false, [](S3DModelBuffer &, S3DMaterial *material) { delete material; }},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    int deaths = 0;
    S3DModelBuffer model;
    auto *material = new CountedMaterial(&deaths);
    if (row.owned) {
      model.materialLibrary.AddMaterial(L"m", material);
    } else {
      model.materialLibrary.AddMaterialAs(L"m", material);
    }
    ASSERT_EQ(AddTriangle(model, model.materialLibrary.GetMaterialAs(L"m")), 0);
    ASSERT_EQ(AddTriangle(model, nullptr), 0);
    ASSERT_EQ(model.meshRecords[0]->material, material);
    S3DRenderBuffer *storage = static_cast<S3DRenderBuffer *>(model.GetRenderBuffer());
    ASSERT_EQ(storage->GetMaterialToRenderMesh(0), material);

    row.end(model, material);
    ASSERT_EQ(deaths, 1);
    EXPECT_EQ(model.meshRecords[0]->material, nullptr);
    EXPECT_EQ(storage->GetMaterialToRenderMesh(0), nullptr);
    MovenaGL::MeshInfo info{};
    info.pMaterial = material;
    storage->GetMeshInfoAt(&info, 0, 0, 0, 0);
    EXPECT_EQ(info.pMaterial, nullptr);
    render_test::RecordingTarget target;
    ASSERT_EQ(model.RenderBufferTo(&target, 0, 0, -1, 0, nullptr, nullptr), 0);
    // Both meshes are drawn as the one without a material (in one run, now that they agree).
    ASSERT_FALSE(target.adds.empty());
    for (const auto &add : target.adds) EXPECT_EQ(add.material, nullptr);
    // The meshes are sent again from their records, the first with no material.
    ASSERT_EQ(model.RebuildRenderBuffer(), 0);
    EXPECT_EQ(storage->GetMaterialToRenderMesh(0), nullptr);
  }
}

TEST_F(EndingMaterialTest, ARenderBufferLetsGoOfEndingMaterials) {
  const float quad[12] = {0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1};
  struct Row {
    const char *name;
    // Records one list whose material is `material`, one way or another.
    std::function<void(S3DRenderBuffer &, S3DMaterial *)> record;
  };
  const Row rows[] = {
      {"given", [&](S3DRenderBuffer &b, S3DMaterial *m) {
         b.AddIndexedPrimitiveList(m, 0, MovenaGL::primitiveTriangle, 0, 3, quad, nullptr, nullptr, nullptr, nullptr);
       }},
      {"default", [&](S3DRenderBuffer &b, S3DMaterial *m) {
         b.AttachDefaultMaterial(m);
         b.AddIndexedPrimitiveList(nullptr, 0, MovenaGL::primitiveTriangle, 0, 3, quad, nullptr, nullptr, nullptr,
                                   nullptr);
       }},
      {"set later", [&](S3DRenderBuffer &b, S3DMaterial *m) {
         b.AddIndexedPrimitiveList(nullptr, 0, MovenaGL::primitiveTriangle, 0, 3, quad, nullptr, nullptr, nullptr,
                                   nullptr);
         b.SetMaterialToRenderMesh(0, m);
       }},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    int deaths = 0;
    S3DRenderBuffer buffer;
    auto *material = new CountedMaterial(&deaths);
    row.record(buffer, material);
    ASSERT_EQ(buffer.GetMaterialToRenderMesh(0), material);
    std::unique_ptr<MovenaGL::S3DVertexVariantBuffer> variant(buffer.CreateVariantBuffer());
    ASSERT_NE(variant, nullptr);
    delete material;
    EXPECT_EQ(buffer.GetDefaultMaterial(), nullptr);
    EXPECT_EQ(buffer.GetMaterialToRenderMesh(0), nullptr);
    EXPECT_EQ(variant->GetMaterialToRenderMesh(0), nullptr);
    // Pushed back, the variant names no freed material either.
    ASSERT_EQ(buffer.UpdateVertexVariant(variant.get(), 0, -1), 0);
    EXPECT_EQ(buffer.GetMaterialToRenderMesh(0), nullptr);
    render_test::RecordingTarget target;
    ASSERT_EQ(buffer.RenderBufferTo(&target, 0, 0, -1, 0, nullptr, nullptr), 0);
    ASSERT_EQ(target.adds.size(), 1u);
    EXPECT_EQ(target.adds[0].material, nullptr);
    // A new material afterwards is named as itself.
    S3DMaterial fresh;
    buffer.SetMaterialToRenderMesh(0, &fresh);
    EXPECT_EQ(buffer.GetMaterialToRenderMesh(0), &fresh);
    // Cleared and recorded again, the buffer names it through a reference of the new records.
    ASSERT_EQ(buffer.ClearBuffer(), 0);
    buffer.AddIndexedPrimitiveList(&fresh, 0, MovenaGL::primitiveTriangle, 0, 3, quad, nullptr, nullptr, nullptr,
                                   nullptr);
    EXPECT_EQ(buffer.GetMaterialToRenderMesh(0), &fresh);
  }
}

}  // namespace
