// A 128 x 128 scene through the software buffered renderer (textured and lit floor cut by the
// near plane, fog, a translucent lit surface, vertex colours under a paint transparency, a 2D
// rectangle on top) against the golden picture in tests/fixtures/render/. Set
// RUXAL_WRITE_SOFTWARE_GOLDEN=1 to write the picture instead after a deliberate change.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/movenagl/render/material/s3d_material_flags.h"
#include "common/movenagl/render/software/s3d_software_buffered_renderer.h"
#include "tests/movenagl/render/software_test_support.h"
#include "tests/support/golden_png.h"

namespace {

constexpr int kGoldenSize = 128;

const std::string &GoldenPath() {
  static const std::string path = std::string(RUXAL_FIXTURE_DIR) + "/render/software_scene.png";
  return path;
}

// The scene as 0xAARRGGBB pixels.
std::vector<uint32_t> GoldenScene() {
  software_test::SoftImage checker(16, 16);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) checker.Set(x, y, ((x / 4 + y / 4) % 2) != 0 ? 0xFFE0C080 : 0xFF304060);
  }
  software_test::SoftImage target(kGoldenSize, kGoldenSize);
  software_test::SoftImage zbuffer(kGoldenSize, kGoldenSize, MovenaGL::formatZ);
  MovenaGL::S3DSoftwareBufferedRenderer renderer;
  const float screen[3] = {64, 48, 64};
  renderer.SetProjectionScreen(screen, 1.0, 1.0);
  renderer.SetZClipRange(1.0, 100.0);
  renderer.AttachTargetImage(&target.image, &zbuffer.image, nullptr);
  renderer.FillClearTarget(0xFF101820, 0);
  MovenaGL::Light lights[3] = {};
  lights[0].typeLight = MovenaGL::lightTypeVector;
  lights[0].rgbColor = 0x00FFF0E0;
  lights[0].fpBrightness = 0.8f;
  lights[0].vecDirection[0] = 0.3f;
  lights[0].vecDirection[1] = 1.0f;
  lights[0].vecDirection[2] = 0.4f;
  lights[1].typeLight = MovenaGL::lightTypePoint;
  lights[1].rgbColor = 0x0040A0FF;
  lights[1].fpBrightness = 20.0f;
  lights[1].fpAttenuationPower = 1.5f;
  lights[1].vecPosition[0] = -2.0f;
  lights[1].vecPosition[1] = 1.0f;
  lights[1].vecPosition[2] = 6.0f;
  // White ambient light: the surfaces' ambient levels are their ambient light.
  lights[2].typeLight = MovenaGL::lightTypeAmbient;
  lights[2].rgbColor = 0x00FFFFFF;
  lights[2].fpBrightness = 1.0f;
  renderer.Begin3DRenderer(0);
  renderer.SetLightEntries(lights, 3);
  renderer.SetFog(0x00303848, 4.0, 30.0);
  renderer.EnableFog(true);

  // The floor at y = 2 from z = 0.5 (behind the near plane) to z = 30, textured and lit.
  MovenaGL::S3DMaterial floor;
  MovenaGL::SurfaceAttribute attribute = MovenaGL::DefaultSurfaceAttribute();
  attribute.flagsShading = 2 | MovenaGL::shadingTextureMapping | MovenaGL::shadingTextureTiling;
  attribute.colorBase = {0xFFFFFF, 0};
  attribute.colorShade = {0, 0};
  attribute.nAmbient = 64;
  attribute.nDiffusion = 256;
  attribute.nSpecular = 128;
  attribute.nTransparency = 0;
  attribute.nDeepness = 0;
  floor.SetSurfaceAttribute(attribute);
  floor.SetTexture(&checker.image, 0, 0, nullptr, 1.0f, 0.0f);
  const float floorPositions[16] = {-12, 2, 0.5f, 0, 12, 2, 0.5f, 0, 12, 2, 30, 0, -12, 2, 30, 0};
  const float floorNormals[16] = {0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0};
  const float floorUV[8] = {0, 0, 96, 0, 96, 120, 0, 120};
  const uint32_t floorIndices[6] = {0, 1, 2, 0, 2, 3};
  renderer.AddIndexedPrimitiveList(&floor, MovenaGL::S3DRenderBufferedContext::renderNoMerge, 4, 6, 4, floorPositions,
                                   floorNormals, floorUV, nullptr, floorIndices);
  // The recording buffer sorts what lies between two flushes by material (by address): each
  // flush here keeps the order of the translucent parts the same in every run.
  renderer.Flush();

  // A translucent lit panel standing on the floor.
  MovenaGL::S3DMaterial glass;
  attribute = MovenaGL::DefaultSurfaceAttribute();
  attribute.flagsShading = 2;
  attribute.colorBase = {0x80C0FF, 0x102030};
  attribute.colorShade = {0, 0};
  attribute.nAmbient = 96;
  attribute.nDiffusion = 256;
  attribute.nSpecular = 0;
  attribute.nTransparency = 120;
  attribute.nDeepness = 0;
  glass.SetSurfaceAttribute(attribute);
  const float glassPositions[12] = {-3, 2, 8, 0, 1, 2, 9, 0, -1, -2, 8.5f, 0};
  const uint32_t glassIndices[3] = {0, 1, 2};
  renderer.AddIndexedPrimitiveList(&glass, 0, 4, 3, 3, glassPositions, nullptr, nullptr, nullptr, glassIndices);
  renderer.Flush();

  // Vertex colours under a paint transparency of 100.
  MovenaGL::S3DMaterial flat;
  software_test::MakeFlatMaterial(&flat);
  static constexpr double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  static constexpr double kOrigin[3] = {0, 0, 0};
  renderer.PushTransformation();
  renderer.SetMatrixTransformation(kIdentity, kOrigin, nullptr, 100);
  const float coloured[12] = {1, -3, 6, 0, 4, -2, 7, 0, 2, 1, 5, 0};
  const uint32_t pairs[6] = {0, 0x00FF4020, 0x00808080, 0x0020FF40, 0x00404040, 0x002040FF};
  renderer.AddIndexedPrimitiveList(&flat, 0, 4, 3, 3, coloured, nullptr, nullptr, pairs, glassIndices);
  renderer.PopTransformation();
  renderer.FillRectangle(100, 100, 20, 12, 0xC0204060, 0, 0);
  renderer.End3DRenderer(0);
  renderer.Finish();
  renderer.DetachTargetImage();
  std::vector<uint32_t> pixels = target.Pixels();
  return pixels;
}

TEST(SoftwareRendererGolden, SceneMatchesTheGoldenPicture) {
  software_test::EnsureSoftwareLocks();
  const std::vector<uint32_t> scene = GoldenScene();
  if (golden_png::RewriteRequested("RUXAL_WRITE_SOFTWARE_GOLDEN")) {
    ASSERT_TRUE(golden_png::WriteARGB(GoldenPath(), kGoldenSize, kGoldenSize, scene)) << GoldenPath();
  }
  const std::vector<uint32_t> golden = golden_png::ReadARGB(GoldenPath(), kGoldenSize, kGoldenSize);
  ASSERT_EQ(golden.size(), scene.size()) << GoldenPath();
  int differing = 0;
  for (size_t i = 0; i < scene.size(); ++i) {
    for (int c = 0; c < 4; ++c) {
      const int d = std::abs(static_cast<int>((scene[i] >> (8 * c)) & 0xFF) -
                             static_cast<int>((golden[i] >> (8 * c)) & 0xFF));
      if (d > 1) {
        ++differing;
        if (differing < 5) {
          ADD_FAILURE() << "pixel (" << i % kGoldenSize << ", " << i / kGoldenSize << "): " << std::hex << scene[i]
                        << " against " << golden[i];
        }
        break;
      }
    }
  }
  EXPECT_EQ(differing, 0);
}

}  // namespace
