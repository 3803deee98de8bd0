// The mesh and wave highlight sprites: the grid a tick rebuilds, the wave effector's ripples and
// clock, saved state (round trip, cut bodies, oversized counts) and duplicates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/image/mgl_image_memory.h"
#include "common/movenagl/render/software/s3d_software_buffered_renderer.h"
#include "common/movenaglx/sprite/mesh/mglx_sprite_mesh_highlight.h"
#include "sprite/sprite_test_support.h"

namespace {

using MovenaGL::MGLSpriteMeshHighlight;
using MovenaGL::MGLSpriteWaveHighlight;

class HighlightSpriteTest : public sprite_test::SpriteTest {};

// Counts the updates the highlight posts.
class HighlightCountingWave : public MGLSpriteWaveHighlight {
 public:
  int updates = 0;
  // Counts first, then forwards to the base, so the sprite under test behaves as it would without
  // the counter.
  void PostUpdate(const MovenaGL::MGLSpriteRect *rect) override {
    ++updates;
    MGLSpriteWaveHighlight::PostUpdate(rect);
  }
};

TEST_F(HighlightSpriteTest, TickRebuildsTheGridAndPostsNothingWithoutEffectors) {
  HighlightCountingWave wave;
  wave.SetMeshGrid(100, 50, 2, 1);
  wave.OnTimer(16);
  // Row by row, x fastest: 2 columns and 1 row over 100 x 50 give (2 + 1) * (1 + 1) = 6 corners,
  // 50 apart on each axis.
  const float expected[6][3] = {{0, 0, 0}, {50, 0, 0}, {100, 0, 0}, {0, 50, 0}, {50, 50, 0}, {100, 50, 0}};
  ASSERT_EQ(wave.GetVertices().size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(wave.GetVertices()[i].x, expected[i][0]) << i;
    EXPECT_EQ(wave.GetVertices()[i].y, expected[i][1]) << i;
    EXPECT_EQ(wave.GetVertices()[i].z, expected[i][2]) << i;
  }
  EXPECT_EQ(wave.updates, 0);

  struct HighlightGridCase {
    int32_t columns, rows;
  };
  // Counts of zero or below, and counts too large to hold, must all leave the vertex array empty.
  // With INT32_MAX, even the columns + 1 corners of one row no longer fit in an int32_t.
  for (const HighlightGridCase c : {HighlightGridCase{0, 1}, {1, 0}, {-2, 3}, {1024, 1024}, {INT32_MAX, INT32_MAX}}) {
    MGLSpriteWaveHighlight empty;
    empty.SetMeshGrid(100, 50, c.columns, c.rows);
    // With an effector present the tick has something to apply, so this also covers applying and
    // building a mesh over an empty array.
    empty.AddEffector(new MGLSpriteWaveHighlight::WaveEffector());
    empty.OnTimer(16);
    empty.UpdateBufferImage(-1);
    EXPECT_TRUE(empty.GetVertices().empty()) << c.columns << " x " << c.rows;
  }
  // A mesh highlight whose vertex array is shorter than its grid builds no mesh.
  MGLSpriteMeshHighlight shortArray;
  shortArray.SetMeshGrid(10, 10, 4, 4);
  // A 4 x 4 grid needs 5 * 5 = 25 vertices. The array is cut by hand and no tick follows, since a
  // tick would rebuild it to full size.
  shortArray.GetVertices().resize(3);
  shortArray.UpdateBufferImage(-1);
}

TEST_F(HighlightSpriteTest, WaveEffectorRipplesAndKeepsItsClock) {
  HighlightCountingWave wave;
  wave.SetMeshGrid(100, 100, 1, 1);
  auto *ripple = new MGLSpriteWaveHighlight::WaveEffector();
  // The test never deletes the effector it hands over; the pointer stays usable below because the
  // wave still holds it.
  wave.AddEffector(ripple);
  // A tick of 0 ms applies the ripple without moving its clock, so the heights below depend on
  // distance alone. One effector is enough to make the tick post an update.
  wave.OnTimer(0);
  EXPECT_EQ(wave.updates, 1);
  const auto &v = wave.GetVertices();
  EXPECT_NEAR(v[0].z, 0.0f, 1e-4);
  EXPECT_NEAR(v[1].z, -50.0f, 1e-4) << "distance 100 of a 400 wavelength is a quarter wave";
  const double diagonal = std::hypot(100.0, 100.0);
  // The far corner is about 141.4 from the centre at (0, 0), so its height is -50 * sin(2 * pi *
  // 0.354), about -39.8.
  EXPECT_NEAR(v[3].z, -50.0 * std::sin(2 * std::numbers::pi * diagonal / 400.0), 1e-3);

  // Ticks are in milliseconds and the clock is in seconds: 9 * 1000 ms is 9 s, which wraps at the
  // period of 8 to 1.
  for (int i = 0; i < 9; ++i) wave.OnTimer(1000);
  EXPECT_NEAR(ripple->time, 1.0, 1e-9) << "9 s into a period of 8";
  EXPECT_EQ(wave.GetEffectorCount(), 1u) << "a wave never finishes";

  // A lattice: sources beyond the radius add nothing, nearer ones fade with distance.
  MGLSpriteWaveHighlight::WaveEffector lattice;
  // Repeat 1 puts sources at -1, 0 and 1 spacings on both axes, nine in all. From (100, 0), those
  // at (0, 0), (100, 100) and (100, -100) are 100 away.
  lattice.repeat = 1;
  lattice.spacingX = 100;
  lattice.spacingY = 100;
  lattice.radius = 120;
  lattice.time = 1.0;
  MGLSpriteMeshHighlight::MeshVertex grid[4] = {{0, 0, 0, 0}, {100, 0, 0, 0}, {0, 100, 0, 0}, {100, 100, 0, 0}};
  // Apply works on a bare array with no sprite, but the array must hold (columns + 1) * (rows + 1)
  // vertices, here 4.
  ASSERT_TRUE(lattice.Apply(nullptr, grid, 1, 1));
  // The vertex at (100, 0): sources at distance 0 (the one at (100, 0)), 100 (three of them) and
  // beyond 120 (the rest).
  auto term = [&](double r) {
    return r < 120 ? (1 - r / 120) * std::sin(2 * std::numbers::pi * (r / 400 - 1.0 / 8)) * 50 : 0.0;
  };
  // term(0) is 50 * sin(-pi / 4), about -35.36; term(100) is a sixth of +35.36, about 5.89. The
  // sum is about -17.68, so the vertex ends near +17.68.
  const double expected = -(term(0) + 3 * term(100));
  EXPECT_NEAR(grid[1].z, expected, 1e-3);

  MGLSpriteWaveHighlight::WaveEffector negative;
  negative.repeat = -1;
  MGLSpriteMeshHighlight::MeshVertex untouched[4] = {};
  EXPECT_TRUE(negative.Apply(nullptr, untouched, 1, 1));
  EXPECT_EQ(untouched[1].z, 0.0f);
}

TEST_F(HighlightSpriteTest, SavedWaveHighlightRoundTripsAndRefusesBrokenBodies) {
  MGLSpriteWaveHighlight wave;
  wave.SetMeshGrid(64, 32, 2, 2);
  wave.SetLightDirection(0.5f, -1.0f, 2.0f);
  auto *ripple = new MGLSpriteWaveHighlight::WaveEffector();
  // Values unlike the defaults of 0 and 50, so a load that skipped these fields would show.
  ripple->centreX = 7;
  ripple->amplitude = 12.5;
  wave.AddEffector(ripple);
  wave.OnTimer(500);
  sprite_test::MemoryStream saved;
  ASSERT_EQ(wave.SaveObject(&saved.file), 0);
  const std::vector<uint8_t> bytes = saved.Written();

  SSystem::SByteBuffer input;
  sprite_test::LoadStream(&input, bytes);
  MGLSpriteWaveHighlight loaded;
  ASSERT_EQ(loaded.LoadObject(&input), 0);
  EXPECT_EQ(loaded.GetMeshWidth(), 64);
  EXPECT_EQ(loaded.GetRows(), 2);
  EXPECT_EQ(loaded.GetLightDirection()[1], -1.0f);
  ASSERT_EQ(loaded.GetVertices().size(), 9u);
  // No tick has run on the loaded sprite, so these heights come from the load itself.
  for (size_t i = 0; i < 9; ++i) EXPECT_EQ(loaded.GetVertices()[i].z, wave.GetVertices()[i].z) << i;
  ASSERT_EQ(loaded.GetEffectorCount(), 1u);
  auto *back = BSLCast<MGLSpriteWaveHighlight::WaveEffector>(loaded.GetEffectorAt(0));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->centreX, 7);
  EXPECT_EQ(back->amplitude, 12.5);
  EXPECT_EQ(back->time, 0.5);

  sprite_test::MemoryStream again;
  ASSERT_EQ(loaded.SaveObject(&again.file), 0);
  EXPECT_EQ(again.Written(), bytes) << "loading reads back exactly what the save wrote";

  // A plain sprite's save gives the length of the base part, and so where the highlight's own data
  // starts in the stream.
  MovenaGL::MGLSprite plain;
  sprite_test::MemoryStream base;
  ASSERT_EQ(plain.SaveObject(&base.file), 0);
  const size_t baseSize = base.Written().size();
  // The first cut drops the highlight's data entirely. Steps of 5 make later cuts fall inside
  // four-byte values as well as between them.
  for (size_t cut = baseSize; cut < bytes.size(); cut += 5) {
    SSystem::SByteBuffer truncated;
    sprite_test::LoadStream(&truncated, std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)));
    MGLSpriteWaveHighlight broken;
    EXPECT_EQ(broken.LoadObject(&truncated), 1) << "cut at " << cut;
  }
  std::vector<uint8_t> huge = bytes;
  const uint32_t claim = 0x08000000u;
  // Overwrites a stored count with 134,217,728, far more than the stream can supply. The load has
  // to fail and leave no vertices behind.
  std::memcpy(huge.data() + baseSize + 28, &claim, 4);
  SSystem::SByteBuffer hugeInput;
  sprite_test::LoadStream(&hugeInput, huge);
  MGLSpriteWaveHighlight refused;
  EXPECT_EQ(refused.LoadObject(&hugeInput), 1);
  EXPECT_TRUE(refused.GetVertices().empty());
}

TEST_F(HighlightSpriteTest, DuplicateKeepsTheMeshShadesWithGouraudAndLosesItsRipples) {
  MGLSpriteWaveHighlight wave;
  wave.SetMeshGrid(40, 20, 4, 2);
  wave.SetLightDirection(0, 0, -1);
  wave.AddEffector(new MGLSpriteWaveHighlight::WaveEffector());
  EXPECT_EQ(wave.GetMaterial().GetSurfaceAttribute().flagsShading, 0x20004u);
  MovenaGL::MGLObject *made = wave.Duplicate();
  auto *copy = BSLCast<MGLSpriteWaveHighlight>(made);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetMeshWidth(), 40);
  EXPECT_EQ(copy->GetColumns(), 4);
  EXPECT_EQ(copy->GetLightDirection()[2], -1.0f);
  // The copy does not take over the original's shading flags: 0x20004 becomes 0x20002.
  EXPECT_EQ(copy->GetMaterial().GetSurfaceAttribute().flagsShading, 0x20002u);
  EXPECT_EQ(copy->GetMaterial().GetSurfaceAttribute().nSpecularSize, 64);
  EXPECT_EQ(copy->GetEffectorCount(), 1u);
  // The effector is still counted in the copy until its first tick, which drops it and leaves the
  // rebuilt grid flat.
  copy->OnTimer(16);
  EXPECT_EQ(copy->GetEffectorCount(), 0u);
  for (const auto &vertex : copy->GetVertices()) EXPECT_EQ(vertex.z, 0.0f);
  // The duplicate belongs to the caller; copy points to the same object, so it must not be used
  // after this.
  delete made;
}

}  // namespace

namespace {

// The highlight's own pass on the software renderer: a rippled grid is lit where it faces the
// light, so the picture holds lit pixels that are not all of one brightness.
TEST_F(HighlightSpriteTest, RippledGridRendersLitPixelsOnTheSoftwareRenderer) {
  constexpr uint32_t kSize = 64;
  MovenaGL::MGLImage target, zbuffer;
  MovenaGL::MGLImageBufferInfo info{};
  info.format = MovenaGL::formatARGB;
  info.depth = 32;
  info.width = kSize;
  info.height = kSize;
  ASSERT_EQ(target.CreateBuffer(&info, 0, 1, 0), 0);
  // The same info is reused with only the format changed, which keeps the depth buffer the same
  // size as the target.
  info.format = MovenaGL::formatZ;
  ASSERT_EQ(zbuffer.CreateBuffer(&info, 0, 1, 0), 0);
  MovenaGL::S3DSoftwareBufferedRenderer renderer;
  ASSERT_EQ(renderer.AttachTargetImage(&target, &zbuffer, nullptr), 0);

  MGLSpriteWaveHighlight wave;
  wave.SetMeshGrid(kSize, kSize, 16, 16);
  wave.SetLightDirection(0.3f, 0.3f, 1.0f);
  auto *ripple = new MGLSpriteWaveHighlight::WaveEffector();
  ripple->centreX = kSize / 2;
  ripple->centreY = kSize / 2;
  // Wavelength is speed times period: 4 * 8 = 32, so two full waves fit across the 64 pixel
  // target.
  ripple->speed = 4;  // wavelength 32 pixels
  ripple->amplitude = 6;
  wave.AddEffector(ripple);
  // Order matters: the tick puts the ripple into the vertices, the update builds the mesh from
  // them, and Render draws that mesh.
  wave.OnTimer(0);
  wave.UpdateBufferImage(-1);
  wave.Render(&renderer, -1);
  renderer.DetachTargetImage();

  MovenaGL::MGLImageMemory *block = target.GetImageMemory();
  ASSERT_NE(block, nullptr);
  uint32_t lit = 0, brightest = 0, darkest = 0xFFFFFFFFu;
  for (uint32_t y = 0; y < kSize; ++y) {
    for (uint32_t x = 0; x < kSize; ++x) {
      uint32_t pixel;
      // Rows are pitchLine bytes apart, which need not equal 4 * kSize. Copying the four bytes
      // avoids reading through a cast pointer.
      std::memcpy(&pixel, block->pixels + y * block->info.pitchLine + 4 * x, 4);
      // Sum of the three low bytes, 0 to 765; the top byte is left out, so alpha alone does not
      // make a pixel count as lit.
      const uint32_t level = (pixel & 0xFF) + ((pixel >> 8) & 0xFF) + ((pixel >> 16) & 0xFF);
      if (level != 0) ++lit;
      brightest = std::max(brightest, level);
      darkest = std::min(darkest, level);
    }
  }
  // More than 2048 of the 4096 pixels must be lit.
  EXPECT_GT(lit, kSize * kSize / 2) << "the grid covers the target";
  EXPECT_GT(brightest, darkest + 30) << "the ripples show as shading";
}

}  // namespace
