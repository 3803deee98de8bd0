/*
 * Runs the per-pixel stages of the software renderer directly on short spans and compares their
 * output with worked numbers. A test fills a StagesFixture, calls a stage with its setup and span,
 * then reads the fixture's arrays, because the span holds only pointers into them. Samplers and
 * shaders leave their result in the colours, wrappers first run an inner stage and change what it
 * left there, and writers blend the colours into the target under a depth rule. The last test runs
 * eight stages with the vector paths off and then on, a switch that outlasts a single call.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "common/movenagl/render/software/s3d_software_pixel_stages.h"

namespace {

namespace SoftStages = MovenaGL::S3DSoftwareStages;
using MovenaGL::S3DSoftwareSpan;
using MovenaGL::S3DSoftwareSpanSetup;

// A span over its own arrays, at constant depth 2 (plane z = 2 seen at focal length 1).
struct StagesFixture {
  // The span gets raw pointers into the fixture's own vectors. These must not be resized
  // afterwards, and a copied fixture still points at the arrays of its source until its span is
  // bound again.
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
  // Pairs hold two words for each pixel: the base colour at 2 * i and the colour to add at 2 * i +
  // 1.
  std::vector<uint32_t> colours, pairs;
  std::vector<float> depths;
};

TEST(SoftwarePixelStages, WritersTestDepthAndBlendPremultiplied) {
  // Smaller depths are nearer, below zero as well: -2 passes in front of a stored -1, while 0.5
  // behind -1 is skipped. The row with alpha 0 shows the premultiplied rule: the target keeps its
  // full weight, so red becomes 0x10 + 0x10 = 0x20 and the target's alpha 0x40 stays.
  struct StagesRow {
    const char *name;
    MovenaGL::S3DSoftwareStage writer;
    uint32_t source, target;
    float stored, incoming;
    uint32_t expectedTarget;
    float expectedDepth;
  } rows[] = {
      {"zero texel leaves both", &SoftStages::WriteDepthTestedAndStored, 0, 0x11223344, 5.0f, 1.0f, 0x11223344, 5.0f},
      {"alpha 0 with colour is added, depth stored", &SoftStages::WriteDepthTestedAndStored, 0x00102030, 0x40101010, 5.0f, 1.0f,
       0x40203040, 1.0f},
      {"equal depth passes", &SoftStages::WriteDepthTestedAndStored, 0xFF0000FF, 0, 3.0f, 3.0f, 0xFF0000FF, 3.0f},
      {"farther is skipped", &SoftStages::WriteDepthTestedAndStored, 0xFF0000FF, 7, 3.0f, 3.5f, 7, 3.0f},
      {"test only keeps the depth", &SoftStages::WriteDepthTested, 0xFF0000FF, 0, 3.0f, 1.0f, 0xFF0000FF, 3.0f},
      {"no test writes anyway", &SoftStages::WriteNoDepthTest, 0xFF0000FF, 0, 1.0f, 3.0f, 0xFF0000FF, 1.0f},
      {"negative nearer passes", &SoftStages::WriteDepthTestedAndStored, 0xFF00FF00, 0, -1.0f, -2.0f, 0xFF00FF00, -2.0f},
      {"positive behind negative", &SoftStages::WriteDepthTestedAndStored, 0xFF00FF00, 0, -1.0f, 0.5f, 0, -1.0f},
      {"alpha 254 counts as opaque", &SoftStages::WriteNoDepthTest, 0xFE102030, 0x80808080, 0, 0, 0xFF102030, 0},
      // a = 128: colour 0x40 + (0x80 x 128) >> 8 = 0x80; alpha 255 - (127 x 128 >> 8) = 192.
      {"half alpha", &SoftStages::WriteNoDepthTest, 0x80404040, 0x80808080, 0, 0, 0xC0808080, 0},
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

// Raw float bits do not order negative numbers: -2.0f is 0xC0000000 and -1.0f is 0xBF800000, so
// read as unsigned numbers the negative ones run backwards and lie above the positive ones. The
// key has to undo both before an integer comparison can serve as a depth test.
TEST(SoftwarePixelStages, DepthKeyOrdersFloatsAsNumbers) {
  const float values[] = {-1e30f, -2.0f, -1.0f, -0.0f, 0.0f, 1e-30f, 0.5f, 3.0f, 1e30f};
  for (size_t i = 0; i + 1 < sizeof(values) / sizeof(values[0]); ++i) {
    uint32_t a, b;
    std::memcpy(&a, &values[i], 4);
    std::memcpy(&b, &values[i + 1], 4);
    // Comparing neighbours is enough, as the order carries along the chain; less-or-equal lets
    // -0.0f and 0.0f share a key.
    EXPECT_LE(SoftStages::DepthKey(a), SoftStages::DepthKey(b)) << values[i] << " vs " << values[i + 1];
  }
}

TEST(SoftwarePixelStages, SamplersAddressTexels) {
  // A 4 x 2 texture whose texel (x, y) holds 0x10 y + x.
  uint32_t texels[8];
  for (uint32_t i = 0; i < 8; ++i) texels[i] = 0xFF000000u | ((i / 4) << 4) | (i % 4);
  // The coordinates count texels, with whole numbers at texel centres. Wrapping rounds first and
  // masks afterwards: 3.6 becomes 4 and 4 & 3 = 0, while -1 & 3 = 3. Between two texels the
  // bilinear alpha is 0xFE, because each half is cut off on its own: 127 + 127 = 254.
  struct SamplerRow {
    const char *name;
    MovenaGL::S3DSoftwareStage sampler;
    float u, v;
    uint32_t expected;
  } rows[] = {
      {"wrap at width - 0.4 gives texel 0", &SoftStages::SampleNearestWrap, 3.6f, 0.0f, 0xFF000000},
      {"wrap masks negative coordinates", &SoftStages::SampleNearestWrap, -1.0f, 1.0f, 0xFF000013},
      {"clamp below", &SoftStages::SampleNearestClamp, -5.0f, -5.0f, 0xFF000000},
      {"clamp at the size", &SoftStages::SampleNearestClamp, 4.0f, 2.0f, 0xFF000013},
      {"halves round away from zero", &SoftStages::SampleNearestClamp, 1.5f, 0.49f, 0xFF000002},
      {"bilinear on a texel centre", &SoftStages::SampleBilinearWrap, 2.0f, 1.0f, 0xFF000012},
      // Halfway between texels 1 and 2 of row 0: (2 x 128) >> 8 + (1 x 128) >> 8 = 1 + 0.
      {"bilinear between texels", &SoftStages::SampleBilinearWrap, 1.5f, 0.0f, 0xFE000001},
      {"not finite reads texel 0", &SoftStages::SampleNearestWrap, std::numeric_limits<float>::quiet_NaN(), 0.0f, 0xFF000000},
  };
  for (const SamplerRow &row : rows) {
    StagesFixture f(1);
    f.setup.texels = reinterpret_cast<const uint8_t *>(texels);
    f.setup.textureWidth = 4;
    f.setup.textureHeight = 2;
    f.setup.texturePitch = 16;
    // With the u and v axes left at their initial values, the offset alone gives the coordinate.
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
    SoftStages::ShadeUntextured(f.setup, f.span);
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
    SoftStages::ShadeUntextured(f.setup, f.span);
    EXPECT_NE(f.pairs[2 * 255], 0x00FFFFFFu) << "256 pixels never reach the right end";
    EXPECT_LT(f.pairs[2 * 255] & 0xFF, 255u);
    for (uint32_t i = 0; i < 256; ++i) {
      ASSERT_LE(f.pairs[2 * i + 1] & 0xFF, 255u);
      ASSERT_EQ(f.pairs[2 * i] >> 24, 0u) << "alpha bytes of pairs stay zero";
      ASSERT_EQ(f.pairs[2 * i + 1] >> 24, 0u);
    }
    // The whole word is compared, so a borrow from blue into the channels above it would be caught
    // too.
    EXPECT_EQ(f.pairs[2 * 255 + 1], 0u) << "a channel falling by 1 over 256 pixels stops at 0, never below";
  }
  {
    StagesFixture f(3);
    f.span.leftPair[0] = f.span.rightPair[0] = 0x00FFFFFF;
    f.span.leftPair[1] = f.span.rightPair[1] = 0;
    SoftStages::ShadeUntextured(f.setup, f.span);
    // Alpha is (1023 - 4 x 255) >> 2 = 3 >> 2 = 0 and the add is black, so the pixel is exactly
    // zero, the value the writers skip.
    for (uint32_t c : f.colours) EXPECT_EQ(c, 0u) << "white base, black add: nothing to write";
  }
}

TEST(SoftwarePixelStages, WrappersChangeTheInnerColours) {
  uint32_t texel = 0x80402010;
  auto run = [&](MovenaGL::S3DSoftwareStage first, StagesFixture &f) {
    f.setup.texels = reinterpret_cast<const uint8_t *>(&texel);
    f.setup.textureWidth = f.setup.textureHeight = 1;
    f.setup.texturePitch = 4;
    // All three inner stages are set, so whichever wrapper is called finds the sampler beneath it.
    // In a 1 x 1 texture every coordinate hits the same texel.
    f.setup.formatInner = &SoftStages::SampleNearestWrap;
    f.setup.modulateInner = &SoftStages::SampleNearestWrap;
    f.setup.opacityInner = &SoftStages::SampleNearestWrap;
    first(f.setup, f.span);
    return f.colours[0];
  };
  StagesFixture a(1), b(1), c(1), d(1), e(1);
  EXPECT_EQ(run(&SoftStages::ConvertOpaque, a), 0xFF402010u);
  EXPECT_EQ(run(&SoftStages::ConvertOpaqueBGR, b), 0xFF102040u);
  EXPECT_EQ(run(&SoftStages::ConvertBGR, c), 0x80102040u);
  d.setup.opacity = 128;
  EXPECT_EQ(run(&SoftStages::ApplyOpacity, d), 0x40201008u) << "opacity 128 halves all four channels";
  // Blue ((0x10 + 1) x 0x80) >> 8 = 8; green (0x21 x 0xFF) >> 8 = 0x20 plus the add ((0x80 + 1) x 0x40) >> 8
  // = 0x20; red (0x41 x 0xFF) >> 8 = 0x40; alpha kept.
  e.span.leftPair[0] = 0x00FFFF80;
  // The add is weighted by the texel's alpha plus one, so it fades along with the texel's cover.
  // The right pair does not matter on a span of one pixel.
  e.span.leftPair[1] = 0x00004000;
  EXPECT_EQ(run(&SoftStages::ModulateByVertexColours, e), 0x80404008u);
}

}  // namespace

namespace {

// Runs one stage over the same random span with the vector paths off and on; the colours,
// pairs, target and depths must agree bit for bit.
TEST(SoftwarePixelStages, VectorPathsGiveTheScalarFormulas) {
  uint32_t seed = 987654321u;
  auto next = [&seed] {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    return seed;
  };
  uint32_t texels[16];
  struct VectorRow {
    const char *name;
    MovenaGL::S3DSoftwareStage stage;
  } rows[] = {
      {"untextured", &SoftStages::ShadeUntextured},          {"modulate", &SoftStages::ModulateByVertexColours},
      {"opacity", &SoftStages::ApplyOpacity},                {"write, no test", &SoftStages::WriteNoDepthTest},
      {"write, test", &SoftStages::WriteDepthTested},        {"write, test and store", &SoftStages::WriteDepthTestedAndStored},
      {"nearest, clamped", &SoftStages::SampleNearestClamp}, {"nearest, wrapped", &SoftStages::SampleNearestWrap},
  };
  for (const VectorRow &row : rows) {
    for (int trial = 0; trial < 200; ++trial) {
      // From 1 to 37 pixels, so that spans come shorter than a vector register or with pixels left
      // over after the last full one.
      const uint32_t count = next() % 37 + 1;
      StagesFixture scalar(count);
      for (uint32_t i = 0; i < count; ++i) {
        // Small alphas, zero pixels and the opaque threshold turn up often.
        const uint32_t pick = next() % 8;
        scalar.colours[i] = pick == 0 ? 0 : pick == 1 ? (0xFE000000u | (next() & 0xFFFFFF)) : next();
        scalar.target[i] = next();
        // Depths are multiples of 1/8 from -12.5 to 12.375, exact in a float, so equal depths and
        // both signs occur.
        scalar.zbuffer[i] = static_cast<float>(static_cast<int32_t>(next() % 200) - 100) / 8.0f;
        scalar.depths[i] = static_cast<float>(static_cast<int32_t>(next() % 200) - 100) / 8.0f;
      }
      for (int k = 0; k < 2; ++k) {
        scalar.span.leftPair[k] = next() & 0x00FFFFFF;
        scalar.span.rightPair[k] = next() & 0x00FFFFFF;
      }
      scalar.setup.opacity = static_cast<int32_t>(next() % 253 + 2);
      // A 4 x 4 texture under a random plane: coordinates far outside it, halves and, now and
      // then, values that are not finite.
      for (uint32_t &t : texels) t = next();
      scalar.setup.texels = reinterpret_cast<const uint8_t *>(texels);
      scalar.setup.textureWidth = scalar.setup.textureHeight = 4;
      scalar.setup.texturePitch = 16;
      auto randomFloat = [&next](float range) {
        return (static_cast<float>(next() % 20001) - 10000.0f) / 10000.0f * range;
      };
      for (int k = 0; k < 3; ++k) {
        scalar.setup.uStar[k] = randomFloat(4);
        scalar.setup.vStar[k] = randomFloat(4);
      }
      if (trial % 4 == 0) {
        for (float &axis : scalar.setup.uStar) axis = 0;  // u is exactly the offset: halves
      }
      scalar.setup.n[0] = randomFloat(0.2f);
      scalar.setup.d = randomFloat(2);
      // Half steps from -16 to 15.5: where uStar is zero, u lies exactly between two texels or on
      // one, and both paths must round it the same way.
      scalar.setup.uOffset = static_cast<float>(next() % 64) * 0.5f - 16.0f;
      scalar.setup.vOffset = randomFloat(1e9f);
      scalar.span.a = randomFloat(40);
      scalar.span.b = randomFloat(40);
      scalar.span.s = randomFloat(10);
      scalar.span.q = next() % 16 == 0 ? 0.0f : randomFloat(3);
      // The wrappers' inner stage: the colours stay as given (a copy of the fixture's colours).
      static thread_local std::vector<uint32_t> given;
      // Static, so that the stage below can read it without a capture and still be used as a plain
      // function.
      given = scalar.colours;
      auto keep = [](const S3DSoftwareSpanSetup &, S3DSoftwareSpan &span) {
        std::copy(given.begin(), given.begin() + span.count, span.colours);
      };
      scalar.setup.modulateInner = keep;
      scalar.setup.opacityInner = keep;
      // The copy's span still points at the scalar fixture's arrays. Without the five assignments
      // that follow, the second run would write over the first run's results.
      StagesFixture vector = scalar;
      vector.span.target = vector.target.data();
      vector.span.depth = vector.zbuffer.data();
      vector.span.colours = vector.colours.data();
      vector.span.pairs = vector.pairs.data();
      vector.span.depths = vector.depths.data();
      SoftStages::SetVectorPaths(false);
      row.stage(scalar.setup, scalar.span);
      // The switch is on again before the first assertion, so a mismatch that ends the test early
      // does not leave later tests without the vector paths.
      SoftStages::SetVectorPaths(true);
      row.stage(vector.setup, vector.span);
      ASSERT_EQ(scalar.colours, vector.colours) << row.name << ", " << count << " pixels";
      ASSERT_EQ(scalar.pairs, vector.pairs) << row.name;
      ASSERT_EQ(scalar.target, vector.target) << row.name;
      // Bytes are compared instead of floats: a NaN equals nothing, not even itself, and 0.0f
      // equals -0.0f, so a float comparison could fail on identical results and pass on different
      // ones.
      ASSERT_EQ(std::memcmp(scalar.zbuffer.data(), vector.zbuffer.data(), 4 * count), 0) << row.name;
      ASSERT_EQ(std::memcmp(scalar.depths.data(), vector.depths.data(), 4 * count), 0) << row.name;
    }
  }
  SoftStages::SetVectorPaths(true);
}

}  // namespace
