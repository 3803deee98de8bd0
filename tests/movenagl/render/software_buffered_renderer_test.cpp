/*
 * Tests the renderer that records 3D work and replays it later into an inner software renderer. 2D
 * calls such as FillRectangle and CopyBufferFrom paint straight on the target, so pending 3D work
 * has to be replayed first to keep the drawing order. The tests read target pixels before and
 * after the calls that force a replay, and count the replays. The last test looks at which
 * primitives are merged and which settings are passed through to the inner renderer.
 */
#include <gtest/gtest.h>

#include <vector>

#include "common/movenagl/render/software/s3d_software_buffered_renderer.h"
#include "tests/movenagl/render/software_test_support.h"

namespace {

using MovenaGL::S3DMaterial;
using MovenaGL::S3DSoftwareBufferedRenderer;
using software_test::AddScreenTriangle;
using software_test::SoftImage;

void BufferedProjection(S3DSoftwareBufferedRenderer *renderer) {
  const float screen[3] = {software_test::kSoftCentre, software_test::kSoftCentre, software_test::kSoftFocal};
  renderer->SetProjectionScreen(screen, 1.0, 1.0);
}

// Three x, y corners. The long edge runs along x + y = 32, beyond the far pixel (15, 15) of a 16 x
// 16 target, so the triangle covers the whole picture.
const float kBufferedWhole[6] = {0, 0, 32, 0, 0, 32};

TEST(SoftwareBufferedRenderer, TwoDimensionalWorkKeepsTheDrawingOrder) {
  software_test::EnsureSoftwareLocks();
  struct OrderRow {
    const char *name;
    bool threeDFirst;
    uint32_t expected;
  } rows[] = {
      {"3D list, then a rectangle: rectangle on top", true, 0xFF0000FF},
      {"rectangle, then a 3D list and Flush: 3D on top", false, 0xFFFF0000},
  };
  for (const OrderRow &row : rows) {
    SoftImage target(16, 16);
    S3DSoftwareBufferedRenderer renderer;
    BufferedProjection(&renderer);
    S3DMaterial material;
    software_test::MakeFlatMaterial(&material);
    // The image is declared before the renderer and so is destroyed after it, and the renderer
    // never outlives its target.
    ASSERT_EQ(renderer.AttachTargetImage(&target.image, nullptr, nullptr), 0);
    if (row.threeDFirst) {
      AddScreenTriangle(&renderer, &material, kBufferedWhole, 8, 0x00FF0000);
      EXPECT_EQ(target.At(4, 4), 0u) << row.name << ": recorded, not yet drawn";
      // The rectangle spans pixels 2 to 7 both ways, so the probe at (4, 4) lies under both shapes
      // and its colour tells which was painted last.
      renderer.FillRectangle(2, 2, 6, 6, 0xFF0000FF, 0, 0);
    } else {
      renderer.FillRectangle(2, 2, 6, 6, 0xFF0000FF, 0, 0);
      AddScreenTriangle(&renderer, &material, kBufferedWhole, 8, 0x00FF0000);
      // No 2D call follows the triangle in this order, so Flush has to bring it to the target
      // before the pixel is read.
      renderer.Flush();
    }
    EXPECT_EQ(target.At(4, 4), row.expected) << row.name;
    renderer.Finish();
    renderer.DetachTargetImage();
  }
}

TEST(SoftwareBufferedRenderer, ReplaysOncePerPendingWorkAndClearsFirst) {
  software_test::EnsureSoftwareLocks();
  SoftImage target(16, 16, MovenaGL::formatARGB, 0x11111111);
  S3DSoftwareBufferedRenderer renderer;
  BufferedProjection(&renderer);
  S3DMaterial material;
  software_test::MakeFlatMaterial(&material);
  ASSERT_EQ(renderer.AttachTargetImage(&target.image, nullptr, nullptr), 0);
  renderer.FillClearTarget(0xFF202020, 0);
  EXPECT_TRUE(renderer.Pending3D());
  EXPECT_EQ(target.At(0, 0), 0x11111111u) << "the clear is recorded";
  renderer.FillRectangle(0, 0, 2, 2, 0xFF0000FF, 0, 0);
  // Pixel (10, 10) lies outside the 2 x 2 rectangle, so what it shows can come from the clear
  // alone.
  EXPECT_EQ(target.At(10, 10), 0xFF202020u) << "the clear was performed before the rectangle";
  EXPECT_EQ(target.At(1, 1), 0xFF0000FFu);
  EXPECT_EQ(renderer.ReplayCount(), 1u);
  // The long edge is x + y = 22, so the probe at (9, 9), with a sum of 18, is inside, and both
  // small rectangles stay clear of the triangle.
  const float small[6] = {8, 8, 14, 8, 8, 14};
  AddScreenTriangle(&renderer, &material, small, 8, 0x00FF0000);
  // This rectangle forces the second replay because a triangle was recorded since the first one.
  // The next rectangle adds none, so the count follows pending work and not the number of 2D
  // calls.
  renderer.FillRectangle(0, 0, 1, 1, 0xFF00FF00, 0, 0);
  renderer.FillRectangle(1, 1, 1, 1, 0xFF00FF00, 0, 0);
  EXPECT_EQ(renderer.ReplayCount(), 2u) << "the second rectangle finds nothing pending";
  EXPECT_EQ(target.At(9, 9), 0xFFFF0000u);
  renderer.Finish();
  renderer.DetachTargetImage();
}

// Recorded 3D work reaches the target before it is detached, and before a copy paints over it.
TEST(SoftwareBufferedRenderer, RecordedWorkLandsBeforeDetachingAndCopying) {
  software_test::EnsureSoftwareLocks();
  struct LandingRow {
    const char *name;
    bool copy;
    uint32_t expected;
  } rows[] = {{"detached at once", false, 0xFFFF0000}, {"copied over", true, 0xFF123456}};
  for (const LandingRow &row : rows) {
    SoftImage target(16, 16), picture(16, 16, MovenaGL::formatARGB, 0xFF123456);
    S3DSoftwareBufferedRenderer renderer, source;
    BufferedProjection(&renderer);
    S3DMaterial material;
    software_test::MakeFlatMaterial(&material);
    ASSERT_EQ(renderer.AttachTargetImage(&target.image, nullptr, nullptr), 0);
    ASSERT_EQ(source.AttachTargetImage(&picture.image, nullptr, nullptr), 0);
    AddScreenTriangle(&renderer, &material, kBufferedWhole, 8, 0x00FF0000);
    if (row.copy) {
      // The copy is opaque and covers the pixel. Had the recorded triangle been replayed after it,
      // the pixel would be red, 0xFFFF0000, and not the picture's colour.
      EXPECT_EQ(renderer.CopyBufferFrom(&source, 1, 0, 0, nullptr), 0) << row.name;
      renderer.Finish();
    }
    // In the first row neither Flush nor Finish has run, so detaching itself has to replay the
    // triangle while the image is still attached.
    renderer.DetachTargetImage();
    EXPECT_EQ(target.At(4, 4), row.expected) << row.name;
    source.DetachTargetImage();
  }
}

TEST(SoftwareBufferedRenderer, MergingAndState) {
  software_test::EnsureSoftwareLocks();
  S3DSoftwareBufferedRenderer renderer;
  S3DMaterial material;
  // 255 vertices is the largest count expected to merge, and 256 goes unmerged. The index count
  // stays 255 and each index is 0 in both rounds, so the vertex count alone makes the difference.
  for (uint64_t vertices : {255u, 256u}) {
    std::vector<float> positions(vertices * 4, 1.0f);
    std::vector<uint32_t> indices(255, 0);
    renderer.AddIndexedPrimitiveList(&material, 0, 4, 255, vertices, positions.data(), nullptr, nullptr, nullptr,
                                     indices.data());
    EXPECT_EQ(renderer.MergedIndexCount() != 0, vertices == 255) << vertices << " vertices";
    // The second round expects a merged count of zero, so the indices merged in the first must be
    // gone by then. Finish closes each round.
    renderer.Finish();
  }
  MovenaGL::Light light{};
  light.typeLight = MovenaGL::lightTypeVector;
  light.rgbColor = 0x00FFFFFF;
  light.fpBrightness = 1.0f;
  renderer.SetLightEntries(&light, 1);
  EXPECT_TRUE(renderer.VectorLights().empty()) << "the outer context keeps its lights";
  EXPECT_EQ(renderer.Renderer().VectorLights().size(), 1u);
  MovenaGL::S3DRenderContextInterface::RenderingCapacity capacity{};
  ASSERT_EQ(renderer.GetRenderingCapacity(&capacity), 0);
  EXPECT_EQ(capacity.kind, 3u);
  EXPECT_EQ(capacity.flags1, 0x103u);
  renderer.SetFog(0x00808080, 1.0, 3.0);
  renderer.EnableFog(true);
  EXPECT_TRUE(renderer.Renderer().Shader().FogEnabled());
  // The fog runs from 1.0 to 3.0, and its scale is the inverse of that span: 1 / (3 - 1) = 0.5.
  EXPECT_FLOAT_EQ(renderer.Renderer().Shader().FogScale(), 0.5f);
  renderer.SetRenderingBufferSize(5);
  EXPECT_EQ(renderer.Renderer().JobMemoryBlockSize(), 288u);
  EXPECT_STREQ(renderer.GetClassName(), "MovenaGL::S3DSoftwareBufferedRenderer");
  EXPECT_TRUE(renderer.IsKindOf(&MovenaGL::S3DRenderBufferedContext::kClassRecord));
}

}  // namespace
