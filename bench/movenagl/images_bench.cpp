// The image kernels and the paint buffer against pixman on the same images: straight and
// premultiplied over, additive blending, 24- and 16-bit conversion, halving and smooth
// scaling, at 1920 x 1080 and 256 x 256. Each pair first checks that both outputs agree
// (the largest channel difference is reported as "maxdiff"). The last lines print
// "ours / pixman: ratio" for each pair (peer_ratio.h).
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <vector>

#include "peer_ratio.h"
#include "common/movenagl/heap/s_heap_memory.h"
#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/paint/mgl_paint_buffer.h"
#include "common/movenagl/pixel/mgl_pixel_convert.h"
#include "common/movenagl/pixel/mgl_pixel_kernels.h"
#include "system/platform/processor_count.h"

namespace {

using namespace MovenaGL;

// Extent in pixels of one benchmark target; the functions below pick one by index through
// state.range(0).
struct Size {
  int w, h;
};
// The index is part of each benchmark's printed name, so the order here must stay in step with
// Sizes, SizesAndWorkers and the "0" and "1" that main looks up and explains in its legend.
constexpr Size kSizes[] = {{1920, 1080}, {256, 256}};

// Random premultiplied pixels (or opaque / straight alpha).
std::vector<uint32_t> Pixels(int w, int h, uint32_t seed, bool premultiplied, bool opaque = false) {
  // A fixed seed makes the pixels a pure function of the arguments. That is how the separately run
  // benchmarks of a pair get identical input without sharing any data: both sides just pass the
  // same seed.
  std::mt19937 random(seed);
  std::vector<uint32_t> out(static_cast<size_t>(w) * h);
  for (uint32_t &p : out) {
    // An opaque image draws no random number for its alpha, so the same seed gives different
    // colours with and without this flag.
    const uint32_t a = opaque ? 255 : random() & 255;
    uint32_t c = random() & 0xFFFFFF;
    if (premultiplied) {
      uint32_t v = 0;
      // Scales each channel by alpha, rounding down: channel 200 at alpha 128 becomes 200 * 128 /
      // 255 = 100. The result can't exceed alpha, which premultiplied blending relies on.
      for (int k = 0; k < 24; k += 8) v |= ((((c >> k) & 255) * a / 255) << k);
      c = v;
    }
    p = (a << 24) | c;
  }
  return out;
}

// Pixels on a 64-byte boundary, for the targets that each round restores with a copy: the heap may
// place two vectors 16 bytes off a page multiple apart, and the string copy (rep movsb) then runs
// some twenty times slower on this machine family (256 KB: 150 instead of 7 us), which drowned
// the kernels on both sides of the comparison.
template <typename T>
struct LineAligned {
  using value_type = T;
  // Has to be spelled out, since the converting constructor below suppresses the implicit default
  // constructor.
  LineAligned() = default;
  // Containers may rebind their allocator to another element type; this conversion makes that
  // possible. There is no state to carry over.
  template <typename U>
  LineAligned(const LineAligned<U> &) {}
  // Memory from the aligned operator new must go back through the aligned operator delete with the
  // same alignment, so change the 64 in both places or in neither.
  T *allocate(size_t n) { return static_cast<T *>(::operator new(n * sizeof(T), std::align_val_t{64})); }
  void deallocate(T *p, size_t) { ::operator delete(p, std::align_val_t{64}); }
  // Without state, any instance can free what another one allocated, so vectors may hand their
  // storage to each other.
  bool operator==(const LineAligned &) const { return true; }
};
using AlignedPixels = std::vector<uint32_t, LineAligned<uint32_t>>;

AlignedPixels Aligned(const std::vector<uint32_t> &pixels) { return AlignedPixels(pixels.begin(), pixels.end()); }

// Largest absolute difference of any 8-bit channel over n pixels; 0 for n = 0. Channels are
// compared one by one, so 0xFF102030 against 0xFF132030 gives 3, not the distance between the
// whole words. A mask such as 0x00FFFFFF leaves alpha out.
int MaxDiff(const uint32_t *a, const uint32_t *b, size_t n, uint32_t mask = 0xFFFFFFFF) {
  int worst = 0;
  for (size_t i = 0; i < n; ++i) {
    for (int k = 0; k < 32; k += 8) {
      // The mask works per whole byte: a zero byte skips the channel, and any other value compares
      // all eight bits.
      if (((mask >> k) & 255) == 0) continue;
      worst = std::max(worst, std::abs(static_cast<int>((a[i] >> k) & 255) - static_cast<int>((b[i] >> k) & 255)));
    }
  }
  return worst;
}

// Describes caller-owned pixels to the library; the vector behind them must outlive the result and
// must not reallocate. Rows are rounded up to a multiple of 4 bytes: 5 pixels of 3 bytes take 15,
// stored as 16. ConvertOurs and ConvertTheirs compute their strides by the same rounding, and they
// have to agree.
MGLImageMemory Buffer(uint32_t format, uint32_t depth, int w, int h, void *pixels, int pitchPixel) {
  MGLImageBufferInfo info{format, depth, static_cast<uint32_t>(w), static_cast<uint32_t>(h), 0, 0, 0,
                          pitchPixel, (w * pitchPixel + 3) & ~3, 0};
  return mglMakeImageBuffer(info, pixels);
}

// The stride is in bytes and pixman wants it to be a multiple of 4. pixman doesn't take over the
// memory: the caller keeps it alive and drops the image itself with pixman_image_unref.
pixman_image_t *Pixman(pixman_format_code_t format, int w, int h, void *bits, int stride) {
  return pixman_image_create_bits(format, w, h, static_cast<uint32_t *>(bits), stride);
}

// ---- premultiplied over, additive ----
enum class Op { Over, Add };

void Ours(benchmark::State &state, Op op) {
  const Size s = kSizes[state.range(0)];
  // dst0 keeps the untouched background, while dst is the copy that gets blended into. Theirs uses
  // the same two seeds and so blends the same images.
  AlignedPixels src = Aligned(Pixels(s.w, s.h, 1, true)), dst0 = Aligned(Pixels(s.w, s.h, 2, true)), dst = dst0;
  MGLImageMemory sb = Buffer(formatARGB, 32, s.w, s.h, src.data(), 4);
  MGLImageMemory db = Buffer(formatARGB, 32, s.w, s.h, dst.data(), 4);
  // One lambda for both the check and the timed loop, so the call that is measured is the call
  // whose output was compared.
  auto run = [&] {
    return op == Op::Over ? mglBlendImageBuffer(&db, &sb, 0, 0, nullptr)
                          : mglAdditionalBlendImageBuffer(&db, &sb, 0, 0, nullptr);
  };
  // Runs once on the fresh background; pixman then gets its own copy of dst0, so both blends start
  // from the same pixels.
  run();
  AlignedPixels theirs = dst0;
  pixman_image_t *ps = Pixman(PIXMAN_a8r8g8b8, s.w, s.h, src.data(), 4 * s.w);
  pixman_image_t *pd = Pixman(PIXMAN_a8r8g8b8, s.w, s.h, theirs.data(), 4 * s.w);
  pixman_image_composite32(op == Op::Over ? PIXMAN_OP_OVER : PIXMAN_OP_ADD, ps, nullptr, pd, 0, 0, 0, 0, 0, 0, s.w, s.h);
  state.counters["maxdiff"] = MaxDiff(dst.data(), theirs.data(), dst.size());
  pixman_image_unref(ps);
  pixman_image_unref(pd);
  for (auto _ : state) {
    // Blending reads its target, so without the restore each round would blend onto the last
    // result, and the additive case would drift towards saturation. Assigning a vector of equal
    // size reuses the storage, which keeps the pointer held by db valid. The copy is timed here
    // and in Theirs alike.
    dst = dst0;
    benchmark::DoNotOptimize(run());
  }
  // Items are target pixels. iterations() is 64 bits wide and comes first, so the whole product is
  // computed in 64 bits.
  state.SetItemsProcessed(state.iterations() * s.w * s.h);
}

void Theirs(benchmark::State &state, Op op) {
  const Size s = kSizes[state.range(0)];
  AlignedPixels src = Aligned(Pixels(s.w, s.h, 1, true)), dst0 = Aligned(Pixels(s.w, s.h, 2, true)), dst = dst0;
  pixman_image_t *ps = Pixman(PIXMAN_a8r8g8b8, s.w, s.h, src.data(), 4 * s.w);
  pixman_image_t *pd = Pixman(PIXMAN_a8r8g8b8, s.w, s.h, dst.data(), 4 * s.w);
  for (auto _ : state) {
    // Same restore as in Ours, inside the timed loop, so that its cost weighs on both figures. pd
    // goes on pointing at the same storage.
    dst = dst0;
    pixman_image_composite32(op == Op::Over ? PIXMAN_OP_OVER : PIXMAN_OP_ADD, ps, nullptr, pd, 0, 0, 0, 0, 0, 0, s.w, s.h);
  }
  pixman_image_unref(ps);
  pixman_image_unref(pd);
  state.SetItemsProcessed(state.iterations() * s.w * s.h);
}

// ---- conversion ----
void ConvertOurs(benchmark::State &state, int depth) {
  const Size s = kSizes[state.range(0)];
  std::mt19937 random(3);
  // Bytes per source pixel: 3 for depth 24, 2 for depth 16.
  const int pp = depth / 8;
  const int stride = (s.w * pp + 3) & ~3;
  std::vector<uint8_t> src(static_cast<size_t>(stride) * s.h);
  // Any byte pattern is a valid pixel in both packed formats, so plain random bytes will do and
  // also fill possible row padding.
  for (uint8_t &b : src) b = static_cast<uint8_t>(random());
  std::vector<uint32_t> dst(static_cast<size_t>(s.w) * s.h), theirs(dst.size());
  MGLImageMemory sb = Buffer(formatRGB, depth, s.w, s.h, src.data(), pp);
  MGLImageMemory db = Buffer(formatARGB, 32, s.w, s.h, dst.data(), 4);
  mglConvertImageBuffer(&db, &sb, 0, 0, nullptr);
  // Every depth other than 24 is taken as r5g6b5 here, so another depth needs its own case in both
  // conversion benchmarks.
  pixman_image_t *ps = Pixman(depth == 24 ? PIXMAN_r8g8b8 : PIXMAN_r5g6b5, s.w, s.h, src.data(), stride);
  pixman_image_t *pd = Pixman(PIXMAN_a8r8g8b8, s.w, s.h, theirs.data(), 4 * s.w);
  pixman_image_composite32(PIXMAN_OP_SRC, ps, nullptr, pd, 0, 0, 0, 0, 0, 0, s.w, s.h);
  // All four channels count: pixman reads a source without alpha as opaque and writes 255, so our
  // conversion must fill alpha with 255 as well to reach a difference of 0.
  state.counters["maxdiff"] = MaxDiff(dst.data(), theirs.data(), dst.size());
  pixman_image_unref(ps);
  pixman_image_unref(pd);
  for (auto _ : state) benchmark::DoNotOptimize(mglConvertImageBuffer(&db, &sb, 0, 0, nullptr));
  state.SetItemsProcessed(state.iterations() * s.w * s.h);
}

void ConvertTheirs(benchmark::State &state, int depth) {
  const Size s = kSizes[state.range(0)];
  const int stride = (s.w * depth / 8 + 3) & ~3;
  // This side is only timed, so a constant fill is enough; the comparison on random bytes takes
  // place in ConvertOurs.
  std::vector<uint8_t> src(static_cast<size_t>(stride) * s.h, 0x5A);
  std::vector<uint32_t> dst(static_cast<size_t>(s.w) * s.h);
  pixman_image_t *ps = Pixman(depth == 24 ? PIXMAN_r8g8b8 : PIXMAN_r5g6b5, s.w, s.h, src.data(), stride);
  pixman_image_t *pd = Pixman(PIXMAN_a8r8g8b8, s.w, s.h, dst.data(), 4 * s.w);
  for (auto _ : state) pixman_image_composite32(PIXMAN_OP_SRC, ps, nullptr, pd, 0, 0, 0, 0, 0, 0, s.w, s.h);
  pixman_image_unref(ps);
  pixman_image_unref(pd);
  state.SetItemsProcessed(state.iterations() * s.w * s.h);
}

// ---- halving ----
// pixman's halving: a 2x bilinear reduction of src into dst.
struct PixmanHalving {
  // Holds one reference to each image and releases it in the destructor, so an instance must not
  // be copied. The vectors passed in are used in place and have to outlive it.
  pixman_image_t *source, *destination;
  int w, h;
  PixmanHalving(std::vector<uint32_t> &src, std::vector<uint32_t> &dst, int width, int height)
      : source(Pixman(PIXMAN_a8r8g8b8, width, height, src.data(), 4 * width)),
        destination(Pixman(PIXMAN_a8r8g8b8, width / 2, height / 2, dst.data(), 4 * (width / 2))),
        w(width), h(height) {
    pixman_transform_t t;
    // pixman's transform maps target to source, so a factor of 2 shrinks. Target pixel 0 has its
    // centre at 0.5, which lands on 1.0, halfway between the source centres 0.5 and 1.5. Bilinear
    // weights are then equal, and each result is the mean of a 2 x 2 block.
    pixman_transform_init_scale(&t, pixman_double_to_fixed(2), pixman_double_to_fixed(2));
    // pixman keeps its own copy of the transform, so the local variable may go out of scope.
    pixman_image_set_transform(source, &t);
    pixman_image_set_filter(source, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  }
  ~PixmanHalving() {
    pixman_image_unref(source);
    pixman_image_unref(destination);
  }
  // The extent is given in target pixels, hence half of the source size.
  void Run() { pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, destination, 0, 0, 0, 0, 0, 0, w / 2, h / 2); }
};

void HalveOurs(benchmark::State &state) {
  const Size s = kSizes[state.range(0)];
  auto src = Pixels(s.w, s.h, 4, true);
  std::vector<uint32_t> dst(static_cast<size_t>(s.w / 2) * (s.h / 2)), theirs(dst.size());
  MGLImageMemory sb = Buffer(formatARGB, 32, s.w, s.h, src.data(), 4);
  MGLImageMemory db = Buffer(formatARGB, 32, s.w / 2, s.h / 2, dst.data(), 4);
  mglEnlargeHalfImageBuffer(&db, &sb);
  // The temporary lives until the end of this statement and then releases its images; the pixels
  // remain in theirs.
  PixmanHalving(src, theirs, s.w, s.h).Run();
  state.counters["maxdiff"] = MaxDiff(dst.data(), theirs.data(), dst.size());
  for (auto _ : state) benchmark::DoNotOptimize(mglEnlargeHalfImageBuffer(&db, &sb));
  // Counts target pixels, a quarter of the source: 960 x 540 = 518400 for the large size.
  // HalveTheirs counts the same way.
  state.SetItemsProcessed(state.iterations() * (s.w / 2) * (s.h / 2));
}

void HalveTheirs(benchmark::State &state) {
  const Size s = kSizes[state.range(0)];
  auto src = Pixels(s.w, s.h, 4, true);
  std::vector<uint32_t> dst(static_cast<size_t>(s.w / 2) * (s.h / 2));
  PixmanHalving halving(src, dst, s.w, s.h);
  for (auto _ : state) halving.Run();
  state.SetItemsProcessed(state.iterations() * (s.w / 2) * (s.h / 2));
}

// ---- the paint buffer: straight-alpha over and smooth scaling ----
struct PaintSetup {
  // Bundles the images, the paint buffer attached to the target and the background to restore. The
  // target must be created and filled before it is attached.
  MGLImage source, target;
  MGLPaintBuffer paint;
  std::vector<uint32_t> start;
  PaintSetup(int w, int h, uint32_t sourceFormat, const std::vector<uint32_t> &pixels, int tw, int th,
             const std::vector<uint32_t> &background) {
    MGLImageBufferInfo si{sourceFormat, 32, static_cast<uint32_t>(w), static_cast<uint32_t>(h), 0, 0, 0, 0, 0, 0};
    source.CreateBuffer(&si, 0, 1, 0);
    // A single copy for the whole image, which relies on the rows lying without gaps at 4 bytes
    // per pixel. The vector must hold exactly w * h pixels.
    std::memcpy(source.GetImageMemory()->pixels, pixels.data(), pixels.size() * 4);
    MGLImageBufferInfo ti{formatARGB, 32, static_cast<uint32_t>(tw), static_cast<uint32_t>(th), 0, 0, 0, 0, 0, 0};
    target.CreateBuffer(&ti, 0, 1, 0);
    start = background;
    Reset();
    paint.AttachTargetImage(&target, nullptr, nullptr);
  }
  // Detaches while the target still exists; the members are destroyed only after this body has
  // run.
  ~PaintSetup() { paint.DetachTargetImage(); }
  // Copies as many pixels as the background has, so that must match the target's tw * th.
  void Reset() { std::memcpy(target.GetImageMemory()->pixels, start.data(), start.size() * 4); }
  uint32_t *Out() { return reinterpret_cast<uint32_t *>(target.GetImageMemory()->pixels); }
};

// pixman's straight-alpha over: the colour as x8r8g8b8 through an a8 mask of its alpha.
struct PixmanStraightOver {
  // pixman blends premultiplied colours, so straight alpha goes in as a mask: the x8r8g8b8 source
  // counts as opaque and the mask scales it. Colour 200 at alpha 128 over 100 gives 200 * 128 /
  // 255 + 100 * 127 / 255, about 150. Both vectors are members because the images point into them.
  std::vector<uint8_t> alpha;
  std::vector<uint32_t> colour;
  pixman_image_t *source, *mask, *destination;
  int w, h;
  PixmanStraightOver(const std::vector<uint32_t> &straight, std::vector<uint32_t> &dst, int width, int height)
      : alpha(straight.size()), colour(straight), w(width), h(height) {
    for (size_t i = 0; i < alpha.size(); ++i) alpha[i] = static_cast<uint8_t>(straight[i] >> 24);
    source = Pixman(PIXMAN_x8r8g8b8, w, h, colour.data(), 4 * w);
    // The row stride equals the width in bytes, so the width must be a multiple of 4, as 1920 and
    // 256 are.
    mask = Pixman(PIXMAN_a8, w, h, alpha.data(), w);
    destination = Pixman(PIXMAN_x8r8g8b8, w, h, dst.data(), 4 * w);
  }
  ~PixmanStraightOver() {
    pixman_image_unref(source);
    pixman_image_unref(mask);
    pixman_image_unref(destination);
  }
  void Run() { pixman_image_composite32(PIXMAN_OP_OVER, source, mask, destination, 0, 0, 0, 0, 0, 0, w, h); }
};

void StraightOverOurs(benchmark::State &state) {
  const Size s = kSizes[state.range(0)];
  // The second benchmark argument, 1 or 4, sets the processor count the library sees. It is
  // process-wide state, so it is set back to 0 at the end to keep it from reaching later
  // benchmarks.
  SSystem::SetLogicalProcessorCountForTesting(static_cast<int32_t>(state.range(1)));
  const auto straight = Pixels(s.w, s.h, 5, false);
  const auto background = Pixels(s.w, s.h, 6, true, true);
  PaintSetup setup(s.w, s.h, formatARGB | formatFlagNoProductOfAlpha, straight, s.w, s.h, background);
  setup.paint.SetPaintFlags(0);
  MGLPaintParam param{};
  setup.paint.DrawImage(&param, &setup.source, nullptr);
  std::vector<uint32_t> theirs = background;
  PixmanStraightOver(straight, theirs, s.w, s.h).Run();
  // Alpha is left out because pixman's target is x8r8g8b8, whose top byte carries no meaning.
  state.counters["maxdiff"] = MaxDiff(setup.Out(), theirs.data(), theirs.size(), 0x00FFFFFF);
  for (auto _ : state) {
    setup.Reset();
    setup.paint.DrawImage(&param, &setup.source, nullptr);
  }
  SSystem::SetLogicalProcessorCountForTesting(0);
  state.SetItemsProcessed(state.iterations() * s.w * s.h);
}

void StraightOverTheirs(benchmark::State &state) {
  const Size s = kSizes[state.range(0)];
  const auto straight = Pixels(s.w, s.h, 5, false);
  const auto background = Pixels(s.w, s.h, 6, true, true);
  std::vector<uint32_t> theirs = background;
  PixmanStraightOver over(straight, theirs, s.w, s.h);
  for (auto _ : state) {
    // Restores in place, so the pointer taken by over stays valid; matches the Reset in
    // StraightOverOurs.
    theirs = background;
    over.Run();
  }
  state.SetItemsProcessed(state.iterations() * s.w * s.h);
}

constexpr double kScale = 1.5;

void ScaleOurs(benchmark::State &state) {
  const Size s = kSizes[state.range(0)];
  SSystem::SetLogicalProcessorCountForTesting(static_cast<int32_t>(state.range(1)));
  // Rounds down: 1920 x 1080 gives 1280 x 720, which scales back exactly, but 256 gives 170, and
  // 170 * 1.5 = 255 leaves the last row and column of the target uncovered.
  const int sw = static_cast<int>(s.w / kScale), sh = static_cast<int>(s.h / kScale);
  const auto source = Pixels(sw, sh, 7, true, true);
  PaintSetup setup(sw, sh, formatARGB, source, s.w, s.h, std::vector<uint32_t>(static_cast<size_t>(s.w) * s.h, 0));
  MGLAffine affine{static_cast<float>(kScale), 0, 0, static_cast<float>(kScale), 0, 0};
  MGLPaintParam param{};
  param.pAffine = &affine;
  setup.paint.DrawImage(&param, &setup.source, nullptr);
  std::vector<uint32_t> copy = source, theirs(static_cast<size_t>(s.w) * s.h, 0);
  pixman_image_t *ps = Pixman(PIXMAN_a8r8g8b8, sw, sh, copy.data(), 4 * sw);
  pixman_image_t *pd = Pixman(PIXMAN_a8r8g8b8, s.w, s.h, theirs.data(), 4 * s.w);
  // Both sample at pixel centres and weigh the texels around their centres: pixman's own mapping.
  const double k = 1.0 / kScale, t = 0.0;
  pixman_transform_t transform;
  pixman_transform_init_identity(&transform);
  // Target to source again, so the inverse factor: the centre of target pixel 1, at 1.5, maps to
  // 1.0 in the source. In 16.16 fixed point 1 / 1.5 is cut to 43690 / 65536, an error that adds up
  // to about 0.02 texel over 1920 pixels, so a small maxdiff is to be expected on random texels.
  transform.matrix[0][0] = pixman_double_to_fixed(k);
  transform.matrix[1][1] = pixman_double_to_fixed(k);
  transform.matrix[0][2] = pixman_double_to_fixed(t);
  transform.matrix[1][2] = pixman_double_to_fixed(t);
  pixman_image_set_transform(ps, &transform);
  pixman_image_set_filter(ps, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  // Samples beyond the border repeat the edge texel; pixman's default would mix in transparent
  // black.
  pixman_image_set_repeat(ps, PIXMAN_REPEAT_PAD);
  pixman_image_composite32(PIXMAN_OP_SRC, ps, nullptr, pd, 0, 0, 0, 0, 0, 0, s.w, s.h);
  // Compare inside the scaled image (the edge rows differ in coverage, not in sampling).
  int worst = 0;
  // Rows 1 to 1077 and columns 1 to 1917 for the large size, 1 to 252 both ways for the small one.
  // Row offsets use the full target width s.w, not the scaled width.
  for (int y = 1; y < static_cast<int>(sh * kScale) - 2; ++y) {
    worst = std::max(worst, MaxDiff(setup.Out() + y * s.w + 1, theirs.data() + y * s.w + 1,
                                    static_cast<size_t>(sw * kScale) - 3));
  }
  state.counters["maxdiff"] = worst;
  pixman_image_unref(ps);
  pixman_image_unref(pd);
  // No restore between rounds: the source is opaque, so inside the image a repeated draw covers
  // the previous one.
  for (auto _ : state) setup.paint.DrawImage(&param, &setup.source, nullptr);
  SSystem::SetLogicalProcessorCountForTesting(0);
  state.SetItemsProcessed(state.iterations() * s.w * s.h);
}

// Our DrawImage blends the scaled (premultiplied) source over the target: OVER is the
// like-for-like figure; SRC (sampling only) is kept for reference.
void ScaleTheirs(benchmark::State &state, pixman_op_t op) {
  const Size s = kSizes[state.range(0)];
  const int sw = static_cast<int>(s.w / kScale), sh = static_cast<int>(s.h / kScale);
  // Same seed and opacity as in ScaleOurs, so both scale the same image.
  std::vector<uint32_t> source = Pixels(sw, sh, 7, true, true), dst(static_cast<size_t>(s.w) * s.h);
  pixman_image_t *ps = Pixman(PIXMAN_a8r8g8b8, sw, sh, source.data(), 4 * sw);
  pixman_image_t *pd = Pixman(PIXMAN_a8r8g8b8, s.w, s.h, dst.data(), 4 * s.w);
  pixman_transform_t transform;
  pixman_transform_init_scale(&transform, pixman_double_to_fixed(1 / kScale), pixman_double_to_fixed(1 / kScale));
  pixman_image_set_transform(ps, &transform);
  pixman_image_set_filter(ps, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  for (auto _ : state) pixman_image_composite32(op, ps, nullptr, pd, 0, 0, 0, 0, 0, 0, s.w, s.h);
  pixman_image_unref(ps);
  pixman_image_unref(pd);
  state.SetItemsProcessed(state.iterations() * s.w * s.h);
}

// ---- the page heap: a seeded mix of small allocations, frees and resizes over 4096 slots ----
// Each iteration replays the same sequence from an empty heap, so runs compare like for like.
void PageHeap(benchmark::State &state) {
  SSystem::SHeapMemory *heap = SSystem::SHeapMemory::Create();
  std::vector<void *> slots(4096, nullptr);
  for (auto _ : state) {
    // Seeding inside the loop is what makes every iteration replay the same sequence; the slots
    // are all empty again by then.
    std::mt19937 random(11);
    for (int i = 0; i < 40000; ++i) {
      void *&slot = slots[random() % slots.size()];
      // Sizes run from 8 to 2047 bytes.
      const uint32_t size = 8 + random() % 2040;
      // An empty slot is filled; an occupied one is resized one time in four and otherwise freed.
      // Occupancy therefore settles near 4/7 of the slots, around 2340 live blocks. A failed
      // allocation leaves the slot empty for a later try.
      if (slot == nullptr) {
        slot = heap->Allocate(size, 1);
      } else if ((random() & 3) == 0) {
        // On a null result the slot keeps its old pointer, so the block is still freed later.
        if (void *grown = heap->Reallocate(slot, size)) slot = grown;
      } else {
        heap->Free(slot);
        slot = nullptr;
      }
    }
    // Empties the heap for the next iteration. Free is called for empty slots too, so it has to
    // accept null.
    for (void *&p : slots) {
      heap->Free(p);
      p = nullptr;
    }
  }
  delete heap;
  state.SetItemsProcessed(state.iterations() * 40000);
}
BENCHMARK(PageHeap);

void Sizes(benchmark::internal::Benchmark *b) { b->Arg(0)->Arg(1); }
// Pairs of size index and processor count, giving names that end in "/0/1" or "/1/4".
void SizesAndWorkers(benchmark::internal::Benchmark *b) { b->Args({0, 1})->Args({1, 1})->Args({0, 4})->Args({1, 4}); }

// The second argument becomes part of the name, as in "Ours/premultiplied_over/0". main looks
// results up by these strings, so rename in both places.
BENCHMARK_CAPTURE(Ours, premultiplied_over, Op::Over)->Apply(Sizes);
BENCHMARK_CAPTURE(Theirs, premultiplied_over, Op::Over)->Apply(Sizes);
BENCHMARK_CAPTURE(Ours, additive, Op::Add)->Apply(Sizes);
BENCHMARK_CAPTURE(Theirs, additive, Op::Add)->Apply(Sizes);
BENCHMARK_CAPTURE(ConvertOurs, rgb24_to_argb32, 24)->Apply(Sizes);
BENCHMARK_CAPTURE(ConvertTheirs, rgb24_to_argb32, 24)->Apply(Sizes);
BENCHMARK_CAPTURE(ConvertOurs, rgb565_to_argb32, 16)->Apply(Sizes);
BENCHMARK_CAPTURE(ConvertTheirs, rgb565_to_argb32, 16)->Apply(Sizes);
BENCHMARK(HalveOurs)->Apply(Sizes);
BENCHMARK(HalveTheirs)->Apply(Sizes);
BENCHMARK(StraightOverOurs)->Apply(SizesAndWorkers);
BENCHMARK(StraightOverTheirs)->Apply(Sizes);
BENCHMARK(ScaleOurs)->Apply(SizesAndWorkers);
BENCHMARK_CAPTURE(ScaleTheirs, src, PIXMAN_OP_SRC)->Apply(Sizes);
BENCHMARK_CAPTURE(ScaleTheirs, over, PIXMAN_OP_OVER)->Apply(Sizes);

}  // namespace

int main(int argc, char **argv) {
  // Must come before Initialize, which parses the arguments.
  peer_bench::AddPeerDefaults(&argc, &argv);
  benchmark::Initialize(&argc, argv);
  peer_bench::PeerRatioReporter reporter;
  // Fills the reporter with the results that PrintRatio needs, so the ratios can only follow it.
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nours / pixman (CPU time unless marked; size 0 is 1920 x 1080, 1 is 256 x 256)\n");
  for (const char *size : {"0", "1"}) {
    const std::string s = size;
    reporter.PrintRatio("Ours/premultiplied_over/" + s, "Theirs/premultiplied_over/" + s);
    reporter.PrintRatio("Ours/additive/" + s, "Theirs/additive/" + s);
    reporter.PrintRatio("ConvertOurs/rgb24_to_argb32/" + s, "ConvertTheirs/rgb24_to_argb32/" + s);
    reporter.PrintRatio("ConvertOurs/rgb565_to_argb32/" + s, "ConvertTheirs/rgb565_to_argb32/" + s);
    reporter.PrintRatio("HalveOurs/" + s, "HalveTheirs/" + s);
    reporter.PrintRatio("StraightOverOurs/" + s + "/1", "StraightOverTheirs/" + s);
    // The benchmark library's CPU time covers just the calling thread by default and would miss
    // work done on others, so the rows for four processors pass true. The pixman side takes no
    // processor count, hence its shorter name.
    reporter.PrintRatio("StraightOverOurs/" + s + "/4", "StraightOverTheirs/" + s, true);
    // Set against the OVER variant, which blends as DrawImage does; the SRC figures appear only in
    // the normal report.
    reporter.PrintRatio("ScaleOurs/" + s + "/1", "ScaleTheirs/over/" + s);
    reporter.PrintRatio("ScaleOurs/" + s + "/4", "ScaleTheirs/over/" + s, true);
  }
  benchmark::Shutdown();
  return 0;
}
