/*
 * Checks the scaled bilinear sampler bit for bit against references: the plain bilinear sampler, a
 * formula worked per channel, or the separate stages that a joined step replaces. A scaled sample
 * takes two passes, across source rows and then down between two of them; MGLScaledColumns holds
 * the taps of the first pass and MGLScaledRowCache keeps its results from row to row. The first
 * three tests call PaintSpans directly, while the last two draw through MGLPaintBuffer into
 * Picture images and compare whole targets. Each test seeds its own generator with a constant, so
 * a failure repeats as long as the order of the random calls stays the same.
 */
#include <gtest/gtest.h>

#include <SDL3/SDL_cpuinfo.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/paint/mgl_paint_buffer.h"
#include "common/movenagl/paint/mgl_paint_span_kernels.h"
#include "common/movenagl/paint/mgl_scaled_rows.h"
#include "system/platform/processor_count.h"

namespace {

using namespace MovenaGL;

// About half of the pixels are forced to 0 or to all ones, so the extreme channel values, where
// rounding and overflow show first, turn up in nearly every span.
std::vector<uint32_t> RandomPixels(size_t count, std::mt19937 &random) {
  std::vector<uint32_t> pixels(count);
  for (uint32_t &p : pixels) {
    const uint32_t pick = random() % 4;
    p = pick == 0 ? 0 : pick == 1 ? 0xFFFFFFFFu : random();
  }
  return pixels;
}

// The scaled sampler against the plain bilinear sampler on the same state: spans of random
// starts and lengths over rows walked down, up and at random (so that kept passes are found,
// extended and replaced), for enlarging, keeping and reducing column steps (taps in one
// window of eight pixels or gathered), flips, positions before and past the source, and
// sources narrower than a window.
TEST(ScaledSampler, SpansMatchThePlainBilinearSampler) {
  // Steps and offsets are 16.16 source pixels per target pixel: 43690 / 65536 is 2/3 of a pixel,
  // which enlarges by 1.5, and 163840 is 2.5 pixels, which reduces. A negative step needs an
  // offset near the far edge, or the walk would start before the source and never enter it.
  const struct Case {
    const char *name;
    int32_t width, height, i11, i22, tx, ty;
  } cases[] = {
      {"enlarged by 1.5", 40, 30, 43690, 43690, 0, 0},
      {"enlarged by 3.3, moved", 23, 11, 19859, 19859, -70000, 33000},
      {"columns kept, rows enlarged", 37, 9, 65536, 30000, 12345, -5000},
      {"columns reduced by 2.5", 61, 13, 163840, 50000, 40000, 0},
      {"flipped across and down", 29, 17, -43690, -43690, 29 * 65536 + 3000, 17 * 65536 - 1},
      {"positions before and past the source", 12, 6, 43690, 65536, -20 * 65536, -4 * 65536},
      {"one pixel", 1, 1, 43690, 43690, 0, 0},
      {"narrower than a window", 3, 2, 20000, 20000, -1000, 0},
      {"a window wide", 8, 3, 30000, 30000, 0, 0},
      {"a window and one", 9, 5, 52000, 52000, 7000, 0},
  };
  std::mt19937 random(71);
  for (const Case &c : cases) {
    const std::vector<uint32_t> source = RandomPixels(size_t(c.width) * c.height, random);
    auto state = std::make_unique<MGLPaintState>();
    // The state borrows the pixels, so source has to live as long as the state is sampled.
    state->source = reinterpret_cast<const uint8_t *>(source.data());
    state->sourcePitchLine = int64_t{c.width} * 4;
    state->sourcePitchPixel = state->sourceBytes = 4;
    state->sourceWidth = c.width;
    state->sourceHeight = c.height;
    state->i11 = c.i11;
    state->i22 = c.i22;
    state->tx = c.tx;
    state->ty = c.ty;
    // The table covers target columns -13 to 63, and the spans below must stay inside that range
    // because the taps are built only once per case.
    constexpr int32_t kFirst = -13, kCount = 77, kRows = 60;
    MGLScaledColumns columns;
    ASSERT_TRUE(columns.Build(kFirst, kCount, c.i11, c.tx, c.width)) << c.name;
    state->scaledColumns = &columns;
    // Two kept passes, one for each of the two source rows that a target row blends. Each has room
    // for whole groups of eight columns, even where the 77 columns end inside a group.
    std::vector<uint32_t> kept[2] = {std::vector<uint32_t>(8 * columns.groupCount, 0xDEADBEEF),
                                     std::vector<uint32_t>(8 * columns.groupCount, 0xDEADBEEF)};
    // One cache serves all the rows of a case. Making it anew for each row would still pass, but
    // would no longer test the reuse of kept passes.
    MGLScaledRowCache cache;
    cache.values[0] = kept[0].data();
    cache.values[1] = kept[1].data();
    cache.capacity = 8 * columns.groupCount;
    std::vector<int32_t> rows;
    for (int32_t y = -3; y < kRows; ++y) rows.push_back(y);
    // Going up in steps of two from 59 ends exactly at -3, so this walk also reaches the rows
    // above the target's origin.
    for (int32_t y = kRows - 1; y >= -3; y -= 2) rows.push_back(y);
    for (int k = 0; k < 40; ++k) rows.push_back(static_cast<int32_t>(random() % kRows) - 3);
    for (const int32_t y : rows) {
      const int32_t x0 = kFirst + static_cast<int32_t>(random() % kCount);
      // The length is at least 1 and ends at column 63 at the latest: x0 = 60 allows 1 to 4
      // pixels.
      const auto n = static_cast<uint32_t>(1 + random() % (kFirst + kCount - x0));
      // The extra last element is a sentinel: a kernel that stores a whole vector at the tail
      // would overwrite it.
      std::vector<uint32_t> expected(n), actual(n + 1, 0xDEADBEEF);
      PaintSpans::SampleBilinear(*state, expected.data(), nullptr, x0, y, n);
      PaintSpans::SampleScaled(*state, cache, actual.data(), x0, y, n);
      ASSERT_EQ(actual[n], 0xDEADBEEFu) << c.name << " wrote past the span";
      actual.pop_back();
      ASSERT_EQ(actual, expected) << c.name << ", row " << y << ", columns " << x0 << " + " << n;
    }
  }
}

// The SSE2 and AVX2 forms of each pass against the per-channel formula: across (for groups
// whose taps share a window and groups that gather them) and down (every weight class,
// lengths through every tail).
TEST(ScaledSampler, NarrowAndWidePassesMatchTheFormula) {
  std::mt19937 random(73);
  const auto channel = [](uint32_t p, int k) { return (p >> (8 * k)) & 255; };
  constexpr int32_t kWidth = 53;
  const std::vector<uint32_t> row = RandomPixels(kWidth, random);
  // Steps below one pixel let eight columns share a window of eight source pixels. At 65536 the
  // eight left taps and the last right tap span nine pixels, so a group away from the edges has to
  // gather.
  for (const int64_t step : {int64_t{9000}, int64_t{43690}, int64_t{65536}, int64_t{-52000}, int64_t{200000}}) {
    MGLScaledColumns columns;
    // The negative step starts from the row's right end, 53 << 16, so that its columns walk back
    // over the source instead of all clamping to pixel 0.
    ASSERT_TRUE(columns.Build(-5, 60, step, step < 0 ? int64_t{kWidth} << 16 : 0, kWidth));
    std::vector<uint32_t> expected(8 * columns.groupCount);
    bool windows = false, gathers = false;
    for (uint32_t g = 0; g < columns.groupCount; ++g) {
      (columns.groups[g].window >= 0 ? windows : gathers) = true;
      for (int k = 0; k < 8; ++k) {
        // Must repeat the position that Build works from: group g starts at target column -5 + 8g.
        // The shift by 16 rounds down, so a position just left of the row gives c = -1, not 0.
        const int64_t u = step * (-5 + 8 * int64_t{g} + k) + (step < 0 ? int64_t{kWidth} << 16 : 0);
        const int64_t c = u >> 16;
        // Taps outside the row repeat its edge pixel: left of it both are the first.
        const int64_t l = std::clamp<int64_t>(c, 0, kWidth - 1), r = std::clamp<int64_t>(c + 1, 0, kWidth - 1);
        // The top eight bits of the fraction are the right tap's weight: u = 43690 gives f = 170,
        // leaving 86 for the left tap.
        const uint32_t f = static_cast<uint32_t>(u >> 8) & 255;
        uint32_t pixel = 0;
        for (int ch = 0; ch < 4; ++ch) {
          // Each product is shifted before the sum, and the kernels must lose the same bits. With
          // both taps 255 and f = 170 this gives 85 + 169 = 254, while adding first would give
          // 255.
          pixel |= (((channel(row[l], ch) * (256 - f)) >> 8) + ((channel(row[r], ch) * f) >> 8)) << (8 * ch);
        }
        expected[8 * g + k] = pixel;
      }
    }
    // These two checks guard the test itself: if the steps stopped producing both kinds of group,
    // one path of the kernels would go untested without any mismatch.
    EXPECT_TRUE(step == 65536 || step == 200000 || windows) << "step " << step;
    EXPECT_TRUE(step != 65536 || gathers) << "step " << step;
    const auto *bytes = reinterpret_cast<const uint8_t *>(row.data());
    for (int form = 0; form < 2; ++form) {
      if (form == 1 && !SDL_HasAVX2()) continue;
      std::vector<uint32_t> out(expected.size() + 1, 0xDEADBEEF);
      (form == 0 ? PaintSpans::ScaledRowAcrossSSE2 : PaintSpans::ScaledRowAcrossAVX2)(bytes, columns.groups, columns.groupCount,
                                                                                       out.data());
      EXPECT_EQ(out.back(), 0xDEADBEEFu);
      out.pop_back();
      EXPECT_EQ(out, expected) << (form == 0 ? "SSE2" : "AVX2") << " across, step " << step;
    }
  }
  const std::vector<uint32_t> top = RandomPixels(21, random), bottom = RandomPixels(21, random);
  for (const uint32_t weight : {0u, 1u, 128u, 255u}) {
    // Lengths up to 21 cover each remainder after groups of eight, with and without full groups
    // before it, and also the empty span.
    for (uint32_t n = 0; n <= 21; ++n) {
      std::vector<uint32_t> expected(n);
      for (uint32_t i = 0; i < n; ++i) {
        for (int ch = 0; ch < 4; ++ch) {
          // Weight 0 returns the top row unchanged, since (c * 256) >> 8 is c. The weight belongs
          // to the bottom row and stops at 255, so the top row always keeps at least 1/256.
          expected[i] |= (((channel(top[i], ch) * (256 - weight)) >> 8) + ((channel(bottom[i], ch) * weight) >> 8)) << (8 * ch);
        }
      }
      std::vector<uint32_t> narrow(n + 1, 0xDEADBEEF);
      PaintSpans::ScaledRowsDownSSE2(top.data(), bottom.data(), weight, narrow.data(), n);
      EXPECT_EQ(narrow.back(), 0xDEADBEEFu);
      narrow.pop_back();
      EXPECT_EQ(narrow, expected) << "SSE2 down, weight " << weight << " n " << n;
      if (!SDL_HasAVX2()) continue;
      std::vector<uint32_t> wide(n + 1, 0xDEADBEEF);
      const uint32_t done = PaintSpans::ScaledRowsDownAVX2(top.data(), bottom.data(), weight, wide.data(), n);
      // The AVX2 form handles whole groups of eight only and returns how many pixels it did; the
      // caller finishes the rest with the SSE2 form. For n = 21 it returns 16 and leaves 5.
      EXPECT_EQ(done, n & ~7u);
      PaintSpans::ScaledRowsDownSSE2(top.data() + done, bottom.data() + done, weight, wide.data() + done, n - done);
      EXPECT_EQ(wide.back(), 0xDEADBEEFu);
      wide.pop_back();
      EXPECT_EQ(wide, expected) << "AVX2 down, weight " << weight << " n " << n;
    }
  }
}

// Down and over in one step (SSE2 and AVX2) against the pass down followed by the
// premultiplied over stage: passes of opaque, nearly opaque, clear and mixed pixels, whose
// samples skip, take or mix the blend, at lengths through every tail.
TEST(ScaledSampler, DownAndOverInOneStepMatchTheTwoStages) {
  std::mt19937 random(83);
  auto state = std::make_unique<MGLPaintState>();
  const auto passes = [&](int mix) {
    std::vector<uint32_t> pixels(37);
    for (uint32_t &p : pixels) {
      // The four mixes are alpha 255, alpha 250 to 255, alpha 0 and any alpha.
      const uint32_t a = mix == 0 ? 255 : mix == 1 ? 250 + random() % 6 : mix == 2 ? 0 : random() & 255;
      uint32_t premultiplied = a << 24;
      // No colour channel may exceed alpha in a premultiplied pixel; the modulus a + 1 keeps that
      // rule and yields 0 when alpha is 0.
      for (int c = 0; c < 24; c += 8) premultiplied |= (random() % (a + 1)) << c;
      p = premultiplied;
    }
    return pixels;
  };
  for (int mix = 0; mix < 4; ++mix) {
    // A clear top row is paired with a mixed bottom row, so weight 0 gives only clear samples
    // while the other weights bring in some that are not.
    const std::vector<uint32_t> top = passes(mix), bottom = passes(mix == 2 ? 3 : mix);
    // Two opaque rows give an opaque sample only at weight 0. At 77 the alpha is 178 + 76 = 254,
    // so the blend still has to be mixed.
    for (const uint32_t weight : {0u, 77u, 255u}) {
      for (uint32_t n = 0; n <= 37; ++n) {
        const std::vector<uint32_t> background = RandomPixels(n, random);
        std::vector<uint32_t> samples(n), expected = background;
        PaintSpans::ScaledRowsDownSSE2(top.data(), bottom.data(), weight, samples.data(), n);
        // The reference blends into a copy of the same background that the joined forms start
        // from, as all of them read the target as well as write it.
        PaintSpans::PremultipliedOver(*state, expected.data(), samples.data(), nullptr, n);
        std::vector<uint32_t> narrow = background;
        PaintSpans::ScaledRowsDownOverSSE2(top.data(), bottom.data(), weight, narrow.data(), n);
        EXPECT_EQ(narrow, expected) << "SSE2, mix " << mix << " weight " << weight << " n " << n;
        if (!SDL_HasAVX2()) continue;
        std::vector<uint32_t> wide = background;
        const uint32_t done = PaintSpans::ScaledRowsDownOverAVX2(top.data(), bottom.data(), weight, wide.data(), n);
        EXPECT_EQ(done, n & ~7u);
        PaintSpans::ScaledRowsDownOverSSE2(top.data() + done, bottom.data() + done, weight, wide.data() + done, n - done);
        EXPECT_EQ(wide, expected) << "AVX2, mix " << mix << " weight " << weight << " n " << n;
      }
    }
  }
}

// An ARGB image filled from tightly packed pixels and read back the same way. Both directions copy
// row by row with the block's own pitchLine, because the pitch is not assumed to be 4 * width.
struct Picture {
  MGLImage image;
  Picture(uint32_t width, uint32_t height, const std::vector<uint32_t> &pixels) {
    MGLImageBufferInfo info{formatARGB, 32, width, height, 0, 0, 0, 0, 0, 0};
    image.CreateBuffer(&info, 0, 1, 0);
    MGLImageMemory *block = image.GetImageMemory();
    for (uint32_t y = 0; y < height; ++y) std::memcpy(block->pixels + y * block->info.pitchLine, &pixels[size_t{y} * width], 4 * width);
  }
  std::vector<uint32_t> Pixels() {
    MGLImageMemory *block = image.GetImageMemory();
    std::vector<uint32_t> out(size_t{block->info.width} * block->info.height);
    for (uint32_t y = 0; y < block->info.height; ++y)
      std::memcpy(&out[size_t{y} * block->info.width], block->pixels + y * block->info.pitchLine, 4 * block->info.width);
    return out;
  }
};

// Kept passes belong to one draw: a scaled draw after another of a different source (same
// transform, whose last source rows are the next draw's first) paints what it paints alone,
// with one worker and with several.
TEST(ScaledSampler, KeptPassesDoNotOutliveTheirDraw) {
  std::mt19937 random(79);
  const std::vector<uint32_t> first = RandomPixels(60 * 50, random), second = RandomPixels(60 * 50, random);
  const std::vector<uint32_t> background = RandomPixels(150 * 120, random);
  const MGLAffine affine{2.4f, 0, 0, 2.3f, 1.25f, 0.5f};
  // The second draw covers about 144 by 115 pixels, 16560 in all, which is just above 0x3FFF =
  // 16383. A smaller picture or scale could leave the workers unused.
  MGLPaintBuffer::SetParallelPixelsForTesting(0x3FFF);  // the draws are split among the workers
  for (const int32_t processors : {1, 8}) {
    SSystem::SetLogicalProcessorCountForTesting(processors);
    std::vector<uint32_t> results[2];
    for (int run = 0; run < 2; ++run) {
      // Fresh images and a fresh paint buffer for each run leave the extra draw as the only
      // difference between the two.
      Picture a(60, 50, first), b(60, 50, second), target(150, 120, background);
      MGLPaintBuffer paint;
      ASSERT_EQ(paint.AttachTargetImage(&target.image, nullptr, nullptr), 0);
      MGLPaintParam p{};
      p.pAffine = &affine;
      p.nFlags = paintFunctionMove;
      const MGLRect topRows{0, 0, 60, 2};
      // The second draw paints over what this one painted, so a difference in the results can come
      // only from state carried between the draws.
      if (run == 1) { ASSERT_EQ(paint.DrawImage(&p, &a.image, &topRows), 0); }
      ASSERT_EQ(paint.DrawImage(&p, &b.image, nullptr), 0);
      paint.DetachTargetImage();
      results[run] = target.Pixels();
    }
    EXPECT_EQ(results[0], results[1]) << processors << " processors";
  }
  // Both settings are static and outlive this test, so they are set back to 0 for the tests that
  // run after it.
  SSystem::SetLogicalProcessorCountForTesting(0);
  MGLPaintBuffer::SetParallelPixelsForTesting(0);
}

// A scaled draw over the target lays each sample over it as the premultiplied over stage
// does: the samples are what the same draw moves into two different targets (where both
// agree, the pixel is covered), laid over the background by that stage.
TEST(ScaledSampler, ScaledOverIsTheSampleLaidOverTheTarget) {
  std::mt19937 random(89);
  const std::vector<uint32_t> source = [&] {
    std::vector<uint32_t> pixels(45 * 31);
    for (uint32_t &p : pixels) {
      const uint32_t a = random() % 3 == 0 ? 255 : random() & 255;
      // A premultiplied grey, with the same value of at most alpha in all three colours: alpha 100
      // and grey 40 make 0x64282828.
      p = a << 24 | (random() % (a + 1)) * 0x010101u;
    }
    return pixels;
  }();
  const std::vector<uint32_t> background = RandomPixels(130 * 90, random), other = RandomPixels(130 * 90, random);
  auto state = std::make_unique<MGLPaintState>();
  // The first transform cuts off the picture's top at the target edge. The second flips it across,
  // from x = 125 back to 125 - 45 * 2.6 = 8.
  for (const MGLAffine &affine : {MGLAffine{1.5f, 0, 0, 1.5f, 3.3f, -2.1f}, MGLAffine{-2.6f, 0, 0, 2.2f, 125.0f, 4.0f}}) {
    const auto draw = [&](const std::vector<uint32_t> &under, uint32_t flags) {
      Picture image(45, 31, source), target(130, 90, under);
      MGLPaintBuffer paint;
      // The ASSERT macros return without a value, so a lambda that returns pixels has to use
      // EXPECT.
      EXPECT_EQ(paint.AttachTargetImage(&target.image, nullptr, nullptr), 0);
      MGLPaintParam p{};
      p.pAffine = &affine;
      p.nFlags = flags;
      EXPECT_EQ(paint.DrawImage(&p, &image.image, nullptr), 0);
      paint.DetachTargetImage();
      return target.Pixels();
    };
    const std::vector<uint32_t> moved = draw(background, paintFunctionMove), movedOther = draw(other, paintFunctionMove);
    std::vector<uint32_t> expected = background;
    uint32_t covered = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
      // Uncovered pixels differ between the targets, except where both happen to hold 0 or all
      // ones, about one in eight. Those do no harm: clear over clear and opaque white over white
      // change nothing.
      if (moved[i] != movedOther[i]) continue;
      PaintSpans::PremultipliedOver(*state, &expected[i], &moved[i], nullptr, 1);
      ++covered;
    }
    // Chance matches alone would give about 130 * 90 / 8 = 1460, so passing 2000 shows that the
    // picture was really drawn.
    EXPECT_GT(covered, 2000u);
    EXPECT_EQ(draw(background, 0), expected) << "scale " << affine.a11;
  }
}

}  // namespace
