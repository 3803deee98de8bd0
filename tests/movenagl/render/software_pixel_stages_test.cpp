#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "common/movenagl/render/software/s3d_software_pixel_stages.h"

namespace {

namespace St = MovenaGL::S3DSoftwareStages;
using MovenaGL::S3DSoftwareSpan;
using MovenaGL::S3DSoftwareSpanSetup;

// A span over its own arrays, at constant depth 2 (plane z = 2 seen at focal length 1).
struct StagesFixture {
  explicit StagesFixture(uint32_t count) : target(count, 0), zbuffer(count, 5.0f), colours(count), pairs(2 * count),
                                            depths(count) {
    span.count = count;
    span.target = target.data();
    span.depth = zbuffer.data();
    span.colours = colours.data();
    span.pairs = pairs.data();
    span.depths = depths.data();
    setup.n[2] = 1;
    setup.d = 2;
    span.s = 2;
    span.q = 1;
  }
  S3DSoftwareSpanSetup setup;
  S3DSoftwareSpan span;
  std::vector<uint32_t> target;
  std::vector<float> zbuffer;
  std::vector<uint32_t> colours, pairs;
  std::vector<float> depths;
};

float StagesFloat(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

TEST(SoftwarePixelStages, WritersTestDepthAndBlendPremultiplied) {
  struct StagesRow {
    const char *name;
    MovenaGL::S3DSoftwareStage writer;
    uint32_t source, target;
    float stored, incoming;
    uint32_t expectedTarget;
    float expectedDepth;
  } rows[] = {
      {"zero texel leaves both", &St::WriteDepthTestedAndStored, 0, 0x11223344, 5.0f, 1.0f, 0x11223344, 5.0f},
      {"alpha 0 with colour is added, depth stored", &St::WriteDepthTestedAndStored, 0x00102030, 0x40101010, 5.0f, 1.0f,
       0x40203040, 1.0f},
      {"equal depth passes", &St::WriteDepthTestedAndStored, 0xFF0000FF, 0, 3.0f, 3.0f, 0xFF0000FF, 3.0f},
      {"farther is skipped", &St::WriteDepthTestedAndStored, 0xFF0000FF, 7, 3.0f, 3.5f, 7, 3.0f},
      {"test only keeps the depth", &St::WriteDepthTested, 0xFF0000FF, 0, 3.0f, 1.0f, 0xFF0000FF, 3.0f},
      {"no test writes anyway", &St::WriteNoDepthTest, 0xFF0000FF, 0, 1.0f, 3.0f, 0xFF0000FF, 1.0f},
      {"negative nearer passes", &St::WriteDepthTestedAndStored, 0xFF00FF00, 0, -1.0f, -2.0f, 0xFF00FF00, -2.0f},
      {"positive behind negative", &St::WriteDepthTestedAndStored, 0xFF00FF00, 0, -1.0f, 0.5f, 0, -1.0f},
      {"alpha 254 counts as opaque", &St::WriteNoDepthTest, 0xFE102030, 0x80808080, 0, 0, 0xFF102030, 0},
      // a = 128: colour 0x40 + (0x80 x 128) >> 8 = 0x80; alpha 255 - (127 x 128 >> 8) = 192.
      {"half alpha", &St::WriteNoDepthTest, 0x80404040, 0x80808080, 0, 0, 0xC0808080, 0},
  };
  for (const StagesRow &row : rows) {
    StagesFixture f(1);
    f.colours[0] = row.source;
    f.target[0] = row.target;
    f.zbuffer[0] = row.stored;
    f.depths[0] = row.incoming;
    row.writer(f.setup, f.span);
    EXPECT_EQ(f.target[0], row.expectedTarget) << row.name;
    EXPECT_EQ(f.zbuffer[0], row.expectedDepth) << row.name;
  }
}

TEST(SoftwarePixelStages, DepthKeyOrdersFloatsAsNumbers) {
  const float values[] = {-1e30f, -2.0f, -1.0f, -0.0f, 0.0f, 1e-30f, 0.5f, 3.0f, 1e30f};
  for (size_t i = 0; i + 1 < sizeof(values) / sizeof(values[0]); ++i) {
    uint32_t a, b;
    std::memcpy(&a, &values[i], 4);
    std::memcpy(&b, &values[i + 1], 4);
    EXPECT_LE(St::DepthKey(a), St::DepthKey(b)) << values[i] << " vs " << values[i + 1];
  }
}

TEST(SoftwarePixelStages, SamplersAddressTexels) {
  // A 4 x 2 texture whose texel (x, y) holds 0x10 y + x.
  uint32_t texels[8];
  for (uint32_t i = 0; i < 8; ++i) texels[i] = 0xFF000000u | ((i / 4) << 4) | (i % 4);
  struct SamplerRow {
    const char *name;
    MovenaGL::S3DSoftwareStage sampler;
    float u, v;
    uint32_t expected;
  } rows[] = {
      {"wrap at width - 0.4 gives texel 0", &St::SampleNearestWrap, 3.6f, 0.0f, 0xFF000000},
      {"wrap masks negative coordinates", &St::SampleNearestWrap, -1.0f, 1.0f, 0xFF000013},
      {"clamp below", &St::SampleNearestClamp, -5.0f, -5.0f, 0xFF000000},
      {"clamp at the size", &St::SampleNearestClamp, 4.0f, 2.0f, 0xFF000013},
      {"halves round away from zero", &St::SampleNearestClamp, 1.5f, 0.49f, 0xFF000002},
      {"bilinear on a texel centre", &St::SampleBilinearWrap, 2.0f, 1.0f, 0xFF000012},
      // Halfway between texels 1 and 2 of row 0: (2 x 128) >> 8 + (1 x 128) >> 8 = 1 + 0.
      {"bilinear between texels", &St::SampleBilinearWrap, 1.5f, 0.0f, 0xFE000001},
      {"not finite reads texel 0", &St::SampleNearestWrap, std::numeric_limits<float>::quiet_NaN(), 0.0f, 0xFF000000},
  };
  for (const SamplerRow &row : rows) {
    StagesFixture f(1);
    f.setup.texels = reinterpret_cast<const uint8_t *>(texels);
    f.setup.textureWidth = 4;
    f.setup.textureHeight = 2;
    f.setup.texturePitch = 16;
    f.setup.uOffset = row.u;
    f.setup.vOffset = row.v;
    row.sampler(f.setup, f.span);
    EXPECT_EQ(f.colours[0], row.expected) << row.name;
    EXPECT_FLOAT_EQ(f.depths[0], 2.0f) << row.name;
  }
}

TEST(SoftwarePixelStages, ColourPairsAcrossASpan) {
  {
    StagesFixture f(1);
    f.span.leftPair[0] = 0x00102030;
    f.span.leftPair[1] = 0x00405060;
    f.span.rightPair[0] = 0x00FFFFFF;
    f.span.rightPair[1] = 0x00FFFFFF;
    St::ShadeUntextured(f.setup, f.span);
    EXPECT_EQ(f.pairs[0], 0x00102030u) << "one pixel: exactly the left pair";
    EXPECT_EQ(f.pairs[1], 0x00405060u);
    // alpha (1023 - (0x30 + 2 x 0x20 + 0x10)) >> 2 = 223
    EXPECT_EQ(f.colours[0], 0xDF405060u);
  }
  {
    StagesFixture f(256);
    f.span.leftPair[0] = 0;
    f.span.rightPair[0] = 0x00FFFFFF;
    f.span.leftPair[1] = 0x00000001;
    f.span.rightPair[1] = 0;
    St::ShadeUntextured(f.setup, f.span);
    EXPECT_NE(f.pairs[2 * 255], 0x00FFFFFFu) << "256 pixels never reach the right end";
    EXPECT_LT(f.pairs[2 * 255] & 0xFF, 255u);
    for (uint32_t i = 0; i < 256; ++i) {
      ASSERT_LE(f.pairs[2 * i + 1] & 0xFF, 255u);
      ASSERT_EQ(f.pairs[2 * i] >> 24, 0u) << "alpha bytes of pairs stay zero";
      ASSERT_EQ(f.pairs[2 * i + 1] >> 24, 0u);
    }
    EXPECT_EQ(f.pairs[2 * 255 + 1], 0u) << "a channel falling by 1 over 256 pixels stops at 0, never below";
  }
  {
    StagesFixture f(3);
    f.span.leftPair[0] = f.span.rightPair[0] = 0x00FFFFFF;
    f.span.leftPair[1] = f.span.rightPair[1] = 0;
    St::ShadeUntextured(f.setup, f.span);
    for (uint32_t c : f.colours) EXPECT_EQ(c, 0u) << "white base, black add: nothing to write";
  }
}

TEST(SoftwarePixelStages, WrappersChangeTheInnerColours) {
  uint32_t texel = 0x80402010;
  auto run = [&](MovenaGL::S3DSoftwareStage first, StagesFixture &f) {
    f.setup.texels = reinterpret_cast<const uint8_t *>(&texel);
    f.setup.textureWidth = f.setup.textureHeight = 1;
    f.setup.texturePitch = 4;
    f.setup.formatInner = &St::SampleNearestWrap;
    f.setup.modulateInner = &St::SampleNearestWrap;
    f.setup.opacityInner = &St::SampleNearestWrap;
    first(f.setup, f.span);
    return f.colours[0];
  };
  StagesFixture a(1), b(1), c(1), d(1), e(1);
  EXPECT_EQ(run(&St::ConvertOpaque, a), 0xFF402010u);
  EXPECT_EQ(run(&St::ConvertOpaqueBGR, b), 0xFF102040u);
  EXPECT_EQ(run(&St::ConvertBGR, c), 0x80102040u);
  d.setup.opacity = 128;
  EXPECT_EQ(run(&St::ApplyOpacity, d), 0x40201008u) << "opacity 128 halves all four channels";
  // Blue ((0x10 + 1) x 0x80) >> 8 = 8; green (0x21 x 0xFF) >> 8 = 0x20 plus the add ((0x80 + 1) x 0x40) >> 8
  // = 0x20; red (0x41 x 0xFF) >> 8 = 0x40; alpha kept.
  e.span.leftPair[0] = 0x00FFFF80;
  e.span.leftPair[1] = 0x00004000;
  EXPECT_EQ(run(&St::ModulateByVertexColours, e), 0x80404008u);
}

}  // namespace
