/*
 * Fills vertex buffers with single triangles or lines and checks what they store, what they draw
 * and what they own. A handle passes its operations to a storage buffer, which GetRenderBuffer
 * returns; a variant draws the meshes of a source buffer under its own enable flags and instance
 * list. Drawing goes to a RecordingTarget, whose list of call names is then counted, so nothing is
 * rasterized. The last test reads the bounding sphere that a buffer hands to a recording context.
 */
#include <gtest/gtest.h>

#include <memory>

#include "common/movenagl/render/buffer/s3d_render_variant_buffer.h"
#include "common/movenagl/render/buffer/s3d_render_vertex_buffer.h"
#include "common/movenagl/render/buffer/s3d_vertex_buffer.h"
#include "recording_context.h"
#include "recording_target.h"

namespace {

using namespace MovenaGL;
using render_test::RecordingTarget;

// Adds one right triangle with its corner at x, four floats to a vertex. The ASSERT leaves just
// this helper when it fails; the calling test goes on with the triangle missing.
void AddTriangle(S3DVertexBufferInterface &buffer, float x = 0) {
  const float p[12] = {x, 0, 0, 0, x + 1, 0, 0, 0, x, 1, 0, 0};
  ASSERT_EQ(buffer.AddIndexedPrimitiveList(nullptr, 0, primitiveTriangle, 3, 3, p, nullptr, nullptr, nullptr, nullptr),
            0);
}

// Raises the caller's counter from its destructor, which shows when and how often a buffer deletes
// an object handed to it.
struct Counted : BSLObject {
  explicit Counted(int *n) : n(n) {}
  ~Counted() override { ++*n; }
  int *n;
};

TEST(VertexBuffer, HandleForwardsToItsStorageAndKeepsTemporaries) {
  int deleted = 0;
  S3DVertexBuffer handle;
  EXPECT_EQ(handle.CountOfTotalPolygons(), 0u);
  AddTriangle(handle);
  AddTriangle(handle, 5);
  // Both triangles have a null material and still count as two meshes, one for each call that
  // added them.
  EXPECT_EQ(handle.GetMeshCount(), 2u);
  EXPECT_EQ(handle.CountOfTotalPolygons(), 2u);
  EXPECT_EQ(handle.CountOfTotalVertices(), 6u);
  ASSERT_NE(handle.GetRenderBuffer(), nullptr);
  EXPECT_TRUE(BSLIsKindOf<S3DRenderVertexBuffer>(static_cast<S3DRenderBufferInterface *>(handle.GetRenderBuffer())));
  EXPECT_EQ(BSLCast<S3DRenderVertexBuffer>(static_cast<S3DRenderBufferInterface *>(&handle)), nullptr)
      << "the handle does not expose its storage by casting";

  // The handle takes over the new objects: the first ClearBuffer deletes both, and the second must
  // find none left.
  handle.AddTemporaryObject(new Counted(&deleted));
  handle.AddTemporaryObject(new Counted(&deleted));
  EXPECT_EQ(handle.ClearBuffer(), 0);
  EXPECT_EQ(deleted, 2);
  EXPECT_EQ(handle.ClearBuffer(), 0);
  EXPECT_EQ(deleted, 2) << "deleted once";

  // Recording a handle records its storage.
  S3DRenderBuffer scene;
  AddTriangle(handle);
  ASSERT_EQ(scene.AddVertexBuffer(nullptr, 0, handle.GetRenderBuffer(), 0, -1, 0, nullptr, nullptr), 0);
  S3DVertexBuffer outer;
  ASSERT_EQ(outer.AddVertexBuffer(nullptr, 0, &handle, 0, -1, 0, nullptr, nullptr), 0);
  // The outer buffer was given the handle itself, yet its record holds the storage behind it.
  EXPECT_EQ(static_cast<S3DRenderBuffer *>(outer.GetRenderBuffer())->GetRecord(0)->vertexBuffer,
            handle.GetRenderBuffer());
}

TEST(VertexBuffer, VertexBufferDrawsRunsOfMeshes) {
  S3DRenderVertexBuffer buffer;
  AddTriangle(buffer);
  AddTriangle(buffer, 2);
  S3DMaterial other;
  const float p[12] = {};
  buffer.AddIndexedPrimitiveList(&other, 0, primitiveTriangle, 3, 3, p, nullptr, nullptr, nullptr, nullptr);
  RecordingTarget target;
  ASSERT_EQ(buffer.RenderBufferTo(&target, 0, 0, -1, 0, nullptr, nullptr), 0);
  // The first two meshes share the null material and go out as one run; the third has its own
  // material and starts another. Three meshes therefore make two calls, between one push and one
  // pop.
  EXPECT_EQ(target.Count("vertex-buffer"), 2) << "one run per material";
  EXPECT_EQ(target.Count("list"), 0);
  EXPECT_EQ(target.calls.front(), "push");
  EXPECT_EQ(target.calls.back(), "pop");
}

TEST(VertexBuffer, VariantBufferDrawsItsSourceWithItsOwnState) {
  S3DRenderVertexBuffer source;
  AddTriangle(source);
  AddTriangle(source, 3);
  {
    // The caller owns the variant, and the block ends it before the source is used again below.
    std::unique_ptr<S3DVertexBufferInterface> variant(source.NewReferenceVariantBuffer());
    ASSERT_NE(variant, nullptr);
    EXPECT_EQ(variant->GetRenderBuffer(), variant.get());
    variant->EnableToRenderMesh(0, 1, false);
    EXPECT_TRUE(source.IsEnabledToRenderMesh(0)) << "the source keeps its own flags";
    RecordingTarget target;
    ASSERT_EQ(variant->RenderBufferTo(&target, 0, 0, -1, 0, nullptr, nullptr), 0);
    EXPECT_EQ(target.Count("vertex-buffer"), 1) << "mesh 0 is off in the variant";
    EXPECT_EQ(variant->GetMeshCount(), 2u) << "other operations reach the source";

    const float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 2; ++i) variant->AddInstanceVariant(nullptr, matrix, nullptr);
    EXPECT_EQ(variant->GetInstancingCount(), 2u);
    float out[32];
    // The last two arguments are the first entry and the count. Two entries exist, so 1 + 2 = 3
    // runs past the end and the request yields 0, not a shortened copy; 1 + 1 = 2 just fits.
    EXPECT_EQ(variant->GetInstancingEntries(nullptr, out, nullptr, 1, 2), 0u) << "one past the end";
    EXPECT_EQ(variant->GetInstancingEntries(nullptr, out, nullptr, 1, 1), 1u);
    // Entries are copied from `first` on, all three arrays in step.
    float moved[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1};
    const Color3D tint{0x00FF0000, 0x00000010};
    // Serves as a pointer that can be recognised when the entry is read back; it is compared, not
    // drawn.
    S3DVertexVariantBuffer *const marker = variant.get();
    variant->AddInstanceVariant(marker, moved, &tint);
    S3DVertexVariantBuffer *variants[2] = {};
    Color3D colours[2] = {};
    ASSERT_EQ(variant->GetInstancingEntries(variants, out, colours, 1, 2), 2u);
    EXPECT_EQ(variants[0], nullptr);
    EXPECT_EQ(variants[1], marker);
    // Entry 2 is the second one copied, so its matrix starts at out[16], and elements 12 to 14
    // hold the translation 7, 8, 9.
    EXPECT_EQ(out[16 + 12], 7.0f);
    EXPECT_EQ(out[16 + 14], 9.0f);
    EXPECT_EQ(colours[1].rgbMul, tint.rgbMul);
    EXPECT_EQ(colours[1].rgbAdd, tint.rgbAdd);
    EXPECT_EQ(variant->ClearAllInstance(), 0);
    EXPECT_EQ(variant->GetInstancingCount(), 0u);
    EXPECT_EQ(source.AddInstanceVariant(nullptr, matrix, nullptr), -1) << "a plain buffer has no instances";
    EXPECT_EQ(source.EnableMultiInstancingMode(true), -1);
    EXPECT_FALSE(source.IsMultiInstancingMode());
    EXPECT_EQ(source.ClearAllInstance(), -1);
    EXPECT_EQ(source.GetInstancingCount(), 0u);
    EXPECT_EQ(variant->EnableMultiInstancingMode(true), 0);
    EXPECT_TRUE(variant->IsMultiInstancingMode());
  }
  EXPECT_EQ(source.GetMeshCount(), 2u) << "the source outlives its variant";
  AddTriangle(source);

  // A variant over something that is not a render buffer draws nothing.
  S3DVertexBuffer handle;
  // The handle is passed in place of its storage, so drawing returns 1 and makes no call at all,
  // not even the push.
  S3DRenderVariantBuffer stray(&handle, nullptr);
  RecordingTarget target;
  EXPECT_EQ(stray.RenderBufferTo(&target, 0, 0, -1, 0, nullptr, nullptr), 1);
  EXPECT_TRUE(target.calls.empty());
}

TEST(VertexBuffer, ModelIntoViewAsksTheContextWithTheGrownSphere) {
  S3DRenderBuffer buffer;
  const float p[8] = {1, 2, 3, 0, -1, 0, 5, 0};
  buffer.AddIndexedPrimitiveList(nullptr, 0, primitiveLine, 2, 2, p, nullptr, nullptr, nullptr, nullptr);
  render_test::RecordingContext context;
  EXPECT_TRUE(buffer.IsModelIntoView(&context, 0, 0));
  // The points differ by 2 on each axis, so the radius passed on is sqrt(4 + 4 + 4) = 3.4641, the
  // whole distance between them, around the midpoint (0, 1, 4). Arguments 1 and 2 below grow it to
  // 3.4641 x 2 + 2 = 8.9282.
  EXPECT_NEAR(context.sphereRadius, 3.4641, 1e-4);
  EXPECT_EQ(context.sphereCentre[2], 4.0f);
  buffer.IsModelIntoView(&context, 1, 2);
  EXPECT_NEAR(context.sphereRadius, 3.4641 * 2 + 2, 1e-4);
}

}  // namespace
