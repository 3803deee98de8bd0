/*
 * Draws small scenes through the whole software renderer and checks pixels, depths and recorded
 * state. The usual path is to wrap memory in SoftImage objects, set a projection, attach the
 * images, add triangle lists, which are queued as jobs, and call Finish, which returns once they
 * are drawn; then the images are read back. Images are declared before the renderer that writes to
 * them, so they are destroyed after it. The last test draws one pseudo-random scene with one and
 * with eight processors and expects identical bits.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "common/movenagl/render/material/s3d_material_flags.h"
#include "common/movenagl/render/software/s3d_software_renderer.h"
#include "system/platform/processor_count.h"
#include "tests/movenagl/render/software_test_support.h"

namespace {

using MovenaGL::S3DMaterial;
using MovenaGL::S3DSoftwareRenderer;
using software_test::AddScreenTriangle;
using software_test::SoftImage;

// No alpha here: a vertex carries a base and an add colour, and a black base with this add is
// written opaque, so red reads back from the target as 0xFFFF0000.
constexpr uint32_t kRasterRed = 0x00FF0000;
constexpr uint32_t kRasterGreen = 0x0000FF00;

// A point lands at screen x = centre + focal * x / z, and likewise for y. With centre and focal
// length both 8, one unit at depth 8 is one pixel, which keeps the vertex positions in these tests
// readable.
void RasterProjection(MovenaGL::S3DRenderContextInterface *context) {
  const float screen[3] = {software_test::kSoftCentre, software_test::kSoftCentre, software_test::kSoftFocal};
  context->SetProjectionScreen(screen, 1.0, 1.0);
}

// How many pixels of the image hold the value.
int RasterCount(SoftImage &image, uint32_t value) {
  int n = 0;
  for (uint32_t p : image.Pixels()) n += p == value ? 1 : 0;
  return n;
}

TEST(SoftwareRasteriser, ListsBeforeTheFirstAttachWaitAndDrawInOrder) {
  software_test::EnsureSoftwareLocks();
  SoftImage target(16, 16);
  S3DSoftwareRenderer renderer;
  RasterProjection(&renderer);
  S3DMaterial material;
  software_test::MakeFlatMaterial(&material);
  // The two triangles overlap around pixel (5, 5), whose centre gives 5.5 + 5.5 = 11, inside the
  // first one's long edge x + y = 12. Pixel (1, 1) belongs to the first alone. So one pixel tells
  // the drawing order and the other that the early list was not lost.
  const float first[6] = {0, 0, 12, 0, 0, 12};
  const float second[6] = {4, 4, 16, 4, 4, 16};
  EXPECT_EQ(AddScreenTriangle(&renderer, &material, first, 8, kRasterRed), 1);
  EXPECT_EQ(renderer.QueuedJobCount(), 1u);
  ASSERT_EQ(renderer.AttachTargetImage(&target.image, nullptr, nullptr), 0);
  EXPECT_EQ(RasterCount(target, 0xFFFF0000), 0) << "attaching alone draws nothing";
  AddScreenTriangle(&renderer, &material, second, 8, kRasterGreen);
  renderer.Finish();
  EXPECT_EQ(renderer.QueuedJobCount(), 0u);
  EXPECT_EQ(target.At(1, 1), 0xFFFF0000u);
  EXPECT_EQ(target.At(5, 5), 0xFF00FF00u) << "the later list lies on top";
  renderer.DetachTargetImage();
  // After a detach, lists are dropped: they would write through pointers no longer locked.
  AddScreenTriangle(&renderer, &material, first, 8, kRasterGreen);
  EXPECT_EQ(renderer.QueuedJobCount(), 0u);
  EXPECT_EQ(target.At(1, 1), 0xFFFF0000u);
}

TEST(SoftwareRasteriser, TriangleSelection) {
  software_test::EnsureSoftwareLocks();
  // The triangle has legs of 8 pixels from (2, 2). A pixel i columns and j rows in from that
  // corner has its centre inside when i + j + 1 < 8, which leaves rows of 7, 6 and so on down to 1
  // pixel, 28 together. The eight centres with i + j = 7 lie on the long edge and are not drawn,
  // whichever way the triangle is wound.
  struct RasterRow {
    const char *name;
    float screen[6];
    float depth[3];
    uint64_t flags;
    int expectedPixels;  // -1: some, but fewer than the unclipped triangle
  } rows[] = {
      // Counter-clockwise on screen: its normal points away from the eye.
      {"front face", {2, 2, 2, 10, 10, 2}, {8, 8, 8}, 0x10000, 28},
      {"back face without single side", {2, 2, 10, 2, 2, 10}, {8, 8, 8}, 0, 28},
      {"back face single sided", {2, 2, 10, 2, 2, 10}, {8, 8, 8}, 0x10000, 0},
      {"all behind the near plane", {2, 2, 10, 2, 2, 10}, {0.5f, 0.5f, 0.5f}, 0, 0},
      {"one behind: a quadrilateral", {2, 2, 10, 2, 2, 10}, {8, 8, 0.5f}, 0, -1},
  };
  for (const RasterRow &row : rows) {
    SoftImage target(16, 16);
    S3DSoftwareRenderer renderer;
    RasterProjection(&renderer);
    // The near plane at 1 lies between the depths 0.5 and 8. In the last row the inverse depth
    // runs evenly on screen from 1/8 to 2 along the left edge and reaches 1 after 7/15 of it, at y
    // = 2 + 8 x 7/15 = 5.7. Pixel (2, 8) lies beyond that cut.
    renderer.SetZClipRange(1.0, 100.0);
    S3DMaterial material;
    software_test::MakeFlatMaterial(&material, row.flags);
    ASSERT_EQ(renderer.AttachTargetImage(&target.image, nullptr, nullptr), 0);
    float positions[12];
    for (int k = 0; k < 3; ++k) {
      // Undoes the projection, so a corner keeps its screen place at any depth. Corner 10 at depth
      // 0.5 gives (10 - 8) x 0.5 / 8 = 0.125, and 8 + 8 x 0.125 / 0.5 is 10 again.
      positions[4 * k] = (row.screen[2 * k] - 8) * row.depth[k] / 8;
      positions[4 * k + 1] = (row.screen[2 * k + 1] - 8) * row.depth[k] / 8;
      positions[4 * k + 2] = row.depth[k];
      positions[4 * k + 3] = 0;
    }
    const uint32_t colours[6] = {0, kRasterRed, 0, kRasterRed, 0, kRasterRed};
    const uint32_t indices[3] = {0, 1, 2};
    renderer.AddIndexedTriangleList(&material, 0, 1, 3, positions, nullptr, nullptr, colours, indices);
    renderer.Finish();
    // Pixels written at all: colours mixed at the near plane may round a step below red.
    const int drawn = 16 * 16 - RasterCount(target, 0);
    if (row.expectedPixels >= 0) {
      EXPECT_EQ(drawn, row.expectedPixels) << row.name;
    } else {
      EXPECT_GT(drawn, 0) << row.name;
      EXPECT_LT(drawn, 28) << row.name;
      EXPECT_EQ(target.At(2, 8), 0u) << row.name << ": the corner behind the plane is cut off";
    }
  }
}

TEST(SoftwareRasteriser, EdgesAndLinesFollowTheSpanRules) {
  software_test::EnsureSoftwareLocks();
  S3DMaterial material;
  software_test::MakeFlatMaterial(&material);
  // The edge at x = 8.5 is tried against the triangle on either side of it, and only one may claim
  // the centres on it. If both did, a translucent surface would be blended twice along the seam;
  // if neither did, the seam would show as a gap.
  struct EdgeRow {
    const char *name;
    float screen[6];
    uint32_t x, y;
    bool drawn;
  } rows[] = {
      // Pixels are decided at their centres (x + 0.5, y + 0.5); a centre on an edge belongs to
      // the triangle on its right or below it, never to both.
      {"a centre on a shared edge is not the left triangle's", {2, 2, 8.5f, 2, 8.5f, 12}, 8, 6, false},
      {"the left triangle's last pixel before it", {2, 2, 8.5f, 2, 8.5f, 12}, 7, 6, true},
      {"a centre on a shared edge is the right triangle's", {8.5f, 2, 14, 12, 8.5f, 12}, 8, 6, true},
      {"a centre on a bottom edge is not drawn", {2, 2, 12, 10.5f, 2, 10.5f}, 4, 10, false},
      {"the line above it is drawn", {2, 2, 12, 10.5f, 2, 10.5f}, 4, 9, true},
      {"a centre on a top edge is drawn", {2, 2.5f, 12, 2.5f, 2, 10}, 4, 2, true},
      {"a centre just off the top edge is not", {2, 2.51f, 12, 2.51f, 2, 10}, 4, 2, false},
  };
  for (const EdgeRow &row : rows) {
    SoftImage target(16, 16);
    S3DSoftwareRenderer renderer;
    RasterProjection(&renderer);
    ASSERT_EQ(renderer.AttachTargetImage(&target.image, nullptr, nullptr), 0);
    AddScreenTriangle(&renderer, &material, row.screen, 8, kRasterRed);
    renderer.Finish();
    EXPECT_EQ(target.At(row.x, row.y) == 0xFFFF0000u, row.drawn) << row.name;
  }
}

TEST(SoftwareRasteriser, OpacityAndUntouchedCases) {
  software_test::EnsureSoftwareLocks();
  // Reaches twice the target's size: the long edge is x + y = 32 and the last pixel's centre gives
  // 15.5 + 15.5 = 31, so all 256 pixels are covered.
  const float whole[6] = {0, 0, 32, 0, 0, 32};
  static constexpr double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  static constexpr double kOrigin[3] = {0, 0, 0};
  // Transparency 254 leaves an opacity of 2 out of 256, and 255 x 2 >> 8 = 1 in each channel.
  // Alpha is scaled together with the colours, as premultiplied blending needs.
  struct OpacityRow {
    const char *name;
    uint32_t transparency;
    uint32_t rgb;
    uint32_t expected;
  } rows[] = {
      {"opaque", 0, 0x00FFFFFF, 0xFFFFFFFF},
      {"transparency 254: every channel x 2 / 256", 254, 0x00FFFFFF, 0x01010101},
      {"transparency 255 draws nothing", 255, 0x00FFFFFF, 0},
  };
  for (const OpacityRow &row : rows) {
    SoftImage target(16, 16);
    S3DSoftwareRenderer renderer;
    RasterProjection(&renderer);
    S3DMaterial material;
    software_test::MakeFlatMaterial(&material);
    ASSERT_EQ(renderer.AttachTargetImage(&target.image, nullptr, nullptr), 0);
    renderer.SetMatrixTransformation(kIdentity, kOrigin, nullptr, row.transparency);
    AddScreenTriangle(&renderer, &material, whole, 8, row.rgb);
    renderer.Finish();
    EXPECT_EQ(target.At(3, 3), row.expected) << row.name;
  }
  // White base and black add without vertex colours: nothing to write. Lines are refused.
  SoftImage target(16, 16, MovenaGL::formatARGB, 0x12345678);
  S3DSoftwareRenderer renderer;
  RasterProjection(&renderer);
  S3DMaterial material;
  software_test::MakeFlatMaterial(&material);
  ASSERT_EQ(renderer.AttachTargetImage(&target.image, nullptr, nullptr), 0);
  float positions[12] = {-8, -8, 8, 0, 24, -8, 8, 0, -8, 24, 8, 0};
  const uint32_t indices[3] = {0, 1, 2};
  renderer.AddIndexedTriangleList(&material, 0, 1, 3, positions, nullptr, nullptr, nullptr, indices);
  const uint32_t colours[6] = {0, kRasterRed, 0, kRasterRed, 0, kRasterRed};
  // The call answers 1 although it draws nothing, the same answer that drawn lists give in these
  // tests, so the refusal shows only in the untouched target.
  EXPECT_EQ(renderer.AddIndexedPrimitiveList(&material, 0, MovenaGL::primitiveLineStrip, 3, 3, positions, nullptr,
                                             nullptr, colours, indices),
            1);
  // Three vertices allow the indices 0 to 2, so 3 lies one past the end.
  const uint32_t badIndices[3] = {0, 1, 3};
  renderer.AddIndexedTriangleList(&material, 0, 1, 3, positions, nullptr, nullptr, colours, badIndices);
  renderer.Finish();
  // The background is neither black nor zero nor opaque, so even a pixel overwritten with nothing
  // but zeros would be noticed.
  EXPECT_EQ(RasterCount(target, 0x12345678), 256) << "target unchanged";
}

// A material that makes additive blending adds its colour to the target, saturating, where
// normal blending covers it.
TEST(SoftwareRasteriser, AdditiveMaterialsAddToTheTarget) {
  software_test::EnsureSoftwareLocks();
  const float whole[6] = {0, 0, 32, 0, 0, 32};
  // The additive row per channel: red 0x40 + 0x30 = 0x70, green 0x40 + 0x60 = 0xA0, and blue 0x40
  // + 0xF0 = 0x130, which is held at 0xFF instead of carrying into green.
  struct Row {
    const char *name;
    uint64_t flags;
    uint32_t expected;
  } rows[] = {
      {"normal", MovenaGL::shadingNoZBuffer, 0xFF3060F0},
      {"additive", MovenaGL::shadingNoZBuffer | MovenaGL::shadingMakeBlendAdd, 0xFF70A0FF},
  };
  for (const Row &row : rows) {
    SoftImage target(16, 16, MovenaGL::formatARGB, 0xFF404040);
    S3DSoftwareRenderer renderer;
    RasterProjection(&renderer);
    S3DMaterial material;
    software_test::MakeFlatMaterial(&material, row.flags);
    ASSERT_EQ(renderer.AttachTargetImage(&target.image, nullptr, nullptr), 0);
    AddScreenTriangle(&renderer, &material, whole, 8, 0x3060F0);
    renderer.Finish();
    EXPECT_EQ(target.At(3, 3), row.expected) << row.name << ": " << std::hex << target.At(3, 3);
  }
}

// A texel over a grey target: premultiplied texels add their colour bytes as they are; straight
// ones (a decoded PNG's) are weighed by their alpha first, so a clear texel leaves the target.
TEST(SoftwareRasteriser, TexelsBlendAsTheirFormatStoresThem) {
  software_test::EnsureSoftwareLocks();
  static constexpr double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  static constexpr double kOrigin[3] = {0, 0, 0};
  constexpr uint32_t kPremultiplied = MovenaGL::formatARGB;
  constexpr uint32_t kStraight = MovenaGL::formatARGB | MovenaGL::formatFlagNoProductOfAlpha;
  constexpr uint32_t kStraightBGR = MovenaGL::formatBGR | MovenaGL::formatFlagAlpha | MovenaGL::formatFlagNoProductOfAlpha;
  // At alpha 0x80 the target keeps half of its 0x40, so premultiplied white gives 0x80 + 0x20 =
  // 0xA0. Straight white is first weighed from 0xFF down to 0x80 and ends the same. In the BGR row
  // the 0xFF is blue: after the exchange and the weighing only blue reaches 0xA0, while red and
  // green fall to 0x20.
  struct TexelRow {
    const char *name;
    uint32_t format;
    uint32_t texel;
    uint32_t expected;
  } rows[] = {
      {"premultiplied half white", kPremultiplied, 0x80808080, 0xFFA0A0A0},
      {"premultiplied clear with colour adds it", kPremultiplied, 0x00FFFFFF, 0xFFFFFFFF},
      {"straight half white", kStraight, 0x80FFFFFF, 0xFFA0A0A0},
      {"straight clear leaves the target", kStraight, 0x00FFFFFF, 0xFF404040},
      {"straight opaque as it is", kStraight, 0xFF2040C0, 0xFF2040C0},
      {"straight BGR: exchanged, then weighed", kStraightBGR, 0x80FF0000, 0xFF2020A0},
  };
  for (const TexelRow &row : rows) {
    SoftImage target(16, 16, MovenaGL::formatARGB, 0xFF404040);
    SoftImage texture(1, 1, row.format, row.texel);
    S3DSoftwareRenderer renderer;
    RasterProjection(&renderer);
    S3DMaterial material;
    software_test::MakeFlatMaterial(&material, MovenaGL::shadingTextureMapping);
    material.SetTexture(&texture.image, 0, 0, nullptr, 1.0f, 0.0f);
    ASSERT_EQ(renderer.AttachTargetImage(&target.image, nullptr, nullptr), 0);
    renderer.SetMatrixTransformation(kIdentity, kOrigin, nullptr, 0);
    const float positions[12] = {-8, -8, 8, 0, 24, -8, 8, 0, -8, 24, 8, 0};
    // The corners share one texture coordinate, so every pixel reads the single texel. With no
    // vertex colours given, that texel reaches the blend unchanged.
    const float uv[6] = {0, 0, 0, 0, 0, 0};
    const uint32_t indices[3] = {0, 1, 2};
    renderer.AddIndexedTriangleList(&material, 0, 1, 3, positions, nullptr, uv, nullptr, indices);
    renderer.Finish();
    EXPECT_EQ(target.At(3, 3), row.expected) << row.name << std::hex << " got " << target.At(3, 3);
    renderer.DetachTargetImage();
  }
}

// Smoothed between an opaque red texel and a clear white one, a straight texture gives red at
// partial cover and nothing of the white: weighing straight colours first would put grey into
// every blended pixel (half way, (128, 64, 64) instead of (128, 0, 0)). A premultiplied
// texture's texels are weighed as stored.
TEST(SoftwareRasteriser, SmoothedStraightTexelsAreWeighedPremultiplied) {
  software_test::EnsureSoftwareLocks();
  static constexpr double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  static constexpr double kOrigin[3] = {0, 0, 0};
  constexpr uint32_t kStraight = MovenaGL::formatARGB | MovenaGL::formatFlagNoProductOfAlpha;
  constexpr uint32_t kStraightBGR = MovenaGL::formatBGR | MovenaGL::formatFlagAlpha | MovenaGL::formatFlagNoProductOfAlpha;
  // The clear texel of the premultiplied row must be zero, since 0x00FFFFFF in that format would
  // add white. In the BGR row red is the low byte.
  struct Row {
    const char *name;
    uint32_t format;
    uint32_t red, clear;
  } rows[] = {
      {"straight", kStraight, 0xFFFF0000, 0x00FFFFFF},
      {"straight BGR", kStraightBGR, 0xFF0000FF, 0x00FFFFFF},
      {"premultiplied", MovenaGL::formatARGB, 0xFFFF0000, 0x00000000},
  };
  for (const Row &row : rows) {
    SoftImage target(16, 16, MovenaGL::formatARGB, 0xFF000000);
    SoftImage texture(2, 1, row.format, row.red);
    texture.Set(1, 0, row.clear);
    S3DSoftwareRenderer renderer;
    RasterProjection(&renderer);
    S3DMaterial material;
    software_test::MakeFlatMaterial(&material, MovenaGL::shadingTextureMapping | MovenaGL::shadingTextureTiling |
                                                   MovenaGL::shadingTextureSmoothing);
    material.SetTexture(&texture.image, 0, 0, nullptr, 1.0f, 0.0f);
    ASSERT_EQ(renderer.AttachTargetImage(&target.image, nullptr, nullptr), 0);
    renderer.SetMatrixTransformation(kIdentity, kOrigin, nullptr, 0);
    // The red texel fades into the clear one across the target, then back (the texture wraps).
    const float positions[12] = {-8, -8, 8, 0, 24, -8, 8, 0, -8, 24, 8, 0};
    // u grows along x alone and the texture is one row high, so the top row of the target is
    // enough to show the fade.
    const float uv[6] = {0, 0, 1, 0, 0, 1};
    const uint32_t indices[3] = {0, 1, 2};
    renderer.AddIndexedTriangleList(&material, 0, 1, 3, positions, nullptr, uv, nullptr, indices);
    renderer.Finish();
    int blended = 0;
    for (uint32_t x = 0; x < 16; ++x) {
      const uint32_t pixel = target.At(x, 0);
      // The mask keeps alpha, green and blue: a pixel must be opaque and hold no colour but red,
      // in whatever amount. One bad pixel is reported for each row; ADD_FAILURE does not leave the
      // test, so the detach below still happens.
      if ((pixel & 0xFF00FFFFu) != 0xFF000000u) {
        ADD_FAILURE() << row.name << ": pixel " << x << " holds more than red, " << std::hex << pixel;
        break;
      }
      const uint32_t red = (pixel >> 16) & 0xFF;
      // Values close to 0 or 255 do not count, so a sampler that merely picked the nearest texel
      // would fail the check after the loop.
      blended += red > 0x10 && red < 0xF0 ? 1 : 0;
    }
    EXPECT_GT(blended, 0) << row.name << ": no pixel between the two texels";
    renderer.DetachTargetImage();
  }
}

// A strip (by its vertices in order, or through indices) and a list without indices give the
// pixels of the indexed list of the same triangles; every second strip triangle is turned, so
// a single-sided material keeps all of them.
TEST(SoftwareRasteriser, StripsAndListsInVertexOrderDrawTheirTriangles) {
  software_test::EnsureSoftwareLocks();
  // Screen corners of a zig-zag strip over the 16 x 16 target at depth 8 (x, y = screen).
  const float corners[5][2] = {{1, 2}, {3, 14}, {8, 1}, {9, 15}, {15, 3}};
  float strip[20];
  for (int k = 0; k < 5; ++k) {
    // At a depth equal to the focal length, the screen position minus the centre is the vertex
    // coordinate itself.
    strip[4 * k] = corners[k][0] - software_test::kSoftCentre;
    strip[4 * k + 1] = corners[k][1] - software_test::kSoftCentre;
    strip[4 * k + 2] = software_test::kSoftFocal;
    strip[4 * k + 3] = 0;
  }
  // The add colours alternate between red and green, so a vertex paired with the wrong colour
  // changes the picture even where the outline stays the same.
  const uint32_t colours[10] = {0, kRasterRed, 0, kRasterGreen, 0, kRasterRed, 0, kRasterGreen, 0, kRasterRed};
  // The same triangles as an indexed list, the odd one turned: (0 1 2) (1 3 2) (2 3 4).
  const uint32_t listIndices[9] = {0, 1, 2, 1, 3, 2, 2, 3, 4};
  // The strip through indices that name the vertices backwards.
  float reversed[20];
  uint32_t reversedColours[10];
  // Vertex k moves to slot 4 - k together with its colours. Read through the backwards indices,
  // the strip is the original one again, so the pictures agree only if the indices decide the
  // order of the corners.
  for (int k = 0; k < 5; ++k) {
    std::memcpy(&reversed[4 * (4 - k)], &strip[4 * k], 16);
    reversedColours[2 * (4 - k)] = colours[2 * k];
    reversedColours[2 * (4 - k) + 1] = colours[2 * k + 1];
  }
  const uint32_t backwards[5] = {4, 3, 2, 1, 0};
  float unrolled[36];
  uint32_t unrolledColours[18];
  // Writes out nine separate vertices, repeating the shared corners, so the list without indices
  // holds the same three triangles with the odd one already turned.
  for (int i = 0; i < 9; ++i) {
    std::memcpy(&unrolled[4 * i], &strip[4 * listIndices[i]], 16);
    unrolledColours[2 * i] = colours[2 * listIndices[i]];
    unrolledColours[2 * i + 1] = colours[2 * listIndices[i] + 1];
  }
  using Add = std::function<int32_t(S3DSoftwareRenderer &, S3DMaterial *)>;
  // Draws a single list into a fresh target and returns the pixels, so results can be compared
  // whole. The add must answer 1 even for the lists below that draw nothing.
  const auto picture = [&](uint64_t surfaceFlags, const Add &add) {
    SoftImage target(16, 16, MovenaGL::formatARGB, 0x12345678);
    S3DSoftwareRenderer renderer;
    RasterProjection(&renderer);
    S3DMaterial material;
    software_test::MakeFlatMaterial(&material, surfaceFlags);
    EXPECT_EQ(renderer.AttachTargetImage(&target.image, nullptr, nullptr), 0);
    EXPECT_EQ(add(renderer, &material), 1);
    renderer.Finish();
    renderer.DetachTargetImage();
    return target.Pixels();
  };
  // With flags 0 a wrongly turned triangle is still drawn, and the pass checks the shapes and
  // colours. With the single-sided flag it would vanish, so that pass checks the turning.
  for (uint64_t flags : {uint64_t{0}, uint64_t{MovenaGL::shadingSingleSidePlane}}) {
    const std::vector<uint32_t> expected = picture(flags, [&](S3DSoftwareRenderer &r, S3DMaterial *m) {
      // The index count comes before the vertex count, here 9 and 5. In the calls without an index
      // array the first is 0 and the vertex count alone decides how many triangles there are.
      return r.AddIndexedPrimitiveList(m, 0, MovenaGL::primitiveTriangle, 9, 5, strip, nullptr, nullptr, colours,
                                       listIndices);
    });
    const int drawn = static_cast<int>(std::count_if(expected.begin(), expected.end(),
                                                     [](uint32_t p) { return p != 0x12345678u; }));
    // Keeps the comparisons below from passing on empty pictures. The triangles have areas of 43,
    // 41.5 and 48, so about 132 of the 256 pixels are expected.
    EXPECT_GT(drawn, 120) << "the three triangles cover most of the target, flags " << flags;
    EXPECT_EQ(picture(flags, [&](S3DSoftwareRenderer &r, S3DMaterial *m) {
                return r.AddIndexedPrimitiveList(m, 0, MovenaGL::primitiveTriangleStrip, 0, 5, strip, nullptr,
                                                 nullptr, colours, nullptr);
              }),
              expected)
        << "strip in vertex order, flags " << flags;
    EXPECT_EQ(picture(flags, [&](S3DSoftwareRenderer &r, S3DMaterial *m) {
                return r.AddIndexedPrimitiveList(m, 0, MovenaGL::primitiveTriangleStrip, 5, 5, reversed, nullptr,
                                                 nullptr, reversedColours, backwards);
              }),
              expected)
        << "indexed strip, flags " << flags;
    EXPECT_EQ(picture(flags, [&](S3DSoftwareRenderer &r, S3DMaterial *m) {
                return r.AddIndexedPrimitiveList(m, 0, MovenaGL::primitiveTriangle, 0, 9, unrolled, nullptr, nullptr,
                                                 unrolledColours, nullptr);
              }),
              expected)
        << "list in vertex order, flags " << flags;
  }
  // Too short a strip, or an index past the vertices, draws nothing.
  const std::vector<uint32_t> untouched(256, 0x12345678u);
  EXPECT_EQ(picture(0, [&](S3DSoftwareRenderer &r, S3DMaterial *m) {
              return r.AddIndexedPrimitiveList(m, 0, MovenaGL::primitiveTriangleStrip, 0, 2, strip, nullptr, nullptr,
                                               colours, nullptr);
            }),
            untouched);
  // Index 5 is one past the five vertices. The triangles (0 1 2) and (1 3 2) would be valid by
  // themselves, yet nothing may appear: one bad index drops the whole list.
  const uint32_t outside[5] = {0, 1, 2, 3, 5};
  EXPECT_EQ(picture(0, [&](S3DSoftwareRenderer &r, S3DMaterial *m) {
              return r.AddIndexedPrimitiveList(m, 0, MovenaGL::primitiveTriangleStrip, 5, 5, strip, nullptr, nullptr,
                                               colours, outside);
            }),
            untouched);
}

TEST(SoftwareRasteriser, DepthOrderAndTwoDimensionalPaintOnTop) {
  software_test::EnsureSoftwareLocks();
  SoftImage target(16, 16);
  SoftImage zbuffer(16, 16, MovenaGL::formatZ);
  S3DSoftwareRenderer renderer;
  RasterProjection(&renderer);
  S3DMaterial material;
  software_test::MakeFlatMaterial(&material);
  ASSERT_EQ(renderer.AttachTargetImage(&target.image, &zbuffer.image, nullptr), 0);
  // The depth image has to be cleared first, or the near triangle would be tested against whatever
  // the image held before.
  renderer.FillClearTarget(0, 0);
  const float whole[6] = {0, 0, 32, 0, 0, 32};
  AddScreenTriangle(&renderer, &material, whole, 4, kRasterRed);
  AddScreenTriangle(&renderer, &material, whole, 8, kRasterGreen);
  EXPECT_EQ(target.At(2, 2), 0xFFFF0000u) << "the farther triangle fails the depth test";
  EXPECT_FLOAT_EQ(zbuffer.Z(2, 2), 4.0f);
  // The rectangle comes after both triangles and is not held back by the depth 4 stored at this
  // pixel.
  EXPECT_EQ(renderer.FillRectangle(1, 1, 3, 3, 0xFF0000FF, 0, 0), 0);
  EXPECT_EQ(target.At(2, 2), 0xFF0000FFu) << "the rectangle covers the triangles";
  renderer.Finish();
}

// A near red triangle, then a far green one over the same pixels, each with its material's
// depth flags: 0x20000 draws without the depth test, 0x40000 tests but leaves the depth as it was.
TEST(SoftwareRasteriser, MaterialDepthFlagsChooseTheWriter) {
  software_test::EnsureSoftwareLocks();
  // Red lies at depth 4 and green at 8. If red leaves no depth behind, green is tested against the
  // cleared image, passes and stores 8. If green is drawn untested, it covers red but the stored
  // depth stays 4, so the last two columns have to be checked separately.
  struct WriterRow {
    const char *name;
    uint64_t nearFlags, farFlags;
    uint32_t expected;
    float depth;
  } rows[] = {
      {"both tested and stored", 0, 0, 0xFFFF0000, 4},
      {"near one leaves no depth", 0x40000, 0, 0xFF00FF00, 8},
      {"far one untested", 0, 0x20000, 0xFF00FF00, 4},
      {"far one tested, not stored", 0, 0x40000, 0xFFFF0000, 4},
  };
  const float whole[6] = {0, 0, 32, 0, 0, 32};
  for (const WriterRow &row : rows) {
    SoftImage target(16, 16);
    SoftImage zbuffer(16, 16, MovenaGL::formatZ);
    S3DSoftwareRenderer renderer;
    RasterProjection(&renderer);
    S3DMaterial nearMaterial, farMaterial;
    software_test::MakeFlatMaterial(&nearMaterial, row.nearFlags);
    software_test::MakeFlatMaterial(&farMaterial, row.farFlags);
    ASSERT_EQ(renderer.AttachTargetImage(&target.image, &zbuffer.image, nullptr), 0);
    renderer.FillClearTarget(0, 0);
    AddScreenTriangle(&renderer, &nearMaterial, whole, 4, kRasterRed);
    AddScreenTriangle(&renderer, &farMaterial, whole, 8, kRasterGreen);
    renderer.Finish();
    EXPECT_EQ(target.At(2, 2), row.expected) << row.name;
    EXPECT_FLOAT_EQ(zbuffer.Z(2, 2), row.depth) << row.name;
  }
}

// An attached renderer answers its images; copying from another renderer: flags 0 take both
// images, bit 0 the picture only, bit 1 the depth only; a missing image refuses the copy.
TEST(SoftwareRasteriser, CopyBufferFromTakesThePictureAndTheDepth) {
  software_test::EnsureSoftwareLocks();
  struct CopyRow {
    const char *name;
    uint32_t flags;
    bool picture, depth;
  } rows[] = {{"flags 0", 0, true, true}, {"picture", 1, true, false}, {"depth", 2, false, true}};
  for (const CopyRow &row : rows) {
    SoftImage fromTarget(8, 8, MovenaGL::formatARGB, 0xFF123456), fromZ(8, 8, MovenaGL::formatZ);
    SoftImage toTarget(8, 8), toZ(8, 8, MovenaGL::formatZ);
    // A single marked depth is enough to tell whether the depth image was copied.
    fromZ.SetZ(3, 3, 7.5f);
    S3DSoftwareRenderer from, to;
    ASSERT_EQ(from.AttachTargetImage(&fromTarget.image, &fromZ.image, nullptr), 0);
    ASSERT_EQ(to.AttachTargetImage(&toTarget.image, &toZ.image, nullptr), 0);
    EXPECT_EQ(to.GetTargetImage(), &toTarget.image);
    EXPECT_EQ(to.GetTargetZBuffer(), &toZ.image);
    EXPECT_EQ(to.CopyBufferFrom(&from, row.flags, 0, 0, nullptr), 0) << row.name;
    to.Finish();
    // Both sides are truth values, so a row also fails when an image that was not asked for has
    // been copied.
    EXPECT_EQ(toTarget.At(3, 3) == 0xFF123456u, row.picture) << row.name;
    EXPECT_EQ(toZ.Z(3, 3) == 7.5f, row.depth) << row.name;
  }
  SoftImage target(8, 8), other(8, 8);
  S3DSoftwareRenderer withoutDepth, source;
  ASSERT_EQ(withoutDepth.AttachTargetImage(&target.image, nullptr, nullptr), 0);
  ASSERT_EQ(source.AttachTargetImage(&other.image, nullptr, nullptr), 0);
  // Neither renderer has a depth image, so a copy of the depth alone is refused with 3.
  EXPECT_EQ(withoutDepth.CopyBufferFrom(&source, 2, 0, 0, nullptr), 3);
}

TEST(SoftwareRasteriser, StateRecords) {
  software_test::EnsureSoftwareLocks();
  S3DSoftwareRenderer renderer;
  MovenaGL::S3DRenderContextInterface::RenderingCapacity capacity;
  // Filled with a pattern first, so that a field or reserved byte the call leaves out would keep
  // 0xEE and fail.
  std::memset(&capacity, 0xEE, sizeof(capacity));
  ASSERT_EQ(renderer.GetRenderingCapacity(&capacity), 0);
  EXPECT_EQ(capacity.kind, 0u);
  EXPECT_EQ(capacity.flags1, 0x103u);
  EXPECT_EQ(capacity.flags2, 1u);
  EXPECT_EQ(capacity.maxTextureSize, 65536u);
  EXPECT_EQ(capacity.textureUnits, 256u);
  EXPECT_EQ(capacity.maxLights, 256u);
  EXPECT_EQ(capacity.maxShadowMaps, 256u);
  EXPECT_EQ(capacity.flags3, 0xFu);
  for (uint8_t byte : capacity.reserved) ASSERT_EQ(byte, 0);
  // The sizes agree with 56 bytes a unit, rounded up and never below 256: 4 x 56 = 224 gives 256,
  // 5 x 56 = 280 gives 288, and 100 x 56 = 5600 stays as it is.
  struct SizeRow {
    uint32_t units;
    uint64_t bytes;
  } sizes[] = {{0, 256}, {4, 256}, {5, 288}, {100, 5600}};
  for (const SizeRow &row : sizes) {
    renderer.SetRenderingBufferSize(row.units);
    EXPECT_EQ(renderer.JobMemoryBlockSize(), row.bytes) << row.units;
  }
  // Lights reach the shader in camera space, prepared again when the camera moves in 3D mode.
  MovenaGL::Light lights[2]{};
  lights[0].typeLight = MovenaGL::lightTypeVector;
  lights[0].fpBrightness = 1;
  lights[0].vecDirection[0] = 1;
  lights[1].typeLight = MovenaGL::lightTypePoint;
  lights[1].fpBrightness = 1;
  lights[1].vecPosition[0] = 1;
  lights[1].vecPosition[1] = 2;
  lights[1].vecPosition[2] = 3;
  renderer.SetLightEntries(lights, 2);
  // The camera turns a position first and then subtracts its own: (1, 2, 3) becomes (3, 2, -1),
  // and -1 - (-10) = 9 makes it (3, 2, 9). A direction is only turned, from (1, 0, 0) to (0, 0,
  // -1).
  const double turn[9] = {0, 0, 1, 0, 1, 0, -1, 0, 0}, back[3] = {0, 0, -10}, still[3] = {0, 0, 0};
  renderer.SetCamera(turn, back);
  ASSERT_EQ(renderer.Begin3DRenderer(0), 0);
  const auto &shader = renderer.Shader();
  ASSERT_EQ(shader.VectorTable().size(), 1u);
  ASSERT_EQ(shader.PositionalTable().size(), 1u);
  EXPECT_FLOAT_EQ(shader.VectorTable()[0].direction[2], -1);
  const float *at = shader.PositionalTable()[0].position;
  EXPECT_EQ(std::vector<float>(at, at + 3), (std::vector<float>{3, 2, 9}));
  renderer.SetCamera(turn, still);
  EXPECT_FLOAT_EQ(shader.PositionalTable()[0].position[2], -1) << "prepared again in 3D mode";
  renderer.End3DRenderer(0);
  // Prepared with this camera, z would be 9 again, so the -1 below shows that the table was not
  // touched.
  renderer.SetCamera(turn, back);
  EXPECT_FLOAT_EQ(shader.PositionalTable()[0].position[2], -1) << "left as it was outside 3D mode";

  EXPECT_STREQ(renderer.GetClassName(), "MovenaGL::S3DSoftwareRenderer");
  EXPECT_TRUE(renderer.IsKindOf(&MovenaGL::MGLPaintBuffer::kClassRecord));
  EXPECT_TRUE(renderer.IsKindOf(&MovenaGL::S3DRenderParameterContext::kClassRecord));
}

// A scene of overlapping lit, translucent and depth-tested triangles; then triangles cut by the
// near plane (some vertices behind the eye) drawn over the rest, and two lists of textured ones
// with different textures and samplers.
std::vector<uint32_t> RasterBusyScene(int32_t processors, std::vector<float> *depths) {
  // The count has to be in place before the renderer draws. It is set back to 0 before the return,
  // so that later tests do not inherit it.
  SSystem::SetLogicalProcessorCountForTesting(processors);
  SoftImage target(64, 64);
  SoftImage zbuffer(64, 64, MovenaGL::formatZ);
  SoftImage textures[2] = {SoftImage(8, 8), SoftImage(16, 4)};
  for (uint32_t k = 0; k < 2; ++k) {
    const MovenaGL::MGLImageBufferInfo &info = textures[k].Block()->info;
    for (uint32_t y = 0; y < info.height; ++y) {
      // The factor 0x010307 spreads one sum over the three colour bytes. What carries past them is
      // lost in the alpha byte, whose bits are already set.
      for (uint32_t x = 0; x < info.width; ++x) textures[k].Set(x, y, 0xFF000000u | ((x * 37 + y * 91 + k * 53) * 0x010307u));
    }
  }
  S3DSoftwareRenderer renderer;
  const float screen[3] = {32, 32, 32};
  renderer.SetProjectionScreen(screen, 1.0, 1.0);
  S3DMaterial material, onTop, textured[2];
  software_test::MakeFlatMaterial(&material);
  software_test::MakeFlatMaterial(&onTop, MovenaGL::shadingNoZBuffer);
  software_test::MakeFlatMaterial(&textured[0], MovenaGL::shadingTextureMapping | MovenaGL::shadingTextureTiling |
                                                    MovenaGL::shadingTextureSmoothing);
  software_test::MakeFlatMaterial(&textured[1], MovenaGL::shadingTextureMapping);
  for (int k = 0; k < 2; ++k) textured[k].SetTexture(&textures[k].image, 0, 0, nullptr, 1.0f, 0.0f);
  renderer.AttachTargetImage(&target.image, &zbuffer.image, nullptr);
  renderer.FillClearTarget(0xFF000000, 0);
  uint32_t seed = 12345;
  // Returns bits 8 to 23 of the state, because the lowest bits of such a generator repeat after a
  // short period. The fixed seed gives every call the same scene.
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) & 0xFFFF;
  };
  for (int list = 0; list < 8; ++list) {
    std::vector<float> positions, uv;
    std::vector<uint32_t> colours, indices;
    for (uint32_t t = 0; t < 60; ++t) {
      for (int k = 0; k < 3; ++k) {
        // List 5 spreads its vertices from -4 to just under 12, across its near plane at 7, so its
        // triangles may be cut, dropped or kept whole. The other lists start at depth 4, well
        // beyond their near plane at 0.1.
        const float z = list == 5 ? -4.0f + static_cast<float>(next() % 800) / 50.0f
                                  : 4.0f + static_cast<float>(next() % 400) / 50.0f;
        // The cut list's sizes do not grow with depth: vertices behind the eye project anywhere.
        const float scale = list == 5 ? 0.25f : z / 32.0f;
        // With the scale z / 32 the projection cancels out and corners land between 32 - 48 = -16
        // and 32 + 47 = 79, so many triangles hang over the edges of the 64-pixel target.
        positions.push_back((static_cast<float>(next() % 96) - 48.0f) * scale);
        positions.push_back((static_cast<float>(next() % 96) - 48.0f) * scale);
        positions.push_back(z);
        positions.push_back(0);
        uv.push_back(static_cast<float>(next() % 400) / 10.0f - 20.0f);
        uv.push_back(static_cast<float>(next() % 400) / 10.0f - 20.0f);
        colours.push_back(next() | (next() << 16));
        colours.push_back(next() | (next() << 16));
        indices.push_back(3 * t + k);
      }
    }
    static constexpr double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    static constexpr double kOrigin[3] = {0, 0, 0};
    // The odd lists are translucent, which makes the order of blending visible in the final
    // colours.
    renderer.SetMatrixTransformation(kIdentity, kOrigin, nullptr, list % 2 == 0 ? 0 : 100);
    renderer.SetZClipRange(list == 5 ? 7.0 : 0.1, 1000.0);
    S3DMaterial *use = list == 5 ? &onTop : (list >= 6 ? &textured[list - 6] : &material);
    // The vectors end with this pass of the loop while drawing may last until Finish, so the call
    // has to take what it needs from them before it returns.
    renderer.AddIndexedTriangleList(use, 0, 60, 180, positions.data(), nullptr, list >= 6 ? uv.data() : nullptr,
                                    colours.data(), indices.data());
  }
  renderer.Finish();
  // Finish returns once the workers have ended.
  EXPECT_EQ(renderer.RunningWorkerCount(), 0);
  // Depths are appended, so the caller hands in an empty vector.
  for (uint32_t y = 0; y < 64; ++y) {
    for (uint32_t x = 0; x < 64; ++x) depths->push_back(zbuffer.Z(x, y));
  }
  std::vector<uint32_t> pixels = target.Pixels();
  renderer.DetachTargetImage();
  SSystem::SetLogicalProcessorCountForTesting(0);
  return pixels;
}

// Overlapping translucent triangles give different colours when blended in another order, so
// however the work is divided, each pixel must still receive its triangles in the order they were
// added.
TEST(SoftwareRasteriser, WorkerCountDoesNotChangeThePicture) {
  software_test::EnsureSoftwareLocks();
  std::vector<float> depthsOne, depthsEight;
  const std::vector<uint32_t> one = RasterBusyScene(1, &depthsOne);
  const std::vector<uint32_t> eight = RasterBusyScene(8, &depthsEight);
  ASSERT_EQ(one.size(), eight.size());
  EXPECT_TRUE(one == eight);
  EXPECT_EQ(std::memcmp(depthsOne.data(), depthsEight.data(), depthsOne.size() * 4), 0);
  int drawn = 0;
  for (uint32_t p : one) drawn += p != 0xFF000000 ? 1 : 0;
  // Two empty pictures would be equal as well, so more than 1000 of the 4096 pixels must differ
  // from the clear colour.
  EXPECT_GT(drawn, 1000);
}

}  // namespace
