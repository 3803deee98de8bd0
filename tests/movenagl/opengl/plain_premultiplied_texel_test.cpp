// Every 8-bit premultiplied texel (each colour byte against each alpha byte, also colours above
// their alpha) drawn onto an 8-bit target through the plain image program and through the full
// program gives the same bytes, over opaque and translucent destinations and for each blending the
// plain draws take: unfiltered, and filtered under a scale and a turn (where the filtered values
// fall between the bytes).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/movenagl/opengl/renderer/s3d_opengl_buffered_renderer.h"
#include "common/movenagl/paint/mgl_paint_types.h"
#include "tools/gl_rig/gl_rig.h"
#include "renderer_test_images.h"

namespace {

using MovenaGL::MGLPaintParam;
using MovenaGL::S3DOpenGLBufferedRenderer;
using gltest::RendererImage;

constexpr uint32_t kSide = 256;

// Column x is the colour byte, row y the alpha byte; the three channels take different colours
// of the same alpha so that one draw covers every pair in red.
uint32_t Texel(uint32_t x, uint32_t y) {
  const uint32_t g = 255 - x, b = (x * 37 + y * 11) & 0xFF;
  return (y << 24) | (x << 16) | (g << 8) | b;
}

TEST(PlainPremultipliedTexelGL, EveryTexelGivesTheFullProgramsBytes) {
  gltest::Rig rig;
  RendererImage texels(kSide, kSide);
  ASSERT_TRUE(texels.ok);
  for (uint32_t y = 0; y < kSide; ++y) {
    for (uint32_t x = 0; x < kSide; ++x) texels.Set(x, y, Texel(x, y));
  }
  RendererImage plain(kSide, kSide), full(kSide, kSide);
  ASSERT_TRUE(plain.ok && full.ok);
  const uint32_t destinations[] = {0xFF000000u, 0xFFFFFFFFu, 0xFF7F3A81u, 0x80402010u};
  const uint32_t functions[] = {0, MovenaGL::paintFunctionAdd, MovenaGL::paintFunctionMul,
                                MovenaGL::paintFunctionScreen, MovenaGL::paintFunctionMove};
  struct Placement {
    const char *name;
    uint32_t flags;
    bool turned;
  };
  const Placement placements[] = {{"unfiltered", MovenaGL::paintUnsmoothStretch, false},
                                  {"filtered, scaled and turned", MovenaGL::paintSmoothStretch, true}};
  MovenaGL::MGLAffine turn{};
  for (const Placement &placement : placements) {
    for (uint32_t function : functions) {
      for (uint32_t destination : destinations) {
        for (bool on : {true, false}) {
          S3DOpenGLBufferedRenderer renderer(rig.producer);
          renderer.GetDirectRenderer().SetPlainImageDraws(on);
          RendererImage &target = on ? plain : full;
          ASSERT_EQ(renderer.AttachTargetImage(&target.image, nullptr, nullptr), 0);
          renderer.FillClearTarget(destination, 0);
          MGLPaintParam param{};
          param.nFlags = function | placement.flags;
          if (placement.turned) {
            MGLPaintParam::SetAffineTransform(&param, &turn, 128, 128, 128, 128, 0.93, 1.07, 11.0, 90.0);
          }
          renderer.DrawImage(&param, &texels.image, nullptr);
          renderer.Finish();
          renderer.DetachTargetImage();
        }
        int differing = 0;
        std::string first;
        for (uint32_t y = 0; y < kSide; ++y) {
          for (uint32_t x = 0; x < kSide; ++x) {
            if (plain.At(x, y) == full.At(x, y)) continue;
            if (++differing <= 4) {
              char text[96];
              std::snprintf(text, sizeof(text), " texel %08X: %08X vs %08X", Texel(x, y), plain.At(x, y), full.At(x, y));
              first += text;
            }
          }
        }
        EXPECT_EQ(differing, 0) << placement.name << ", function " << std::hex << function << " over "
                                << destination << ":" << first;
        // The draw reached the target: an opaque texel of full red covers the destination.
        if (function == 0 && !placement.turned) { EXPECT_EQ(full.At(255, 255) & 0xFF0000u, 0xFF0000u); }
        if (function == 0 && placement.turned) { EXPECT_NE(full.At(128, 128), destination | 0xFF000000u); }
      }
    }
  }
}

}  // namespace
