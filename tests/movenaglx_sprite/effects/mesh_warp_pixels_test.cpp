// The mesh-warp filter's in-place warp on the software renderer: an unwarped grid gives the
// picture back, and a warped checkerboard matches its golden picture in
// tests/fixtures/effects/ (each channel within 1). Set RUXAL_WRITE_EFFECTS_GOLDEN=1 to write the
// picture instead after a deliberate change.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/image/mgl_image_memory.h"
#include "common/movenagl/render/software/s3d_software_buffered_renderer.h"
#include "common/movenaglx/sprite/filter/mglx_sprite_filter_mesh_warp.h"
#include "sprite/sprite_test_support.h"
#include "tests/support/golden_png.h"

namespace {

using MovenaGL::MGLSpriteFilterMeshWarp;

constexpr uint32_t kWarpPixelsSize = 64;

class MeshWarpPixelsTest : public sprite_test::SpriteTest {};

// An opaque checkerboard of 8-pixel squares, red and white.
void WarpPixelsCheckerboard(MovenaGL::MGLImage *image) {
  MovenaGL::MGLImageBufferInfo info{};
  info.format = MovenaGL::formatARGB;
  info.depth = 32;
  info.width = kWarpPixelsSize;
  info.height = kWarpPixelsSize;
  ASSERT_EQ(image->CreateBuffer(&info, 0, 1, 0), 0);
  MovenaGL::MGLImageMemory *block = image->GetImageMemory();
  for (uint32_t y = 0; y < kWarpPixelsSize; ++y) {
    for (uint32_t x = 0; x < kWarpPixelsSize; ++x) {
      // The parity of the square's column plus row picks the colour: (0, 0) is white, (8, 0) gives
      // 1 and is red, (8, 8) gives 2 and is white again.
      const uint32_t pixel = ((x / 8 + y / 8) & 1) != 0 ? 0xFFFF0000u : 0xFFFFFFFFu;
      // Rows are found through pitchLine, which need not equal four bytes times the width.
      std::memcpy(block->pixels + y * block->info.pitchLine + 4 * x, &pixel, 4);
    }
  }
}

std::vector<uint32_t> WarpPixelsRead(MovenaGL::MGLImage &image) {
  MovenaGL::MGLImageMemory *block = image.GetImageMemory();
  std::vector<uint32_t> all(kWarpPixelsSize * kWarpPixelsSize);
  for (uint32_t y = 0; y < kWarpPixelsSize; ++y) {
    // Copying row by row leaves out any padding, so two pictures compare as plain arrays of 64 *
    // 64 pixels.
    std::memcpy(&all[y * kWarpPixelsSize], block->pixels + y * block->info.pitchLine, 4 * kWarpPixelsSize);
  }
  return all;
}

// Warps the board in place through a 4 x 4 grid; bend moves the inner points.
std::vector<uint32_t> WarpPixelsRun(float bend) {
  MovenaGL::MGLImage board;
  WarpPixelsCheckerboard(&board);
  MGLSpriteFilterMeshWarp filter;
  // With the second flag off the filter warps the picture itself, which is what ApplyFilter is
  // called for below.
  filter.SetFlags(false, false, true);
  filter.SetMeshGrid(kWarpPixelsSize, kWarpPixelsSize, 4, 4);
  // The points exist only after the reset, so it has to come before they are moved.
  filter.ResetMesh();
  auto &warped = filter.GetWarpedGrid();
  // Four cells make five points a row, hence j * 5 + i; running from 1 to 3 leaves the border
  // where it is.
  for (int j = 1; j < 4; ++j) {
    for (int i = 1; i < 4; ++i) {
      // With bend 6, row 1 moves sideways by 6 * sin(1.3), about 5.8, and column 1 moves down by 6
      // * cos(0.9), about 3.7. Bend 0 moves nothing.
      warped[j * 5 + i].x += bend * std::sin(static_cast<float>(j) * 1.3f);
      warped[j * 5 + i].y += bend * std::cos(static_cast<float>(i) * 0.9f);
    }
  }
  MovenaGL::S3DSoftwareBufferedRenderer renderer;
  // Called directly, without a tick, since OnTimer would rebuild the grid and lose the moved
  // points.
  filter.ApplyFilter(&renderer, &board);
  return WarpPixelsRead(board);
}

TEST_F(MeshWarpPixelsTest, UnwarpedGridGivesThePictureBack) {
  MovenaGL::MGLImage original;
  WarpPixelsCheckerboard(&original);
  const std::vector<uint32_t> before = WarpPixelsRead(original);
  const std::vector<uint32_t> after = WarpPixelsRun(0);
  EXPECT_LE(golden_png::DifferingPixels(after, before, 1), size_t{kWarpPixelsSize})
      << "at most a pixel row's worth of edge pixels may differ";
  // Guards the check above, which a filter that does nothing would pass too.
  EXPECT_GT(golden_png::DifferingPixels(WarpPixelsRun(6), before, 1), 100u) << "a bent grid moves the squares";
}

TEST_F(MeshWarpPixelsTest, WarpedCheckerboardMatchesItsGolden) {
  const std::vector<uint32_t> scene = WarpPixelsRun(6);
  const std::string path = std::string(RUXAL_FIXTURE_DIR) + "/effects/mesh_warp_checkerboard.png";
  // A rewritten picture is read back and compared as well, so writing and reading are checked in
  // the same run.
  if (golden_png::RewriteRequested("RUXAL_WRITE_EFFECTS_GOLDEN")) {
    ASSERT_TRUE(golden_png::WriteARGB(path, kWarpPixelsSize, kWarpPixelsSize, scene)) << path;
  }
  const std::vector<uint32_t> golden = golden_png::ReadARGB(path, kWarpPixelsSize, kWarpPixelsSize);
  // Stops before the comparison when no picture could be read.
  ASSERT_FALSE(golden.empty()) << path;
  EXPECT_EQ(golden_png::DifferingPixels(scene, golden, 1), 0u);
}

}  // namespace
